// The commands of gaugehost, each given the words after its name; each
// answers the process's exit status and throws HostError on bad input.
#pragma once

#include <string>
#include <vector>

namespace gaugehost {

using Words = std::vector<std::string>;

int runCheck(const Words& words);
int runCheckChild(const Words& words);      // hidden: one module, in a child process
int runInspect(const Words& words);
int runRender(const Words& words);
int runClick(const Words& words);
int runSweep(const Words& words);
int runBench(const Words& words);
int runServe(const Words& words);
int runServeChild(const Words& words);      // hidden: one module of serve, in a child process

}  // namespace gaugehost
