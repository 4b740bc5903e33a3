// A module child of `gaugehost serve` as the engine drives it: its frames are
// the pixels `gaugehost render` writes, and a module that fails, crashes or
// hangs is reported in the words `gaugehost check` uses.
#include <winsock2.h>
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "core/base/whole_file.h"
#include "core/inputs/arguments.h"
#include "core/run/child_section.h"
#include "core/run/module_child.h"
#include "engine/protocol.h"
#include "gauge_module.h"
#include "program_run.h"

namespace gaugehost_test {
namespace {

namespace json = boost::json;

// One serve child of `module`, its messages read and its section used as the engine does.
class ServeChild {
public:
    explicit ServeChild(const std::string& module, double timeout = 2)
        : child_(gaugehost::protocol::gaugeChild(gaugehostProgram(), module, timeout, 30),
                 [this](json::object message) {
                     std::lock_guard<std::mutex> held(lock_);
                     messages_.push_back(std::move(message));
                     arrived_.notify_all();
                 },
                 [this](const std::string& line) {
                     std::lock_guard<std::mutex> held(lock_);
                     output_.push_back(line);
                 }) {}

    void send(const json::object& request) { child_.send(request); }

    // The next message, or an empty object when none comes within `seconds`.
    // A "ready" message's section is taken, as the engine takes it.
    json::object next(int seconds = 30) {
        std::unique_lock<std::mutex> held(lock_);
        if (!arrived_.wait_for(held, std::chrono::seconds(seconds), [&] { return !messages_.empty(); })) return {};
        json::object message = std::move(messages_.front());
        messages_.pop_front();
        if (message.at("is") == "ready")
            section_ = std::make_unique<gaugehost::ChildSection>(
                child_.adopt(message.at("frames").to_number<std::uint32_t>()), int(message.at("width").as_int64()),
                int(message.at("height").as_int64()));
        return message;
    }

    // The variables through the section's board, as the engine gives them.
    void give(const std::map<std::uint32_t, double>& values) { section_->slots().give(values); }

    // The newest frame the child has published since the last taken; none when it has published none.
    std::vector<std::uint8_t> frame() {
        gaugehost::FrameSlots& slots = section_->slots();
        if (!slots.take()) return {};
        return {slots.front(), slots.front() + slots.frameBytes()};
    }

    std::vector<std::string> output() {
        std::lock_guard<std::mutex> held(lock_);
        return output_;
    }

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<json::object> messages_;
    std::vector<std::string> output_;
    std::unique_ptr<gaugehost::ChildSection> section_;
    gaugehost::ModuleChild child_;
};

TEST(ServeChild, FramesAreThePixelsThatRenderWrites) {
    const struct {
        const char* module;
        std::string path;
        std::vector<std::pair<const char*, double>> settings;
    } cases[] = {
        {"velmira", gauge_test::modulePath("velmira"), {{"61", 1234}}},
        {"tornsey", gauge_test::modulePath("tornsey"), {{"73", 304.8}, {"2", 2560}}},
        {"VE3q3.MORLA", gauge_test::modulePath("VE3q3.MORLA"), {{"329", 8189}}},
        {"dorn", gauge_test::modulePath("dorn"), {}},
        {"dorn2", gauge_test::modulePath("dorn2"), {}},
        {"needle", fixturePath("needle"), {{"44", 0.5}}},    // turned 45 degrees
    };
    for (const auto& c : cases) {
        const std::string& module = c.path;
        const std::string png = scratchFolder() + "\\" + c.module + ".png";
        std::vector<std::string> render = {"render", module, "-o", png};
        std::map<std::uint32_t, double> variables;
        for (const auto& [token, value] : c.settings) {
            variables[std::uint32_t(std::stoul(token))] = value;
            render.insert(render.end(), {"--set", std::string(token) + "=" + std::to_string(value)});
        }
        const ProgramRun run = runGaugehost(render);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        int width = 0, height = 0, channels = 0;
        stbi_uc* expected = stbi_load(png.c_str(), &width, &height, &channels, 4);
        ASSERT_NE(expected, nullptr) << c.module;

        ServeChild child(module);
        const json::object ready = child.next();
        ASSERT_EQ(ready.at("is"), "ready") << c.module << ": " << json::serialize(ready);
        EXPECT_EQ(ready.at("width"), width);
        EXPECT_EQ(ready.at("height"), height);
        child.give(variables);
        // The first frame's report is said once its pixels are published.
        const json::object first = child.next();
        ASSERT_EQ(first.at("is"), "frame") << c.module << ": " << json::serialize(first);
        EXPECT_TRUE(first.contains("report")) << c.module;
        const std::vector<std::uint8_t> pixels = child.frame();
        ASSERT_EQ(pixels.size(), std::size_t(width) * height * 4) << c.module;
        EXPECT_EQ(std::memcmp(pixels.data(), expected, pixels.size()), 0) << c.module;
        stbi_image_free(expected);

        // The frames after it are the same, so none is published before the next report.
        EXPECT_TRUE(child.next().contains("report")) << c.module;
        EXPECT_TRUE(child.frame().empty()) << c.module;
    }
}

TEST(ServeChild, ReportsWhatIsAskedOnceAndCountsWhatIsAskedEveryFrame) {
    ServeChild child(gauge_test::modulePath("VE3q3.MORLA"));
    const json::object ready = child.next();
    ASSERT_EQ(ready.at("is"), "ready");
    std::vector<std::string> started;
    for (const json::value& call : ready.at("calls").as_array())
        started.push_back(std::string(call.at("text").as_string()));
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started.front().rfind("queryElements ", 0), 0u);
    EXPECT_EQ(ready.at("areas").as_array().size(), 7u);

    child.give({{329, 0}});
    const json::object frame = child.next();
    EXPECT_TRUE(frame.at("calls").as_array().empty());
    const json::object& report = frame.at("report").as_object();
    EXPECT_EQ(report.at("frames"), 1);
    EXPECT_EQ(report.at("counts").at("updateElements"), 1);
    EXPECT_EQ(report.at("counts").at("drawElements"), 1);
    EXPECT_EQ(report.at("reads").at("329"), 1);

    child.send({{"do", "click"}, {"x", 20}, {"y", 100}, {"flags", nullptr}});
    const json::object clicked = child.next();
    EXPECT_EQ(clicked.at("area"), 4);
    ASSERT_EQ(clicked.at("calls").as_array().size(), 1u);
    EXPECT_EQ(clicked.at("calls").at(0).at("text"), "sendEvent 0x100A2 8189");

    child.send({{"do", "kill"}});
    const json::object killed = child.next();
    EXPECT_EQ(killed.at("is"), "killed");
    EXPECT_EQ(killed.at("calls").as_array().back().at("text").as_string().subview().substr(0, 13), "killElements ");
}

// The engine's own sockets and files, made inheritable as asio's sockets
// are, stay the engine's: once the engine lets go of them, they are gone,
// whatever child it started while it held them.
TEST(ServeChild, HoldsNoSocketOrFileOfTheEngines) {
    WSADATA winsock;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &winsock), 0);
    const SOCKET listening = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    ASSERT_NE(listening, INVALID_SOCKET);
    sockaddr_in address{.sin_family = AF_INET};
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listening, 4), 0);
    ASSERT_EQ(getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::wstring file = gaugehost::wideOf(scratchFolder() + "\\engine-file.txt");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE held = CreateFileW(file.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    ServeChild child(gauge_test::modulePath("velmira"));
    ASSERT_EQ(child.next().at("is"), "ready");
    closesocket(listening);
    CloseHandle(held);

    // Nobody listens on the port, and the file opens unshared.
    const SOCKET caller = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_NE(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << "the child holds the listening socket";
    closesocket(caller);
    const HANDLE again = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(again, INVALID_HANDLE_VALUE) << "the child holds the engine's file, error " << GetLastError();
    if (again != INVALID_HANDLE_VALUE) CloseHandle(again);
    DeleteFileW(file.c_str());
    WSACleanup();
}

// A child whose engine has gone (its requests' pipe closed, as when the
// engine's process ends) ends by itself, even while its module hangs in a
// call: within a second, as the test's own job would end it only later.
TEST(ServeChild, EndsByItselfOnceItsEngineHasGone) {
    const struct {
        std::string module;
        bool speaks;        // says "ready"; the other never returns from its start
    } cases[] = {{gauge_test::modulePath("velmira"), true}, {fixturePath("hanging_update"), false}};
    for (const auto& [module, speaks] : cases) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE requestsRead, requestsWrite, messagesRead, messagesWrite;
        ASSERT_TRUE(CreatePipe(&requestsRead, &requestsWrite, &inherit, 0));
        ASSERT_TRUE(CreatePipe(&messagesRead, &messagesWrite, &inherit, 0));
        const STARTUPINFOA startup{.cb = sizeof startup};
        const gaugehost::JobProcess child = gaugehost::startInJob(
            gaugehost::childCommandLine(gaugehost::protocol::gaugeChild(gaugehostProgram(), module, 60, 30), requestsRead,
                                        messagesWrite),
            startup, {requestsRead, messagesWrite}, DETACHED_PROCESS);
        CloseHandle(requestsRead);
        CloseHandle(messagesWrite);
        // The gauge runs: its first message has come.
        char first = 0;
        DWORD count = 0;
        if (speaks) {
            ASSERT_TRUE(ReadFile(messagesRead, &first, 1, &count, nullptr));
        }

        const auto gone = std::chrono::steady_clock::now();
        CloseHandle(requestsWrite);
        EXPECT_EQ(WaitForSingleObject(child.process, 30000), WAIT_OBJECT_0) << module;
        std::printf("%s: ended %lld ms after its engine's end\n", module.c_str(),
                    (long long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - gone).count());
        CloseHandle(messagesRead);
        CloseHandle(child.process);
        CloseHandle(child.job);
    }
}

TEST(ServeChild, AClickTheHostRefusesIsAnsweredWithWhy) {
    ServeChild child(fixturePath("handler_in_data"));
    ASSERT_EQ(child.next().at("is"), "ready");
    child.give({});
    child.send({{"do", "click"}, {"x", 2}, {"y", 2}, {"flags", nullptr}});
    // Past the frames' reports, which come on a clock of their own.
    auto answer = [&] {
        json::object message;
        do message = child.next();
        while (message.contains("is") && message.at("is") == "frame");
        return message;
    };
    const json::object clicked = answer();
    ASSERT_EQ(clicked.at("is"), "clicked") << json::serialize(clicked);
    EXPECT_EQ(clicked.at("area"), 1);
    EXPECT_NE(clicked.at("error").as_string().subview().find("does not lie in the module's code"), std::string::npos)
        << json::serialize(clicked);
    child.send({{"do", "kill"}});
    EXPECT_EQ(answer().at("is"), "killed");
}

TEST(ServeChild, AModuleThatFailsCrashesOrHangsIsReportedInChecksWords) {
    const struct {
        const char* fixture;
        const char* is;
        bool afterAFrame;
        bool checkSaysSo;       // check's own words for a module it cannot load are its findings
    } cases[] = {
        {"crashing_update", "crashed", false, true},
        {"hanging_draw", "hung", true, true},
        {"unserved_slot", "crashed", false, true},
        {"no_exports", "failed", false, false},
    };
    for (const auto& c : cases) {
        // A limit below a second is said as given, not cut to whole seconds.
        ServeChild child(fixturePath(c.fixture), 0.5);
        json::object message = child.next();
        if (c.afterAFrame) {
            ASSERT_EQ(message.at("is"), "ready") << c.fixture;
            child.give({});
            message = child.next();
        }
        ASSERT_EQ(message.at("is"), c.is) << c.fixture << ": " << json::serialize(message);
        const std::string error(message.at("error").as_string());
        EXPECT_FALSE(error.empty()) << c.fixture;
        if (!c.checkSaysSo) continue;
        const ProgramRun check = runGaugehost({"check", fixturePath(c.fixture), "--timeout", "0.5"});
        EXPECT_NE(check.out.find(error), std::string::npos) << c.fixture << ": \"" << error << "\" not in\n" << check.out;
    }
}

}  // namespace
}  // namespace gaugehost_test
