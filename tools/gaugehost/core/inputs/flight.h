// A recorded or scripted flight: the values some variables take over the
// flight's own time, read from a CSV file whose header row is `time` and
// then variable tokens (time,61,73,2,329), and whose rows give seconds and
// values. Between the rows where a token's column has a value, the value
// changes linearly; an empty cell leaves the value to those rows, and before
// a column's first value or after its last the nearest one holds.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "framework/host_types.h"

namespace gaugehost {

// The largest flight file read.
inline constexpr std::size_t largestFlightFile = 16u << 20;

class Flight {
public:
    // Throws HostError naming the file, line and column of the first fault
    // ("takeoff.csv:7: column 3 (73): "abc" is not a number"), a NUL byte
    // included; nothing is kept. Every finite value is taken, so a flight
    // plays whatever a recording holds. CR LF, LF and a lone CR end a line.
    static Flight read(const std::string& path);
    // The same from text already read; `name` heads each message.
    static Flight parse(const std::string& text, const std::string& name);

    // The span of the flight's rows, in seconds.
    double start() const { return start_; }
    double end() const { return end_; }

    // Every token's value at flight time `time`, which is clamped to the span.
    std::map<panel::u32, double> at(double time) const;

private:
    struct Key {
        double time, value;
    };
    // The value between two keys at `time`, which lies between their times.
    static double between(const Key& before, const Key& after, double time);

    struct Track {
        panel::u32 token;
        std::vector<Key> keys;      // the rows where the column has a value, in time order
    };

    std::vector<Track> tracks_;
    double start_ = 0, end_ = 0;
};

}  // namespace gaugehost
