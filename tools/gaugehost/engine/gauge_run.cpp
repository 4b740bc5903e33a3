#include "gauge_run.h"

#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "shell_word.h"

namespace gaugehost {

namespace json = boost::json;
using Status = protocol::GaugeStatus;

namespace {

// How long a child that has closed its output may take to exit.
constexpr std::chrono::seconds exitTime(1);

}  // namespace

std::optional<GaugeRun::Failure> GaugeRun::start(ModuleCopies& copies, const StartChild& startChild, double timeout,
                                                 double rate,
                                                 const std::function<ChildEvents(int generation)>& events) {
    child_.reset();
    copies.remove(copy_.path);
    copy_ = {};
    tried_ = stampOf(module_);
    ++generation_;
    status_ = Status::starting;
    error_.clear();
    report_ = {};
    closed_ = relaunch_ = variablesCut_ = false;
    endBy_.reset();
    try {
        copy_ = copies.copy(module_);
    } catch (const HostError& error) {
        return Failure{tried_.present ? Status::notLoaded : Status::notFound, error.what()};
    }
    try {
        child_ = startChild(copy_.path, timeout, rate, events(generation_));
    } catch (const HostError& error) {
        return Failure{Status::notLoaded, error.what()};
    }
    return std::nullopt;
}

bool GaugeRun::ready(const protocol::ChildMessage& message) {
    // The pages' frame header gives each side in 16 bits.
    if (message.width > 0xFFFF || message.height > 0xFFFF)
        throw HostError("a gauge of " + std::to_string(message.width) + " x " + std::to_string(message.height) +
                        " pixels is too large to show");
    child_->openSection(message.section, message.width, message.height);
    status_ = Status::running;
    name_ = message.name;
    width_ = message.width;
    height_ = message.height;
    areas_ = message.areas;
    return std::exchange(reloading_, false);
}

bool GaugeRun::give(const std::map<std::uint32_t, double>& values) {
    if (status_ != Status::running || child_->give(values) || variablesCut_) return false;
    variablesCut_ = true;
    return true;
}

void GaugeRun::killed() {
    if (status_ != Status::reloading) status_ = Status::stopped;
}

// A rewritten file is often seen before it is whole: its reload is tried
// again once it has settled before the failure is shown.
bool GaugeRun::fail(Status status, const std::string& error) {
    if (child_) child_->terminate();
    if (reloading_ && status_ == Status::starting && ++failedLoads_ < reloadAttempts) {
        status_ = Status::reloading;
        seenAt_ = Clock::now();
        return false;
    }
    reloading_ = false;
    status_ = status;
    error_ = originalPaths(error);
    return true;
}

GaugeRun::Watch GaugeRun::watch(Clock::time_point now) {
    const FileStamp stamp = stampOf(module_);
    if (stamp != seen_) {
        seen_ = stamp;
        seenAt_ = now;
        return Watch::nothing;
    }
    // A reload waiting for the old child's end, or its file not yet settled.
    if (relaunch_ || now - seenAt_ < std::chrono::duration<double>(settleSeconds)) return Watch::nothing;
    // A gauge starting waits for its start to end; one waiting to load again loads now.
    const bool rewritten = stamp.present && stamp != tried_ && status_ != Status::starting;
    if (rewritten) {
        failedLoads_ = 0;
        return Watch::rewritten;
    }
    return status_ == Status::reloading ? Watch::retry : Watch::nothing;
}

bool GaugeRun::reload(Clock::time_point endBy) {
    reloading_ = true;
    const bool running = status_ == Status::running && hasChild();
    status_ = Status::reloading;
    if (!running) return false;
    child_->send(protocol::message(protocol::ChildRequest::kill));
    endBy_ = endBy;
    relaunch_ = true;
    return true;
}

bool GaugeRun::stop(Clock::time_point endBy) {
    if (!hasChild()) return false;
    endBy_ = endBy;
    if (status_ == Status::running) {
        child_->send(protocol::message(protocol::ChildRequest::kill));
    } else if (status_ == Status::starting) {
        child_->terminate();
        status_ = Status::stopped;
        return true;
    }
    return false;
}

void GaugeRun::enforce(Clock::time_point now) {
    if (!endBy_ || closed_ || now < *endBy_) return;
    endBy_.reset();
    child_->terminate();
}

bool GaugeRun::closed(Clock::time_point now) {
    closed_ = true;
    closedAt_ = now;
    endBy_.reset();
    return std::exchange(relaunch_, false);
}

std::optional<std::uint32_t> GaugeRun::endedUnasked(Clock::time_point now) {
    if (!closed_ || !live() || !child_) return std::nullopt;
    if (!child_->exited()) {
        if (now - closedAt_ < exitTime) return std::nullopt;
        child_->terminate();
    }
    return child_->exitCode();
}

json::object GaugeRun::record() const {
    return {{"index", index_},
            {"module", module_},
            {"status", protocol::name(status_)},
            {"error", error_},
            {"name", name_},
            {"width", width_},
            {"height", height_},
            {"areas", areas_},
            {"path", shellPath(module_)},
            {"hostPath", hostPath(module_)}};
}

// The child names the private copy it loaded; the page and the log name the module's own file.
std::string GaugeRun::originalPaths(std::string text) const {
    return replacedEach(std::move(text), copy_.path, module_);
}

}  // namespace gaugehost
