// One gauge's run: its module child from start through reloads to its end,
// its status, and the watch on its module file. Each child started is a new
// generation, so that what an ended child still says is told apart. A
// rewritten file is reloaded once it has settled; one seen before it is
// whole fails to load, and the load is tried again before the failure shows.
#pragma once

#include <boost/json.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "child_process.h"
#include "module_copies.h"
#include "protocol.h"

namespace gaugehost {

class GaugeRun {
public:
    using Clock = std::chrono::steady_clock;
    using Status = protocol::GaugeStatus;

    // How long a rewritten module file must stay unchanged before its gauge
    // is reloaded, in seconds.
    static constexpr double settleSeconds = 0.15;
    // Loads of a rewritten file that may fail before the failure is shown.
    static constexpr int reloadAttempts = 3;

    GaugeRun(int index, std::string module) : index_(index), module_(std::move(module)) {}

    const std::string& module() const { return module_; }
    Status status() const { return status_; }
    const std::string& error() const { return error_; }
    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int generation() const { return generation_; }
    const ModuleCopy& copy() const { return copy_; }
    const boost::json::object& report() const { return report_; }
    // Running or starting: given the variables, and ended when it goes quiet.
    bool live() const { return status_ == Status::running || status_ == Status::starting; }
    // A child that has not yet closed its output.
    bool hasChild() const { return child_ && !closed_; }

    // A new child from a fresh copy of the file, the generation after this
    // one; `events` are given that generation. A failure to start is the
    // status to show and its words.
    struct Failure {
        Status status;
        std::string error;
    };
    std::optional<Failure> start(ModuleCopies& copies, const StartChild& startChild, double timeout, double rate,
                                 const std::function<ChildEvents(int generation)>& events);
    bool send(const std::string& line) { return child_ && child_->send(line); }
    double quietSeconds() const { return child_ ? child_->quietSeconds() : 0; }

    // The child's "ready": whether this start was a reload.
    bool ready(const protocol::ChildMessage& message);
    void clicked(const protocol::ChildMessage& message) { areas_ = message.areas; }
    void killed();
    void reported(boost::json::object report) { report_ = std::move(report); }
    // The child has failed: true when the failure is shown, false when the
    // load is tried again once the file settles. Its child is ended.
    bool fail(Status status, const std::string& error);
    // Its newest frame, as the pages are given it.
    std::string frame;

    // What the watch found in the file, looked at every frame.
    enum class Watch { nothing, rewritten, retry };
    Watch watch(Clock::time_point now);
    // A reload asked for: a running child is given onKill and waited for
    // until `endBy` (then ended); true when there is such a child, whose end
    // starts the new one.
    bool reload(Clock::time_point endBy);
    void forgetFailedLoads() { failedLoads_ = 0; }
    void notReloading() { reloading_ = false; }
    // At Stop: onKill for a running child, waited for until `endBy`; one
    // still starting takes no request before it runs, so it is ended at
    // once: true then.
    bool stop(Clock::time_point endBy);
    // Ends a child that did not end by the time asked of it.
    void enforce(Clock::time_point now);

    // The child has closed its output: true when a reload waited for it.
    bool closed(Clock::time_point now);
    // A live child that closed its output unasked, once its process has
    // exited (or, a second on, been ended): the exit code then.
    std::optional<std::uint32_t> endedUnasked(Clock::time_point now);
    // Whether its child, if any, has ended and said all it had.
    bool over() const { return !child_ || closed_; }
    // GAUGE, as the pages are given it.
    boost::json::object record() const;
    // The text with the private copy's path made the module's own.
    std::string originalPaths(std::string text) const;

private:
    int index_;
    std::string module_;
    Status status_ = Status::starting;
    std::string error_, name_;
    int width_ = 0, height_ = 0;
    boost::json::array areas_;
    std::unique_ptr<ChildProcess> child_;
    int generation_ = 0;
    boost::json::object report_;        // the child's newest: frames, counts, timing
    ModuleCopy copy_;                   // what the child loads
    FileStamp tried_;                   // the module file's when the child was started
    FileStamp seen_;                    // the module file's newest, first seen at `seenAt_`
    Clock::time_point seenAt_;
    bool reloading_ = false;            // the child is a reload: say so once it runs
    int failedLoads_ = 0;               // of this reload
    bool closed_ = false;               // the child has closed its output, at closedAt_
    Clock::time_point closedAt_;
    std::optional<Clock::time_point> endBy_;    // the child was asked to end by then
    bool relaunch_ = false;             // its end starts the reload
};

}  // namespace gaugehost
