// The receiver of `serve --feed udp:PORT`: a thread of its own, joined by
// helpers while packets wait, reads the datagrams sent to 127.0.0.1:PORT,
// each one line in a flight CSV's row format in the protocol file's column
// order, as fast as they come, and keeps only the newest good line; every
// packet it drops is counted by its reason, and so are those the system
// dropped before it could read them, where the system counts them. The
// engine takes what came once a frame, on its own clock: a packet wakes only
// the readers, and a flood costs the engine's frames nothing.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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
    // Packets the system dropped before the thread could read them, where
    // the system counts them.
    std::optional<long long> unread;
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

    // Binds 127.0.0.1:port and starts the thread; throws HostError when it cannot bind.
    Feed(int port, FeedProtocol protocol);
    ~Feed();
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    // What came since the last take.
    FeedBatch take();
    const FeedProtocol& protocol() const { return protocol_; }

private:
    void run();
    void help();
    void callHelpers();
    bool awaitPacket(long microseconds);
    bool readPacket(std::vector<char>& buffer);
    void receive(const char* bytes, std::size_t size, bool truncated, bool fromLoopback,
                 std::chrono::steady_clock::time_point began);
    void countUnread();

    int port_;
    FeedProtocol protocol_;
    std::uintptr_t socket_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> unlooked_{false};                 // packets read since the system's count was read
    std::mutex helpLock_;                               // guards the helpers' waking
    std::condition_variable helpWanted_;
    std::atomic<bool> helping_{false};                  // the helpers read until none waits
    std::mutex lock_;                                   // guards what follows
    FeedBatch batch_;
    std::chrono::steady_clock::time_point newestKeptAt_;    // when the newest line was kept
    double newestTime_ = 0;                             // its time column
    std::chrono::steady_clock::time_point refilled_;    // when `allowance_` was last topped up
    double allowance_ = burstLines;                     // good lines that may be taken now
    std::vector<std::thread> threads_;                  // the first reader, then its helpers
};

}  // namespace gaugehost
