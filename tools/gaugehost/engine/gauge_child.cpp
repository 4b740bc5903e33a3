#include "gauge_child.h"

#include <windows.h>

#include <boost/json.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "area_records.h"
#include "element_report.h"
#include "protocol.h"
#include "core/base/host_error.h"
#include "core/run/child_channel.h"
#include "core/run/child_section.h"
#include "core/run/guard.h"
#include "core/session/gauge_session.h"

namespace gaugehost {

namespace json = boost::json;
using protocol::ChildReport;

namespace {

std::unique_ptr<ChildChannel> channel;

void say(const json::object& message) { channel->say(message); }

// The time each step of module code takes, from its announcement to its return.
struct StepTiming {
    long long calls = 0;
    double totalUs = 0, worstUs = 0;
    void add(double us) {
        ++calls;
        totalUs += us;
        if (us > worstUs) worstUs = us;
    }
};

using Clock = std::chrono::steady_clock;

// Frames between two reports of the counts, reads and timing: two a second.
long long reportEvery = 15;

std::map<std::string, StepTiming> timings;
double worstSpacingMs = 0;
std::string runningStep;
LARGE_INTEGER stepStarted, ticksPerSecond;

double microsecondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart - start.QuadPart) * 1e6 / double(ticksPerSecond.QuadPart);
}

json::object timingReport() {
    json::object report;
    for (const auto& [step, timing] : timings)
        report[step] = {{"calls", timing.calls},
                        {"meanUs", timing.calls ? timing.totalUs / double(timing.calls) : 0.0},
                        {"worstUs", timing.worstUs}};
    return report;
}

bool everyFrame(int slot) {
    return slot == UpdateElements || slot == GenerateElements || slot == DrawElements || slot == RefreshVariable;
}

json::object callRecord(const ServiceCall& call) {
    json::array args;
    for (u32 arg : call.args) args.push_back(arg);
    return {{"text", describe(call)}, {"slot", call.slot}, {"args", args}};
}

// Whether two frames hold the same pixels: compared as one block of bytes,
// since comparing pixel by pixel, channel by channel, cost a frame more than
// composing it did.
bool samePixels(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
    static_assert(sizeof(Rgba) == 4);
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Rgba)) == 0);
}

// The gauge's name as its header gives it; empty when it is no string of the module.
std::string gaugeName(const LoadedModule& module, const panel::GaugeHeader& gauge) {
    std::string name;
    return module.string(gauge.name, longestGaugeName, &name) ? name : "";
}

class Child {
public:
    explicit Child(const std::string& path) : session_(path) {}

    void start() {
        session_.start();
        const int width = session_.scene().width(), height = session_.scene().height();
        section_ = std::make_unique<ChildSection>(width, height);
        say(protocol::message(ChildReport::ready,
                              {{"name", gaugeName(session_.module(), session_.gauge())},
                               {"width", width},
                               {"height", height},
                               {"frames", section_->handleValue()},
                               {"areas", areaRecords(session_, sends_)},
                               {"calls", newCalls()}}));
    }

    // What the engine last gave; true once it has given anything.
    bool takeVariables() {
        if (section_->slots().read(session_.services().variables)) given_ = true;
        return given_;
    }

    // One frame as the host draws it. Its pixels are composed when an
    // element moved (the placements make the whole picture) and published
    // when they changed; a message goes only for a call that is not made
    // every frame, or the periodic report.
    void frame() {
        HostServices& services = session_.services();
        services.reads.clear();
        session_.drive();
        const std::vector<AxisValues> values = session_.evaluate();
        std::vector<Placement> placed = session_.scene().placements(values);
        if (inspector_.on() || placed != placed_) compose(values, std::move(placed));
        ++frames_;
        json::array listed;
        for (const ServiceCall& call : services.calls)
            if (everyFrame(call.slot))
                ++counts_[slotName(call.slot)];
            else
                listed.push_back(callRecord(call));
        services.calls.clear();
        for (const auto& [token, count] : services.reads) readsTotal_[token] += count;
        const bool report = frames_ % reportEvery == 1;
        if (listed.empty() && !report) return;
        json::object message = protocol::message(ChildReport::frame);
        message["calls"] = listed;
        if (report) {
            json::object counts, reads;
            for (const auto& [service, count] : counts_) counts[service] = count;
            json::object totals;
            for (const auto& [token, count] : services.reads) reads[std::to_string(token)] = count;
            for (const auto& [token, count] : readsTotal_) totals[std::to_string(token)] = count;
            message["report"] = json::object{{"frames", frames_}, {"counts", counts}, {"reads", reads},
                                             {"readsTotal", totals},
                                             {"timing", timingReport()}, {"worstSpacingMs", worstSpacingMs}};
        }
        say(message);
    }

    void click(int x, int y, const json::value& flags) {
        const MouseTable table = session_.mouseTable();
        const MouseArea* area = hitTest(table, x, y);
        json::object message =
            protocol::message(ChildReport::clicked, {{"x", x}, {"y", y}, {"area", area ? int(area->entry) : -1}});
        if (area && !area->rect->handler) {
            message["error"] = "mouse area " + std::to_string(area->entry) + " has no handler";
        } else if (area) {
            // A handler outside the module's code is refused before it is called.
            const u32 sent = flags.is_null() ? area->rect->flags : u32(flags.to_number<double>());
            try {
                session_.click(*area, panel::Point{x, y}, sent);
                message["flags"] = sent;
            } catch (const HostError& error) {
                message["error"] = error.what();
            }
        }
        message["calls"] = newCalls();
        message["areas"] = areaRecords(session_, sends_);
        say(message);
    }

    void inspect(bool on) { inspector_.inspect(on); }

    void kill() {
        session_.kill();
        say(protocol::message(ChildReport::killed, {{"calls", newCalls()}}));
    }

private:
    void compose(const std::vector<AxisValues>& values, std::vector<Placement> placed) {
        LARGE_INTEGER composeStarted;
        QueryPerformanceCounter(&composeStarted);
        Coverage coverage;
        Frame frame = session_.scene().compose(placed, inspector_.on() ? &coverage : nullptr);
        timings["compose"].add(microsecondsSince(composeStarted));
        placed_ = std::move(placed);
        if (inspector_.on())
            if (auto report = inspector_.after(session_, values, coverage)) say(*report);
        if (samePixels(frame.pixels, lastPixels_)) return;
        lastPixels_ = std::move(frame.pixels);
        FrameSlots& slots = section_->slots();
        std::memcpy(slots.back(), lastPixels_.data(), slots.frameBytes());
        slots.publish();
    }

    json::array newCalls() {
        json::array calls;
        std::vector<ServiceCall>& made = session_.services().calls;
        for (const ServiceCall& call : made) calls.push_back(callRecord(call));
        made.clear();
        return calls;
    }

    GaugeSession session_;
    std::unique_ptr<ChildSection> section_;
    bool given_ = false;
    ElementReport inspector_;
    std::map<std::size_t, json::value> sends_;   // by mouse area entry: the detent it selects, or null
    std::vector<Placement> placed_;              // of the last frame composed
    std::vector<Rgba> lastPixels_;
    long long frames_ = 0;
    std::map<std::string, long long> counts_;     // services asked every frame, over all frames
    std::map<u32, long long> readsTotal_;
};

// How long a child whose engine has gone lets its module's onKill run.
constexpr DWORD engineGoneGraceMs = 500;

// The engine's requests, read on a thread of their own so that the frame
// clock never waits for them; each wakes the clock at once. (The variables
// come through the board, read at each frame.) The clock waits on a
// condition variable, not an event: under Wine an event's every wait is a
// call to the Wine server, and the clock waits once a frame.
class Requests {
public:
    Requests() {
        std::thread([this] {
            while (std::optional<json::object> request = channel->next()) push(std::move(*request));
            // The engine has gone: the gauge is killed as the host kills
            // it, and the child ends soon after even if its module is busy.
            push({{"do", "kill"}});
            Sleep(engineGoneGraceMs);
            std::_Exit(0);
        }).detach();
    }

    // Waits until a request comes or `deadline`; the requests that came.
    std::vector<json::object> wait(Clock::time_point deadline) {
        // Rounded up: a wait of 0 ms for the last fraction would spin.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        AcquireSRWLockExclusive(&lock_);
        if (left > 0 && requests_.empty()) SleepConditionVariableSRW(&arrived_, &lock_, DWORD(left), 0);
        std::vector<json::object> came = std::exchange(requests_, {});
        ReleaseSRWLockExclusive(&lock_);
        return came;
    }

private:
    void push(json::object request) {
        AcquireSRWLockExclusive(&lock_);
        requests_.push_back(std::move(request));
        ReleaseSRWLockExclusive(&lock_);
        WakeConditionVariable(&arrived_);
    }

    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE arrived_ = CONDITION_VARIABLE_INIT;
    std::vector<json::object> requests_;
};

}  // namespace

int serveModuleChild(const std::string& channelWord, const std::string& path, double timeout, double rate) {
    channel = std::make_unique<ChildChannel>(channelWord);
    QueryPerformanceFrequency(&ticksPerSecond);
    reportEvery = std::max(1ll, std::llround(rate / 2));
    guard::onStep([](const std::string& step) {
        runningStep = step;
        QueryPerformanceCounter(&stepStarted);
    });
    guard::onIdle([] { timings[runningStep].add(microsecondsSince(stepStarted)); });
    guard::install(
        [](const Crash& crash, const std::string& step) {
            say(protocol::message(ChildReport::crashed, {{"error", step + " crashed: " + describe(crash)}}));
        },
        [](const std::string& step, double seconds) {
            say(protocol::message(ChildReport::hung, {{"error", overrunMessage(step, seconds)}}));
        },
        timeout);
    HostServices::unserved = [](int slot) {
        say(protocol::message(ChildReport::crashed, {{"error", guard::current() + " calls service slot " +
                                                                    std::to_string(slot) +
                                                                    ", which the host does not serve"}}));
        std::_Exit(3);
    };

    // Read from the start, so that the engine's end is noticed while the module starts too.
    Requests requests;
    std::unique_ptr<Child> child;
    try {
        child = std::make_unique<Child>(path);
        child->start();
    } catch (const HostError& error) {
        say(protocol::message(ChildReport::failed, {{"error", error.what()}}));
        return 2;
    }
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    Clock::time_point due = Clock::now(), last = due;
    for (;;) {
        for (json::object& request : requests.wait(due)) {
            try {
                const json::string& kind = request.at("do").as_string();
                if (kind == "click") {
                    child->click(int(request.at("x").to_number<double>()), int(request.at("y").to_number<double>()),
                                 request["flags"]);
                } else if (kind == "inspect") {
                    child->inspect(request.at("on").as_bool());
                } else if (kind == "kill") {
                    child->kill();
                    return 0;
                } else {
                    throw HostError("no such request");
                }
            } catch (const std::exception& error) {
                say(protocol::message(ChildReport::refused, {{"request", request}, {"error", error.what()}}));
            }
        }
        const Clock::time_point now = Clock::now();
        // No frame before the engine has given the variables.
        if (!child->takeVariables()) {
            due = now + period;
            continue;
        }
        if (now < due) continue;
        const double spacingMs = std::chrono::duration<double, std::milli>(now - last).count();
        if (now != last && spacingMs > worstSpacingMs) worstSpacingMs = spacingMs;
        last = now;
        child->frame();
        due += period;
        if (due < now) due = now + period;
    }
    return 0;
}

}  // namespace gaugehost
