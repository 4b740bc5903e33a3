#include "check_run.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "arguments.h"
#include "guard.h"
#include "host_error.h"
#include "host_services.h"
#include "module_child.h"
#include "module_file.h"

namespace gaugehost {

namespace {

// A child gets this long to start up and say its first line, however short the timeout.
constexpr double startupSeconds = 20;

// What the parent makes of one child's lines and its end.
ModuleReport readChild(const std::string& path, const std::vector<std::string>& lines, bool hung, DWORD exitCode,
                       double timeout) {
    ModuleReport report{path, {}};
    std::string step = "loading the module";
    bool ended = false;
    for (const std::string& line : lines) {
        const std::size_t space = line.find(' ');
        const std::string kind = line.substr(0, space), rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (kind == "step") {
            step = rest;
        } else if (kind == "finding") {
            const std::size_t split = rest.find(' ');
            report.findings.push_back({rest.substr(0, split), rest.substr(split + 1)});
        } else if (kind == "crash") {
            report.findings.push_back({"crash", step + " crashed: " + rest});
            ended = true;
        } else if (kind == "done" || kind == "stopped") {
            ended = true;
        } else if (!line.empty()) {
            report.findings.push_back({"load", line});
        }
    }
    if (hung) {
        report.findings.push_back({"hang", step + " did not return within " + std::to_string(int(timeout)) + " s"});
    } else if (!ended) {
        report.findings.push_back({"crash", step + " ended the process (exit code " + hex(exitCode) + ")"});
    }
    return report;
}

ModuleReport runChild(const std::string& self, const std::string& path, double timeout) {
    std::mutex lock;
    std::vector<std::string> lines;
    try {
        ModuleChild child(quoted(self) + " " + checkChildCommand + " " + quoted(path), [&](const std::string& line) {
            std::lock_guard<std::mutex> held(lock);
            lines.push_back(line);
        });
        const bool hung = child.runToEnd(timeout, startupSeconds);
        return readChild(path, lines, hung, child.exitCode(), timeout);
    } catch (const HostError&) {
        return {path, {{"load", "cannot start a child process"}}};
    }
}

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

std::vector<ModuleReport> checkModules(const std::vector<std::string>& paths, double timeout) {
    std::vector<ModuleReport> reports(paths.size());
    const std::string self = ownProgramPath();
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < paths.size();) {
            try {
                expectLoadableDll(paths[i]);
            } catch (const HostError& error) {
                std::string message = error.what();
                if (message.rfind(paths[i] + ": ", 0) == 0) message = message.substr(paths[i].size() + 2);
                reports[i] = {paths[i], {{"file", message}}};
                continue;
            }
            reports[i] = runChild(self, paths[i], timeout);
        }
    };
    const std::size_t workers = std::min<std::size_t>(paths.size(), 8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < workers; ++i) threads.emplace_back(work);
    for (std::thread& thread : threads) thread.join();
    return reports;
}

int checkModuleChild(const std::string& path) {
    guard::onStep([](const std::string& step) { say("step " + step); });
    guard::install(
        [](const Crash& crash, const std::string&) { say("crash " + describe(crash)); },
        nullptr, 0);
    HostServices::unserved = [](int slot) {
        say("finding lifecycle " + guard::current() + " calls service slot " + std::to_string(slot) +
            ", which the host does not serve");
        say("stopped");
        std::_Exit(1);
    };
    validateModule(path, [](const Finding& finding) { say("finding " + finding.check + " " + finding.message); });
    say("done");
    return 0;
}

}  // namespace gaugehost
