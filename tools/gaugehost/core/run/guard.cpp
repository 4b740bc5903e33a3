#include "core/run/guard.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "core/base/host_error.h"
#include "core/run/gate.h"

namespace gaugehost {

std::string describe(const Crash& crash) {
    const char* name = nullptr;
    switch (crash.code) {
        case EXCEPTION_ACCESS_VIOLATION: name = "access violation"; break;
        case EXCEPTION_ILLEGAL_INSTRUCTION: name = "illegal instruction"; break;
        case EXCEPTION_PRIV_INSTRUCTION: name = "privileged instruction"; break;
        case EXCEPTION_INT_DIVIDE_BY_ZERO: name = "integer division by zero"; break;
        case EXCEPTION_STACK_OVERFLOW: name = "stack overflow"; break;
        case EXCEPTION_BREAKPOINT: name = "breakpoint"; break;
        case EXCEPTION_FLT_INVALID_OPERATION: name = "floating-point fault"; break;
        default: name = "exception";
    }
    // Where it happened: in which loaded image, at what offset.
    std::string where = hex(reinterpret_cast<std::uintptr_t>(crash.address));
    HMODULE image = nullptr;
    char file[MAX_PATH] = {};
    MEMORY_BASIC_INFORMATION info{};
    const bool mapped = VirtualQuery(crash.address, &info, sizeof info) && info.Type == MEM_IMAGE;
    if (mapped &&
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(crash.address), &image) &&
        GetModuleFileNameA(image, file, sizeof file)) {
        std::string base = file;
        base = base.substr(base.find_last_of("\\/") + 1);
        where = base + "+" + hex(static_cast<unsigned long>(static_cast<const char*>(crash.address) -
                                                           reinterpret_cast<const char*>(image)));
    } else {
        where += ", outside every loaded image";
    }
    return std::string(name) + " (" + hex(crash.code) + ") at " + where;
}

std::string overrunMessage(const std::string& step, double seconds) {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", seconds);
    return step + " did not return within " + limit + " s";
}

namespace guard {

namespace {

std::mutex lock;
std::string currentStep;
std::chrono::steady_clock::time_point started;
bool watching = false;
CrashReport crashReport = nullptr;
void (*stepListener)(const std::string&) = nullptr;
void (*idleListener)() = nullptr;
char* mirrored = nullptr;
std::size_t mirroredSize = 0;

void copyStep(const std::string& name) {
    if (!mirrored) return;
    const std::size_t length = std::min(name.size(), mirroredSize - 1);
    std::memcpy(mirrored, name.data(), length);
    mirrored[length] = '\0';
}

DefectReport defectReport = nullptr;
BreachReport breachReport = nullptr;

// Faults that end a call; the rest (debug output, thread names) are notices.
bool fatal(DWORD code) {
    return (code & 0xF0000000u) == 0xC0000000u || code == EXCEPTION_BREAKPOINT || code == EXCEPTION_SINGLE_STEP ||
           code == EXCEPTION_GUARD_PAGE || code == EXCEPTION_DATATYPE_MISALIGNMENT;
}

// Called before any frame handler, on whatever stack the module left: a
// fault of module code ends the process here, whatever it did to the stack.
LONG WINAPI moduleFault(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (!gate::moduleRuns() || !fatal(record.ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
    crashReport({record.ExceptionCode, record.ExceptionAddress}, currentStep.empty() ? "the module" : currentStep);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI unhandled(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (gate::moduleRuns()) {
        crashReport({record.ExceptionCode, record.ExceptionAddress}, currentStep.empty() ? "the module" : currentStep);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    if (defectReport) defectReport({record.ExceptionCode, record.ExceptionAddress}, currentStep);
    TerminateProcess(GetCurrentProcess(), defectStatus);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Looks ten times within the limit (every 10 ms at most): a step that
// overruns is ended a tenth of the limit late at most, and the watch seldom
// wakes the process. It sleeps with Sleep: the runtime's sleep waits on an
// event, and under Wine each such wait is a call to the Wine server.
void watch(OverrunReport overran, double limit) {
    const DWORD every = DWORD(std::max(10.0, limit * 100));
    for (;;) {
        Sleep(every);
        std::lock_guard<std::mutex> held(lock);
        if (!watching) continue;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (seconds > limit) {
            overran(currentStep, limit);
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }
}

}  // namespace

void install(CrashReport crashed, OverrunReport overran, double stepLimitSeconds) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    crashReport = crashed;
    SetUnhandledExceptionFilter(unhandled);
    AddVectoredExceptionHandler(1, moduleFault);
    if (stepLimitSeconds <= 0) return;
    // The watch runs before install returns: a process that ends at once then
    // never ends while its thread is still being set up, which under Wine can
    // end the process with a signal in place of its status.
    std::promise<void> running;
    std::future<void> started = running.get_future();
    std::thread([running = std::move(running), overran, stepLimitSeconds]() mutable {
        running.set_value();
        watch(overran, stepLimitSeconds);
    }).detach();
    started.wait();
}

void step(const std::string& name) {
    {
        std::lock_guard<std::mutex> held(lock);
        currentStep = name;
        started = std::chrono::steady_clock::now();
        watching = true;
        copyStep(name);
    }
    if (stepListener) stepListener(name);
}

void idle() {
    {
        std::lock_guard<std::mutex> held(lock);
        watching = false;
        copyStep("");
    }
    if (idleListener) idleListener();
}

std::string current() {
    std::lock_guard<std::mutex> held(lock);
    return currentStep;
}

void onStep(void (*listener)(const std::string& step)) { stepListener = listener; }
void onIdle(void (*listener)()) { idleListener = listener; }

void mirror(char* buffer, std::size_t size) {
    std::lock_guard<std::mutex> held(lock);
    mirrored = buffer;
    mirroredSize = size;
}

void onDefect(DefectReport defect) { defectReport = defect; }
void onBreach(BreachReport breach) { breachReport = breach; }
void breached(const std::string& step, const std::string& breach) {
    if (breachReport) breachReport(step, breach);
}

}  // namespace guard
}  // namespace gaugehost
