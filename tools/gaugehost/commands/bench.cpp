// bench: what each lifecycle routine, value callback and mouse handler costs
// per call, beside an empty function called the same way, and how many
// frames the stand-in host composes per second.
#include <windows.h>

#include <algorithm>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cmath>
#include <cstdio>
#include <map>

#include "axes.h"
#include "commands.h"
#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/base/version.h"
#include "core/session/gauge_session.h"
#include "json.h"
#include "options.h"

namespace gaugehost {

using namespace panel;
namespace json = boost::json;

namespace {

// The baselines: empty functions of each form the host calls.
int __stdcall emptyRoutine() { return 0; }
int __stdcall emptyRoutineWithArgument(u32) { return 0; }
double __stdcall emptyCallback(VariableBinding*) { return 0.0; }
int __stdcall emptyHandler(void*, u32) { return 0; }

// While timing, every service answers at once: the cost measured is the module's.
template <class... Args>
int __stdcall answerAtOnce(Args...) {
    return 0;
}

template <class... Args>
void quiet(int(__stdcall*& slot)(Args...)) {
    slot = answerAtOnce<Args...>;
}

PanelServices quietServices() {
    PanelServices s{};
    quiet(s.queryElements);
    quiet(s.installElements);
    quiet(s.initializeElements);
    quiet(s.updateElements);
    quiet(s.generateElements);
    quiet(s.drawElements);
    quiet(s.killElements);
    quiet(s.installMouseRects);
    quiet(s.registerMouseRects);
    quiet(s.unregisterMouseRects);
    quiet(s.panelRequest);
    quiet(s.sendEvent);
    quiet(s.refreshVariable);
    return s;
}

double seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// "120 ns", "3.5 us", "2.1 s"
std::string duration(double seconds) {
    char text[32];
    if (seconds < 1e-6)
        std::snprintf(text, sizeof text, "%.0f ns", seconds * 1e9);
    else if (seconds < 1e-3)
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    else if (seconds < 1)
        std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

// The timed calls go in batches, each an announced step of its own that
// takes about this long, so that a step that outlasts the limit is a call
// that did not return, whatever --calls asks for.
constexpr double batchSeconds = 0.05;
// Timing one row for longer than this is said on stderr, so that the wait does not read as a hang.
constexpr double longTiming = 10;

// Seconds that `count` calls take, as one announced step.
double timeBatch(const std::string& step, gate::Call& call, long long count) {
    LARGE_INTEGER from, to;
    guard::step(step);
    QueryPerformanceCounter(&from);
    for (long long i = 0; i < count; ++i) gate::run(call);
    QueryPerformanceCounter(&to);
    guard::idle();
    return seconds(from, to);
}

// Nanoseconds per call of `routine` through the gate, the way every call into
// the module is made: the best of the runs of `calls` calls each.
double timeThroughGate(const std::string& step, long long calls, const void* routine, const std::vector<u32>& arguments,
                       bool real) {
    gate::Call call{.routine = routine, .arguments = arguments.data(), .count = u32(arguments.size()), .returnsReal = real};
    // The batch: from batches of 1, 2, 4... calls, until one takes 5 ms.
    long long probe = 1;
    double took = timeBatch(step, call, probe);
    while (took < 5e-3 && probe < calls) took = timeBatch(step, call, probe *= 2);
    const double estimate = took / double(probe);
    const long long batch = std::clamp((long long)(batchSeconds / std::max(estimate, 1e-12)), 1LL, calls);
    if (estimate * double(calls) * benchRuns > longTiming) {
        std::fprintf(stderr, "gaugehost: timing %s: about %.0f s (%d runs of %lld calls, %s a call)\n", step.c_str(),
                     estimate * double(calls) * benchRuns, benchRuns, calls, duration(estimate).c_str());
        std::fflush(stderr);
    }
    double best = 1e30;
    for (int run = 0; run < benchRuns; ++run) {
        double total = 0;
        for (long long done = 0; done < calls; done += batch) total += timeBatch(step, call, std::min(batch, calls - done));
        best = std::min(best, total * 1e9 / double(calls));
    }
    return best;
}

// One timed call: its cost and its baseline's in nanoseconds, and how many
// services it made. "ratio" is the raw ratio; "own" the ratio of what is
// left once the services (each an empty call like the baseline) are taken off.
struct Row {
    std::string call;
    double perCall, baseline;
    std::size_t services;
    double ratio() const { return perCall / baseline; }
    double own() const { return (perCall - double(services) * baseline) / baseline; }
};

void printText(const std::string& path, long long calls, const std::vector<Row>& rows, double framesPerSecond) {
    std::printf("bench %s: %lld calls a run, best of %d; services answer at once\n", shownPath(path).c_str(), calls,
                benchRuns);
    std::printf("  %-50s %13s %13s %6s %9s %6s\n", "call", "per call (ns)", "baseline (ns)", "ratio", "services", "own");
    bool belowOne = false;
    for (const Row& row : rows) {
        std::printf("  %-50s %13.2f %13.2f %6.2f %9zu %6.2f\n", row.call.c_str(), row.perCall, row.baseline, row.ratio(),
                    row.services, row.own());
        belowOne |= row.ratio() < 1 || row.own() < 1;
    }
    std::printf("  frames per second at 1x: %.0f\n", framesPerSecond);
    std::printf("ratio: per call / baseline, the baseline an empty function called the same way; services: how\n"
                "many the call made; own: the ratio once one baseline is taken off for each of them.\n");
    if (belowOne)
        std::printf("A ratio below 1: the call costs no more than an empty one, the rest is timing noise; an own\n"
                    "below 1 (or below 0): the services, called from within the module, cost less than the timing\n"
                    "loop's baseline that is taken off for each.\n");
}

// Rounded to a thousandth, as precise as a timing run is.
double thousandths(double value) { return std::round(value * 1000) / 1000; }

void printJson(const std::string& path, long long calls, const std::vector<Row>& rows, double framesPerSecond) {
    json::array timed;
    for (const Row& row : rows)
        timed.push_back(json::object{{"call", row.call},
                                     {"perCallNs", thousandths(row.perCall)},
                                     {"baselineNs", thousandths(row.baseline)},
                                     {"ratio", thousandths(row.ratio())},
                                     {"serviceCount", row.services},
                                     {"ownRatio", thousandths(row.own())}});
    std::fputs(jsonText(json::object{{"version", toolVersion},
                                     {"module", path},
                                     {"callsPerRun", calls},
                                     {"runs", benchRuns},
                                     {"unit", "ns"},
                                     {"rows", std::move(timed)},
                                     {"framesPerSecond", std::llround(framesPerSecond)}})
                   .c_str(),
               stdout);
}

}  // namespace

int runBench(const Arguments& arguments) {
    const std::string path = modulePath(arguments);
    const long long calls = *arguments.integer("--calls");
    const std::vector<VariableInfo> known = namedVariables(arguments);

    GaugeSession session(path);
    applySettings(arguments, session.services());
    session.start();
    warnUnread(session, settingTokens(arguments), known);
    // One processor throughout, so that the baselines and the calls are timed alike.
    SetThreadAffinityMask(GetCurrentThread(), 1);

    const MouseTable table = session.mouseTable();

    PanelServices quietTable = quietServices();
    ImportEntry* entry = &session.module().importTable()->panel;
    PanelServices* hostTable = entry->services;
    // How many services one call makes, counted by the stand-in host; then
    // timed against services that answer at once.
    std::vector<Row> rows;
    auto timed = [&](const std::string& name, double baseline, const void* routine, const std::vector<u32>& arguments,
                     bool real) {
        entry->services = hostTable;
        session.services().calls.clear();
        callModule(name, routine, arguments.data(), u32(arguments.size()), real);
        const std::size_t services = session.services().calls.size();
        entry->services = &quietTable;
        rows.push_back({name, timeThroughGate(name, calls, routine, arguments, real), baseline, services});
    };
    auto baseline = [&](auto empty, const std::vector<u32>& arguments, bool real) {
        return timeThroughGate("the baseline", calls, reinterpret_cast<const void*>(empty), arguments, real);
    };

    const GaugeRoutines& r = session.gauge().routines;
    const double plainBaseline = baseline(emptyRoutine, {}, false);
    const double argumentBaseline = baseline(emptyRoutineWithArgument, {7}, false);

    const std::pair<const char*, const void*> plain[] = {
        {"onQuery", (const void*)r.onQuery},   {"onInitialize", (const void*)r.onInitialize},
        {"onUpdate", (const void*)r.onUpdate}, {"onDraw", (const void*)r.onDraw},
        {"onKill", (const void*)r.onKill}};
    const std::pair<const char*, const void*> withArgument[] = {{"onInstall", (const void*)r.onInstall},
                                                                {"onGenerate", (const void*)r.onGenerate}};
    for (auto [name, routine] : withArgument) timed(name, argumentBaseline, routine, {7}, false);
    for (auto [name, routine] : plain) timed(name, plainBaseline, routine, {}, false);

    VariableBinding scratch{};
    const double callbackBaseline = baseline(emptyCallback, {gate::word(&scratch)}, true);
    // One row per axis, an axis sharing its callback with another included.
    for (const ElementAxis& axis : axesOf(session.tree())) {
        if (!axis.callback) continue;
        timed("callback " + session.module().describe(reinterpret_cast<const void*>(axis.callback)) + " (" +
                  hex(axis.element->resourceId) + " " + axis.name + ")",
              callbackBaseline, reinterpret_cast<const void*>(axis.callback), {gate::word(axis.binding)}, true);
    }

    Point point{};
    const double handlerBaseline = baseline(emptyHandler, {gate::word(&point), 1}, false);
    for (const MouseArea& area : table.areas) {
        if (!area.rect->handler) continue;
        timed("handler of mouse area " + std::to_string(area.entry), handlerBaseline,
              reinterpret_cast<const void*>(area.rect->handler), {gate::word(&point), area.rect->flags}, false);
    }
    entry->services = hostTable;

    // Frames as the stand-in host makes them: an update, the values fetched, the frame composed.
    long frames = 0;
    LARGE_INTEGER from, now;
    QueryPerformanceCounter(&from);
    do {
        for (int i = 0; i < 100; ++i, ++frames) {
            guarded("onUpdate", r.onUpdate);
            session.frame();
            session.services().calls.clear();
        }
        QueryPerformanceCounter(&now);
    } while (seconds(from, now) < 0.5);
    const double framesPerSecond = double(frames) / seconds(from, now);
    (arguments.flag("--json") ? printJson : printText)(path, calls, rows, framesPerSecond);
    return 0;
}

}  // namespace gaugehost
