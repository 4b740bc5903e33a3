// Winsock's headers must come before windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "feed.h"

#include <algorithm>

#include "core/base/host_error.h"
#include "core/inputs/decimal_reading.h"

namespace gaugehost {

namespace {

// How long one receive waits before the thread looks whether it should end.
constexpr DWORD receiveWaitMs = 100;
// What the system may hold for the thread: a burst of a few thousand short lines.
constexpr int receiveBufferBytes = 1 << 20;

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

Feed::Feed(int port, FeedProtocol protocol) : protocol_(std::move(protocol)) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw HostError("--feed: the sockets cannot be started");
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(u_short(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const DWORD wait = receiveWaitMs;
    const int buffered = receiveBufferBytes;
    if (s == INVALID_SOCKET ||
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait) != 0 ||
        setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffered), sizeof buffered) != 0 ||
        bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = WSAGetLastError();
        if (s != INVALID_SOCKET) closesocket(s);
        WSACleanup();
        throw HostError("--feed udp:" + std::to_string(port) + ": cannot listen on 127.0.0.1:" + std::to_string(port) +
                        (error == WSAEADDRINUSE ? ": the port is in use" : ": socket error " + std::to_string(error)));
    }
    socket_ = s;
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

void Feed::run() {
    // One byte more than the largest packet read, so that a larger one shows.
    std::vector<char> buffer(largestPacket + 1);
    while (!stopping_) {
        sockaddr_in from{};
        int fromSize = sizeof from;
        const int size = recvfrom(SOCKET(socket_), buffer.data(), int(buffer.size()), 0,
                                  reinterpret_cast<sockaddr*>(&from), &fromSize);
        const bool truncated = size == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE;
        if (size == SOCKET_ERROR && !truncated) continue;     // the wait ended, or a packet was refused on its way
        const bool loopback = from.sin_family == AF_INET && from.sin_addr.s_addr == htonl(INADDR_LOOPBACK);
        receive(buffer.data(), truncated ? buffer.size() : std::size_t(size), truncated, loopback);
    }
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
