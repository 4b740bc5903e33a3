#include "core/run/module_child.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/base/host_error.h"
#include "core/base/whole_file.h"
#include "core/inputs/arguments.h"
#include "core/run/child_channel.h"

namespace gaugehost {

namespace json = boost::json;

namespace {

using Clock = std::chrono::steady_clock;

// The exit status of a child this process ends.
constexpr DWORD terminatedStatus = 3;

// Raw clock ticks, so that the time fits in the atomic the reader thread writes and quietSeconds
// reads.
long long now() { return Clock::now().time_since_epoch().count(); }

// Nulling the handle makes a second call harmless.
void closeHandle(HANDLE& handle) {
    if (handle) CloseHandle(handle);
    handle = nullptr;
}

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

// A job object that ends its processes when its last handle closes.
HANDLE killOnCloseJob() {
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job && SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) return job;
    const DWORD error = GetLastError();
    if (job) CloseHandle(job);
    throw HostError("cannot start a child process: no job object to end it with its parent (error " +
                    std::to_string(error) + ")");
}

// The attributes a child is created with: its job, and the handles it inherits.
class CreationAttributes {
public:
    CreationAttributes(HANDLE& job, std::vector<HANDLE>& inherited) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 2, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!InitializeProcThreadAttributeList(list_, 2, 0, &size)) {
            list_ = nullptr;
            throw HostError("cannot start a child process: no attributes for it");
        }
        if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_JOB_LIST, &job, sizeof job, nullptr, nullptr) ||
            (!inherited.empty() &&
             !UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                        inherited.size() * sizeof(HANDLE), nullptr, nullptr)))
            throw HostError("cannot start a child process: its job or handles cannot be given to it");
    }
    ~CreationAttributes() {
        if (list_) DeleteProcThreadAttributeList(list_);
    }
    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

private:
    std::vector<char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

std::string ownProgramPath() {
    wchar_t path[MAX_PATH * 2] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    return utf8Of(path);
}

void endChildrenWithThisProcess() {
    // The one handle to the job is this process's own, closed only when it ends.
    const HANDLE job = killOnCloseJob();
    if (!AssignProcessToJobObject(job, GetCurrentProcess()))
        throw HostError("cannot put this process in a job object that ends its children with it (error " +
                        std::to_string(GetLastError()) + ")");
}

JobProcess startInJob(const std::string& commandLine, const STARTUPINFOA& startup, std::vector<HANDLE> inherited,
                      DWORD flags) {
    // A handle named twice would make the list refused.
    std::erase_if(inherited, [](HANDLE handle) { return !handle || handle == INVALID_HANDLE_VALUE; });
    std::sort(inherited.begin(), inherited.end());
    inherited.erase(std::unique(inherited.begin(), inherited.end()), inherited.end());
    JobProcess child{.job = killOnCloseJob()};
    PROCESS_INFORMATION started{};
    try {
        const CreationAttributes attributes(child.job, inherited);
        // The command line is UTF-8, so that paths outside ASCII reach the child whole.
        std::wstring command = wideOf(commandLine);
        STARTUPINFOEXW info{};
        info.StartupInfo = {.cb = sizeof info, .dwFlags = startup.dwFlags, .hStdInput = startup.hStdInput,
                            .hStdOutput = startup.hStdOutput, .hStdError = startup.hStdError};
        info.lpAttributeList = attributes.list();
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, !inherited.empty(),
                            EXTENDED_STARTUPINFO_PRESENT | flags, nullptr, nullptr, &info.StartupInfo, &started))
            throw HostError("cannot start a child process");
    } catch (const HostError&) {
        CloseHandle(child.job);
        throw;
    }
    CloseHandle(started.hThread);
    child.process = started.hProcess;
    return child;
}

std::string childCommandLine(const ChildCommand& command, HANDLE requests, HANDLE messages) {
    std::string line = quoted(command.program) + " " + command.command + " " + handleWord(requests) + "," +
                       handleWord(messages);
    for (const std::string& arg : command.args) line += " " + quoted(arg);
    return line;
}

struct ModuleChild::Shared {
    HANDLE process = nullptr, job = nullptr, requests = nullptr, messages = nullptr, output = nullptr;
    std::atomic<long long> lastMessage{now()};
    std::atomic<bool> spoke{false};
    // Held while a line is delivered; `abandoned` once the owner has gone.
    std::mutex delivering;
    bool abandoned = false;

    ~Shared() {
        closeHandle(requests);
        closeHandle(messages);
        closeHandle(output);
        closeHandle(process);
        closeHandle(job);
    }
    template <class Deliver>
    void deliver(Deliver&& call) {
        std::lock_guard<std::mutex> held(delivering);
        if (!abandoned) call();
    }
};

ModuleChild::ModuleChild(const ChildCommand& command, MessageSink onMessage, LineSink onOutput,
                         std::function<void()> onEnd)
    : shared_(std::make_shared<Shared>()) {
    Shared& shared = *shared_;
    HANDLE childRequests = nullptr, childMessages = nullptr, childOutput = nullptr;
    auto closeChildEnds = [&] {
        closeHandle(childRequests);
        closeHandle(childMessages);
        closeHandle(childOutput);
    };
    try {
        makePipe(shared.requests, childRequests, true);
        makePipe(shared.messages, childMessages, false);
        makePipe(shared.output, childOutput, false);
        const std::string line = childCommandLine(command, childRequests, childMessages);
        const STARTUPINFOA startup{.cb = sizeof startup, .dwFlags = STARTF_USESTDHANDLES,
                                   .hStdInput = nullptr, .hStdOutput = childOutput, .hStdError = childOutput};
        // Without a console: one would be a console host process of its own,
        // inheriting the child's pipes and outliving it.
        const JobProcess started =
            startInJob(line, startup, {childRequests, childMessages, childOutput}, DETACHED_PROCESS);
        shared.process = started.process;
        shared.job = started.job;
        closeChildEnds();
    } catch (const HostError&) {
        closeChildEnds();
        throw;
    }

    messageReader_ = std::thread([shared = shared_, onMessage = std::move(onMessage), onEnd = std::move(onEnd)] {
        readLines(shared->messages, [&](const std::string& line) {
            shared->lastMessage = now();
            shared->spoke = true;
            auto message = decodeMessage(line);
            shared->deliver([&] {
                onMessage(message ? std::move(*message) : json::object{{"is", "garbled"}, {"text", line}});
            });
        });
        if (onEnd) shared->deliver(onEnd);
    });
    outputReader_ = std::thread([shared = shared_, onOutput = std::move(onOutput)] {
        readLines(shared->output, [&](const std::string& line) { shared->deliver([&] { onOutput(line); }); });
    });
}

ModuleChild::~ModuleChild() {
    terminate();
    {
        std::lock_guard<std::mutex> held(shared_->delivering);
        shared_->abandoned = true;
    }
    // The readers end once the child's pipes close, and the last of them
    // closes its handles.
    if (messageReader_.joinable()) messageReader_.detach();
    if (outputReader_.joinable()) outputReader_.detach();
}

bool ModuleChild::send(const json::object& request) {
    const std::string text = encodeMessage(request);
    DWORD written = 0;
    return WriteFile(shared_->requests, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
}

HANDLE ModuleChild::adopt(std::uint32_t value) const {
    HANDLE own = nullptr;
    if (!DuplicateHandle(shared_->process, reinterpret_cast<HANDLE>(std::uintptr_t(value)), GetCurrentProcess(), &own,
                         0, FALSE, DUPLICATE_SAME_ACCESS))
        throw HostError("the module's process named a handle it does not hold");
    return own;
}

double ModuleChild::quietSeconds() const {
    return std::chrono::duration<double>(Clock::now().time_since_epoch() -
                                         Clock::duration(shared_->lastMessage.load()))
        .count();
}

bool ModuleChild::waitEnd(double seconds) {
    return WaitForSingleObject(shared_->process, DWORD(seconds * 1000)) == WAIT_OBJECT_0;
}

// The job, not the process alone: whatever the child started ends with it,
// and no process is left holding its pipes.
void ModuleChild::terminate() {
    if (waitEnd(0)) return;
    terminated_ = true;
    TerminateJobObject(shared_->job, terminatedStatus);
}

DWORD ModuleChild::exitCode() const {
    DWORD code = 0;
    GetExitCodeProcess(shared_->process, &code);
    return code == STILL_ACTIVE && terminated_ ? terminatedStatus : code;
}

bool ModuleChild::runToEnd(double timeout, double startup) {
    bool hung = false;
    while (!waitEnd(0.05)) {
        if (quietSeconds() > (shared_->spoke ? timeout : std::max(timeout, startup))) {
            hung = true;
            terminate();
            break;
        }
    }
    drain();
    WaitForSingleObject(shared_->process, INFINITE);
    return hung;
}

void ModuleChild::drain() {
    // The joinable test allows repeated calls, as when the destructor follows runToEnd.
    if (messageReader_.joinable()) messageReader_.join();
    if (outputReader_.joinable()) outputReader_.join();
}

}  // namespace gaugehost
