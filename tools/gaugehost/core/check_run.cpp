/*
 * Checks modules by running each in a child process of this same executable, so that a crash or
 * hang costs only that module's remaining checks. In the parent, worker threads take paths, start
 * a child for each and collect the text lines it writes to a pipe. In the child, guard callbacks
 * and the finding sink print those lines as things happen. Once the child has ended, its lines
 * become a report, with the latest step line naming what was running. Both halves share the line
 * format, so its keywords and field order must change together.
 */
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
#include "module_file.h"

namespace gaugehost {

namespace {

using Clock = std::chrono::steady_clock;

// A child gets this long to start up and say its first line, however short the timeout.
constexpr double startupSeconds = 20;

std::string ownPath() {
    char path[MAX_PATH * 2] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

// A finding line's fields, tab-separated: rule, record, offset (hex or empty), message.
std::string findingLine(const Finding& finding) {
    return "finding " + finding.check + "\t" + finding.record + "\t" +
           (finding.offset ? hex(*finding.offset) : std::string()) + "\t" + finding.message;
}

// Splits at the first three tabs only, so a message may itself hold tabs while rule and record may
// not. For example, "load\tLinkage\t\tbad size" gives rule "load", record "Linkage", no offset and
// message "bad size". With fewer than three tabs the whole text is kept inside a defect finding,
// so nothing is lost.
Finding parseFinding(const std::string& text) {
    std::string fields[4];
    std::size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t tab = text.find('\t', from);
        if (tab == std::string::npos) return {"defect", "gaugehost defect: a child's finding cannot be read: " + text};
        fields[i] = text.substr(from, tab - from);
        from = tab + 1;
    }
    fields[3] = text.substr(from);
    Finding finding{fields[0], fields[3], fields[1], std::nullopt};
    if (!fields[2].empty()) finding.offset = std::uint32_t(std::strtoul(fields[2].c_str(), nullptr, 16));
    return finding;
}

// What the parent makes of one child's lines and its end.
ModuleReport readChild(const std::string& path, const std::vector<std::string>& lines, bool hung, DWORD exitCode,
                       double timeout) {
    ModuleReport report{path, {}};
    // Blamed when the child dies or hangs before announcing a step.
    std::string step = "loading the module";
    bool ended = false;
    for (const std::string& line : lines) {
        const std::size_t space = line.find(' ');
        // A line without a space, such as "done", becomes the kind whole, with an empty rest.
        const std::string kind = line.substr(0, space), rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (kind == "step") {
            step = rest;
        } else if (kind == "finding") {
            // A finding does not set ended: the child goes on after it and may still crash.
            report.findings.push_back(parseFinding(rest));
        } else if (kind == "defect") {
            report.findings.push_back({"defect", "gaugehost defect: " + rest + " after " + step +
                                                     "; a fault of the tool, not of the module"});
            ended = true;
        } else if (kind == "crash") {
            report.findings.push_back({"crash", step + " crashed: " + rest, step});
            ended = true;
        } else if (kind == "done" || kind == "stopped") {
            ended = true;
        } else if (!line.empty()) {
            // Stdout and stderr share the pipe, so text printed by other code in the child lands
            // here and is kept as a finding.
            report.findings.push_back({"load", line});
        }
    }
    // Tested before ended, so a child that said "done" but never exited still counts as hung, and
    // the exit code set by TerminateProcess is not reported as a crash.
    if (hung) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", timeout);
        report.findings.push_back({"hang", step + " did not return within " + seconds + " s", step});
    } else if (!ended) {
        report.findings.push_back({"crash", step + " ended the process without a report, exit status " + hex(exitCode), step});
    }
    return report;
}

ModuleReport runChild(const std::string& self, const std::string& path, double timeout) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return {path, {{"load", "cannot start a child process"}}};
    // The pipe was created with both ends inheritable; the child needs only the write end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    std::string command = quoted(self) + " " + checkChildCommand + " " + quoted(path);
    const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process);
    // The parent must drop its own write end, or ReadFile would never see the pipe close and
    // reader.join() would block for good.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return {path, {{"load", "cannot start a child process"}}};
    }
    CloseHandle(process.hThread);

    std::mutex lock;
    std::vector<std::string> lines;
    // Starts at the present moment, so the wait for the first line is measured from here. Each
    // complete line resets it, which makes the timeout a limit on silence, not on the whole run.
    std::atomic<long long> lastLine{Clock::now().time_since_epoch().count()};
    std::atomic<bool> spoke{false};
    std::thread reader([&] {
        std::string pending;
        char buffer[4096];
        DWORD count = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &count, nullptr) && count) {
            pending.append(buffer, count);
            std::size_t newline;
            // A read may stop mid-line or bring several lines, so the incomplete tail stays in
            // pending for the next read.
            while ((newline = pending.find('\n')) != std::string::npos) {
                std::string line = pending.substr(0, newline);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                pending.erase(0, newline + 1);
                std::lock_guard<std::mutex> held(lock);
                lines.push_back(line);
                lastLine = Clock::now().time_since_epoch().count();
                spoke = true;
            }
        }
        // Keeps a last line cut off before its newline, as when the process dies while writing.
        if (!pending.empty()) {
            std::lock_guard<std::mutex> held(lock);
            lines.push_back(pending);
        }
    });

    bool hung = false;
    while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
        const double quiet = std::chrono::duration<double>(Clock::now().time_since_epoch() -
                                                           Clock::duration(lastLine.load())).count();
        // With a timeout of 5, the first line may take 20 s and later ones 5 s each; with 30, both
        // limits are 30 s.
        if (quiet > (spoke ? timeout : std::max(timeout, startupSeconds))) {
            hung = true;
            TerminateProcess(process.hProcess, 3);
            // TerminateProcess only starts the ending, so wait until the process is really gone.
            WaitForSingleObject(process.hProcess, INFINITE);
            break;
        }
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    // Join before closing the handle the thread reads from, and before readChild uses lines
    // without the lock.
    reader.join();
    CloseHandle(readEnd);
    return readChild(path, lines, hung, exitCode, timeout);
}

// Stdout into a pipe is buffered, so without the flush the latest lines would be lost in a crash
// and arrive too late for the parent's timeout.
void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

std::vector<ModuleReport> checkModules(const std::vector<std::string>& paths, double timeout) {
    // Sized in advance so that each worker writes only its own slot: no lock is needed, and
    // reports keep the order of paths whichever child ends first.
    std::vector<ModuleReport> reports(paths.size());
    const std::string self = ownPath();
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic increment hands each index to one worker; a worker stops at the first index
        // past the end.
        for (std::size_t i; (i = next++) < paths.size();) {
            try {
                expectLoadableDll(paths[i]);
            } catch (const HostError& error) {
                std::string message = error.what();
                // The report already carries the path, so a leading "path: " is cut from the
                // message.
                if (message.rfind(paths[i] + ": ", 0) == 0) message = message.substr(paths[i].size() + 2);
                reports[i] = {paths[i], {{"file", message}}};
                continue;
            }
            reports[i] = runChild(self, paths[i], timeout);
        }
    };
    // At most 8 children run at once; with no paths, no thread starts and the result is empty.
    const std::size_t workers = std::min<std::size_t>(paths.size(), 8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < workers; ++i) threads.emplace_back(work);
    for (std::thread& thread : threads) thread.join();
    return reports;
}

// The handlers must be in place before validateModule, since loading the module already runs its
// code.
int checkModuleChild(const std::string& path) {
    guard::onStep([](const std::string& step) { say("step " + step); });
    guard::install(
        [](const Crash& crash, const std::string&) { say("crash " + describe(crash)); },
        nullptr, 0);
    guard::onDefect([](const Crash& crash, const std::string&) { say("defect " + describe(crash)); });
    guard::onBreach([](const std::string& step, const std::string& breach) {
        say(findingLine({"convention", step + " " + breach}));
    });
    HostServices::unserved = [](int slot) {
        say(findingLine({"lifecycle", guard::current() + " calls service slot " + std::to_string(slot) +
                                          ", which the host does not serve"}));
        // Marks the end as deliberate, so the parent does not add a crash for the exit that
        // follows. _Exit skips atexit handlers and static destructors, and does not return to the
        // module's call.
        say("stopped");
        std::_Exit(1);
    };
    validateModule(path, [](const Finding& finding) { say(findingLine(finding)); });
    say("done");
    return 0;
}

}  // namespace gaugehost
