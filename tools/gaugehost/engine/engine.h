// The engine of `gaugehost serve`: the clock, one gauge run per module
// (its child drives the gauge at the host's frame rate and says what
// changed), the variable store, flight playback and the feed, the activity
// log and the timing, and the page's requests. Everything here runs on one
// thread; a child's lines are handed to it through `post`.
#pragma once

#include <boost/json.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/inputs/feed_protocol.h"
#include "core/inputs/flight.h"
#include "core/inputs/layout.h"
#include "core/inputs/variables.h"
#include "child_process.h"
#include "feed.h"
#include "framework/host_types.h"
#include "gauge_run.h"
#include "module_copies.h"
#include "playback.h"
#include "recorder.h"
#include "variable_store.h"

namespace gaugehost {

class Request;

// --feed udp:PORT: where the lines come from and their columns.
struct FeedSettings {
    int port = 0;
    FeedProtocol protocol;
    std::string source;                        // as the page shows it: "udp:5600"
};

struct EngineSettings {
    std::vector<std::string> modules;
    double rate = 30;                          // frames a second
    double timeout = 2;                        // seconds one call into a module may take
    std::map<panel::u32, double> variables;    // --set
    std::map<panel::u32, panel::u32> links;    // --link EVENT=VAR
    std::vector<VariableInfo> known;           // names, units and ranges the page offers
    std::optional<Flight> flight;              // --flight: what the page plays
    std::string flightPath;                    // as given, for the page's commands
    std::optional<Layout> layout;              // --layout: the gauges' places, one per module
    std::string layoutPath;                    // where the page's Save writes the layout
    std::string reportOnExit;                  // where stop() writes the report; empty: nowhere
    std::optional<FeedSettings> feed;          // --feed: what the gauges follow live
    std::string recordPath;                    // --record: where what the gauges are given is written; empty: nowhere
};

// Where the engine's messages go: every connected page.
struct EngineOutput {
    std::function<void(const std::string& text)> text;
    std::function<void(int gauge, FrameBytes bytes)> frame;
};

class Engine {
public:
    // Runs work on the engine's thread as soon as it can; callable from any thread.
    using Post = std::function<void(std::function<void()>)>;

    // `startChild` starts each gauge's child: the module child of this program but in tests.
    Engine(EngineSettings settings, EngineOutput output, Post post, StartChild startChild = startModuleChild);
    ~Engine();

    // Listens for the feed and creates the recording (throwing HostError
    // when either cannot be), then starts every gauge's child.
    void start();
    // The engine's clock, once a frame from start() on: the flight moves on,
    // the children are given the variables that changed, the pages every new
    // frame together (and twice a second the variables and timing), and the
    // module files are looked at. Returns when it is due next.
    std::chrono::steady_clock::time_point tick();
    // The page's request (a "do" message of engine/protocol.h), as its
    // WebSocket text; one that is refused is logged with the reason, and so
    // is one that fails.
    void handle(const std::string& text);
    // What a page that connects is told first: the hello and each gauge's newest frame.
    void greet(const std::function<void(const std::string&)>& text,
               const std::function<void(int, FrameBytes)>& frame) const;
    // onKill for every gauge, then, once the children have ended (on later
    // ticks), the pages are told and onStopped is called.
    void stop();
    bool stopping() const { return stopping_; }
    std::function<void()> onStopped;
    // Why the report could not be written at stop; empty when it was, or none was asked for.
    const std::string& reportProblem() const { return reportProblem_; }

    // One JSON document for a bug report: the modules (names, sizes,
    // SHA-256), the layout, the flight, the variables and links, the
    // activity log and the timing.
    std::string shareableReport() const;

    // The server's word in the activity log: a page it closed, and why.
    void note(const std::string& text) { log(-1, text); }

    // A feed whose last good line is older than this, in seconds, is shown as stale.
    static constexpr double feedStaleSeconds = 1;

private:
    using Clock = std::chrono::steady_clock;
    using Handler = void (Engine::*)(const Request&);

    // How often the variables and timing go to the pages, in seconds.
    static constexpr double reportSeconds = 0.5;
    // How often the module files are looked at for a rewrite, in seconds:
    // each look is a file query under Wine, and a save shows soon enough.
    static constexpr double watchSeconds = 0.1;
    // Refused requests logged each report; the rest are counted in one line.
    static constexpr int refusalsLoggedPerReport = 50;

    // The gauge runs and their children (engine_children.cpp).
    void launch(int index);
    void watch();
    void reload(int index);
    // A child's message, a line of its output, or its end, as its reader threads gave it.
    struct ChildLine {
        int index, generation;
        enum Kind { Message, Output, Ended } kind;
        boost::json::object message;
        std::string output;
    };
    ChildEvents childEvents(int index, int generation);
    void queueLine(ChildLine line);
    void receiveLines();
    void received(int index, const boost::json::object& message);
    // Each child's newest frame from its section, on the clock (engine_frames.cpp).
    void takeFrames();
    void giveValues(int index);
    void ended(int index);
    void endChildren();
    // The gauge does not run: `error` in its place, unless its reload is tried again.
    void fail(int index, protocol::GaugeStatus status, const std::string& error);
    void logCalls(int index, const std::vector<protocol::Call>& calls);

    // The clock's work and what the pages are given (engine.cpp).
    void report();
    void log(int index, const std::string& text);
    void flush();
    void set(panel::u32 token, double value);
    void sendValues(bool toEveryGauge);
    boost::json::object timingRecord(int index) const;
    void sendGauge(int index);
    void sendVariables();
    void sendLinks();
    void sendFrames();
    void finishStop();

    // The page's requests, one handler each (engine_requests.cpp).
    static const std::map<protocol::PageRequest, Handler> handlers;
    void refuse(const std::string& why);
    int gaugeIndex(const Request& request) const;
    void setValue(const Request& request);
    void pin(const Request& request);
    void click(const Request& request);
    void link(const Request& request);
    void unlink(const Request& request);
    void restart(const Request& request);
    void reloadByHand(const Request& request);
    void stopByHand(const Request& request);
    void playback(const Request& request);
    void take(const Request& request);
    void save(const Request& request);
    void watchVariable(const Request& request);
    void resetValues(int index);

    // Playback (engine_playback.cpp).
    bool played(panel::u32 token) const;
    void play();
    void applyFlight();
    void sendPlayback();
    std::string playbackMessage() const;
    std::string layoutMessage() const;

    // The feed and the recording (engine_feed.cpp).
    bool fed(panel::u32 token) const;
    void startFeed();
    void takeFeed();
    void applyFeed(const FeedLine& line);
    void record();
    void sendFeed();
    std::string feedMessage() const;

    // The element inspector (engine_inspect.cpp).
    void inspect(const Request& request);
    void sendInspect(int index);
    void forwardElements(int index, boost::json::object report);

    // The report (report.cpp).
    boost::json::object layoutRecord() const;
    boost::json::value flightRecord() const;
    void writeReport(const std::string& path);

    EngineSettings settings_;
    EngineOutput output_;
    Post post_;
    StartChild startChild_;
    ModuleCopies copies_;                       // outlives the children that load them
    std::mutex linesLock_;                      // outlives the children's reader threads
    std::vector<ChildLine> lines_;              // read from the children, not yet received
    std::vector<GaugeRun> runs_;
    std::set<int> inspected_;                   // gauges a page inspects: their children report their elements
    VariableStore store_;
    std::vector<boost::json::object> pendingLog_;
    std::deque<boost::json::object> history_;  // the log, for the report: the newest logKept entries
    Clock::time_point started_;
    Clock::time_point nextTick_, reported_;     // the clock's next tick, its last report
    Clock::time_point watched_;                 // the module files' last look
    std::set<int> framesChanged_;               // gauges with a new frame since the last tick
    bool stopping_ = false, stopped_ = false;
    Clock::time_point stopBy_;                  // the children are ended at stop by then
    Playback playback_;                         // the flight's position, kept over restarts
    Clock::time_point ticked_;                  // the flight's last step
    std::unique_ptr<Feed> feed_;
    FeedBatch feedTaken_;                       // the counts and last arrival as last taken
    std::optional<FeedLine> feedApplied_;       // the last line the gauges were given
    FeedCounts feedCountsReported_;             // at the last report, for the lines a second
    Clock::time_point feedReportedAt_;
    double feedRate_ = 0;                       // good lines a second over the last report's span
    std::unique_ptr<Recorder> recorder_;
    std::string reportProblem_;
    int refusalsLogged_ = 0;                    // since the last report
    long long refusalsUnlogged_ = 0;
};

}  // namespace gaugehost
