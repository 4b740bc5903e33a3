#include "engine.h"

#include <algorithm>

#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "flight_curves.h"
#include "protocol.h"
#include "request.h"

namespace gaugehost {

namespace json = boost::json;
using protocol::PageReport;

namespace {

// What a child is given beyond its own watch before the engine ends it.
constexpr double graceSeconds = 3;
// A child's first answer may take this long: Wine starts a process slowly.
constexpr double startupSeconds = 20;
// After the children were ended at stop, how long their ends may take to be told.
constexpr std::chrono::seconds endTime(2);
// The log entries the report keeps.
constexpr std::size_t logKept = 5000;
// The newest entries a page is given on connecting, as many as it shows.
constexpr std::size_t logGreeted = 500;

std::chrono::steady_clock::duration seconds(double count) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(count));
}

std::set<panel::u32> namedTokens(const std::vector<VariableInfo>& known) {
    std::set<panel::u32> tokens;
    for (const VariableInfo& info : known) tokens.insert(info.token);
    return tokens;
}

}  // namespace

Engine::Engine(EngineSettings settings, EngineOutput output, Post post, StartChild startChild)
    : settings_(std::move(settings)), output_(std::move(output)), post_(std::move(post)),
      startChild_(std::move(startChild)), store_(settings_.variables, namedTokens(settings_.known), settings_.links) {
    for (const std::string& module : settings_.modules) runs_.emplace_back(int(runs_.size()), module);
    started_ = Clock::now();
    // A variable both played and given by --set is held at its --set value.
    if (settings_.flight) {
        playback_.seek(settings_.flight->start());
        for (const auto& [token, value] : settings_.flight->at(playback_.position)) {
            if (settings_.variables.count(token)) playback_.taken.insert(token);
            else store_.set(token, value);
        }
    }
    if (settings_.feed)
        for (panel::u32 token : settings_.feed->protocol.tokens) {
            if (settings_.variables.count(token)) playback_.taken.insert(token);
            else store_.add(token);
        }
    store_.takeChanged();
}

Engine::~Engine() {
    feed_.reset();
    runs_.clear();
}

void Engine::start() {
    startFeed();
    for (int i = 0; i < int(runs_.size()); ++i) launch(i);
    flush();
    nextTick_ = reported_ = Clock::now();
}

// One clock for all of it keeps the engine's wakes, and the socket writes,
// to one a frame however many children draw.
std::chrono::steady_clock::time_point Engine::tick() {
    const Clock::time_point now = Clock::now();
    const Clock::duration period = seconds(1 / settings_.rate);
    nextTick_ += period;
    if (nextTick_ <= now) nextTick_ = now + period;     // late by a frame or more: none is made up
    if (stopped_) return nextTick_;
    receiveLines();
    endChildren();
    if (stopping_) {
        if (std::all_of(runs_.begin(), runs_.end(), [](const GaugeRun& run) { return run.over(); }) ||
            now > stopBy_ + endTime)
            finishStop();
        return nextTick_;
    }
    takeFrames();
    if (playback_.playing) play();
    takeFeed();
    if (recorder_) record();
    if (store_.changed()) sendValues(false);
    sendFrames();
    if (now - watched_ >= seconds(watchSeconds)) {
        watched_ = now;
        watch();
    }
    if (now - reported_ >= seconds(reportSeconds)) {
        reported_ = now;
        report();
    }
    flush();
    return nextTick_;
}

void Engine::log(int index, const std::string& text) {
    json::object entry{{"ms", std::int64_t(std::chrono::duration<double>(Clock::now() - started_).count() * 1000)},
                       {"gauge", index},
                       {"text", text}};
    pendingLog_.push_back(entry);
    history_.push_back(entry);
    if (history_.size() > logKept) history_.pop_front();
}

void Engine::flush() {
    if (pendingLog_.empty()) return;
    json::array entries;
    for (json::object& entry : pendingLog_) entries.push_back(std::move(entry));
    pendingLog_.clear();
    output_.text(protocol::encode(PageReport::log, {{"entries", entries}}));
}

// The children draw at the host's rate, so they are given the variables on
// the engine's clock: a slider dragged over many values costs one write of
// the board a frame, and only to the gauges that read what changed (the
// others are given every value with each report).
void Engine::set(panel::u32 token, double value) {
    if (!store_.set(token, value))
        log(-1, "variable " + std::to_string(token) + " left as it was: " + formatValue(value) +
                    " is not a finite number");
}

void Engine::sendValues(bool toEveryGauge) {
    for (int i = 0; i < int(runs_.size()); ++i)
        if (toEveryGauge || store_.readsChanged(i)) giveValues(i);
    store_.takeChanged();
}

// The variables and timing to the pages; a child that has gone quiet is ended.
void Engine::report() {
    for (int i = 0; i < int(runs_.size()); ++i) {
        GaugeRun& run = runs_[i];
        if (!run.live()) continue;
        const double limit =
            settings_.timeout + (run.status() == protocol::GaugeStatus::starting ? startupSeconds : graceSeconds);
        if (run.quietSeconds() > limit)
            fail(i, protocol::GaugeStatus::hung, "the module's process said nothing for " + formatValue(limit) + " s");
    }
    json::array timings;
    for (int i = 0; i < int(runs_.size()); ++i) timings.push_back(timingRecord(i));
    output_.text(protocol::encode(PageReport::timing, {{"gauges", timings}}));
    sendValues(true);
    sendVariables();
    if (feed_) sendFeed();
    if (refusalsUnlogged_)
        log(-1, "refused " + std::to_string(refusalsUnlogged_) + " more requests; the first " +
                    std::to_string(refusalsLoggedPerReport) + " refused in each half second are logged");
    refusalsLogged_ = refusalsUnlogged_ = 0;
}

json::object Engine::timingRecord(int index) const {
    json::object timing = runs_[index].report();
    timing.erase("reads");
    timing.erase("readsTotal");
    timing["index"] = index;
    return timing;
}

void Engine::sendGauge(int index) { output_.text(protocol::encode(PageReport::gauge, runs_[index].record())); }

// Only the records that changed since the pages were last sent them: the
// hello gives a page every one.
void Engine::sendVariables() {
    const json::array changed = store_.changedRecords();
    if (!changed.empty()) output_.text(protocol::encode(PageReport::variables, {{"variables", changed}}));
}

void Engine::sendLinks() { output_.text(protocol::encode(PageReport::links, {{"links", store_.linkRecords()}})); }

void Engine::sendFrames() {
    for (int index : framesChanged_) output_.frame(index, runs_[index].frame);
    framesChanged_.clear();
}

void Engine::greet(const std::function<void(const std::string&)>& text,
                   const std::function<void(int, FrameBytes)>& frame) const {
    json::array known, gauges;
    for (const VariableInfo& info : settings_.known) {
        json::array marks;
        for (const auto& [value, name] : info.marks) marks.push_back(json::object{{"value", value}, {"name", name}});
        known.push_back(json::object{{"token", info.token}, {"name", info.name}, {"unit", info.unit},
                                     {"low", info.low}, {"high", info.high}, {"marks", marks}});
    }
    for (const GaugeRun& run : runs_) gauges.push_back(run.record());
    // The history a new page shows: the newest entries already sent to the
    // others (those still pending reach this page too, in the next "log").
    json::array log;
    const std::size_t sent = history_.size() - std::min(history_.size(), pendingLog_.size());
    for (std::size_t i = sent - std::min(sent, logGreeted); i < sent; ++i) log.push_back(history_[i]);
    text(protocol::encode(PageReport::hello, {{"rate", settings_.rate},
                                              {"known", known},
                                              {"gauges", gauges},
                                              {"variables", store_.records()},
                                              {"links", store_.linkRecords()},
                                              {"log", log},
                                              {"limits", protocol::limitsRecord()}}));
    text(playbackMessage());
    if (settings_.flight) text(flightCurvesMessage(*settings_.flight));
    text(layoutMessage());
    if (settings_.feed) text(feedMessage());
    for (int i = 0; i < int(runs_.size()); ++i)
        if (runs_[i].frame) frame(i, runs_[i].frame);
}

// A running gauge is given onKill; one still starting is ended at once. The
// clock waits for the children's ends, ending those that take too long.
void Engine::stop() {
    if (stopping_) return;
    stopping_ = true;
    feed_.reset();
    if (recorder_)
        if (const std::string problem = recorder_->flush(); !problem.empty()) log(-1, problem);
    stopBy_ = Clock::now() + seconds(settings_.timeout + graceSeconds);
    for (int i = 0; i < int(runs_.size()); ++i)
        if (runs_[i].stop(stopBy_)) {
            log(i, "stopped while starting");
            sendGauge(i);
        }
    flush();
}

// After the children's last lines.
void Engine::finishStop() {
    stopped_ = true;
    flush();
    if (!settings_.reportOnExit.empty()) writeReport(settings_.reportOnExit);
    output_.text(protocol::encode(PageReport::stopped));
    if (onStopped) onStopped();
}

}  // namespace gaugehost
