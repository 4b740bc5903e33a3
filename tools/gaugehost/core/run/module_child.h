// A module's own child process: the same program started with a hidden
// command, so that a module that crashes or hangs takes only its child down.
// The child is created suspended, put in a job object that ends it when the
// last handle to the job closes (so it dies with its parent, however the
// parent ends), then resumed. Its standard output and error come back as
// lines, read on a thread of their own; its standard input takes lines.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace gaugehost {

// The path of the running program, for starting children of it.
std::string ownProgramPath();

// A child started suspended, put in a job object that ends it when the last
// handle to the job closes, then resumed: it cannot outlive the process
// holding `job`. Throws HostError when the process cannot be started.
struct JobProcess {
    HANDLE process = nullptr, job = nullptr;
};
JobProcess startInJob(const std::string& commandLine, const STARTUPINFOA& startup, DWORD flags = 0);

class ModuleChild {
public:
    using LineSink = std::function<void(const std::string& line)>;

    // Starts `commandLine` (already quoted). `onLine` is called on the reader
    // thread for each line, without its line end; the last one may lack it.
    // `onEnd`, when given, is called there once the child's output has closed.
    // Throws HostError when the process cannot be started.
    ModuleChild(const std::string& commandLine, LineSink onLine, std::function<void()> onEnd = {});
    ~ModuleChild();    // ends the child if it still runs
    ModuleChild(const ModuleChild&) = delete;
    ModuleChild& operator=(const ModuleChild&) = delete;

    // Writes one line to the child's standard input; false once it has gone.
    bool send(const std::string& line);

    // Seconds since the child's last line, or since its start before the first.
    double quietSeconds() const;
    bool spoke() const { return spoke_; }

    // Waits up to `seconds` for the child to end; true when it has.
    bool waitEnd(double seconds);
    void terminate();
    // The exit code, once ended.
    DWORD exitCode() const;

    // Waits for the child's end, ending it when it stays quiet longer than
    // `timeout` seconds (`startup` seconds before its first line); true
    // when it had to be ended. Its lines have all been delivered on return.
    bool runToEnd(double timeout, double startup);

    // Waits until every line has been delivered (the child has closed its output).
    void drain();

private:
    HANDLE process_ = nullptr, job_ = nullptr, input_ = nullptr, output_ = nullptr;
    std::atomic<long long> lastLine_;
    std::atomic<bool> spoke_{false};
    std::thread reader_;
};

}  // namespace gaugehost
