// The engine of `gaugehost serve`: the stand-in simulator's variables and
// event links, one module child per gauge (each drives its gauge at the
// host's frame rate and says what changed), the activity log and the timing,
// and the page's requests. Everything here runs on one thread; a child's
// lines are handed to it through `post`.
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
#include "core/run/module_child.h"
#include "feed.h"
#include "framework/host_types.h"
#include "module_copies.h"
#include "playback.h"
#include "recorder.h"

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
    std::function<void(int gauge, std::string bytes)> frame;
};

class Engine {
public:
    // Runs work on the engine's thread as soon as it can; callable from any thread.
    using Post = std::function<void(std::function<void()>)>;

    Engine(EngineSettings settings, EngineOutput output, Post post);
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
    // WebSocket text; one that is refused is logged with the reason.
    void handle(const std::string& text);
    // What a page that connects is told first: the hello and each gauge's newest frame.
    void greet(const std::function<void(const std::string&)>& text,
               const std::function<void(int, std::string)>& frame) const;
    // onKill for every gauge, then the children end; the pages are told, then
    // onStopped is called.
    void stop();
    bool stopping() const { return stopping_; }
    std::function<void()> onStopped;
    // Why the report could not be written at stop; empty when it was, or none was asked for.
    const std::string& reportProblem() const { return reportProblem_; }

    // One JSON document for a bug report: the modules (names, sizes,
    // SHA-256), the layout, the flight, the variables and links, the
    // activity log and the timing.
    std::string shareableReport() const;

    // How long a rewritten module file must stay unchanged before its gauge
    // is reloaded, in seconds; the files are looked at every frame.
    static constexpr double settleSeconds = 0.15;
    // Loads of a rewritten file that may fail before the failure is shown.
    static constexpr int reloadAttempts = 3;
    // Variables the page may make beyond those the gauges read, the flight
    // plays, --set gives and --variables names; and events it may link.
    static constexpr std::size_t variablesMadeByPage = 256;
    static constexpr std::size_t linksKept = 256;
    // A feed whose last good line is older than this, in seconds, is shown as stale.
    static constexpr double feedStaleSeconds = 1;

private:
    struct Gauge {
        std::string module;
        std::string status = "starting", error, name;
        int width = 0, height = 0;
        boost::json::array areas;
        std::string frame;                      // the newest frame, as the pages are given it
        std::unique_ptr<ModuleChild> child;
        int generation = 0;                     // which child a queued line came from
        boost::json::object report;             // the child's newest: frames, counts, timing
        std::map<panel::u32, long long> readsPerFrame, reads;   // by token: in the last frame, in all
        ModuleCopy copy;                        // what the child loads
        FileStamp tried;                        // the module file's when the child was started
        FileStamp seen;                         // the module file's newest, first seen at `seenAt`
        std::chrono::steady_clock::time_point seenAt;
        bool reloading = false;                 // the child is a reload: say so once it runs
        int failedLoads = 0;                    // of this reload
    };

    // How often the variables and timing go to the pages, in seconds.
    static constexpr double reportSeconds = 0.5;
    // Refused requests logged each report; the rest are counted in one line.
    static constexpr int refusalsLoggedPerReport = 50;

    void launch(int index);
    // The variables and timing to the pages; a child that has gone quiet is ended.
    void report();
    void watch();
    void reload(int index);
    void resetValues(int index);
    std::string originalPaths(int index, std::string text) const;
    boost::json::object layoutRecord() const;
    boost::json::value flightRecord() const;
    void writeReport(const std::string& path);
    // A child's line, or its end, as its reader thread gave it.
    struct ChildLine {
        int index, generation;
        std::string text;
        bool ended = false;
    };
    void queueLine(ChildLine line);
    void receiveLines();
    void received(int index, int generation, const std::string& line);
    void ended(int index, int generation);
    // The gauge has crashed (or its reload is tried again): `error` in its place.
    void fail(int index, const std::string& error);
    void logCalls(int index, const boost::json::array& calls);
    void log(int index, const std::string& text);
    void set(panel::u32 token, double value);
    std::string valuesRequest() const;
    void sendValues(bool toEveryGauge);
    boost::json::object gaugeRecord(int index) const;
    boost::json::object timingRecord(int index) const;
    boost::json::array variableRecords() const;
    boost::json::array linkRecords() const;
    void sendGauge(int index);
    void sendVariables();
    void flush();
    void sendFrames();
    std::string frameMessage(int index, const std::vector<std::uint8_t>& pixels) const;
    void handle(const Request& request);
    void admit(panel::u32 token, const std::string& kind);
    void handlePlayback(const Request& request);
    void handleWatch(const Request& request);
    void play();
    void applyFlight();
    bool played(panel::u32 token) const;
    bool fed(panel::u32 token) const;
    void startFeed();
    void takeFeed(bool rearm);
    void feedArrived();
    void applyFeed(const FeedLine& line);
    void record();
    void sendFeed();
    std::string feedMessage() const;
    void sendPlayback();
    std::string playbackMessage() const;
    void save(const Request& request);
    std::string layoutMessage() const;

    EngineSettings settings_;
    EngineOutput output_;
    Post post_;
    ModuleCopies copies_;                       // outlives the children that load them
    std::mutex linesLock_;                      // outlives the children's reader threads
    std::vector<ChildLine> lines_;              // read from the children, not yet received
    std::vector<Gauge> gauges_;
    std::map<panel::u32, double> values_;
    std::set<panel::u32> pinned_;
    std::set<panel::u32> madeByPage_;           // tokens the page's requests made variables
    std::set<panel::u32> watched_;              // the page watches them: given to it whether or not a gauge reads them
    std::map<panel::u32, boost::json::object> shown_;   // each variable's record as the pages were last sent it
    std::vector<boost::json::object> pendingLog_;
    std::deque<boost::json::object> history_;  // the log, for the report: the newest logKept entries
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point nextTick_, reported_;   // the clock's next tick, its last report
    std::set<panel::u32> changed_;              // since the last sendValues
    std::set<int> framesChanged_;               // gauges with a new frame since the last tick
    bool stopping_ = false;
    Playback playback_;                         // the flight's position, kept over restarts
    std::chrono::steady_clock::time_point ticked_;  // the flight's last step
    std::unique_ptr<Feed> feed_;
    FeedBatch feedTaken_;                       // the counts and last arrival as last taken
    std::optional<FeedLine> feedNewest_;        // taken, not yet applied
    std::optional<FeedLine> feedApplied_;       // the last line the gauges were given
    bool feedAppliedThisFrame_ = false;
    FeedCounts feedCountsReported_;             // at the last report, for the lines a second
    std::chrono::steady_clock::time_point feedReportedAt_;
    double feedRate_ = 0;                       // good lines a second over the last report's span
    std::unique_ptr<Recorder> recorder_;
    std::string reportProblem_;
    int refusalsLogged_ = 0;                    // since the last report
    long long refusalsUnlogged_ = 0;
};

}  // namespace gaugehost
