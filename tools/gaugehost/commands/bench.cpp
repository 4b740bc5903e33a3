// bench: what each lifecycle routine, value callback and mouse handler costs
// per call, beside an empty function called the same way, and how many
// frames the stand-in host composes per second.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "commands.h"
#include "core/gauge_session.h"
#include "core/host_error.h"
#include "options.h"

namespace gaugehost {

using namespace panel;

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

constexpr int runs = 7;

// Nanoseconds per call: the best of `runs` runs of `calls` calls each.
template <class Call>
double perCall(long calls, Call call) {
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        LARGE_INTEGER from, to;
        QueryPerformanceCounter(&from);
        for (long i = 0; i < calls; ++i) call();
        QueryPerformanceCounter(&to);
        best = std::min(best, seconds(from, to) * 1e9 / double(calls));
    }
    return best;
}

// Nanoseconds per call of `routine` through the gate, the way every call into
// the module is made, as one announced step.
double timeThroughGate(const std::string& step, long calls, const void* routine, const std::vector<u32>& arguments,
                       bool real) {
    gate::Call call{.routine = routine, .arguments = arguments.data(), .count = u32(arguments.size()), .returnsReal = real};
    guard::step(step);
    const double result = perCall(calls, [&] { gate::run(call); });
    guard::idle();
    return result;
}

// The raw ratio, and the ratio of what is left once the services the call
// made (each an empty call like the baseline) are taken off.
void row(const std::string& what, double measured, double baseline, std::size_t services) {
    std::printf("  %-44s %7.2f ns %7.2f ns %6.2f %9zu %6.2f\n", what.c_str(), measured, baseline, measured / baseline,
                services, (measured - double(services) * baseline) / baseline);
}

struct Callback {
    ValueCallback callback;
    VariableBinding* binding;
    std::string axis;
};

template <class Axis>
void collect(std::vector<Callback>& callbacks, Axis& axis, const std::string& name) {
    if (!axis.callback) return;
    for (const Callback& known : callbacks)
        if (known.callback == axis.callback) return;
    callbacks.push_back({axis.callback, &axis.binding, name});
}

}  // namespace

int runBench(const Words& words) {
    Arguments arguments(words, {"--calls", "--set"}, {});
    const std::string path = modulePath(arguments);
    const long long calls = arguments.value("--calls") ? parseInteger(*arguments.value("--calls"), "--calls") : 2000000;
    if (calls < 1000 || calls > 100000000) throw HostError("--calls must lie between 1000 and 100000000");

    GaugeSession session(path);
    applySettings(arguments, session.services());
    session.start();
    // One processor throughout, so that the baselines and the calls are timed alike.
    SetThreadAffinityMask(GetCurrentThread(), 1);

    // The value callbacks, each once, with the axis it serves first.
    const long n = long(calls);
    std::vector<Callback> callbacks;
    for (const Element& element : session.tree().elements) {
        ElementHeader* h = element.header;
        const std::string name = hex(h->resourceId);
        if (h->kind == ElementKind::Slider) {
            auto* e = reinterpret_cast<SliderElement*>(h);
            collect(callbacks, e->x, name + " x");
            collect(callbacks, e->y, name + " y");
        } else if (h->kind == ElementKind::MovingImage) {
            auto* e = reinterpret_cast<MovingImageElement*>(h);
            collect(callbacks, e->x, name + " x");
            collect(callbacks, e->y, name + " y");
        } else if (h->kind == ElementKind::Sprite) {
            auto* e = reinterpret_cast<SpriteElement*>(h);
            collect(callbacks, e->x, name + " x");
            collect(callbacks, e->y, name + " y");
            collect(callbacks, e->third, name + " third");
        }
    }
    const MouseTable table = session.mouseTable();

    PanelServices quietTable = quietServices();
    ImportEntry* entry = &session.module().importTable()->panel;
    PanelServices* hostTable = entry->services;
    // How many services one call makes, counted by the stand-in host; then
    // timed against services that answer at once.
    auto timed = [&](const std::string& name, double baseline, const void* routine, const std::vector<u32>& arguments,
                     bool real) {
        entry->services = hostTable;
        session.services().calls.clear();
        callModule(name, routine, arguments.data(), u32(arguments.size()), real);
        const std::size_t services = session.services().calls.size();
        entry->services = &quietTable;
        row(name, timeThroughGate(name, n, routine, arguments, real), baseline, services);
    };
    auto baseline = [&](auto empty, const std::vector<u32>& arguments, bool real) {
        return timeThroughGate("the baseline", n, reinterpret_cast<const void*>(empty), arguments, real);
    };

    const GaugeRoutines& r = session.gauge().routines;
    const double plainBaseline = baseline(emptyRoutine, {}, false);
    const double argumentBaseline = baseline(emptyRoutineWithArgument, {7}, false);

    std::printf("bench %s: %lld calls a run, best of %d; services answer at once\n", path.c_str(), calls, runs);
    std::printf("  %-44s %10s %10s %6s %9s %6s\n", "call", "per call", "baseline", "ratio", "services", "own");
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
    for (const Callback& c : callbacks)
        timed("callback " + session.module().describe(reinterpret_cast<const void*>(c.callback)) + " (" + c.axis + ")",
              callbackBaseline, reinterpret_cast<const void*>(c.callback), {gate::word(c.binding)}, true);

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
    std::printf("  frames per second at 1x: %.0f\n", double(frames) / seconds(from, now));
    return 0;
}

}  // namespace gaugehost
