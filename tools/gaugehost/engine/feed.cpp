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
// Readers that join the first while packets wait.
constexpr int helpers = 2;
// Reads in a row that a helper finds nothing at before it rests.
constexpr int missesBeforeRest = 8;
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
    threads_.emplace_back([this] { run(); });
    for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { help(); });
}

Feed::~Feed() {
    {
        std::lock_guard<std::mutex> held(helpLock_);
        stopping_ = true;
        helpWanted_.notify_all();
    }
    for (std::thread& thread : threads_) thread.join();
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
// the system far more than the read. The first reader waits only once none
// does; while packets wait behind the one it read, it calls the helpers in,
// which read until none waits. The system's count of the packets it dropped
// can grow only while packets come: it is read at most each
// unreadLookedEvery while they do, and once more after they stop.
void Feed::run() {
    using std::chrono::steady_clock;
    std::vector<char> buffer(largestPacket + 1);
    auto looked = steady_clock::now();
    bool inARow = false;        // the last read found a packet without a wait before it
    while (!stopping_) {
        const auto now = steady_clock::now();
        if (unlooked_ && now - looked >= unreadLookedEvery) {
            unlooked_ = false;
            countUnread();
            looked = now;
        }
        if (readPacket(buffer)) {
            if (inARow) callHelpers();
            inARow = true;
            continue;
        }
        inARow = false;
        // Until a packet comes, the count is due, or it is time to look whether to end.
        const long due = unlooked_ ? long(std::chrono::duration_cast<std::chrono::microseconds>(
                                         looked + unreadLookedEvery - now).count())
                                   : waitMicroseconds;
        awaitPacket(std::clamp(due, 0L, waitMicroseconds));
    }
}

void Feed::callHelpers() {
    if (helping_) return;
    std::lock_guard<std::mutex> held(helpLock_);
    helping_ = true;
    helpWanted_.notify_all();
}

// Each read costs two round trips to the Wine server, whose latency, not
// its work, bounds one thread's reads: readers side by side keep more of
// them on their way. A helper rests once no packet came for a wait, or the
// others took those that came for several in a row, so that lines at a
// steady rate wake one reader, not all.
void Feed::help() {
    std::vector<char> buffer(largestPacket + 1);
    for (;;) {
        {
            std::unique_lock<std::mutex> held(helpLock_);
            helpWanted_.wait(held, [this] { return helping_ || stopping_; });
            if (stopping_) return;
        }
        for (int missed = 0; !stopping_ && missed < missesBeforeRest;) {
            if (readPacket(buffer)) missed = 0;
            else if (++missed, !awaitPacket(waitMicroseconds)) break;
        }
        helping_ = false;
    }
}

// Whether a packet came within the wait.
bool Feed::awaitPacket(long microseconds) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(SOCKET(socket_), &readable);
    timeval wait{0, microseconds};
    return select(0, &readable, nullptr, nullptr, &wait) > 0;
}

// The packet waiting, if one does, into a buffer one byte larger than the
// largest packet read, so that a larger one shows.
bool Feed::readPacket(std::vector<char>& buffer) {
    const auto began = std::chrono::steady_clock::now();
    sockaddr_in from{};
    int fromSize = sizeof from;
    const int size = recvfrom(SOCKET(socket_), buffer.data(), int(buffer.size()), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    const int error = size == SOCKET_ERROR ? WSAGetLastError() : 0;
    if (error == WSAEWOULDBLOCK) return false;
    // Anything else but a packet too large is a packet refused on its way.
    if (error && error != WSAEMSGSIZE) return true;
    const bool loopback = from.sin_family == AF_INET && from.sin_addr.s_addr == htonl(INADDR_LOOPBACK);
    receive(buffer.data(), error ? buffer.size() : std::size_t(size), error != 0, loopback, began);
    return true;
}

// A count the system failed to give keeps the last it gave.
void Feed::countUnread() {
    const std::optional<long long> unread = loopbackUdpDrops(port_);
    if (!unread) return;
    std::lock_guard<std::mutex> held(lock_);
    batch_.counts.unread = unread;
}

// Readers side by side may finish their reads in another order than the
// system gave the packets: of a line whose read began before the newest was
// kept, the later on the feed's clock is the newest.
void Feed::receive(const char* bytes, std::size_t size, bool truncated, bool fromLoopback,
                   std::chrono::steady_clock::time_point began) {
    std::optional<FeedDrop> drop;
    FeedLine line;
    if (!fromLoopback)
        drop = FeedDrop::Address;
    else if (truncated || size > largestPacket)
        drop = FeedDrop::Oversized;
    else
        drop = parseFeedLine(std::string_view(bytes, size), protocol_, line);
    const auto now = std::chrono::steady_clock::now();
    unlooked_ = true;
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
    batch_.lastArrival = now;
    if (began < newestKeptAt_ && line.time < newestTime_) return;
    newestKeptAt_ = now;
    newestTime_ = line.time;
    batch_.newest = std::move(line);
}

}  // namespace gaugehost
