// Module code runs under watch: each call into the module is announced as a
// step, so that a crash or a call that never returns is reported as "<step>
// crashed" or "<step> did not return" instead of a crash dialog or a hang.
#pragma once

#include <string>

namespace gaugehost {

struct Crash {
    unsigned long code;
    const void* address;
};

// "access violation (0xC0000005) at velmira.gau+0x1234"
std::string describe(const Crash& crash);

namespace guard {

// What happens when module code crashes or overruns the step limit; neither returns.
using CrashReport = void (*)(const Crash& crash, const std::string& step);
using OverrunReport = void (*)(const std::string& step, double seconds);

// Turns off every error dialog of the process and reports crashes through
// `crashed`; with `stepLimitSeconds` > 0, a watchdog reports a step that
// runs longer through `overran`.
void install(CrashReport crashed, OverrunReport overran, double stepLimitSeconds);

// Announces the next call into the module ("onUpdate", "value callback of ...").
void step(const std::string& name);
// Module code has returned; nothing is watched until the next step.
void idle();
std::string current();

// Announces steps to a listener as they start (the check's child writes them out).
void onStep(void (*listener)(const std::string& step));
// Tells a listener when module code has returned (the serve child times each step).
void onIdle(void (*listener)());

}  // namespace guard
}  // namespace gaugehost
