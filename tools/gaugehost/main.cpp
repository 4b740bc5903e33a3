// gaugehost: a stand-in for the simulator's panel host that validates,
// inspects, renders and clicks gauge modules outside the simulator.
#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <float.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/usage.h"
#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/base/whole_file.h"
#include "core/check/check_run.h"
#include "core/host/host_services.h"
#include "core/inputs/arguments.h"
#include "core/run/guard.h"
#include "core/run/supervisor.h"
#include "engine/protocol.h"

namespace {

using namespace gaugehost;

// What the full page says after the commands.
const char* const pageEnd = R"(Flights:
  --flight F.csv --at T sets each variable the flight plays to its value at
  T seconds of the flight's own time (clamped to its span); --set overrides
  them. A flight is a CSV file: a header row time,VAR,VAR,..., then rows of
  seconds and values; values change linearly between rows, and an empty cell
  leaves the value to the rows around it. A flight file is at most 16 MB.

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

Exit status: 0 done (check: no module has a fault), 1 check found faults
or render --layout left gauges undrawn, 2 bad input (a missing file, a
folder, no PE file, a module the host could not load or drive), 3 module
code crashed or did not return, 4 gaugehost itself failed (out of memory,
or a defect of the tool: a fault outside module code, reported as
"gaugehost defect" with its address).
)";

void reportCrash(const Crash& crash, const std::string& step) {
    std::fprintf(stderr, "gaugehost: %s crashed: %s\n", step.c_str(), describe(crash).c_str());
    std::fflush(stderr);
}

void reportOverrun(const std::string& step, double seconds) {
    std::fprintf(stderr, "gaugehost: %s\n", overrunMessage(step, seconds).c_str());
    std::fflush(stderr);
}

// The call can never return safely: its argument count is unknown.
[[noreturn]] void reportUnserved(int slot) {
    const std::string step = guard::current();
    std::fprintf(stderr, "gaugehost: %s calls service slot %d, which the host does not serve\n",
                 step.empty() ? "the module" : step.c_str(), slot);
    std::fflush(stderr);
    std::_Exit(3);
}

struct Command {
    const char* name;
    int (*run)(const Words&);
    // Runs each module in a child of its own, so needs no supervising child.
    bool childPerModule = false;
};

constexpr Command commands[] = {
    {"check", runCheck, true}, {"inspect", runInspect}, {"render", runRender},
    {"click", runClick},       {"sweep", runSweep},     {"bench", runBench},
    {"serve", runServe, true},
};

const Command* commandNamed(const std::string& name) {
    for (const Command& command : commands)
        if (name == command.name) return &command;
    return nullptr;
}

HostError unknownCommand(const std::string& name) {
    std::vector<std::string> names = {"help", "version"};
    for (const Command& command : commands) names.push_back(command.name);
    const std::string suggestion = closest(name, names);
    return HostError("unknown command " + userText(name) +
                     (suggestion.empty() ? " (gaugehost help lists them)" : "; did you mean " + suggestion + "?"));
}

void printShortUsage() {
    std::string names;
    for (const Command& command : commands) names += std::string(names.empty() ? "" : ", ") + command.name;
    std::fprintf(stderr,
                 "usage: gaugehost COMMAND MODULE.gau [OPTIONS]\n"
                 "  commands: %s, help, version\n"
                 "  gaugehost help            the full page\n"
                 "  gaugehost help COMMAND    one command's usage and options (or COMMAND --help)\n",
                 names.c_str());
}

void printFullPage() {
    std::printf("usage: gaugehost COMMAND ...\n       gaugehost help [COMMAND] | --version\n\n");
    for (const CommandHelp& help : commandHelps()) std::printf("%s\n", commandPage(help).c_str());
    std::fputs(pageEnd, stdout);
}

// "help", "help COMMAND", "COMMAND --help" and "COMMAND -h".
int printHelp(const std::string& name) {
    if (name.empty()) {
        printFullPage();
        return 0;
    }
    const CommandHelp* help = commandHelp(name);
    if (!help) throw unknownCommand(name);
    std::fputs(commandPage(*help).c_str(), stdout);
    return 0;
}

bool asksForHelp(const Words& words) {
    for (const std::string& word : words) {
        if (word == "--") return false;
        if (word == "--help" || word == "-h") return true;
    }
    return false;
}

// The words of the command line in UTF-8, so that names outside ASCII reach
// the commands whole whatever the system's code page.
Words commandLineWords() {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    Words words;
    for (int i = 0; wide && i < count; ++i) words.push_back(utf8Of(wide[i]));
    LocalFree(wide);
    return words;
}

}  // namespace

int main() {
    // The host runs its gauges with the x87 unit at 53-bit precision.
    _controlfp(_PC_53, _MCW_PC);
    // An exception that no command catches (one thrown in a worker thread) is a failure of the tool's own.
    std::set_terminate([] {
        std::fputs("gaugehost: gaugehost defect: an exception that nothing catches\n", stderr);
        std::_Exit(defectStatus);
    });
    // Lines end in LF, as the Linux tools reading them under Wine expect,
    // and a PNG on stdout passes unchanged.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const Words all = commandLineWords();
    if (all.size() < 2) {
        printShortUsage();
        return 2;
    }
    const std::string name = all[1];
    const Words words(all.begin() + 2, all.end());
    try {
        if (name == "help" || name == "--help" || name == "-h") {
            if (words.size() > 1) throw HostError("help takes at most one command");
            return printHelp(words.empty() ? "" : words.front());
        }
        if (name == "version" || name == "--version") {
            if (!words.empty()) throw HostError(name + " takes no arguments");
            std::printf("gaugehost %s\n", toolVersion);
            return 0;
        }
        if (name == checkChildCommand) return runCheckChild(words);
        if (name == protocol::childCommand) return runServeChild(words);
        const Command* command = commandNamed(name);
        if (!command) throw unknownCommand(name);
        if (asksForHelp(words)) return printHelp(name);
        if (!command->childPerModule && !supervisor::supervised())
            return supervisor::runSupervised();
        supervisor::attach();
        // A command with a child per module runs no module code itself: nothing to watch.
        guard::install(reportCrash, reportOverrun, command->childPerModule ? 0 : 10);
        HostServices::unserved = reportUnserved;
        const int status = command->run(words);
        supervisor::finished();
        return status;
    } catch (const UsageError& error) {
        const CommandHelp* help = commandHelp(name);
        std::fprintf(stderr, "gaugehost: %s%s\n", oneLine(error.what()).c_str(), help ? ("; " + usageLine(*help)).c_str() : "");
        return 2;
    } catch (const HostError& error) {
        std::fprintf(stderr, "gaugehost: %s\n", oneLine(error.what()).c_str());
        return 2;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "gaugehost: out of memory\n");
        return defectStatus;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gaugehost: gaugehost defect: unexpected exception: %s\n", error.what());
        return defectStatus;
    }
}
