// The receiver of `serve --feed udp:PORT`: the datagrams sent to
// 127.0.0.1:PORT, each one line in a flight CSV's row format in the protocol
// file's column order, are read on the engine's clock, all that came at each
// frame, and only the newest good line is kept; every packet dropped is
// counted by its reason. Read as they came, each packet cost the Wine server
// several calls and woke two threads; read on the clock, it costs one call,
// and a line waits half a frame on average.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/inputs/feed_protocol.h"

namespace gaugehost {

// One good line: the feed's time column, then a value for each token of the protocol.
struct FeedLine {
    double time = 0;
    std::vector<double> values;
};

// Why a packet was dropped.
enum class FeedDrop { Address, Garbled, Columns, NotFinite, Oversized, Flood, Count };
inline constexpr std::array<const char*, std::size_t(FeedDrop::Count)> feedDropNames = {
    "address", "garbled", "columns", "notFinite", "oversized", "flood"};

struct FeedCounts {
    long long lines = 0;                    // good lines taken
    std::array<long long, std::size_t(FeedDrop::Count)> dropped{};
};

// What the engine takes: the newest good line since its last take, if any,
// and the counts and arrival of the last good line so far.
struct FeedBatch {
    std::optional<FeedLine> newest;
    FeedCounts counts;
    std::optional<std::chrono::steady_clock::time_point> lastArrival;
};

// The line's fields in the protocol's order, or why it is dropped.
std::optional<FeedDrop> parseFeedLine(std::string_view packet, const FeedProtocol& protocol, FeedLine& line);

class Feed {
public:
    // The largest packet read whole; a larger one is dropped as oversized.
    static constexpr std::size_t largestPacket = 1024;
    // Good lines taken a second of the wall clock, spread out: a burst of up
    // to `burstLines` at once, then one each 1/linesPerSecond s; the others
    // are dropped as too many, so that a flood still gives the newest values
    // all through each second.
    static constexpr double linesPerSecond = 1000, burstLines = 100;
    // The most packets one take reads, so that a sender faster than the reads
    // cannot hold the engine's clock; what waits is read at the next frame,
    // and what the system cannot hold, the system drops.
    static constexpr int mostPerTake = 1024;

    // Binds 127.0.0.1:port; throws HostError when it cannot bind.
    Feed(int port, FeedProtocol protocol);
    ~Feed();
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    // Reads what came since the last take: its newest good line, if any, and
    // the counts and last arrival so far.
    FeedBatch take();
    const FeedProtocol& protocol() const { return protocol_; }

private:
    void receive(const char* bytes, std::size_t size, bool truncated, bool fromLoopback,
                 std::chrono::steady_clock::time_point now);

    FeedProtocol protocol_;
    std::uintptr_t socket_;
    std::vector<char> buffer_;     // one byte more than the largest packet read, so that a larger one shows
    FeedBatch batch_;
    std::chrono::steady_clock::time_point refilled_;    // when `allowance_` was last topped up
    double allowance_ = burstLines;                     // good lines that may be taken now
};

}  // namespace gaugehost
