// The report a user attaches to a bug report: everything the engine knows
// about the run, in one JSON document.
#include <windows.h>

#include <boost/json.hpp>
#include <cstdio>

#include "core/base/host_error.h"
#include "core/base/version.h"
#include "core/base/whole_file.h"
#include "engine.h"
#include "replace_file.h"

namespace gaugehost {

namespace json = boost::json;

namespace {

std::string utcNow() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return text;
}

}  // namespace

// The panel's layout: the one opened or last saved, or else the gauges in
// order, side by side at 1x, the board's gap apart, tops aligned (the page
// packs them to fit its window, which the engine does not know).
json::object Engine::layoutRecord() const {
    json::array placed;
    if (settings_.layout) {
        for (const PlacedModule& gauge : settings_.layout->gauges)
            placed.push_back(json::object{{"module", gauge.module}, {"x", gauge.x}, {"y", gauge.y}});
        return {{"file", settings_.layoutPath}, {"zoom", settings_.layout->zoom}, {"gauges", placed}};
    }
    int x = 0;
    for (const GaugeRun& run : runs_) {
        placed.push_back(json::object{{"module", run.module()}, {"x", x}, {"y", 0}});
        x += run.width() + protocol::Limits::gap;
    }
    return {{"gauges", placed}};
}

// The flight and where its playback stands, or null without one.
json::value Engine::flightRecord() const {
    if (!settings_.flight) return nullptr;
    json::array taken;
    for (panel::u32 token : playback_.taken) taken.push_back(token);
    return json::object{{"file", settings_.flightPath},  {"start", settings_.flight->start()},
                        {"end", settings_.flight->end()}, {"position", playback_.position},
                        {"playing", playback_.playing}, {"speed", playback_.speed},
                        {"loop", playback_.loop},       {"byHand", taken}};
}

std::string Engine::shareableReport() const {
    json::array modules, log, timing;
    for (int i = 0; i < int(runs_.size()); ++i) {
        const GaugeRun& run = runs_[i];
        json::object module{{"gauge", i},
                            {"module", run.module()},
                            {"name", run.name()},
                            {"status", protocol::name(run.status())},
                            {"error", run.error()},
                            {"width", run.width()},
                            {"height", run.height()}};
        // What the child loaded: the file as it was when last copied.
        if (!run.copy().path.empty()) {
            module["size"] = run.copy().size;
            module["sha256"] = run.copy().sha256;
        }
        modules.push_back(module);
        timing.push_back(timingRecord(i));
    }
    json::array variables = store_.records();
    for (json::value& variable : variables) {
        json::object& record = variable.as_object();
        for (const VariableInfo& info : settings_.known)
            if (record["token"] == info.token) {
                record["name"] = info.name;
                record["unit"] = info.unit;
            }
    }
    for (const json::object& entry : history_) log.push_back(entry);
    return json::serialize(json::object{
        {"report", "gaugehost serve"},
        {"version", toolVersion},
        {"written", utcNow()},
        {"rate", settings_.rate},
        {"modules", modules},
        {"layout", layoutRecord()},
        {"flight", flightRecord()},
        {"variables", variables},
        {"links", store_.linkRecords()},
        {"log", log},
        {"timing", timing},
    });
}

void Engine::writeReport(const std::string& path) {
    try {
        replaceFile(path, shareableReport() + "\n", "--report-on-exit");
    } catch (const HostError& error) {
        reportProblem_ = error.what();
    }
}

}  // namespace gaugehost
