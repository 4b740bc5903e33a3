#include "gauge_child.h"

#include <windows.h>

#include <boost/json.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "area_records.h"
#include "base64.h"
#include "core/base/host_error.h"
#include "core/run/guard.h"
#include "core/session/gauge_session.h"

namespace gaugehost {

namespace json = boost::json;

namespace {

// One line, in one write: a frame's pixels make lines long, and each write
// through the runtime's small buffer would cost the pipe a call of its own.
void say(const json::object& message) {
    const std::string line = json::serialize(message) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), DWORD(line.size()), &written, nullptr);
}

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
        say({{"is", "ready"}, {"name", gaugeName(session_.module(), session_.gauge())}, {"width", session_.scene().width()},
             {"height", session_.scene().height()}, {"areas", areaRecords(session_, sends_)},
             {"calls", newCalls()}});
    }

    void setVariables(const json::object& variables) {
        HostServices& services = session_.services();
        services.variables.clear();
        for (const auto& [token, value] : variables)
            services.variables[u32(std::stoul(std::string(token)))] = value.to_number<double>();
    }

    // One frame as the host draws it. Said only when there is news: new
    // pixels, a call that is not made every frame, or the periodic report.
    void frame() {
        HostServices& services = session_.services();
        services.reads.clear();
        session_.drive();
        const std::vector<AxisValues> values = session_.evaluate();
        LARGE_INTEGER composeStarted;
        QueryPerformanceCounter(&composeStarted);
        Frame frame = session_.scene().compose(values);
        timings["compose"].add(microsecondsSince(composeStarted));
        ++frames_;

        json::object message{{"is", "frame"}};
        if (frame.pixels != lastPixels_) {
            lastPixels_ = std::move(frame.pixels);
            message["pixels"] = toBase64(reinterpret_cast<const std::uint8_t*>(lastPixels_.data()),
                                         lastPixels_.size() * sizeof(Rgba));
        }
        json::array listed;
        for (const ServiceCall& call : services.calls)
            if (everyFrame(call.slot))
                ++counts_[slotName(call.slot)];
            else
                listed.push_back(callRecord(call));
        services.calls.clear();
        for (const auto& [token, count] : services.reads) readsTotal_[token] += count;
        const bool report = frames_ % reportEvery == 1;
        if (!message.contains("pixels") && listed.empty() && !report) return;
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
        json::object message{{"is", "clicked"}, {"x", x}, {"y", y}, {"area", area ? int(area->entry) : -1}};
        if (area && !area->rect->handler) {
            message["error"] = "mouse area " + std::to_string(area->entry) + " has no handler";
        } else if (area) {
            const u32 sent = flags.is_null() ? area->rect->flags : u32(flags.to_number<double>());
            message["flags"] = sent;
            session_.click(*area, panel::Point{x, y}, sent);
        }
        message["calls"] = newCalls();
        message["areas"] = areaRecords(session_, sends_);
        say(message);
    }

    void kill() {
        session_.kill();
        say({{"is", "killed"}, {"calls", newCalls()}});
    }

private:
    json::array newCalls() {
        json::array calls;
        std::vector<ServiceCall>& made = session_.services().calls;
        for (const ServiceCall& call : made) calls.push_back(callRecord(call));
        made.clear();
        return calls;
    }

    GaugeSession session_;
    std::map<std::size_t, json::value> sends_;   // by mouse area entry: the detent it selects, or null
    std::vector<Rgba> lastPixels_;
    long long frames_ = 0;
    std::map<std::string, long long> counts_;     // services asked every frame, over all frames
    std::map<u32, long long> readsTotal_;
};

// The engine's requests, read on a thread of their own so that the frame
// clock never waits for them. New variables wait for the next frame; a click
// or the kill wakes the clock at once.
class Requests {
public:
    Requests() : arrived_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
        std::thread([this] {
            for (std::string line; std::getline(std::cin, line);) {
                try {
                    push(json::parse(line).as_object());
                } catch (const std::exception&) {
                    // A line the engine did not mean: nothing to do.
                }
            }
            push({{"do", "kill"}});     // the engine has gone
        }).detach();
    }

    // Waits until an urgent request comes or `deadline`; the requests that came.
    std::vector<json::object> wait(Clock::time_point deadline) {
        // Rounded up: a wait of 0 ms for the last fraction would spin.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left > 0) WaitForSingleObject(arrived_, DWORD(left));
        std::lock_guard<std::mutex> held(lock_);
        return std::exchange(requests_, {});
    }

private:
    void push(json::object request) {
        const bool urgent = request["do"] != "variables";
        {
            std::lock_guard<std::mutex> held(lock_);
            requests_.push_back(std::move(request));
        }
        if (urgent) SetEvent(arrived_);
    }

    HANDLE arrived_;
    std::mutex lock_;
    std::vector<json::object> requests_;
};

}  // namespace

int serveModuleChild(const std::string& path, double timeout, double rate) {
    QueryPerformanceFrequency(&ticksPerSecond);
    reportEvery = std::max(1ll, std::llround(rate / 2));
    guard::onStep([](const std::string& step) {
        runningStep = step;
        QueryPerformanceCounter(&stepStarted);
    });
    guard::onIdle([] { timings[runningStep].add(microsecondsSince(stepStarted)); });
    guard::install(
        [](const Crash& crash, const std::string& step) {
            say({{"is", "crashed"}, {"error", step + " crashed: " + describe(crash)}});
        },
        [](const std::string& step, double seconds) {
            say({{"is", "hung"}, {"error", overrunMessage(step, seconds)}});
        },
        timeout);
    HostServices::unserved = [](int slot) {
        say({{"is", "crashed"},
             {"error", guard::current() + " calls service slot " + std::to_string(slot) +
                           ", which the host does not serve"}});
        std::_Exit(3);
    };

    std::unique_ptr<Child> child;
    try {
        child = std::make_unique<Child>(path);
        child->start();
    } catch (const HostError& error) {
        say({{"is", "failed"}, {"error", error.what()}});
        return 2;
    }
    Requests requests;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    Clock::time_point due = Clock::now(), last = due;
    bool given = false;     // no frame before the engine has given the variables
    for (;;) {
        for (json::object& request : requests.wait(due)) {
            try {
                const json::string& kind = request.at("do").as_string();
                if (kind == "variables") {
                    child->setVariables(request.at("variables").as_object());
                    given = true;
                } else if (kind == "click") {
                    child->click(int(request.at("x").to_number<double>()), int(request.at("y").to_number<double>()),
                                 request["flags"]);
                } else if (kind == "kill") {
                    child->kill();
                    return 0;
                }
            } catch (const std::exception&) {
                // A request without the fields it needs: nothing to do.
            }
        }
        const Clock::time_point now = Clock::now();
        if (!given) {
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
