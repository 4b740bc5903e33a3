// gaugehost: a stand-in for the simulator's panel host that validates,
// inspects, renders and clicks gauge modules outside the simulator.
#include <float.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "commands/commands.h"
#include "core/guard.h"
#include "core/host_error.h"
#include "core/supervisor.h"

namespace {

using namespace gaugehost;

const char* const help = R"(usage: gaugehost COMMAND ...

  check MODULE.gau... [--json] [--timeout S] [--rules ID,...]
  check --list-rules
      Validates each module against the host interface, each in a child
      process: a module that crashes, or whose call does not return within
      S seconds (default 2), is reported and the check goes on. One line per
      finding, then a summary; exit 0 when no module has a fault, 1
      otherwise. Each finding has a rule id and is a fault or a note (a note
      leaves the module clean); --rules keeps only the rules named, and
      --list-rules lists them all. --json: the same as one JSON object, its
      layout named by "schema".
  inspect MODULE.gau
      The module as a data sheet: linkage, gauge header, element tree with
      every non-zero field, mouse table as installed, resources, version block.
  render MODULE.gau [--set VAR=VALUE]... [--scale N] [--hotspots] -o FILE.png
      Runs onQuery, onInstall, onInitialize and onUpdate, then draws a frame:
      each binding whose token VAR names reads VALUE (others read 0), each
      axis's callback is called (no callback: the value as fetched).
      --hotspots outlines every mouse area.
  click MODULE.gau X Y [--flags F] [--set VAR=VALUE]...
      Hit-tests the registered mouse table at gauge pixel (X, Y) and calls the
      handler with flags F (default: the area's own flags word); prints each
      service the handler asked for, or that no mouse area lies there.
  sweep MODULE.gau --var N (--from A --to B --frames K | --values A,B,...)
        [--set VAR=VALUE]... [--scale S] [--columns C] [--hotspots] -o FILE.png
      A contact sheet of renders across variable N, each labelled with its value.
  bench MODULE.gau [--calls N] [--set VAR=VALUE]...
      Cost per call of each lifecycle routine, value callback and mouse
      handler beside an empty stdcall call of the same form (the baseline),
      as a ratio; the services answer at once. "own" takes one baseline off
      for each service the call made: a rough figure for the module's own
      work, since a nested call skips the timing loop's overhead. Then
      frames composed per second at 1x.

How frames are composed:
  Elements are drawn in tree order, the root first, then each children list
  in order. Pure black (0, 0, 0) is transparent in every element; in the PNG
  the background's pure black is transparent too. A moving image's or
  sprite's window bitmap (id + 3) is drawn at its position, the image seen
  through it over it.
  Fractional pixels are floored: a slider lies at position + floor(value x
  scale); a moving image maps its value from first (image top on window top)
  to last (image bottom on window bottom), clamped to the travel, and shows
  its image from row floor(t x travel).
  A sprite's window shows, at value 0, texture pixel (W/2 + ceil(w/2), H/2)
  at its top-left corner (W x H the texture, w the window's width); the x
  and y values x scale move the texture by whole pixels (floored), and the
  texture wraps. The third axis, textureScale and texturePoint move nothing.
  With these, the height readout's pointer row shows the middle rows of its
  000 and 00 labels at 0 ft.

Exit status: 0 done (check: no module has a fault), 1 check found faults,
2 bad input (a missing file, a folder, no PE file, a module the host could
not load or drive), 3 module code crashed or did not return, 4 gaugehost
itself failed (out of memory, or a defect of the tool: a fault outside
module code, reported as "gaugehost defect" with its address).
)";

void reportCrash(const Crash& crash, const std::string& step) {
    std::fprintf(stderr, "gaugehost: %s crashed: %s\n", step.c_str(), describe(crash).c_str());
    std::fflush(stderr);
}

void reportOverrun(const std::string& step, double seconds) {
    std::fprintf(stderr, "gaugehost: %s did not return within %g s\n", step.c_str(), seconds);
    std::fflush(stderr);
}

struct Command {
    const char* name;
    int (*run)(const Words&);
};

constexpr Command commands[] = {
    {"check", runCheck}, {"inspect", runInspect}, {"render", runRender},
    {"click", runClick}, {"sweep", runSweep},     {"bench", runBench},
};

}  // namespace

int main(int argc, char** argv) {
    // The host runs its gauges with the x87 unit at 53-bit precision.
    _controlfp(_PC_53, _MCW_PC);
    // An exception that no command catches (one thrown in a worker thread) is a failure of the tool's own.
    std::set_terminate([] {
        std::fputs("gaugehost: gaugehost defect: an exception that nothing catches\n", stderr);
        std::_Exit(defectStatus);
    });
    const std::string name = argc > 1 ? argv[1] : "";
    const Words words(argv + (argc > 1 ? 2 : 1), argv + argc);
    if (name.empty() || name == "help" || name == "--help" || name == "-h") {
        std::fputs(help, name.empty() ? stderr : stdout);
        return name.empty() ? 2 : 0;
    }
    try {
        if (name == "__check-module") return runCheckChild(words);
        for (const Command& command : commands)
            if (name == command.name) {
                // check runs each module in a child of its own; the others run in one child.
                if (command.run != runCheck && !supervisor::supervised()) return supervisor::runSupervised();
                supervisor::attach();
                guard::install(reportCrash, reportOverrun, 10);
                const int status = command.run(words);
                supervisor::finished();
                return status;
            }
        throw HostError("unknown command \"" + name + "\" (gaugehost help lists them)");
    } catch (const HostError& error) {
        std::fprintf(stderr, "gaugehost: %s\n", error.what());
        return 2;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "gaugehost: out of memory\n");
        return defectStatus;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gaugehost: gaugehost defect: unexpected exception: %s\n", error.what());
        return defectStatus;
    }
}
