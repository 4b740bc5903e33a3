// Module code runs under watch: each call into the module is announced as a
// step, so that a crash or a call that never returns is reported as "<step>
// crashed" or "<step> did not return" instead of a crash dialog or a hang.
// A fault while module code runs (gate.h) is the module's; any other fault is
// a defect of gaugehost itself and reported as such.
#pragma once

#include <cstddef>
#include <string>

namespace gaugehost {

struct Crash {
    unsigned long code;
    const void* address;
};

// "access violation (0xC0000005) at velmira.gau+0x1234"
std::string describe(const Crash& crash);
// "onDraw did not return within 0.5 s"
std::string overrunMessage(const std::string& step, double seconds);

// The exit status of a process that ends on a defect of gaugehost itself.
inline constexpr int defectStatus = 4;

namespace guard {

// What happens when module code crashes or overruns the step limit; neither returns.
using CrashReport = void (*)(const Crash& crash, const std::string& step);
using OverrunReport = void (*)(const std::string& step, double seconds);

using DefectReport = void (*)(const Crash& crash, const std::string& step);
// What a routine broke of the calling convention ("popped 12 bytes; ...").
using BreachReport = void (*)(const std::string& step, const std::string& breach);

// Turns off every error dialog of the process and reports crashes of module
// code through `crashed`; with `stepLimitSeconds` > 0, a watchdog thread,
// already running on return, reports a step that runs longer through
// `overran`. Faults outside module code go to the defect report (by default
// one line on stderr, exit status 4).
void install(CrashReport crashed, OverrunReport overran, double stepLimitSeconds);
void onDefect(DefectReport defect);
// By default each breach is one line on stderr, once, and the command goes on.
void onBreach(BreachReport breach);
void breached(const std::string& step, const std::string& breach);

// Announces the next call into the module ("onUpdate", "value callback of ...").
void step(const std::string& name);
// Module code has returned; nothing is watched until the next step.
void idle();
std::string current();

// Copies the name of the step that runs into `buffer` (zero-terminated,
// cut to fit) and clears it when module code returns.
void mirror(char* buffer, std::size_t size);

// Announces steps to a listener as they start (the check's child writes them out).
void onStep(void (*listener)(const std::string& step));
// Tells a listener when module code has returned (the serve child times each step).
void onIdle(void (*listener)());

}  // namespace guard
}  // namespace gaugehost
