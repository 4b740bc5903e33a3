#include <windows.h>

#include "recorder.h"

#include <charconv>

#include "core/base/host_error.h"
#include "core/base/user_file.h"
#include "core/base/user_text.h"
#include "core/base/whole_file.h"

namespace gaugehost {

namespace {

// The shortest text that reads back as the same double.
std::string exact(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace

Recorder::Recorder(const std::string& path, std::vector<panel::u32> columns, std::size_t largest)
    : path_(path), columns_(std::move(columns)), largest_(largest) {
    // A new file only: nothing planted at the name is followed, and a recording is never written over.
    file_ = openUserFile(path, Opening::New, "recording", "--record " + userPath(path));
    std::string header = "time";
    for (panel::u32 token : columns_) header += "," + std::to_string(token);
    add(header + "\n");
    const std::string problem = flush();
    if (!problem.empty()) throw HostError(problem);
}

Recorder::~Recorder() {
    flush();
    CloseHandle(file_);
}

std::string Recorder::row(double time, const std::vector<double>& values) const {
    std::string text = exact(time);
    for (double value : values) text += "," + exact(value);
    return text + "\n";
}

// The row joins those held, unless the file would pass its size.
std::string Recorder::add(const std::string& text) {
    // After a stop nothing joins pending_, so the destructor's flush() finds it empty and leaves
    // the file as it was.
    if (stopped_) return {};
    // The bound counts bytes written and bytes held. With a bound of 100, 60 written and 30 held,
    // a row of 15 would make 105: the 30 are flushed, the row is dropped and recording stops. A
    // row that lands exactly on the bound is kept.
    if (written_ + pending_.size() + text.size() > largest_) {
        const std::string problem = flush();
        stopped_ = true;
        return problem.empty() ? "recording stopped at its bound of " + sizeInWords(largest_) + ": " + userPath(path_)
                               : problem;
    }
    pending_ += text;
    return {};
}

std::string Recorder::frame(double time, const std::map<panel::u32, double>& values) {
    if (stopped_) return {};
    std::vector<double> now;
    for (panel::u32 token : columns_) {
        const auto found = values.find(token);
        // A column without a value is recorded as 0, so that each row has as many fields as the
        // header.
        now.push_back(found == values.end() ? 0 : found->second);
    }
    std::string problem;
    if (!any_ || (now != last_ && time > lastTime_)) {
        // Frames at 0, 1 and 2 with value 5, then 3 with value 7, give the rows 0,5 then 2,5 then
        // 3,7. The frame at 1 leaves no row.
        if (any_ && heldTime_ > lastTime_ && heldTime_ < time) problem = add(row(heldTime_, held_));
        if (problem.empty()) problem = add(row(time, now));
        last_ = now;
        lastTime_ = time;
        any_ = true;
    }
    // This comes after the rows, since held_ must still be the previous frame's values when they
    // are written. The first frame is taken whatever its time.
    if (time > heldTime_ || held_.empty()) {
        held_ = std::move(now);
        heldTime_ = time;
    }
    const auto wall = std::chrono::steady_clock::now();
    if (problem.empty() && wall - flushedAt_ >= std::chrono::duration<double>(flushSeconds)) {
        flushedAt_ = wall;
        problem = flush();
    }
    return problem;
}

std::string Recorder::flush() {
    if (pending_.empty()) return {};
    DWORD done = 0;
    const bool wrote = WriteFile(file_, pending_.data(), DWORD(pending_.size()), &done, nullptr) && done == pending_.size();
    written_ += pending_.size();
    // Cleared even when the write failed, so the same rows are never tried twice.
    pending_.clear();
    if (wrote) return {};
    stopped_ = true;
    return "recording stopped: " + userPath(path_) + " could not be written";
}

}  // namespace gaugehost
