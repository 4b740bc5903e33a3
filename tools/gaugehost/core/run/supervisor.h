// A command runs in a child process of its own, watched by the process the
// user started: when module code wrecks the child so thoroughly that not even
// its crash handlers run (its stack pointer thrown away), the parent still
// ends with a defined exit status and one line naming the step that ran.
#pragma once

#include <string>

namespace gaugehost::supervisor {

// Whether this process is the child that runs the command.
bool supervised();

// The parent's side: runs this program again with the same command line, the
// same standard streams, and shared memory for the child's current step; then
// answers the child's exit status, or 3 (module code ran) or 4 (none ran)
// with the problem to tell when the child ended without a report.
struct Ending {
    int status = 0;
    std::string problem;        // empty: the child made its own report
};
Ending runSupervised();

// The child's side: mirrors each guard step into the shared memory.
void attach();
// The child's command has ended and its exit status is its own report.
void finished();

}  // namespace gaugehost::supervisor
