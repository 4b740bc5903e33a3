// The engine's reload on rebuild: each module file is watched, and a gauge
// whose file was rewritten and has settled is ended with onKill and started
// again from a new private copy, given the variables, links and pins the
// engine holds for every gauge. A file seen before it is whole fails to
// load; the load is tried again once it settles.
#include <boost/json.hpp>

#include "core/inputs/variables.h"
#include "engine.h"

namespace gaugehost {

using Clock = std::chrono::steady_clock;

void Engine::watch() {
    for (int i = 0; i < int(gauges_.size()); ++i) {
        Gauge& gauge = gauges_[i];
        const FileStamp stamp = stampOf(gauge.module);
        if (stamp != gauge.seen) {
            gauge.seen = stamp;
            gauge.seenAt = Clock::now();
            continue;
        }
        if (Clock::now() - gauge.seenAt < std::chrono::duration<double>(settleSeconds)) continue;
        // A gauge starting waits for its start to end; one waiting to load again loads now.
        const bool rewritten = stamp.present && stamp != gauge.tried && gauge.status != "starting";
        if (!rewritten && gauge.status != "reloading") continue;
        if (rewritten) {
            log(i, fileName(gauge.module) + " was rewritten");
            gauge.failedLoads = 0;
        }
        reload(i);
    }
}

// onKill for a running gauge first; its last lines are read before the new
// child starts, as the old child's.
void Engine::reload(int index) {
    Gauge& gauge = gauges_[index];
    gauge.reloading = true;
    if (gauge.status == "running") {
        gauge.status = "reloading";
        sendGauge(index);
        gauge.child->send({{"do", "kill"}});
        if (!gauge.child->waitEnd(settings_.timeout + 1)) gauge.child->terminate();
        gauge.child->drain();
        // What the old child said last (its onKill) is logged before the new one starts.
        receiveLines();
    }
    gauge.status = "reloading";
    const int generation = gauge.generation;
    post_([this, index, generation] {
        if (gauges_[index].generation == generation) launch(index);
        flush();
    });
}

// A restart is a fresh start: the variables the gauge has read go back to
// the values they started with.
void Engine::resetValues(int index) {
    std::string reset;
    for (const auto& [token, count] : gauges_[index].reads) {
        const auto given = settings_.variables.find(token);
        set(token, given == settings_.variables.end() ? 0.0 : given->second);
        reset += (reset.empty() ? "" : ", ") + std::to_string(token);
    }
    if (reset.empty()) return;
    log(index, "variables " + reset + " back to their starting values");
    sendVariables();
}

// The child names the private copy it loaded; the page and the log name the module's own file.
std::string Engine::originalPaths(int index, std::string text) const {
    const Gauge& gauge = gauges_[index];
    if (gauge.copy.path.empty()) return text;
    for (std::size_t at; (at = text.find(gauge.copy.path)) != std::string::npos;)
        text.replace(at, gauge.copy.path.size(), gauge.module);
    return text;
}

}  // namespace gaugehost
