// The serve engine driven with fake children, which say what each test
// makes them say: a gauge's status through start, failure and reload, the
// child's end waited for without blocking, event links and pins, flight
// playback, and the page's requests, refused or taken.
#include <gtest/gtest.h>
#include <windows.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>

#include "core/inputs/flight.h"
#include "framework/panel_services.h"
#include "engine/engine.h"

namespace gaugehost_test {
namespace {

namespace json = boost::json;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One child as the engine sees it; what it was sent is kept, and its end
// is told as a real child's is: once, on its end or when it is ended.
class FakeChild : public gaugehost::ChildProcess {
public:
    // Keeps the engine's callbacks, so that say and end reach the engine just as a real child's
    // output and exit would.
    FakeChild(std::string path, gaugehost::ChildEvents events) : path(std::move(path)), events_(std::move(events)) {}
    // Destroying a child that still runs counts as ending it with status 3; after an earlier end
    // this does nothing.
    ~FakeChild() override { terminate(); }

    bool send(const json::object& request) override {
        if (!gone_) sent.push_back(request);
        return !gone_;
    }
    double quietSeconds() const override { return 0; }
    void openSection(std::uint32_t, int width, int height) override { frame.assign(std::size_t(width) * height * 4, 0); }
    bool give(const std::map<std::uint32_t, double>& values) override {
        given.push_back(values);
        return true;
    }
    const std::uint8_t* takeFrame() override { return std::exchange(published_, false) ? frame.data() : nullptr; }
    bool exited() override { return gone_; }
    void terminate() override { end(3); }
    std::uint32_t exitCode() const override { return code_; }

    void say(const json::object& message) { events_.message(message); }
    // A new frame of one colour, for the engine's next take.
    void publish(std::uint8_t value) {
        std::fill(frame.begin(), frame.end(), value);
        published_ = true;
    }
    void end(std::uint32_t code) {
        if (gone_) return;
        gone_ = true;
        code_ = code;
        events_.end();
    }
    // The requests sent of one kind.
    std::vector<json::object> sentOf(const char* kind) const {
        std::vector<json::object> found;
        for (const json::object& request : sent)
            if (request.at("do") == kind) found.push_back(request);
        return found;
    }

    std::string path;
    std::vector<json::object> sent;
    std::vector<std::map<std::uint32_t, double>> given;    // every write of its board
    std::vector<std::uint8_t> frame;                        // its section's newest frame

private:
    gaugehost::ChildEvents events_;
    bool gone_ = false;
    bool published_ = false;
    std::uint32_t code_ = 0;
};

json::object ready(int width = 10, int height = 8, json::array calls = {}) {
    return {{"is", "ready"}, {"name", "fake"}, {"width", width}, {"height", height}, {"frames", 0},
            {"areas", json::array()}, {"calls", calls}};
}

json::object sendEventCall(panel::u32 event, panel::u32 value) {
    // The text has the event in decimal, so 0x100A2 is logged as "sendEvent 65698", while args
    // carries the numbers themselves.
    return {{"text", "sendEvent " + std::to_string(event)}, {"slot", int(panel::SendEvent)}, {"args", json::array{event, value}}};
}

// A folder of module files for one test, removed after it.
class Modules {
public:
    // The process id keeps test programs running side by side apart. Within one process the name
    // is the same each time, so only one Modules may live at once: the first to go would remove
    // the other's files.
    Modules() : folder_(fs::temp_directory_path() / ("gaugehost-engine-test-" + std::to_string(GetCurrentProcessId()))) {
        fs::create_directories(folder_);
    }
    ~Modules() {
        // The error_code form reports a failed removal instead of throwing, as an exception
        // leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path path = folder_ / name;
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before the path is returned. Writing the same name again replaces the contents,
        // which is how a test rebuilds a module.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::string missing() const { return (folder_ / "missing.gau").string(); }

private:
    fs::path folder_;
};

// The engine, the pages' messages it gave, the work it posted (run on the
// test's thread), and every child it started.
class Harness {
public:
    explicit Harness(gaugehost::EngineSettings settings)
        : engine_(
              std::move(settings),
              {.text = [this](const std::string& text) { messages.push_back(json::parse(text).as_object()); },
               .frame = [this](int gauge, gaugehost::FrameBytes) { frames.push_back(gauge); }},
              [this](std::function<void()> work) { posted_.push_back(std::move(work)); },
              [this](const std::string& path, double, double, gaugehost::ChildEvents events) {
                  children.push_back(std::make_unique<FakeChild>(path, std::move(events)));
                  return std::unique_ptr<gaugehost::ChildProcess>(new Forward(*children.back()));
              }) {
        engine_.onStopped = [this] { stopped = true; };
        engine_.start();
        run();
    }

    gaugehost::Engine& engine() { return engine_; }
    FakeChild& child(std::size_t index) { return *children.at(index); }

    // The engine's posted work, until none is left.
    void run() {
        while (!posted_.empty()) {
            std::vector<std::function<void()>> work;
            // Each batch is taken out before it runs, because an item may post more work, and
            // adding to the vector being walked would invalidate the walk. The outer loop then
            // takes what was added.
            work.swap(posted_);
            for (auto& item : work) item();
        }
    }
    void say(std::size_t child, const json::object& message) {
        // The engine may post the handling of a child's message instead of doing it at once, so
        // run follows, and the test can check the outcome on its next line.
        children.at(child)->say(message);
        run();
    }
    void end(std::size_t child, std::uint32_t code) {
        children.at(child)->end(code);
        run();
    }
    void request(const json::object& request) {
        engine_.handle(json::serialize(request));
        run();
    }
    // The engine's clock, each tick when it is due, until `done` holds or `seconds` have passed.
    bool until(const std::function<bool()>& done, double seconds = 10) {
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        // The first tick is due at once; after that, tick says when it wants to be called next.
        for (auto due = Clock::now(); !done();) {
            const auto now = Clock::now();
            if (now > deadline) return false;
            if (now >= due) {
                due = engine_.tick();
                run();
                continue;
            }
            // Rounded up to whole milliseconds: a wait of 0.4 ms sleeps 1 ms, where rounding down
            // would give Sleep(0) and spin until the tick is due. Waiting for the nearer of the
            // two times keeps a far tick from overrunning the deadline.
            Sleep(DWORD(std::chrono::ceil<std::chrono::milliseconds>(std::min(due, deadline) - now).count()));
        }
        return true;
    }

    std::vector<json::object> of(const char* kind) const {
        // Keeps the order in which the messages came, so back() is the newest of its kind.
        std::vector<json::object> found;
        for (const json::object& message : messages)
            if (message.at("is") == kind) found.push_back(message);
        return found;
    }
    // The newest status the pages were given for `gauge`.
    std::string status(int gauge) const {
        // Each match overwrites the one before, so the last message about the gauge decides.
        std::string status;
        for (const json::object& message : of("gauge"))
            if (message.at("index") == gauge) status = message.at("status").as_string();
        return status;
    }
    std::vector<std::string> logTexts() const {
        // Joins the entries of all log messages into one list in order, so that tests can compare
        // places across messages.
        std::vector<std::string> texts;
        for (const json::object& message : of("log"))
            for (const json::value& entry : message.at("entries").as_array())
                texts.emplace_back(entry.at("text").as_string());
        return texts;
    }
    bool logged(const std::string& text) const {
        const std::vector<std::string> texts = logTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // The value the pages were last given for `token`.
    double value(panel::u32 token) const {
        // Pages are sent only the records that changed, so the newest message may lack the token
        // and all of them are searched. The -1 tells a token never sent from one sent at 0.
        double value = -1;
        for (const json::object& message : of("variables"))
            for (const json::value& record : message.at("variables").as_array())
                if (record.at("token") == token) value = record.at("value").to_number<double>();
        return value;
    }

    std::vector<json::object> messages;
    std::vector<int> frames;
    std::vector<std::unique_ptr<FakeChild>> children;
    bool stopped = false;

private:
    // The engine owns what it is given; the harness keeps the child itself,
    // so that a test can look at an ended one.
    class Forward : public gaugehost::ChildProcess {
    public:
        explicit Forward(FakeChild& child) : child_(child) {}
        ~Forward() override { child_.terminate(); }
        bool send(const json::object& request) override { return child_.send(request); }
        double quietSeconds() const override { return child_.quietSeconds(); }
        void openSection(std::uint32_t handle, int width, int height) override {
            child_.openSection(handle, width, height);
        }
        bool give(const std::map<std::uint32_t, double>& values) override { return child_.give(values); }
        const std::uint8_t* takeFrame() override { return child_.takeFrame(); }
        bool exited() override { return child_.exited(); }
        void terminate() override { child_.terminate(); }
        std::uint32_t exitCode() const override { return child_.exitCode(); }

    private:
        // Only a reference: the FakeChild must outlive this object, which holds because children
        // is destroyed after engine_.
        FakeChild& child_;
    };

    std::vector<std::function<void()>> posted_;
    // Declared last so that it is destroyed first. Its children end at that moment and may still
    // call back, which needs posted_, children and messages to exist.
    gaugehost::Engine engine_;
};

// The timeout is short so that waiting for a child that will not end takes about 0.2 + 1 = 1.2 s,
// well within the 10 s that until allows.
gaugehost::EngineSettings settingsFor(std::vector<std::string> modules) {
    return {.modules = std::move(modules), .rate = 50, .timeout = 0.2};
}

TEST(ServeEngine, AGaugesStatusSaysWhyItDoesNotRun) {
    Modules modules;
    const std::string module = modules.write("fake.gau", "MZ");
    const struct {
        const char* what;
        json::object message;       // what the child says after its start; empty: it ends, status 7
        const char* status;
        std::string error;
    } cases[] = {
        {"loaded and ready", ready(), "running", ""},
        {"not loadable", {{"is", "failed"}, {"error", "fake.gau: not a DLL"}}, "not loaded", "fake.gau: not a DLL"},
        {"faulted", {{"is", "crashed"}, {"error", "onUpdate crashed: access violation"}}, "crashed",
         "onUpdate crashed: access violation"},
        {"hung", {{"is", "hung"}, {"error", "onDraw did not return within 2 s"}}, "hung", "onDraw did not return within 2 s"},
        {"ended without a word", {}, "crashed", "the module's process ended without a report, exit status 0x7"},
    };
    for (const auto& c : cases) {
        Harness harness(settingsFor({module}));
        EXPECT_EQ(harness.status(0), "starting") << c.what;
        if (c.message.empty())
            harness.end(0, 7);
        else
            harness.say(0, c.message);
        EXPECT_EQ(harness.status(0), c.status) << c.what;
        EXPECT_EQ(harness.child(0).given.size(), c.status == std::string("running") ? 1u : 0u)
            << c.what << ": given the variables once it runs";
        EXPECT_EQ(std::string(harness.of("gauge").back().at("error").as_string()), c.error) << c.what;
        if (!c.error.empty()) {
            EXPECT_TRUE(harness.logged(c.error)) << c.what;
        }
    }

    Harness missing(settingsFor({modules.missing(), module}));
    EXPECT_EQ(missing.status(0), "not found");
    EXPECT_EQ(missing.children.size(), 1u) << "no child for a module that is not there";
    // A message the table does not name is a fault of the child's, logged as such.
    missing.say(0, {{"is", "chatter"}});
    EXPECT_TRUE(missing.logged(R"(gaugehost defect: the module's process said what cannot be read: {"is":"chatter"})"));
    EXPECT_EQ(missing.status(1), "starting");
}

TEST(ServeEngine, AReloadWaitsForTheOldChildsEndWithoutBlockingThenStartsAFreshOne) {
    Modules modules;
    const std::string module = modules.write("fake.gau", "MZ");
    gaugehost::EngineSettings settings = settingsFor({module});
    settings.variables = {{61, 250}};
    Harness harness(std::move(settings));
    harness.say(0, ready());

    harness.request({{"do", "reload"}, {"gauge", 0}});
    EXPECT_EQ(harness.status(0), "reloading");
    EXPECT_EQ(harness.child(0).sentOf("kill").size(), 1u);
    ASSERT_EQ(harness.children.size(), 1u) << "the new child waits for the old one's end";
    harness.say(0, {{"is", "killed"}, {"calls", json::array{sendEventCall(0x100A2, 1)}}});
    EXPECT_EQ(harness.status(0), "reloading");
    harness.end(0, 0);
    ASSERT_EQ(harness.children.size(), 2u);
    // The old child's onKill is logged before the new child starts.
    const std::vector<std::string> log = harness.logTexts();
    const auto onKill = std::find_if(log.begin(), log.end(), [](const std::string& text) { return text.starts_with("sendEvent 65698"); });
    EXPECT_LT(onKill, std::find(onKill, log.end(), "start " + module));
    harness.say(0, ready(99, 99));     // the old child's, too late: not heard
    harness.say(1, ready());
    EXPECT_EQ(harness.status(0), "running");
    ASSERT_EQ(harness.child(1).given.size(), 1u);
    EXPECT_EQ(harness.child(1).given.at(0).at(61), 250.0) << "the variables kept";
    EXPECT_TRUE(harness.logged("reloaded fake.gau"));

    // An old child that does not end within the call timeout and a second is ended.
    harness.request({{"do", "reload"}, {"gauge", 0}});
    EXPECT_TRUE(harness.until([&] { return harness.children.size() == 3; }));
    EXPECT_TRUE(harness.child(1).exited());
    EXPECT_EQ(harness.child(1).exitCode(), 3u);

    // A reload that fails to load is tried again before the failure shows.
    harness.say(2, {{"is", "failed"}, {"error", "fake.gau: cut short"}});
    EXPECT_EQ(harness.status(0), "reloading");
    std::size_t failed = 3;
    EXPECT_TRUE(harness.until([&] {
        for (; failed < harness.children.size(); ++failed) harness.say(failed, {{"is", "failed"}, {"error", "fake.gau: cut short"}});
        return harness.status(0) == "not loaded";
    }));
    EXPECT_EQ(harness.children.size(), 3u + gaugehost::GaugeRun::reloadAttempts - 1);
    EXPECT_TRUE(harness.logged("reload failed, trying again once the file settles: fake.gau: cut short"));
}

TEST(ServeEngine, ARewrittenModuleFileIsReloadedOnceItSettles) {
    Modules modules;
    const std::string module = modules.write("fake.gau", "MZ");
    Harness harness(settingsFor({module}));
    harness.say(0, ready());
    // The file grows from 2 bytes to 10, and no reload is requested: the engine has to notice by
    // itself while until drives its ticks.
    modules.write("fake.gau", "MZ rebuilt");
    EXPECT_TRUE(harness.until([&] { return harness.logged("fake.gau was rewritten"); }));
    EXPECT_EQ(harness.status(0), "reloading");
    // The rewrite takes the same path as a requested reload: the new child comes only after the
    // old one has ended.
    harness.end(0, 0);
    ASSERT_EQ(harness.children.size(), 2u);
}

TEST(ServeEngine, AnEventLinkedToAVariableSetsItUnlessItIsPinned) {
    Modules modules;
    gaugehost::EngineSettings settings = settingsFor({modules.write("fake.gau", "MZ")});
    settings.links = {{0x100A2, 329}};
    settings.variables = {{329, 0}};
    Harness harness(std::move(settings));
    // The event arrives among the calls made while loading, so links must already work before the
    // gauge is running.
    harness.say(0, ready(10, 8, json::array{sendEventCall(0x100A2, 8189)}));
    EXPECT_EQ(harness.value(329), 8189);
    EXPECT_TRUE(harness.logged("variable 329 = 8189 (linked to event 0x100A2)"));

    harness.request({{"do", "pin"}, {"token", 329}, {"pinned", true}});
    harness.say(0, {{"is", "clicked"}, {"x", 1}, {"y", 2}, {"area", 0}, {"calls", json::array{sendEventCall(0x100A2, 5)}},
                    {"areas", json::array()}});
    EXPECT_EQ(harness.value(329), 8189);
    EXPECT_TRUE(harness.logged("variable 329 is pinned: the event leaves it at 8189"));
    const std::vector<std::string> log = harness.logTexts();
    // The last three entries are the click, the event it sent and the note about the pin, so the
    // click is third from the end.
    EXPECT_EQ(log.at(log.size() - 3), "click (1, 2) in mouse area 0") << "the click before the calls it made";

    harness.request({{"do", "unlink"}, {"event", 0x100A2}});
    EXPECT_EQ(harness.of("links").back().at("links"), json::array());
    harness.request({{"do", "link"}, {"event", 7}, {"token", 61}});
    EXPECT_EQ(harness.of("links").back().at("links"), (json::array{json::object{{"event", 7}, {"token", 61}}}));
}

TEST(ServeEngine, ALinkedEventHoldsAPlayedVariableByHandAndAnUnlinkedOneNamesTheLinkThatWouldStoreIt) {
    Modules modules;
    gaugehost::EngineSettings settings = settingsFor({modules.write("fake.gau", "MZ")});
    settings.flight = gaugehost::Flight::parse("time,329\n0,5459\n10,0\n", "f.csv");
    settings.flightPath = "f.csv";
    settings.links = {{0x100A2, 329}};
    Harness harness(std::move(settings));
    harness.say(0, ready());
    const auto click = [&](panel::u32 event, panel::u32 value) {
        harness.say(0, {{"is", "clicked"}, {"x", 1}, {"y", 2}, {"area", 0}, {"calls", json::array{sendEventCall(event, value)}},
                        {"areas", json::array()}});
    };
    click(0x100A2, 13649);
    EXPECT_TRUE(harness.logged("variable 329 = 13649 (linked to event 0x100A2), now held by hand"));
    EXPECT_EQ(harness.of("playback").back().at("taken"), json::array{329});
    harness.request({{"do", "playback"}, {"position", 5}});
    EXPECT_EQ(harness.value(329), 13649) << "the flight plays on around it";

    harness.request({{"do", "unlink"}, {"event", 0x100A2}});
    click(0x100A2, 0);
    click(0x1234, 7);
    EXPECT_TRUE(harness.logged("sendEvent 65698: no variable takes event 0x100A2; --link 0x100A2=329 stores it in variable 329 (flap handle)"));
    EXPECT_TRUE(harness.logged("sendEvent 4660: no variable takes event 0x1234; --link 0x1234=VAR would store it in variable VAR"));
    EXPECT_EQ(harness.value(329), 13649);
}

TEST(ServeEngine, PlaybackGivesTheFlightsValuesAtItsPositionAndTakenVariablesStayByHand) {
    Modules modules;
    gaugehost::EngineSettings settings = settingsFor({modules.write("fake.gau", "MZ")});
    settings.flight = gaugehost::Flight::parse("time,61,73\n10,0,100\n30,200,300\n", "f.csv");
    settings.flightPath = "f.csv";
    Harness harness(std::move(settings));
    harness.say(0, ready());

    harness.request({{"do", "playback"}, {"position", 20}});
    EXPECT_EQ(harness.value(61), 100);
    EXPECT_EQ(harness.of("playback").back().at("position"), 20.0);
    harness.request({{"do", "set"}, {"token", 73}, {"value", 5}});     // taken by hand
    EXPECT_EQ(harness.of("playback").back().at("taken"), json::array{73});
    harness.request({{"do", "playback"}, {"position", 99}});          // clamped to the end
    EXPECT_EQ(harness.of("playback").back().at("position"), 30.0);
    EXPECT_EQ(harness.value(61), 200);
    EXPECT_TRUE(harness.until([&] { return !harness.child(0).given.empty() && harness.child(0).given.back().at(73) == 5.0; }));

    harness.request({{"do", "take"}, {"token", 73}, {"taken", false}});
    EXPECT_EQ(harness.value(73), 300);
    harness.request({{"do", "playback"}, {"playing", true}, {"speed", 8}});
    EXPECT_EQ(harness.of("playback").back().at("position"), 10.0) << "played from the start once at the end";
    harness.request({{"do", "playback"}, {"position", 29}});
    EXPECT_TRUE(harness.until([&] { return harness.of("playback").back().at("playing") == false; }));
    EXPECT_EQ(harness.value(61), 200);
}

TEST(ServeEngine, AFramePublishedReachesThePagesOnceOnTheClockAndIsKeptForNewPages) {
    Modules modules;
    Harness harness(settingsFor({modules.write("fake.gau", "MZ")}));
    harness.say(0, ready(2, 1));
    harness.child(0).publish(0x5A);
    EXPECT_TRUE(harness.until([&] { return !harness.frames.empty(); }));
    const std::size_t sent = harness.frames.size();
    EXPECT_FALSE(harness.until([&] { return harness.frames.size() > sent; }, 0.2)) << "no new frame, none sent";
    std::string greeted;
    harness.engine().greet([](const std::string&) {}, [&](int, gaugehost::FrameBytes bytes) { greeted = *bytes; });
    // u8 gauge, u8 0, u16 width, u16 height, u16 0, then the pixels.
    EXPECT_EQ(greeted, std::string("\0\0\2\0\1\0\0\0", 8) + std::string(8, '\x5A'));
}

TEST(ServeEngine, ThePagesRequestsAreRefusedWithTheirReasonOrTaken) {
    Modules modules;
    Harness harness(settingsFor({modules.write("fake.gau", "MZ")}));
    const json::object hello = [&] {
        json::object found;
        harness.engine().greet([&](const std::string& text) { if (found.empty()) found = json::parse(text).as_object(); },
                               [](int, gaugehost::FrameBytes) {});
        return found;
    }();
    EXPECT_EQ(hello.at("is"), "hello");
    EXPECT_EQ(hello.at("limits"), json::parse(R"({"zoom":{"low":1,"high":8},"place":4096,"gap":4})"));

    const struct {
        std::string text, refusal;
    } refused[] = {
        {R"({"do":"fly"})", R"(refused "fly": no such request)"},
        {R"({"do":"click","gauge":0,"x":1,"y":2})", R"(refused "click": gauge 0 is starting)"},
        {R"({"do":"click","gauge":1,"x":1,"y":2})", R"(refused "click": "gauge" must be a whole number 0 to 0)"},
        {R"({"do":"save","zoom":2,"places":[]})", R"(refused "save": no layout file is open (--layout))"},
        {R"({"do":"playback","playing":true})", R"(refused "playback": no flight is open (--flight))"},
        {R"({"do":"pin","token":5,"pinned":true})", R"(refused "pin": there is no variable 5)"},
        {R"({"do":"set","token":0,"value":30000})", R"(refused "set": token 0 names no variable)"},
        {R"({"do":"take","token":5,"taken":true})", R"(refused "take": variable 5 is played by neither the flight nor the feed)"},
    };
    for (const auto& c : refused) {
        harness.engine().handle(c.text);
        EXPECT_EQ(harness.logTexts().back(), c.refusal) << c.text;
    }

    harness.say(0, ready());
    harness.request({{"do", "click"}, {"gauge", 0}, {"x", 3}, {"y", 4}, {"flags", nullptr}});
    EXPECT_EQ(harness.child(0).sentOf("click").at(0), json::parse(R"({"do":"click","x":3,"y":4,"flags":null})"));
    // A variable set is given at the next tick to a gauge that has not yet said what it reads.
    harness.request({{"do", "set"}, {"token", 61}, {"value", 42}});
    EXPECT_TRUE(harness.until([&] { return !harness.child(0).given.empty() && harness.child(0).given.back().count(61); }));

    // Stop: onKill for the running gauge, and the end waited for on the clock.
    harness.request({{"do", "stop"}});
    EXPECT_EQ(harness.child(0).sentOf("kill").size(), 1u);
    for (int tick = 0; tick < 3; ++tick) {
        harness.engine().tick();
        harness.run();
    }
    EXPECT_FALSE(harness.stopped) << "not before the child has ended";
    harness.say(0, {{"is", "killed"}, {"calls", json::array()}});
    harness.end(0, 0);
    EXPECT_TRUE(harness.until([&] { return harness.stopped; }));
    EXPECT_EQ(harness.status(0), "stopped");
    EXPECT_EQ(harness.messages.back().at("is"), "stopped");
}

// A page that connects late is given the log the others were given, oldest
// first, so that a reload shows the same history.
TEST(ServeEngine, AHelloCarriesTheLogAlreadySent) {
    Modules modules;
    Harness harness(settingsFor({modules.write("fake.gau", "MZ")}));
    harness.say(0, ready());
    harness.request({{"do", "fly"}});
    harness.request({{"do", "pin"}, {"token", 5}, {"pinned", true}});
    json::object hello;
    harness.engine().greet([&](const std::string& text) { if (hello.empty()) hello = json::parse(text).as_object(); },
                           [](int, gaugehost::FrameBytes) {});
    std::vector<std::string> greeted;
    for (const json::value& entry : hello.at("log").as_array()) greeted.emplace_back(entry.at("text").as_string());
    EXPECT_EQ(greeted, harness.logTexts());
    EXPECT_EQ(greeted.back(), R"(refused "pin": there is no variable 5)");
}

}  // namespace
}  // namespace gaugehost_test
