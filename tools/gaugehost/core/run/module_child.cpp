#include "core/run/module_child.h"

#include "core/base/host_error.h"
#include "core/base/whole_file.h"

namespace gaugehost {

namespace {

using Clock = std::chrono::steady_clock;

long long now() { return Clock::now().time_since_epoch().count(); }

void closeHandle(HANDLE& handle) {
    if (handle) CloseHandle(handle);
    handle = nullptr;
}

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
    STARTUPINFOW info{.cb = sizeof info, .dwFlags = startup.dwFlags, .hStdInput = startup.hStdInput,
                      .hStdOutput = startup.hStdOutput, .hStdError = startup.hStdError};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED | flags, nullptr, nullptr,
                        &info, &started))
        throw HostError("cannot start a child process");
    JobProcess child{.process = started.hProcess, .job = CreateJobObjectA(nullptr, nullptr)};
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (child.job) {
        SetInformationJobObject(child.job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        AssignProcessToJobObject(child.job, child.process);
    }
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    return child;
}

ModuleChild::ModuleChild(const std::string& commandLine, LineSink onLine, std::function<void()> onEnd)
    : lastLine_(now()) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE childOutput = nullptr, childInput = nullptr;
    if (!CreatePipe(&output_, &childOutput, &inherit, 0)) throw HostError("cannot start a child process");
    if (!CreatePipe(&childInput, &input_, &inherit, 0)) {
        closeHandle(output_);
        closeHandle(childOutput);
        throw HostError("cannot start a child process");
    }
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);

    const STARTUPINFOA startup{.cb = sizeof startup, .dwFlags = STARTF_USESTDHANDLES,
                               .hStdInput = childInput, .hStdOutput = childOutput, .hStdError = childOutput};
    try {
        const JobProcess started = startInJob(commandLine, startup, CREATE_NO_WINDOW);
        process_ = started.process;
        job_ = started.job;
    } catch (const HostError&) {
        CloseHandle(childOutput);
        CloseHandle(childInput);
        closeHandle(output_);
        closeHandle(input_);
        throw;
    }
    CloseHandle(childOutput);
    CloseHandle(childInput);

    reader_ = std::thread([this, onLine = std::move(onLine), onEnd = std::move(onEnd)] {
        std::string pending;
        char buffer[16384];
        DWORD count = 0;
        while (ReadFile(output_, buffer, sizeof buffer, &count, nullptr) && count) {
            pending.append(buffer, count);
            std::size_t start = 0, newline;
            while ((newline = pending.find('\n', start)) != std::string::npos) {
                std::size_t end = newline;
                if (end > start && pending[end - 1] == '\r') --end;
                lastLine_ = now();
                spoke_ = true;
                onLine(pending.substr(start, end - start));
                start = newline + 1;
            }
            pending.erase(0, start);
        }
        if (!pending.empty()) onLine(pending);
        if (onEnd) onEnd();
    });
}

ModuleChild::~ModuleChild() {
    terminate();
    drain();
    closeHandle(input_);
    closeHandle(output_);
    closeHandle(process_);
    closeHandle(job_);
}

bool ModuleChild::send(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    return input_ && WriteFile(input_, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
}

double ModuleChild::quietSeconds() const {
    return std::chrono::duration<double>(Clock::now().time_since_epoch() - Clock::duration(lastLine_.load())).count();
}

bool ModuleChild::waitEnd(double seconds) {
    return WaitForSingleObject(process_, DWORD(seconds * 1000)) == WAIT_OBJECT_0;
}

void ModuleChild::terminate() {
    if (!waitEnd(0)) {
        TerminateProcess(process_, 3);
        WaitForSingleObject(process_, INFINITE);
    }
}

DWORD ModuleChild::exitCode() const {
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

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
    if (reader_.joinable()) reader_.join();
}

}  // namespace gaugehost
