/*
 * Checks many modules by giving each to a child process and turning the child's output lines back
 * into findings. The parent reads each file first, then up to eight worker threads start children
 * and collect their lines. The child installs its hooks before validating, so steps, crashes and
 * breaches are written out as they happen. The last step line received tells the parent what was
 * running when a child hung or died. A final done, stopped, crash or defect line marks an end that
 * needs no further explanation.
 */
#include "core/check/check_run.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/base/host_error.h"
#include "core/check/check_rules.h"
#include "core/host/host_services.h"
#include "core/image/pe_file.h"
#include "core/inputs/arguments.h"
#include "core/run/guard.h"
#include "core/run/module_child.h"

namespace gaugehost {

namespace {

// A child gets this long to start up and say its first line, however short the timeout.
constexpr double startupSeconds = 20;

// A finding line's fields, tab-separated: rule, record, offset (hex or empty), message.
std::string findingLine(const Finding& finding) {
    // The message goes last because parseFinding takes everything after the third tab as the
    // message; a tab in an earlier field would shift the rest.
    return "finding " + std::string(ruleName(finding.check)) + "\t" + finding.record + "\t" +
           (finding.offset ? hex(*finding.offset) : std::string()) + "\t" + finding.message;
}

Finding unreadable(const std::string& text) {
    // A line that cannot be decoded still becomes a finding, so it is not lost from the report.
    return {RuleId::Defect, "gaugehost defect: a child's finding cannot be read: " + text};
}

Finding parseFinding(const std::string& text) {
    std::string fields[4];
    std::size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t tab = text.find('\t', from);
        if (tab == std::string::npos) return unreadable(text);
        fields[i] = text.substr(from, tab - from);
        from = tab + 1;
    }
    fields[3] = text.substr(from);
    const Rule* rule = ruleNamed(fields[0]);
    if (!rule) return unreadable(text);
    Finding finding{rule->id, fields[3], fields[1], std::nullopt};
    // Base 16 accepts the 0x that hex writes. An empty field leaves the offset unset, which
    // differs from offset 0.
    if (!fields[2].empty()) finding.offset = std::uint32_t(std::strtoul(fields[2].c_str(), nullptr, 16));
    return finding;
}

// What the parent makes of one child's lines and its end.
ModuleReport readChild(const std::string& path, const std::vector<std::string>& lines, bool hung, DWORD exitCode,
                       double timeout) {
    ModuleReport report{path, {}};
    // Stands in until the first step line arrives, so an early end is blamed on loading.
    std::string step = "loading the module";
    bool ended = false;
    for (const std::string& line : lines) {
        const std::size_t space = line.find(' ');
        const std::string kind = line.substr(0, space), rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (kind == "step") {
            step = rest;
        } else if (kind == "finding") {
            report.findings.push_back(parseFinding(rest));
        } else if (kind == "defect") {
            report.findings.push_back({RuleId::Defect, "gaugehost defect: " + rest + " after " + step +
                                                     "; a fault of the tool, not of the module"});
            ended = true;
        } else if (kind == "crash") {
            report.findings.push_back({RuleId::Crash, step + " crashed: " + rest, step});
            ended = true;
        } else if (kind == "done" || kind == "stopped") {
            ended = true;
        } else if (!line.empty()) {
            // Output of no known kind is kept whole as a Load finding.
            report.findings.push_back({RuleId::Load, line});
        }
    }
    // A hung child usually has no closing line either, so testing this first avoids a second
    // finding for the same end.
    if (hung) {
        report.findings.push_back({RuleId::Hang, overrunMessage(step, timeout), step});
    } else if (!ended) {
        report.findings.push_back({RuleId::Crash, step + " ended the process without a report, exit status " + hex(exitCode), step});
    }
    return report;
}

ModuleReport runChild(const std::string& self, const std::string& path, double timeout) {
    // The lock and the lines are declared before the child and so outlive it, as its callback
    // writes to both. readChild reads the lines without the lock, which relies on no more arriving
    // once runToEnd has returned.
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
        // Caught here because an exception leaving a worker thread would end the whole process.
        return {path, {{RuleId::Load, "cannot start a child process"}}};
    }
}

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    // Flushed line by line, since a crash or _Exit could lose buffered text.
    std::fflush(stdout);
}

}  // namespace

std::vector<ModuleReport> checkModules(const std::vector<std::string>& paths, double timeout) {
    // Each file is read once before any child starts: one the loader would
    // refuse is reported without one.
    std::vector<ModuleReport> reports;
    for (const std::string& path : paths) {
        const PeFile file(path);
        reports.push_back({path, {}});
        // Only the first fault is kept, and having a finding makes the workers skip this module.
        if (!file.faults().empty()) reports.back().findings.push_back({RuleId::File, file.faults().front()});
    }
    const std::string self = ownProgramPath();
    // Each index is handed out once, so no two workers write the same report and the vector needs
    // no lock while its size is fixed.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < paths.size();)
            if (reports[i].findings.empty()) reports[i] = runChild(self, paths[i], timeout);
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
    guard::onDefect([](const Crash& crash, const std::string&) { say("defect " + describe(crash)); });
    guard::onBreach([](const std::string& step, const std::string& breach) {
        say(findingLine({RuleId::Convention, step + " " + breach}));
    });
    HostServices::unserved = [](int slot) {
        say(findingLine({RuleId::Lifecycle, guard::current() + " calls service slot " + std::to_string(slot) +
                                          ", which the host does not serve"}));
        // The process ends instead of returning to the module, and this line keeps readChild from
        // adding a Crash finding.
        say("stopped");
        std::_Exit(1);
    };
    validateModule(path, [](const Finding& finding) { say(findingLine(finding)); });
    say("done");
    return 0;
}

}  // namespace gaugehost
