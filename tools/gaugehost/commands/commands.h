// The runners of gaugehost's commands (command_table.cpp names each), each
// given its arguments as the parser checked them; each answers the
// process's exit status and throws HostError on bad input.
#pragma once

#include "core/inputs/arguments.h"

namespace gaugehost {

// bench keeps the best of this many timing runs of each call.
inline constexpr int benchRuns = 7;
// The most cells a sweep's sheet has.
inline constexpr long long largestSweep = 400;

int runCheck(const Arguments& arguments);
int runCheckChild(const Arguments& arguments);      // one module of check, in a child process
int runInspect(const Arguments& arguments);
int runRender(const Arguments& arguments);
int runClick(const Arguments& arguments);
int runSweep(const Arguments& arguments);
int runBench(const Arguments& arguments);
int runServe(const Arguments& arguments);
int runServeChild(const Arguments& arguments);      // one module of serve, in a child process
int runHelp(const Arguments& arguments);
int runVersion(const Arguments& arguments);

}  // namespace gaugehost
