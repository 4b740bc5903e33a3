// gaugehost: a stand-in for the simulator's panel host that validates,
// inspects, renders and clicks gauge modules outside the simulator.
#include <windows.h>
#include <fcntl.h>
#include <float.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/help.h"
#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/base/whole_file.h"
#include "core/host/host_services.h"
#include "core/run/guard.h"
#include "core/run/module_child.h"
#include "core/run/supervisor.h"

namespace {

using namespace gaugehost;
using Words = std::vector<std::string>;

// Seconds one call into module code may take in a command that runs it here.
constexpr double stepLimitSeconds = 10;

void reportCrash(const Crash& crash, const std::string& step) {
    std::fprintf(stderr, "gaugehost: %s crashed: %s\n", step.c_str(), describe(crash).c_str());
    std::fflush(stderr);
}

void reportOverrun(const std::string& step, double seconds) {
    std::fprintf(stderr, "gaugehost: %s\n", overrunMessage(step, seconds).c_str());
    std::fflush(stderr);
}

void reportDefect(const Crash& crash, const std::string& step) {
    std::fprintf(stderr, "gaugehost: gaugehost defect: %s%s%s; a fault of the tool, not of the module\n",
                 describe(crash).c_str(), step.empty() ? "" : " after ", step.c_str());
    std::fflush(stderr);
}

// Each breach once: a module breaks a rule the same way every frame.
void reportBreach(const std::string& step, const std::string& breach) {
    static std::set<std::string> told;
    if (!told.insert(step + breach).second) return;
    std::fprintf(stderr, "gaugehost: %s %s\n", step.c_str(), breach.c_str());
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

bool asksForHelp(const Words& words) {
    for (const std::string& word : words) {
        if (word == "--") return false;
        if (word == "--help" || word == "-h") return true;
    }
    return false;
}

// The words of the command line in UTF-8, so that names outside ASCII reach
// the commands whole whatever the system's code page. The runtime splits the
// line (wmain): the shell's own splitter would load the window system into
// every process, over a quarter of the cost of starting one under Wine.
Words commandLineWords(int count, wchar_t** wide) {
    Words words;
    for (int i = 0; i < count; ++i) words.push_back(utf8Of(wide[i]));
    return words;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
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
    const Words all = commandLineWords(argc, argv);
    if (all.size() < 2) {
        std::fputs(shortUsage().c_str(), stderr);
        return 2;
    }
    const std::string name = all[1];
    const Words words(all.begin() + 2, all.end());
    const Command* command = commandNamed(name);
    try {
        if (!command) throw unknownCommand(name);
        if (!command->hidden && asksForHelp(words)) {
            std::fputs(commandPage(*command).c_str(), stdout);
            return 0;
        }
        const Arguments arguments = command->hidden ? Arguments(words) : Arguments(words, command->options);
        if (command->runs == Runs::Here) return command->run(arguments);
        // This process starts children: none may outlive it.
        if (command->runs == Runs::ChildPerModule || !supervisor::supervised()) endChildrenWithThisProcess();
        if (command->runs == Runs::Supervised && !supervisor::supervised()) {
            const supervisor::Ending ending = supervisor::runSupervised();
            if (!ending.problem.empty()) std::fprintf(stderr, "gaugehost: %s\n", ending.problem.c_str());
            return ending.status;
        }
        supervisor::attach();
        // A command with a child per module runs no module code itself: nothing to watch.
        guard::install(reportCrash, reportOverrun, command->runs == Runs::Supervised ? stepLimitSeconds : 0);
        guard::onDefect(reportDefect);
        guard::onBreach(reportBreach);
        HostServices::unserved = reportUnserved;
        const int status = command->run(arguments);
        supervisor::finished();
        return status;
    } catch (const UsageError& error) {
        std::fprintf(stderr, "gaugehost: %s; %s\n", oneLine(error.what()).c_str(), usageLine(*command).c_str());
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
