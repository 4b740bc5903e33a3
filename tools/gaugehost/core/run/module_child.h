// A module's own child process: the same program started with a hidden
// command, so that a module that crashes or hangs takes only its child down.
// The child is created in a job object of its own that ends it, and all it
// starts, when the last handle to the job closes; and it inherits only the
// handles it is given, never the parent's sockets or files. It is given a
// channel of its own (child_channel.h): its messages come back decoded, on a
// thread of their own; what it writes on its standard output and error comes
// back as lines, on another. Ending a child never waits for it.
#pragma once

#include <windows.h>

#include <atomic>
#include <boost/json.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace gaugehost {

// The path of the running program, for starting children of it.
std::string ownProgramPath();

// Puts this process in a job object that ends it and every process it
// starts when this process ends: a child, made in that job, is in it from
// its first instruction, and cannot outlive this process however it ends.
// Called once at start-up by a process that starts children; HostError
// when there is no such job to be had.
void endChildrenWithThisProcess();

// A child created in a job object of its own that ends it, and whatever it
// starts, when the last handle to the job closes: it cannot outlive the
// process holding `job`. It inherits the handles `inherited` and no other.
// Throws HostError when the process cannot be started in its job.
struct JobProcess {
    HANDLE process = nullptr, job = nullptr;
};
JobProcess startInJob(const std::string& commandLine, const STARTUPINFOA& startup, std::vector<HANDLE> inherited,
                      DWORD flags = 0);

// What a child runs: `program` with the hidden `command`, the channel's
// word, then `args` (each quoted as needed).
struct ChildCommand {
    std::string program, command;
    std::vector<std::string> args;
};

// The command line that starts `command` on the channel of the child's two
// handles `requests` and `messages`.
std::string childCommandLine(const ChildCommand& command, HANDLE requests, HANDLE messages);

class ModuleChild {
public:
    using MessageSink = std::function<void(boost::json::object message)>;
    using LineSink = std::function<void(const std::string& line)>;

    // Starts the child. `onMessage` is called for each of its messages (a
    // line that is no JSON object comes as {"is":"garbled", "text"}),
    // `onOutput` for each line of its output, without its line end; `onEnd`,
    // when given, once its messages have ended. Throws HostError when the
    // process cannot be started.
    ModuleChild(const ChildCommand& command, MessageSink onMessage, LineSink onOutput,
                std::function<void()> onEnd = {});
    // Ends the child if it still runs, without waiting for it: what it says
    // from then on is no longer delivered.
    ~ModuleChild();
    ModuleChild(const ModuleChild&) = delete;
    ModuleChild& operator=(const ModuleChild&) = delete;

    // Sends one request; false once the child has gone.
    bool send(const boost::json::object& request);

    // A handle of this process to the child's handle `value`, which the
    // caller closes; HostError when the child holds no such handle.
    HANDLE adopt(std::uint32_t value) const;

    // Seconds since the child's last message, or since its start before the first.
    double quietSeconds() const;

    // Waits up to `seconds` for the child to end; true when it has.
    bool waitEnd(double seconds);
    // Ends the child and whatever it started, without waiting for them.
    void terminate();
    // The exit code, once ended; once terminated, the code it is ended with.
    DWORD exitCode() const;

    // Waits for the child's end, ending it when it stays quiet longer than
    // `timeout` seconds (`startup` seconds before its first message); true
    // when it had to be ended. Everything it said has been delivered on return.
    bool runToEnd(double timeout, double startup);

    // Waits until everything the child said has been delivered (it has closed its pipes).
    void drain();

private:
    // What the reading threads share with the child's owner, and keep for
    // as long as they read: a child ended is not waited for.
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::atomic<bool> terminated_{false};
    std::thread messageReader_, outputReader_;
};

}  // namespace gaugehost
