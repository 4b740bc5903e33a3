#include "engine.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base64.h"
#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/host/host_services.h"
#include "core/host/mouse_words.h"
#include "core/inputs/arguments.h"
#include "flight_curves.h"
#include "protocol.h"
#include "replace_file.h"
#include "request.h"
#include "shell_word.h"

namespace gaugehost {

namespace json = boost::json;
using Clock = std::chrono::steady_clock;

namespace {

// What a child is given beyond its own watch before the engine ends it.
constexpr double graceSeconds = 3;
// A child's first answer may take this long: Wine starts a process slowly.
constexpr double startupSeconds = 20;
// The log entries the report keeps.
constexpr std::size_t logKept = 5000;

double secondsSince(Clock::time_point then) { return std::chrono::duration<double>(Clock::now() - then).count(); }

std::string tokenKey(panel::u32 token) { return std::to_string(token); }

}  // namespace

Engine::Engine(EngineSettings settings, EngineOutput output, Post post)
    : settings_(std::move(settings)), output_(std::move(output)), post_(std::move(post)), values_(settings_.variables) {
    for (const std::string& module : settings_.modules) gauges_.push_back(Gauge{.module = module});
    started_ = Clock::now();
    // A variable both played and given by --set is held at its --set value.
    if (settings_.flight) {
        playback_.position = settings_.flight->start();
        for (const auto& [token, value] : settings_.flight->at(playback_.position)) {
            if (settings_.variables.count(token)) playback_.taken.insert(token);
            else values_[token] = value;
        }
    }
    if (settings_.feed)
        for (panel::u32 token : settings_.feed->protocol.tokens) {
            if (settings_.variables.count(token)) playback_.taken.insert(token);
            else values_.emplace(token, 0.0);
        }
}

Engine::~Engine() {
    feed_.reset();
    for (Gauge& gauge : gauges_) gauge.child.reset();
}

void Engine::start() {
    startFeed();
    for (int i = 0; i < int(gauges_.size()); ++i) launch(i);
    flush();
    nextTick_ = reported_ = Clock::now();
}

// One clock for all of it keeps the engine's wakes, and the socket writes,
// to one a frame however many children draw.
Clock::time_point Engine::tick() {
    const Clock::time_point now = Clock::now();
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / settings_.rate));
    nextTick_ += period;
    if (nextTick_ <= now) nextTick_ = now + period;     // late by a frame or more: none is made up
    if (stopping_) return nextTick_;
    receiveLines();
    if (playback_.playing) play();
    feedAppliedThisFrame_ = false;
    takeFeed(true);
    if (feedNewest_) {
        applyFeed(*feedNewest_);
        feedNewest_.reset();
    }
    if (recorder_) record();
    if (!changed_.empty()) sendValues(false);
    sendFrames();
    watch();
    if (now - reported_ >= std::chrono::duration<double>(reportSeconds)) {
        reported_ = now;
        report();
    }
    flush();
    return nextTick_;
}

void Engine::launch(int index) {
    if (stopping_) return;
    Gauge& gauge = gauges_[index];
    gauge.child.reset();
    copies_.remove(gauge.copy.path);
    gauge.copy = {};
    gauge.tried = stampOf(gauge.module);
    const int generation = ++gauge.generation;
    gauge.status = "starting";
    gauge.error.clear();
    gauge.report = {};
    gauge.readsPerFrame.clear();
    gauge.reads.clear();
    try {
        gauge.copy = copies_.copy(gauge.module);
        gauge.child = std::make_unique<ModuleChild>(
            protocol::childCommandLine(ownProgramPath(), gauge.copy.path, settings_.timeout, settings_.rate),
            [this, index, generation](const std::string& line) { queueLine({index, generation, line}); },
            [this, index, generation] { queueLine({index, generation, "", true}); });
    } catch (const HostError& error) {
        fail(index, error.what());
        return;
    }
    gauge.child->send(valuesRequest());
    log(index, "start " + gauge.module);
    sendGauge(index);
}

void Engine::fail(int index, const std::string& error) {
    Gauge& gauge = gauges_[index];
    if (gauge.child) gauge.child->terminate();
    // A rewritten file is often seen before it is whole: its reload is tried
    // again once it has settled before the failure is shown.
    if (gauge.reloading && gauge.status == "starting" && ++gauge.failedLoads < reloadAttempts) {
        log(index, "reload failed, trying again once the file settles: " + originalPaths(index, error));
        gauge.status = "reloading";
        gauge.seenAt = Clock::now();
        sendGauge(index);
        return;
    }
    gauge.reloading = false;
    gauge.status = "crashed";
    gauge.error = originalPaths(index, error);
    if (!error.empty()) log(index, gauge.error);
    sendGauge(index);
}

// A child's lines wait for the engine's thread in the order they came. A
// frame waits for the clock, which gives the pages the frames anyway, so
// that a child drawing costs the engine no wake of its own; anything else,
// and a child's end, is taken at once, after the lines before it.
void Engine::queueLine(ChildLine line) {
    const bool frame = !line.ended && line.text.starts_with(R"({"is":"frame")");
    {
        std::lock_guard<std::mutex> held(linesLock_);
        lines_.push_back(std::move(line));
    }
    if (!frame) post_([this] { receiveLines(); });
}

void Engine::receiveLines() {
    std::vector<ChildLine> lines;
    {
        std::lock_guard<std::mutex> held(linesLock_);
        lines.swap(lines_);
    }
    for (const ChildLine& line : lines) {
        if (line.ended)
            ended(line.index, line.generation);
        else
            received(line.index, line.generation, line.text);
    }
}

void Engine::received(int index, int generation, const std::string& line) {
    Gauge& gauge = gauges_[index];
    if (generation != gauge.generation) return;
    json::object message;
    try {
        message = json::parse(line).as_object();
    } catch (const std::exception&) {
        log(index, "the module wrote: " + line);
        flush();
        return;
    }
    const std::string kind(message["is"].as_string());
    if (kind == "ready") {
        gauge.status = "running";
        gauge.name = std::string(message["name"].as_string());
        gauge.width = int(message["width"].as_int64());
        gauge.height = int(message["height"].as_int64());
        gauge.areas = message["areas"].as_array();
        logCalls(index, message["calls"].as_array());
        log(index, "running: " + std::to_string(gauge.width) + " x " + std::to_string(gauge.height) + " pixels, " +
                       std::to_string(gauge.areas.size()) + " mouse areas");
        if (gauge.reloading) log(index, "reloaded " + fileName(gauge.module));
        gauge.reloading = false;
        sendGauge(index);
    } else if (kind == "frame") {
        if (message.contains("pixels")) {
            // A child's clock and the engine's drift apart: a gauge's frame
            // still waiting goes now rather than be lost to the next.
            if (framesChanged_.count(index)) sendFrames();
            const std::vector<std::uint8_t> pixels = fromBase64(message["pixels"].as_string());
            gauge.frame = frameMessage(index, pixels);
            framesChanged_.insert(index);
        }
        logCalls(index, message["calls"].as_array());
        if (message.contains("report")) {
            gauge.report = message["report"].as_object();
            auto tokens = [](const json::value& counts) {
                std::map<panel::u32, long long> table;
                for (const auto& [token, count] : counts.as_object())
                    table[panel::u32(std::stoul(std::string(token)))] = count.as_int64();
                return table;
            };
            gauge.readsPerFrame = tokens(gauge.report["reads"]);
            gauge.reads = tokens(gauge.report["readsTotal"]);
            for (const auto& [token, count] : gauge.readsPerFrame)
                values_.emplace(token, 0.0);
        }
    } else if (kind == "clicked") {
        const int area = int(message["area"].as_int64());
        const std::string point = "(" + std::to_string(message["x"].as_int64()) + ", " +
                                  std::to_string(message["y"].as_int64()) + ")";
        const std::string flags = message.contains("flags") ? ", flags " + describeFlags(panel::u32(message["flags"].as_int64())) : "";
        log(index, area < 0 ? "click " + point + ": no mouse area there"
                            : "click " + point + " in mouse area " + std::to_string(area) + flags);
        if (message.contains("error")) log(index, std::string(message["error"].as_string()));
        logCalls(index, message["calls"].as_array());
        gauge.areas = message["areas"].as_array();
        sendGauge(index);
    } else if (kind == "killed") {
        logCalls(index, message["calls"].as_array());
        if (gauge.status != "reloading") gauge.status = "stopped";
        sendGauge(index);
    } else if (kind == "failed" || kind == "crashed" || kind == "hung") {
        fail(index, std::string(message["error"].as_string()));
    }
    flush();
}

void Engine::ended(int index, int generation) {
    Gauge& gauge = gauges_[index];
    if (generation != gauge.generation || gauge.status == "crashed" || gauge.status == "stopped" ||
        gauge.status == "reloading")
        return;
    gauge.child->waitEnd(1);
    const DWORD code = gauge.child->exitCode();
    fail(index, "the module's process ended without a report, exit status " + hex(code));
    flush();
}

void Engine::logCalls(int index, const json::array& calls) {
    for (const json::value& call : calls) {
        const json::object& record = call.as_object();
        log(index, std::string(record.at("text").as_string()));
        const json::array& args = record.at("args").as_array();
        if (record.at("slot").as_int64() != SendEvent || args.size() < 2) continue;
        const auto link = settings_.links.find(panel::u32(args[0].as_int64()));
        if (link == settings_.links.end()) continue;
        const panel::u32 token = link->second;
        if (pinned_.count(token)) {
            log(index, "variable " + tokenKey(token) + " is pinned: the event leaves it at " + formatValue(values_[token]));
        } else {
            set(token, double(panel::u32(args[1].as_int64())));
            log(index, "variable " + tokenKey(token) + " = " + formatValue(values_[token]) + " (linked to event " +
                           hex(link->first) + ")");
            sendVariables();
        }
    }
}

void Engine::log(int index, const std::string& text) {
    json::object entry{{"ms", std::int64_t(secondsSince(started_) * 1000)}, {"gauge", index}, {"text", text}};
    pendingLog_.push_back(entry);
    history_.push_back(entry);
    if (history_.size() > logKept) history_.pop_front();
}

// The children draw at the host's rate, so they are given the variables on
// the engine's clock: a slider dragged over many values costs one line a
// frame, and only to the gauges that read what changed (the others are given
// every value with each report).
void Engine::set(panel::u32 token, double value) {
    // What the pages and the report are given is JSON, which has no infinity.
    if (!std::isfinite(value)) {
        log(-1, "variable " + tokenKey(token) + " left as it was: " + formatValue(value) + " is not a finite number");
        return;
    }
    values_[token] = value;
    changed_.insert(token);
}

void Engine::sendValues(bool toEveryGauge) {
    const std::string request = valuesRequest();
    for (Gauge& gauge : gauges_) {
        if (gauge.status != "running" && gauge.status != "starting") continue;
        // Before its first report what it reads is not known yet.
        const bool reads = gauge.report.empty() ||
                           std::any_of(changed_.begin(), changed_.end(), [&](panel::u32 token) { return gauge.reads.count(token); });
        if (toEveryGauge || reads) gauge.child->send(request);
    }
    changed_.clear();
}

std::string Engine::valuesRequest() const {
    json::object variables;
    for (const auto& [token, value] : values_) variables[tokenKey(token)] = value;
    return json::serialize(json::object{{"do", "variables"}, {"variables", variables}});
}

void Engine::report() {
    for (int i = 0; i < int(gauges_.size()); ++i) {
        Gauge& gauge = gauges_[i];
        if (gauge.status != "running" && gauge.status != "starting") continue;
        const double limit = settings_.timeout + (gauge.status == "starting" ? startupSeconds : graceSeconds);
        if (gauge.child->quietSeconds() > limit)
            fail(i, "the module's process said nothing for " + formatValue(limit) + " s");
    }
    json::array timings;
    for (int i = 0; i < int(gauges_.size()); ++i) timings.push_back(timingRecord(i));
    output_.text(json::serialize(json::object{{"is", "timing"}, {"gauges", timings}}));
    sendValues(true);
    sendVariables();
    if (feed_) sendFeed();
    if (refusalsUnlogged_)
        log(-1, "refused " + std::to_string(refusalsUnlogged_) + " more requests; the first " +
                    std::to_string(refusalsLoggedPerReport) + " refused in each half second are logged");
    refusalsLogged_ = refusalsUnlogged_ = 0;
}

json::object Engine::timingRecord(int index) const {
    json::object timing = gauges_[index].report;
    timing.erase("reads");
    timing.erase("readsTotal");
    timing["index"] = index;
    return timing;
}

void Engine::flush() {
    if (pendingLog_.empty()) return;
    json::array entries;
    for (json::object& entry : pendingLog_) entries.push_back(std::move(entry));
    pendingLog_.clear();
    output_.text(json::serialize(json::object{{"is", "log"}, {"entries", entries}}));
}

// A request that is not what engine/protocol.h says changes nothing: the
// page is told why in the log.
void Engine::handle(const std::string& text) {
    if (stopping_) return;
    try {
        handle(Request(text));
    } catch (const HostError& error) {
        // A flood of refusals is logged in part, and counted.
        if (refusalsLogged_ < refusalsLoggedPerReport) {
            ++refusalsLogged_;
            log(-1, error.what());
        } else {
            ++refusalsUnlogged_;
        }
    }
    flush();
}

void Engine::handle(const Request& request) {
    const std::string& kind = request.kind();
    auto gaugeIndex = [&] { return int(request.integer("gauge", 0, std::int64_t(gauges_.size()) - 1)); };
    if (kind == "set") {
        const panel::u32 token = request.word("token");
        const double value = request.real("value");
        admit(token, kind);
        // Setting a played variable by hand takes it over from the flight.
        if (played(token) && playback_.taken.insert(token).second) sendPlayback();
        set(token, value);
    } else if (kind == "playback") {
        handlePlayback(request);
    } else if (kind == "take") {
        const panel::u32 token = request.word("token");
        const bool taken = request.flag("taken");
        if (!played(token))
            throw HostError("refused \"take\": variable " + tokenKey(token) + " is played by neither the flight nor the feed");
        if (taken)
            playback_.taken.insert(token);
        else
            playback_.taken.erase(token);
        if (settings_.flight) applyFlight();
        if (feedApplied_) applyFeed(*feedApplied_);
        sendPlayback();
    } else if (kind == "save") {
        save(request);
    } else if (kind == "pin") {
        const panel::u32 token = request.word("token");
        const bool pinned = request.flag("pinned");
        if (!values_.count(token)) throw HostError("refused \"pin\": there is no variable " + tokenKey(token));
        if (pinned)
            pinned_.insert(token);
        else
            pinned_.erase(token);
    } else if (kind == "click") {
        const int index = gaugeIndex();
        const long long x = request.integer("x", INT_MIN, INT_MAX), y = request.integer("y", INT_MIN, INT_MAX);
        json::value flags = nullptr;
        if (request.has("flags") && !request.isNull("flags")) flags = request.word("flags");
        if (gauges_[index].status != "running")
            throw HostError("refused \"click\": gauge " + std::to_string(index) + " is " + gauges_[index].status);
        gauges_[index].child->send(json::serialize(json::object{{"do", "click"}, {"x", x}, {"y", y}, {"flags", flags}}));
    } else if (kind == "link") {
        const panel::u32 event = request.word("event"), token = request.word("token");
        if (!settings_.links.count(event) && settings_.links.size() >= linksKept)
            throw HostError("refused \"link\": " + std::to_string(linksKept) + " events are linked already");
        admit(token, kind);
        settings_.links[event] = token;
        output_.text(json::serialize(json::object{{"is", "links"}, {"links", linkRecords()}}));
    } else if (kind == "unlink") {
        settings_.links.erase(request.word("event"));
        output_.text(json::serialize(json::object{{"is", "links"}, {"links", linkRecords()}}));
    } else if (kind == "restart") {
        const int index = gaugeIndex();
        log(index, "restart");
        resetValues(index);
        gauges_[index].reloading = false;
        launch(index);
    } else if (kind == "reload") {
        const int index = gaugeIndex();
        log(index, "reload");
        gauges_[index].failedLoads = 0;
        reload(index);
    } else if (kind == "watch") {
        handleWatch(request);
    } else if (kind == "stop") {
        stop();
    } else {
        throw HostError("refused " + userText(kind) + ": no such request");
    }
}

// A watched variable is one of the variables the pages are given before
// any gauge reads it, at 0 until something sets it; a token the engine does
// not know counts among those the page may make. Unwatched, it stays, as a
// variable the page set does.
void Engine::handleWatch(const Request& request) {
    const panel::u32 token = request.word("token");
    const bool watched = request.flag("watched");
    if (token == 0) throw HostError("refused \"watch\": token 0 names no variable");
    if (watched) {
        admit(token, "watch");
        values_.emplace(token, 0.0);
        watched_.insert(token);
    } else {
        watched_.erase(token);
    }
    sendVariables();
}

// Variables the page names that no gauge reads, no flight plays and
// neither --set nor --variables gives are kept to variablesMadeByPage:
// every one goes to each page with the variables.
void Engine::admit(panel::u32 token, const std::string& kind) {
    if (values_.count(token) || madeByPage_.count(token)) return;
    if (std::any_of(settings_.known.begin(), settings_.known.end(), [&](const VariableInfo& info) { return info.token == token; }))
        return;
    if (madeByPage_.size() >= variablesMadeByPage)
        throw HostError("refused " + userText(kind) + ": variable " + tokenKey(token) + " would be one more than the " +
                        std::to_string(variablesMadeByPage) + " the page may make");
    madeByPage_.insert(token);
}

void Engine::stop() {
    if (stopping_) return;
    stopping_ = true;
    feed_.reset();
    if (recorder_)
        if (const std::string problem = recorder_->flush(); !problem.empty()) log(-1, problem);
    // A running gauge is given onKill; one still starting takes no request
    // before it runs, so its child is ended at once.
    for (int i = 0; i < int(gauges_.size()); ++i) {
        Gauge& gauge = gauges_[i];
        if (!gauge.child) continue;
        if (gauge.status == "running") {
            gauge.child->send(R"({"do":"kill"})");
        } else if (gauge.status == "starting") {
            gauge.child->terminate();
            gauge.status = "stopped";
            log(i, "stopped while starting");
            sendGauge(i);
        }
    }
    for (Gauge& gauge : gauges_) {
        if (!gauge.child) continue;
        if (!gauge.child->waitEnd(settings_.timeout + graceSeconds)) gauge.child->terminate();
        gauge.child->drain();
    }
    // After the children's last lines, which are already read.
    post_([this] {
        receiveLines();
        flush();
        if (!settings_.reportOnExit.empty()) writeReport(settings_.reportOnExit);
        output_.text(R"({"is":"stopped"})");
        if (onStopped) onStopped();
    });
}

json::object Engine::gaugeRecord(int index) const {
    const Gauge& gauge = gauges_[index];
    return {{"index", index},       {"module", gauge.module}, {"status", gauge.status}, {"error", gauge.error},
            {"name", gauge.name},   {"width", gauge.width},   {"height", gauge.height}, {"areas", gauge.areas},
            {"path", shellPath(gauge.module)}, {"hostPath", hostPath(gauge.module)}};
}

json::array Engine::variableRecords() const {
    json::array records;
    for (const auto& [token, value] : values_) {
        json::object readers;
        long long total = 0;
        for (int i = 0; i < int(gauges_.size()); ++i) {
            if (auto found = gauges_[i].readsPerFrame.find(token); found != gauges_[i].readsPerFrame.end())
                readers[std::to_string(i)] = found->second;
            if (auto found = gauges_[i].reads.find(token); found != gauges_[i].reads.end()) total += found->second;
        }
        records.push_back(json::object{{"token", token},         {"value", value},  {"pinned", pinned_.count(token) > 0},
                                       {"watched", watched_.count(token) > 0}, {"readers", readers}, {"reads", total}});
    }
    return records;
}

json::array Engine::linkRecords() const {
    json::array links;
    for (const auto& [event, token] : settings_.links) links.push_back(json::object{{"event", event}, {"token", token}});
    return links;
}

void Engine::sendGauge(int index) {
    json::object message = gaugeRecord(index);
    message["is"] = "gauge";
    output_.text(json::serialize(message));
}

// Only the records that changed since the pages were last sent them: the
// hello gives a page every one, and each record is whole, so a page applies
// these over what it holds.
void Engine::sendVariables() {
    json::array changed;
    for (json::value& record : variableRecords()) {
        json::object& shown = shown_[panel::u32(record.at("token").to_number<std::int64_t>())];
        if (shown == record.as_object()) continue;
        shown = record.as_object();
        changed.push_back(std::move(record));
    }
    if (!changed.empty()) output_.text(json::serialize(json::object{{"is", "variables"}, {"variables", changed}}));
}

void Engine::sendFrames() {
    for (int index : framesChanged_) output_.frame(index, gauges_[index].frame);
    framesChanged_.clear();
}

std::string Engine::frameMessage(int index, const std::vector<std::uint8_t>& pixels) const {
    const Gauge& gauge = gauges_[index];
    std::string bytes(8, '\0');
    bytes[0] = char(index);
    bytes[2] = char(gauge.width & 0xFF);
    bytes[3] = char(gauge.width >> 8);
    bytes[4] = char(gauge.height & 0xFF);
    bytes[5] = char(gauge.height >> 8);
    return bytes.append(pixels.begin(), pixels.end());
}

void Engine::greet(const std::function<void(const std::string&)>& text,
                   const std::function<void(int, std::string)>& frame) const {
    json::array known, gauges;
    for (const VariableInfo& info : settings_.known)
        known.push_back(json::object{{"token", info.token}, {"name", info.name}, {"unit", info.unit},
                                     {"low", info.low}, {"high", info.high}});
    for (int i = 0; i < int(gauges_.size()); ++i) gauges.push_back(gaugeRecord(i));
    text(json::serialize(json::object{{"is", "hello"},
                                      {"rate", settings_.rate},
                                      {"known", known},
                                      {"gauges", gauges},
                                      {"variables", variableRecords()},
                                      {"links", linkRecords()}}));
    text(playbackMessage());
    if (settings_.flight) text(flightCurvesMessage(*settings_.flight));
    text(layoutMessage());
    if (settings_.feed) text(feedMessage());
    for (int i = 0; i < int(gauges_.size()); ++i)
        if (!gauges_[i].frame.empty()) frame(i, gauges_[i].frame);
}

bool Engine::played(panel::u32 token) const {
    return (settings_.flight && settings_.flight->at(0).count(token)) || fed(token);
}

// Every field is read before any is applied, so that a refused one changes nothing.
void Engine::handlePlayback(const Request& request) {
    if (!settings_.flight) throw HostError("refused \"playback\": no flight is open (--flight)");
    const Flight& flight = *settings_.flight;
    const std::optional<double> position = request.has("position") ? std::optional(request.real("position")) : std::nullopt;
    const std::optional<double> speed = request.has("speed") ? std::optional(request.real("speed")) : std::nullopt;
    const std::optional<bool> loop = request.has("loop") ? std::optional(request.flag("loop")) : std::nullopt;
    const std::optional<bool> playing = request.has("playing") ? std::optional(request.flag("playing")) : std::nullopt;
    if (speed && (*speed < Playback::slowest || *speed > Playback::fastest))
        throw HostError("refused \"playback\": \"speed\" must lie between " + formatValue(Playback::slowest) + " and " +
                        formatValue(Playback::fastest));
    if (position) playback_.position = std::clamp(*position, flight.start(), flight.end());
    if (speed) playback_.speed = *speed;
    if (loop) playback_.loop = *loop;
    if (playing) {
        if (*playing && !playback_.playing) {
            if (playback_.position >= flight.end()) playback_.position = flight.start();
            ticked_ = Clock::now();
        }
        playback_.playing = *playing;
    }
    applyFlight();
}

// One step of playing, by the wall time since the last.
void Engine::play() {
    const Clock::time_point now = Clock::now();
    playback_.advance(std::chrono::duration<double>(now - ticked_).count(), *settings_.flight);
    ticked_ = now;
    applyFlight();
}

// Every played variable not taken over reads the flight's value at the
// position. The pages are given the values before the position, so that a
// command shown for the position names the values of that position.
void Engine::applyFlight() {
    for (const auto& [token, value] : settings_.flight->at(playback_.position))
        if (!playback_.taken.count(token)) set(token, value);
    sendVariables();
    sendPlayback();
}

void Engine::sendPlayback() { output_.text(playbackMessage()); }

std::string Engine::playbackMessage() const {
    json::array played, taken, fed;
    for (panel::u32 token : playback_.taken) taken.push_back(token);
    if (settings_.feed)
        for (panel::u32 token : settings_.feed->protocol.tokens) fed.push_back(token);
    if (!settings_.flight)
        return json::serialize(json::object{{"is", "playback"}, {"file", nullptr}, {"fed", fed}, {"taken", taken}});
    for (const auto& [token, value] : settings_.flight->at(0)) played.push_back(token);
    return json::serialize(json::object{{"is", "playback"},
                                        {"file", settings_.flightPath},
                                        {"path", shellPath(settings_.flightPath)},
                                        {"start", settings_.flight->start()},
                                        {"end", settings_.flight->end()},
                                        {"position", playback_.position},
                                        {"playing", playback_.playing},
                                        {"speed", playback_.speed},
                                        {"loop", playback_.loop},
                                        {"played", played},
                                        {"fed", fed},
                                        {"taken", taken}});
}

// The page's Save: the places it shows and its zoom, written over the layout
// file given on the command line, the modules named as that file named them.
void Engine::save(const Request& request) {
    if (!settings_.layout) throw HostError("refused \"save\": no layout file is open (--layout)");
    const std::size_t count = settings_.layout->gauges.size();
    const json::array& places = request.objects("places", count);
    if (places.size() != count)
        throw HostError("refused \"save\": \"places\" must hold one place for each of the " + std::to_string(count) +
                        " gauges");
    Layout layout = *settings_.layout;
    layout.zoom = int(request.integer("zoom", 1, 8));
    for (std::size_t i = 0; i < places.size(); ++i) {
        layout.gauges[i].x = int(request.integerIn(places[i], "places", i, "x", 0, largestPlace));
        layout.gauges[i].y = int(request.integerIn(places[i], "places", i, "y", 0, largestPlace));
    }
    try {
        replaceFile(settings_.layoutPath, layoutText(layout), "layout");
    } catch (const HostError& error) {
        log(-1, error.what());
        return;
    }
    settings_.layout = layout;
    log(-1, "saved " + settings_.layoutPath);
    output_.text(layoutMessage());
}

std::string Engine::layoutMessage() const {
    json::object message{{"is", "layout"}, {"file", nullptr}, {"zoom", nullptr}, {"places", json::array()}};
    if (settings_.layout) {
        json::array places;
        for (const PlacedModule& gauge : settings_.layout->gauges)
            places.push_back(json::object{{"x", gauge.x}, {"y", gauge.y}});
        message["file"] = settings_.layoutPath;
        message["path"] = shellPath(settings_.layoutPath);
        message["zoom"] = settings_.layout->zoom;
        message["places"] = places;
    }
    return json::serialize(message);
}

}  // namespace gaugehost
