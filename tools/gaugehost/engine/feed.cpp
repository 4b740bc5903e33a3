// Winsock's headers must come before windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "feed.h"

#include <algorithm>

#include "core/base/host_error.h"
#include "core/inputs/decimal_reading.h"
#include "socket_drops.h"

namespace gaugehost {

namespace {

// How long the thread waits for a packet before it looks whether it should end.
constexpr long waitMicroseconds = 100'000;
// What the system may hold for the thread while it parses: a burst of some
// thousands of short lines (Linux holds at most twice net.core.rmem_max).
constexpr int receiveBufferBytes = 8 << 20;
// How often the thread reads the system's count of the packets it dropped, while packets come.
constexpr auto unreadLookedEvery = std::chrono::milliseconds(200);

// The field as a number, or why it is not one: a number too large or not a
// number at all (inf, nan, 1e999) is not finite; anything else, blanks,
// hex and numbers of too many digits included, is garbled.
std::optional<FeedDrop> parseField(const std::string& field, double& value) {
    switch (readDecimal(field, value)) {
        case DecimalReading::Number: return std::nullopt;
        case DecimalReading::NotFinite: return FeedDrop::NotFinite;
        default: return FeedDrop::Garbled;
    }
}

}  // namespace

std::optional<FeedDrop> parseFeedLine(std::string_view packet, const FeedProtocol& protocol, FeedLine& line) {
    if (packet.ends_with('\n')) packet.remove_suffix(1);
    if (packet.ends_with('\r')) packet.remove_suffix(1);
    for (char c : packet)
        if (c < 0x20 || c > 0x7E) return FeedDrop::Garbled;
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
        const std::size_t end = packet.find(protocol.separator, start);
        fields.emplace_back(packet.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (fields.size() != protocol.tokens.size() + 1) return FeedDrop::Columns;
    std::vector<double> values(fields.size());
    bool notFinite = false;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (std::optional<FeedDrop> fault = parseField(fields[i], values[i])) {
            if (*fault == FeedDrop::Garbled) return FeedDrop::Garbled;
            notFinite = true;
        }
    if (notFinite) return FeedDrop::NotFinite;
    line.time = values[0];
    line.values.assign(values.begin() + 1, values.end());
    return std::nullopt;
}

Feed::Feed(int port, FeedProtocol protocol) : port_(port), protocol_(std::move(protocol)) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw HostError("--feed: the sockets cannot be started");
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(u_short(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int buffered = receiveBufferBytes;
    u_long nonBlocking = 1;
    if (s == INVALID_SOCKET || ioctlsocket(s, FIONBIO, &nonBlocking) != 0 ||
        setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffered), sizeof buffered) != 0 ||
        bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = WSAGetLastError();
        if (s != INVALID_SOCKET) closesocket(s);
        WSACleanup();
        throw HostError("--feed udp:" + std::to_string(port) + ": cannot listen on 127.0.0.1:" + std::to_string(port) +
                        (error == WSAEADDRINUSE ? ": the port is in use" : ": socket error " + std::to_string(error)));
    }
    socket_ = s;
    countUnread();
    refilled_ = std::chrono::steady_clock::now();
    thread_ = std::thread([this] { run(); });
}

Feed::~Feed() {
    stopping_ = true;
    thread_.join();
    closesocket(SOCKET(socket_));
    WSACleanup();
}

FeedBatch Feed::take() {
    std::lock_guard<std::mutex> held(lock_);
    FeedBatch taken = batch_;
    batch_.newest.reset();
    return taken;
}

// Each packet waiting is read at once, with no wait for it: a wait costs
// the system far more than the read. The thread waits only once none does.
// The system's count of the packets it dropped can grow only while packets
// come: it is read at most each unreadLookedEvery while they do, and once
// more after they stop.
void Feed::run() {
    using std::chrono::steady_clock;
    // One byte more than the largest packet read, so that a larger one shows.
    std::vector<char> buffer(largestPacket + 1);
    const SOCKET s = SOCKET(socket_);
    auto looked = steady_clock::now();
    bool unlooked = false;      // packets read since the count was read
    while (!stopping_) {
        const auto now = steady_clock::now();
        if (unlooked && now - looked >= unreadLookedEvery) {
            countUnread();
            looked = now;
            unlooked = false;
        }
        sockaddr_in from{};
        int fromSize = sizeof from;
        const int size = recvfrom(s, buffer.data(), int(buffer.size()), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        const int error = size == SOCKET_ERROR ? WSAGetLastError() : 0;
        if (error == WSAEWOULDBLOCK) {
            // Until a packet comes, the count is due, or it is time to look whether to end.
            const long due = unlooked ? long(std::chrono::duration_cast<std::chrono::microseconds>(
                                            looked + unreadLookedEvery - now).count())
                                      : waitMicroseconds;
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(s, &readable);
            timeval wait{0, std::clamp(due, 0L, waitMicroseconds)};
            select(0, &readable, nullptr, nullptr, &wait);
            continue;
        }
        // Anything else but a packet too large is a packet refused on its way.
        if (error && error != WSAEMSGSIZE) continue;
        const bool loopback = from.sin_family == AF_INET && from.sin_addr.s_addr == htonl(INADDR_LOOPBACK);
        receive(buffer.data(), error ? buffer.size() : std::size_t(size), error != 0, loopback);
        unlooked = true;
    }
}

// A count the system failed to give keeps the last it gave.
void Feed::countUnread() {
    const std::optional<long long> unread = loopbackUdpDrops(port_);
    if (!unread) return;
    std::lock_guard<std::mutex> held(lock_);
    batch_.counts.unread = unread;
}

void Feed::receive(const char* bytes, std::size_t size, bool truncated, bool fromLoopback) {
    std::optional<FeedDrop> drop;
    FeedLine line;
    if (!fromLoopback)
        drop = FeedDrop::Address;
    else if (truncated || size > largestPacket)
        drop = FeedDrop::Oversized;
    else
        drop = parseFeedLine(std::string_view(bytes, size), protocol_, line);
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> held(lock_);
    if (!drop) {
        allowance_ = std::min(burstLines, allowance_ + std::chrono::duration<double>(now - refilled_).count() * linesPerSecond);
        refilled_ = now;
        if (allowance_ < 1) drop = FeedDrop::Flood;
        else allowance_ -= 1;
    }
    if (drop) {
        ++batch_.counts.dropped[std::size_t(*drop)];
        return;
    }
    ++batch_.counts.lines;
    batch_.newest = std::move(line);
    batch_.lastArrival = now;
}

}  // namespace gaugehost
