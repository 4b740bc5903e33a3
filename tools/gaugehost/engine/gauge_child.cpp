#include "gauge_child.h"

#include <windows.h>

#include <boost/json.hpp>
#include <cstdio>
#include <iostream>
#include <map>

#include "base64.h"
#include "core/gauge_session.h"
#include "core/host_error.h"

namespace gaugehost {

namespace json = boost::json;

namespace {

void say(const json::object& message) {
    const std::string line = json::serialize(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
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

std::map<std::string, StepTiming> timings;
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

json::array areaRecords(const MouseTable& table) {
    json::array areas;
    for (const MouseArea& area : table.areas)
        areas.push_back(json::object{
            {"index", area.entry},
            {"box", json::array{area.box.x, area.box.y, area.box.width, area.box.height}},
            {"cursor", area.rect->cursor},
            {"flags", area.rect->flags},
            {"handler", hex(static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(area.rect->handler)))}});
    return areas;
}

class Child {
public:
    explicit Child(const std::string& path) : session_(path) {}

    void start() {
        session_.start();
        say({{"is", "ready"}, {"name", session_.module().path()}, {"width", session_.scene().width()},
             {"height", session_.scene().height()}, {"areas", areaRecords(session_.mouseTable())},
             {"calls", newCalls()}});
    }

    void frame(const json::object& variables) {
        HostServices& services = session_.services();
        services.variables.clear();
        for (const auto& [token, value] : variables)
            services.variables[u32(std::stoul(std::string(token)))] = value.to_number<double>();
        services.reads.clear();
        session_.drive();
        const std::vector<AxisValues> values = session_.evaluate();
        LARGE_INTEGER composeStarted;
        QueryPerformanceCounter(&composeStarted);
        Frame frame = session_.scene().compose(values);
        timings["compose"].add(microsecondsSince(composeStarted));

        json::object message{{"is", "frame"}};
        if (frame.pixels != lastPixels_) {
            lastPixels_ = frame.pixels;
            message["pixels"] = toBase64(reinterpret_cast<const std::uint8_t*>(frame.pixels.data()),
                                         frame.pixels.size() * sizeof(Rgba));
        }
        json::array listed;
        json::object counts;
        for (const ServiceCall& call : services.calls) {
            if (everyFrame(call.slot)) {
                json::value& count = counts[slotName(call.slot)];
                count = count.is_null() ? 1 : count.as_int64() + 1;
            } else
                listed.push_back(callRecord(call));
        }
        services.calls.clear();
        json::object reads;
        for (const auto& [token, count] : services.reads) reads[std::to_string(token)] = count;
        message["calls"] = listed;
        message["counts"] = counts;
        message["reads"] = reads;
        if (++frames_ % 10 == 1) message["timing"] = timingReport();
        say(message);
    }

    void click(int x, int y, const json::value& flags) {
        const MouseTable table = session_.mouseTable();
        const MouseArea* area = hitTest(table, x, y);
        json::object message{{"is", "clicked"}, {"x", x}, {"y", y}, {"area", area ? int(area->entry) : -1}};
        if (area && !area->rect->handler) {
            message["error"] = "mouse area " + std::to_string(area->entry) + " has no handler";
        } else if (area) {
            session_.click(*area, panel::Point{x, y}, flags.is_null() ? area->rect->flags : u32(flags.to_number<double>()));
        }
        message["calls"] = newCalls();
        message["areas"] = areaRecords(session_.mouseTable());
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
    std::vector<Rgba> lastPixels_;
    long long frames_ = 0;
};

double stepLimit = 2;

}  // namespace

int serveModuleChild(const std::string& path, double timeout) {
    QueryPerformanceFrequency(&ticksPerSecond);
    stepLimit = timeout;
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
            say({{"is", "hung"}, {"error", step + " did not return within " + std::to_string(int(seconds)) + " s"}});
        },
        stepLimit);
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
    for (std::string line; std::getline(std::cin, line);) {
        try {
            json::object request = json::parse(line).as_object();
            const json::string& kind = request.at("do").as_string();
            if (kind == "frame") {
                child->frame(request.at("variables").as_object());
            } else if (kind == "click") {
                child->click(int(request.at("x").to_number<double>()), int(request.at("y").to_number<double>()),
                             request["flags"]);
            } else if (kind == "kill") {
                child->kill();
                return 0;
            }
        } catch (const std::exception&) {
            // A line the engine did not mean: nothing to do.
        }
    }
    return 0;
}

}  // namespace gaugehost
