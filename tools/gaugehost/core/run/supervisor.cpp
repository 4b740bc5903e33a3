#include "core/run/supervisor.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/host_error.h"
#include "core/base/whole_file.h"
#include "core/run/guard.h"
#include "core/run/module_child.h"

namespace gaugehost::supervisor {

namespace {

constexpr const char* memoryVariable = "GAUGEHOST_STEP_MEMORY";

// What parent and child share: whether the child has finished, and the step it runs now.
struct Shared {
    volatile LONG finished;
    char step[1020];
};

Shared* shared = nullptr;

}  // namespace

bool supervised() { return std::getenv(memoryVariable); }

void attach() {
    const char* value = std::getenv(memoryVariable);
    if (!value) return;
    // An inherited handle has the same value in the child, so the decimal number from the variable
    // can be used as it stands.
    HANDLE mapping = reinterpret_cast<HANDLE>(std::strtoull(value, nullptr, 10));
    shared = static_cast<Shared*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(Shared)));
    if (shared) guard::mirror(shared->step, sizeof shared->step);
}

void finished() {
    if (shared) shared->finished = 1;
}

Ending runSupervised() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0, sizeof(Shared), nullptr);
    auto* view = mapping ? static_cast<Shared*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(Shared))) : nullptr;
    if (!view) throw HostError("cannot share memory with a child process");
    SetEnvironmentVariableA(memoryVariable, std::to_string(reinterpret_cast<std::uintptr_t>(mapping)).c_str());

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE stream : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        if (stream && stream != INVALID_HANDLE_VALUE) SetHandleInformation(stream, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    // The child ends with this process, however this one is ended.
    const JobProcess child = startInJob(utf8Of(GetCommandLineW()), startup,
                                        {startup.hStdInput, startup.hStdOutput, startup.hStdError, mapping});
    WaitForSingleObject(child.process, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(child.process, &status);
    CloseHandle(child.process);

    // 1 to 4 come only with a report; 0 only from a child that finished its command.
    if ((status >= 1 && status <= DWORD(defectStatus)) || (status == 0 && view->finished)) return {int(status)};
    const std::string step(view->step, strnlen(view->step, sizeof view->step));
    if (step.empty())
        return {defectStatus, "gaugehost defect: the command ended without a report, exit status " + hex(status)};
    return {3, step + " ended the process without a report, exit status " + hex(status)};
}

}  // namespace gaugehost::supervisor
