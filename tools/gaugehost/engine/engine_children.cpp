// The engine's side of the gauge runs: each child's messages, taken on the
// engine's thread in the order they came, the child's end, and the reload
// on rebuild: each module file is watched, and a gauge whose file was
// rewritten and has settled is ended with onKill and started again from a
// new private copy, given the variables, links and pins the engine holds.
// No wait for a child blocks the thread: its end arrives after its last message.
#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/host/host_services.h"
#include "core/host/mouse_words.h"
#include "core/inputs/variables.h"
#include "engine.h"

namespace gaugehost {

using protocol::ChildReport;
using protocol::GaugeStatus;

void Engine::launch(int index) {
    if (stopping_) return;
    GaugeRun& run = runs_[index];
    store_.forget(index);
    const auto events = [this, index](int generation) { return childEvents(index, generation); };
    if (const auto failure = run.start(copies_, startChild_, settings_.timeout, settings_.rate, events)) {
        fail(index, failure->status, failure->error);
        return;
    }
    if (inspected_.count(index)) sendInspect(index);
    log(index, "start " + run.module());
    sendGauge(index);
}

ChildEvents Engine::childEvents(int index, int generation) {
    return {[this, index, generation](boost::json::object message) {
                queueLine({index, generation, ChildLine::Message, std::move(message), {}});
            },
            [this, index, generation](const std::string& line) {
                queueLine({index, generation, ChildLine::Output, {}, line});
            },
            [this, index, generation] { queueLine({index, generation, ChildLine::Ended, {}, {}}); }};
}

void Engine::fail(int index, GaugeStatus status, const std::string& error) {
    GaugeRun& run = runs_[index];
    if (!run.fail(status, error)) {
        log(index, "reload failed, trying again once the file settles: " + run.originalPaths(error));
    } else if (!run.error().empty()) {
        log(index, run.error());
    }
    sendGauge(index);
}

// A frame's message waits for the clock, which takes the frames anyway, so
// that a child drawing costs the engine no wake of its own; anything else,
// and a child's end, is taken at once, after the messages before it.
void Engine::queueLine(ChildLine line) {
    const bool waits = line.kind != ChildLine::Ended && protocol::mayWait(line.message);
    {
        std::lock_guard<std::mutex> held(linesLock_);
        lines_.push_back(std::move(line));
    }
    if (!waits) post_([this] {
        receiveLines();
        flush();
    });
}

void Engine::receiveLines() {
    std::vector<ChildLine> lines;
    {
        std::lock_guard<std::mutex> held(linesLock_);
        lines.swap(lines_);
    }
    for (const ChildLine& line : lines) {
        if (line.generation != runs_[line.index].generation()) continue;
        if (line.kind == ChildLine::Ended)
            ended(line.index);
        else if (line.kind == ChildLine::Message)
            received(line.index, line.message);
        else
            log(line.index, "the module wrote: " + line.output);
    }
}

void Engine::received(int index, const boost::json::object& received) {
    GaugeRun& run = runs_[index];
    const std::optional<protocol::ChildMessage> message = protocol::decodeChild(received);
    if (!message) {
        log(index, "gaugehost defect: the module's process said what cannot be read: " +
                       oneLine(boost::json::serialize(received)));
        return;
    }
    // A click is logged before the calls its handler made.
    if (message->kind != ChildReport::clicked) logCalls(index, message->calls);
    switch (message->kind) {
    case ChildReport::ready: {
        bool reloaded = false;
        try {
            reloaded = run.ready(*message);
        } catch (const HostError& error) {
            fail(index, GaugeStatus::crashed, error.what());
            break;
        }
        log(index, "running: " + std::to_string(message->width) + " x " + std::to_string(message->height) +
                       " pixels, " + std::to_string(message->areas.size()) + " mouse areas");
        if (reloaded) log(index, "reloaded " + fileName(run.module()));
        giveValues(index);
        sendGauge(index);
        break;
    }
    case ChildReport::frame:
        if (message->report) {
            run.reported(*message->report);
            store_.read(index, message->reads, message->readsTotal);
        }
        break;
    case ChildReport::clicked: {
        const std::string point = "(" + std::to_string(message->x) + ", " + std::to_string(message->y) + ")";
        const std::string flags = message->flags ? ", flags " + describeFlags(*message->flags) : "";
        log(index, message->area < 0 ? "click " + point + ": no mouse area there"
                                     : "click " + point + " in mouse area " + std::to_string(message->area) + flags);
        if (!message->error.empty()) log(index, message->error);
        logCalls(index, message->calls);
        run.clicked(*message);
        sendGauge(index);
        break;
    }
    case ChildReport::killed:
        run.killed();
        sendGauge(index);
        break;
    case ChildReport::failed:
        fail(index, GaugeStatus::notLoaded, message->error);
        break;
    case ChildReport::crashed:
        fail(index, GaugeStatus::crashed, message->error);
        break;
    case ChildReport::hung:
        fail(index, GaugeStatus::hung, message->error);
        break;
    case ChildReport::refused:
        log(index, "gaugehost defect: the module's process refused " + message->request + ": " + message->error);
        break;
    case ChildReport::elements:
        forwardElements(index, message->elements);
        break;
    }
}

// What the old child said last (its onKill) has been logged: the new one starts.
void Engine::ended(int index) {
    if (runs_[index].closed(Clock::now())) launch(index);
    endChildren();
}

// Children asked to end by a time and still running are ended; a live
// child that ended unasked is told, once its process has exited.
void Engine::endChildren() {
    const Clock::time_point now = Clock::now();
    for (int i = 0; i < int(runs_.size()); ++i) {
        runs_[i].enforce(now);
        if (const std::optional<std::uint32_t> code = runs_[i].endedUnasked(now))
            fail(i, GaugeStatus::crashed, "the module's process ended without a report, exit status " + hex(*code));
    }
}

namespace {

// What a log line of an event that no variable takes adds: the link that would store it.
std::string unlinkedNote(panel::u32 event) {
    const std::optional<EventInfo> info = eventInfo(event);
    const std::optional<VariableInfo> variable = info ? variableInfo(info->variable) : std::nullopt;
    const std::string link = "; --link " + hex(event) + "=";
    if (!info) return ": no variable takes event " + hex(event) + link + "VAR would store it in variable VAR";
    const std::string token = std::to_string(info->variable);
    return ": no variable takes event " + hex(event) + link + token + " stores it in variable " + token +
           (variable ? " (" + variable->name + ")" : "");
}

}  // namespace

// An event linked to a variable sets it; a variable the flight or the feed
// plays is then held by hand, so that the frame shown and its command keep
// the value the click gave.
void Engine::logCalls(int index, const std::vector<protocol::Call>& calls) {
    for (const protocol::Call& call : calls) {
        const bool event = call.slot == SendEvent && call.args.size() >= 2;
        const std::optional<panel::u32> token = event ? store_.linked(call.args[0]) : std::nullopt;
        log(index, call.text + (event && !token ? unlinkedNote(call.args[0]) : ""));
        if (!token) continue;
        if (store_.pinned(*token)) {
            log(index, "variable " + std::to_string(*token) + " is pinned: the event leaves it at " +
                           formatValue(store_.value(*token)));
            continue;
        }
        set(*token, double(call.args[1]));
        const bool held = played(*token) && playback_.taken.insert(*token).second;
        log(index, "variable " + std::to_string(*token) + " = " + formatValue(store_.value(*token)) +
                       " (linked to event " + hex(call.args[0]) + ")" + (held ? ", now held by hand" : ""));
        sendVariables();
        if (held) sendPlayback();
    }
}

void Engine::watch() {
    for (int i = 0; i < int(runs_.size()); ++i) {
        const GaugeRun::Watch found = runs_[i].watch(Clock::now());
        if (found == GaugeRun::Watch::nothing) continue;
        if (found == GaugeRun::Watch::rewritten) log(i, fileName(runs_[i].module()) + " was rewritten");
        reload(i);
    }
}

// onKill for a running gauge first: its end starts the new child. Any
// other starts again on the engine's next turn.
void Engine::reload(int index) {
    GaugeRun& run = runs_[index];
    const auto endBy = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(settings_.timeout + 1));
    if (run.reload(endBy)) {
        sendGauge(index);
        return;
    }
    const int generation = run.generation();
    post_([this, index, generation] {
        if (runs_[index].generation() == generation) launch(index);
        flush();
    });
}

}  // namespace gaugehost
