/*
 * Starts a child process inside a kill-on-close job and talks to it over three pipes: requests
 * down, messages and plain output back. The constructor makes the pipes, launches the child and
 * gives each incoming pipe its own reader thread, so the sinks run on those threads and not on the
 * caller's. The message thread also stamps the time of the last line, which runToEnd polls to tell
 * a slow child from a hung one. Teardown has a fixed order: end the child, join the readers, then
 * close the handles.
 */
#include "core/run/module_child.h"

#include <algorithm>
#include <mutex>

#include "core/base/host_error.h"
#include "core/base/whole_file.h"
#include "core/inputs/arguments.h"
#include "core/run/child_channel.h"

namespace gaugehost {

namespace json = boost::json;

namespace {

using Clock = std::chrono::steady_clock;

// Raw clock ticks, so that the time fits in the atomic the reader thread writes and quietSeconds
// reads.
long long now() { return Clock::now().time_since_epoch().count(); }

// Nulling the handle makes a second call harmless.
void closeHandle(HANDLE& handle) {
    if (handle) CloseHandle(handle);
    handle = nullptr;
}

// A child's ends of its pipes are inheritable until it has started: children
// started from other threads meanwhile would hold them too, and their
// parent would see the pipes end only when those children end.
std::mutex starting;

// Reads `pipe` to its end, giving each line to `line`.
template <class Sink>
void readLines(HANDLE pipe, Sink&& line) {
    LineSplitter split;
    char buffer[16384];
    // ReadFile fails once the last write handle to the pipe is closed, which ends the loop.
    DWORD count = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count) split.add(buffer, count, line);
    split.finish(line);
}

// One pipe whose `parentEnd` this process keeps and whose other end the child inherits.
void makePipe(HANDLE& parentEnd, HANDLE& childEnd, bool childReads) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0)) throw HostError("cannot start a child process: no pipe for it");
    parentEnd = childReads ? write : read;
    childEnd = childReads ? read : write;
    // Both ends were created inheritable. Were the parent's end inherited too, the child would
    // hold both sides of its own pipe and neither process could see it end.
    SetHandleInformation(parentEnd, HANDLE_FLAG_INHERIT, 0);
}

// An inherited handle has the same value in the child, so its decimal text is enough to pass it
// on.
std::string handleWord(HANDLE handle) { return std::to_string(reinterpret_cast<std::uintptr_t>(handle)); }

}  // namespace

std::string ownProgramPath() {
    wchar_t path[MAX_PATH * 2] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    return utf8Of(path);
}

JobProcess startInJob(const std::string& commandLine, const STARTUPINFOA& startup, DWORD flags) {
    PROCESS_INFORMATION started{};
    // The command line is UTF-8, so that paths outside ASCII reach the child whole.
    std::wstring command = wideOf(commandLine);
    // Only the flags and the three standard handles are carried over; anything else set in
    // `startup` is dropped.
    STARTUPINFOW info{.cb = sizeof info, .dwFlags = startup.dwFlags, .hStdInput = startup.hStdInput,
                      .hStdOutput = startup.hStdOutput, .hStdError = startup.hStdError};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED | flags, nullptr, nullptr,
                        &info, &started))
        throw HostError("cannot start a child process");
    // A child that could outlive its parent is never resumed.
    JobProcess child{.process = started.hProcess, .job = CreateJobObjectA(nullptr, nullptr)};
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!child.job || !SetInformationJobObject(child.job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(child.job, child.process)) {
        // Read before the cleanup calls below can overwrite it.
        const DWORD error = GetLastError();
        TerminateProcess(child.process, 3);
        CloseHandle(started.hThread);
        CloseHandle(child.process);
        if (child.job) CloseHandle(child.job);
        throw HostError("cannot start a child process: no job object to end it with its parent (error " +
                        std::to_string(error) + ")");
    }
    // Resumed only once in the job, so processes the child starts begin inside it too.
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    return child;
}

ModuleChild::ModuleChild(const ChildCommand& command, MessageSink onMessage, LineSink onOutput,
                         std::function<void()> onEnd)
    : lastMessage_(now()) {
    HANDLE childRequests = nullptr, childMessages = nullptr, childOutput = nullptr;
    auto closeChildEnds = [&] {
        closeHandle(childRequests);
        closeHandle(childMessages);
        closeHandle(childOutput);
    };
    try {
        std::lock_guard<std::mutex> held(starting);
        makePipe(requests_, childRequests, true);
        makePipe(messages_, childMessages, false);
        makePipe(output_, childOutput, false);
        std::string line = quoted(command.program) + " " + command.command + " " + handleWord(childRequests) + "," +
                           handleWord(childMessages);
        for (const std::string& arg : command.args) line += " " + quoted(arg);
        // Standard output and error share one pipe, so their lines arrive in the order written.
        const STARTUPINFOA startup{.cb = sizeof startup, .dwFlags = STARTF_USESTDHANDLES,
                                   .hStdInput = nullptr, .hStdOutput = childOutput, .hStdError = childOutput};
        const JobProcess started = startInJob(line, startup, CREATE_NO_WINDOW);
        process_ = started.process;
        job_ = started.job;
        // The parent's copies must go: while it held a write end, the readers would never see
        // their pipes end and drain would block.
        closeChildEnds();
    } catch (const HostError&) {
        // The destructor does not run when a constructor throws, so the pipes are closed here; no
        // reader thread exists yet.
        closeChildEnds();
        closeHandle(requests_);
        closeHandle(messages_);
        closeHandle(output_);
        throw;
    }

    // A garbled line still counts as a sign of life, since the time is stamped before decoding.
    // `onEnd` runs on this same thread, so it must not call drain, which would join the thread to
    // itself.
    messageReader_ = std::thread([this, onMessage = std::move(onMessage), onEnd = std::move(onEnd)] {
        readLines(messages_, [&](const std::string& line) {
            lastMessage_ = now();
            spoke_ = true;
            auto message = decodeMessage(line);
            onMessage(message ? std::move(*message) : json::object{{"is", "garbled"}, {"text", line}});
        });
        if (onEnd) onEnd();
    });
    outputReader_ = std::thread([this, onOutput = std::move(onOutput)] { readLines(output_, onOutput); });
}

ModuleChild::~ModuleChild() {
    terminate();
    drain();
    closeHandle(requests_);
    closeHandle(messages_);
    closeHandle(output_);
    closeHandle(process_);
    closeHandle(job_);
}

bool ModuleChild::send(const json::object& request) {
    const std::string text = encodeMessage(request);
    DWORD written = 0;
    return requests_ && WriteFile(requests_, text.data(), DWORD(text.size()), &written, nullptr) &&
           written == text.size();
}

// The copy is not inheritable and leaves the child's own handle open.
HANDLE ModuleChild::adopt(std::uint32_t value) const {
    HANDLE own = nullptr;
    if (!DuplicateHandle(process_, reinterpret_cast<HANDLE>(std::uintptr_t(value)), GetCurrentProcess(), &own, 0,
                         FALSE, DUPLICATE_SAME_ACCESS))
        throw HostError("the module's process named a handle it does not hold");
    return own;
}

double ModuleChild::quietSeconds() const {
    return std::chrono::duration<double>(Clock::now().time_since_epoch() - Clock::duration(lastMessage_.load())).count();
}

bool ModuleChild::waitEnd(double seconds) {
    return WaitForSingleObject(process_, DWORD(seconds * 1000)) == WAIT_OBJECT_0;
}

void ModuleChild::terminate() {
    if (!waitEnd(0)) {
        TerminateProcess(process_, 3);
        // TerminateProcess only starts the ending; after this wait the exit code is final.
        WaitForSingleObject(process_, INFINITE);
    }
}

DWORD ModuleChild::exitCode() const {
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

// Only messages reset the quiet time, not output lines. With timeout 5 and startup 30, a child may
// be silent for 30 s before its first message and 5 s after it; with startup 2 the limit is 5 s
// throughout.
bool ModuleChild::runToEnd(double timeout, double startup) {
    bool hung = false;
    while (!waitEnd(0.05)) {
        if (quietSeconds() > (spoke_ ? timeout : std::max(timeout, startup))) {
            hung = true;
            terminate();
            break;
        }
    }
    drain();
    return hung;
}

void ModuleChild::drain() {
    // The joinable test allows repeated calls, as when the destructor follows runToEnd.
    if (messageReader_.joinable()) messageReader_.join();
    if (outputReader_.joinable()) outputReader_.join();
}

}  // namespace gaugehost
