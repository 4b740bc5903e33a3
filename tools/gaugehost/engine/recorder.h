// `serve --record FILE.csv`: what the gauges were given over time, written
// as a flight CSV that `--flight` plays back to the same frames. A row is
// written for a frame when one of the columns changed, every column filled;
// when frames without a change came between, the values they held are
// written first at the last of them, so that the playback's straight lines
// between rows hold still where the values did.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "framework/host_types.h"

namespace gaugehost {

class Recorder {
public:
    // Rows are written out at least this often, in wall seconds.
    static constexpr double flushSeconds = 1;

    // Creates `path`, which must not exist yet (a link planted there is
    // refused, not followed), and writes the header. Throws HostError when it cannot.
    Recorder(const std::string& path, std::vector<panel::u32> columns, std::size_t largest);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The values at a frame at `time` on the recording's clock. A time that
    // does not come after the last row's leaves its changes to the next
    // frame whose time does. Returns a line for the log when the recording
    // stops (its size reached, or the file could not be written), else empty.
    std::string frame(double time, const std::map<panel::u32, double>& values);
    // Writes out the rows held; returns the log's line as frame() does.
    std::string flush();
    bool stopped() const { return stopped_; }

private:
    std::string row(double time, const std::vector<double>& values) const;
    std::string add(const std::string& text);

    std::string path_;
    std::vector<panel::u32> columns_;
    std::size_t largest_, written_ = 0;
    void* file_;
    std::string pending_;                   // rows not yet written out
    std::chrono::steady_clock::time_point flushedAt_;   // the last write out, on the wall clock
    std::vector<double> last_;              // the values of the last row written
    double lastTime_ = 0;                   // its time
    bool any_ = false;                      // a row is written
    std::vector<double> held_;              // the values of the last frame
    double heldTime_ = 0;                   // its time
    bool stopped_ = false;
};

}  // namespace gaugehost
