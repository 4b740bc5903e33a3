/*
 * Validates modules side by side in child processes of this same program and turns what each child
 * says into one report per module. checkModules reads every file first; then up to eight threads
 * each take the next path without a finding and run one child through runChild, where a
 * ChildReport gathers messages and output lines until end() closes it. In the child,
 * checkModuleChild opens the channel and sets its callbacks before it validates, so that an event
 * during validation has a way out. A closing message matters: a child that ends without one is
 * reported as a crash.
 */
#include "check_run.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/base/host_error.h"
#include "core/check/check_rules.h"
#include "core/host/host_services.h"
#include "core/image/pe_file.h"
#include "core/inputs/arguments.h"
#include "core/run/child_channel.h"
#include "core/run/guard.h"
#include "core/run/module_child.h"

namespace gaugehost {

namespace json = boost::json;

namespace {

// A child gets this long to start up and say its first message, however short the timeout.
constexpr double startupSeconds = 20;

json::object findingMessage(const Finding& finding) {
    return {{"is", "finding"}, {"rule", ruleName(finding.check)}, {"record", finding.record},
            {"offset", finding.offset ? json::value(*finding.offset) : json::value(nullptr)},
            {"message", finding.message}};
}

std::string text(const json::object& message, const char* field) {
    const json::value* value = message.if_contains(field);
    return value && value->is_string() ? std::string(value->as_string()) : std::string();
}

// A finding as the child sent it; none when its rule is not one of check's.
std::optional<Finding> findingOf(const json::object& message) {
    const Rule* rule = ruleNamed(text(message, "rule"));
    if (!rule) return std::nullopt;
    Finding finding{rule->id, text(message, "message"), text(message, "record"), std::nullopt};
    const json::value* offset = message.if_contains("offset");
    // to_number throws when the number is not exactly a std::uint32_t, such as -1 or 1.5;
    // message() catches that and records a defect instead of the finding.
    if (offset && offset->is_number()) finding.offset = offset->to_number<std::uint32_t>();
    return finding;
}

// What the parent makes of what one child said, and its end.
class ChildReport {
public:
    explicit ChildReport(const std::string& path) : report_{path, {}} {}

    void message(const json::object& message) {
        std::lock_guard<std::mutex> held(lock_);
        const std::string kind = text(message, "is");
        if (kind == "step") {
            step_ = text(message, "step");
        } else if (kind == "finding") {
            try {
                if (const std::optional<Finding> finding = findingOf(message))
                    report_.findings.push_back(*finding);
                else
                    defect("a finding of no rule check knows: " + json::serialize(message));
            } catch (const std::exception&) {
                defect("a finding whose offset is no address");
            }
        } else if (kind == "crashed") {
            // The last step heard becomes the finding's record, since a crashed message carries
            // only its error text.
            report_.findings.push_back({RuleId::Crash, text(message, "error"), step_});
            ended_ = true;
        } else if (kind == "defect") {
            defect(text(message, "error"));
        } else if (kind == "done" || kind == "stopped") {
            ended_ = true;
        } else {
            defect("a message that cannot be read: " + json::serialize(message));
        }
    }

    void output(const std::string& line) {
        std::lock_guard<std::mutex> held(lock_);
        if (!line.empty()) report_.findings.push_back({RuleId::Load, line});
    }

    // A hang is decided first, so the exit code counts only for a child that ran to its end
    // without a closing message.
    ModuleReport end(bool hung, DWORD exitCode, double timeout) {
        std::lock_guard<std::mutex> held(lock_);
        if (hung) {
            report_.findings.push_back({RuleId::Hang, overrunMessage(step_, timeout), step_});
        } else if (!ended_) {
            report_.findings.push_back(
                {RuleId::Crash, step_ + " ended the process without a report, exit status " + hex(exitCode), step_});
        }
        return report_;
    }

private:
    // Runs with lock_ already held by message(), so it must not lock again: a std::mutex is not
    // recursive. Setting ended_ keeps end() from adding a crash for the same child.
    void defect(const std::string& what) {
        report_.findings.push_back({RuleId::Defect, "gaugehost defect: " + what + " after " + step_ +
                                                  "; a fault of the tool, not of the module"});
        ended_ = true;
    }

    std::mutex lock_;
    ModuleReport report_;
    // Stands until the first step message, so a child that dies before it is reported as "loading
    // the module ended the process without a report".
    std::string step_ = "loading the module";
    bool ended_ = false;
};

ModuleReport runChild(const std::string& self, const std::string& path, double timeout) {
    // Declared outside the try block so that it outlives the child, whose two callbacks hold a
    // reference to it.
    ChildReport report(path);
    try {
        ModuleChild child({self, checkChildCommand, {path}}, [&](json::object message) { report.message(message); },
                          [&](const std::string& line) { report.output(line); });
        const bool hung = child.runToEnd(timeout, startupSeconds);
        return report.end(hung, child.exitCode(), timeout);
    } catch (const HostError& error) {
        return {path, {{RuleId::Load, error.what()}}};
    }
}

std::unique_ptr<ChildChannel> channel;

void say(const json::object& message) { channel->say(message); }

}  // namespace

std::vector<ModuleReport> checkModules(const std::vector<std::string>& paths, double timeout) {
    // Each file is read once before any child starts: one the loader would
    // refuse is reported without one.
    std::vector<ModuleReport> reports;
    for (const std::string& path : paths) {
        const PeFile file(path);
        reports.push_back({path, {}});
        // Only the first fault is kept. A report that is not empty also marks the path as settled:
        // the workers below start no child for it.
        if (!file.faults().empty()) reports.back().findings.push_back({RuleId::File, file.faults().front()});
    }
    const std::string self = ownProgramPath();
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // next++ hands each index to one thread only. With 3 paths the threads draw 0, 1 and 2,
        // and a draw of 3 or more ends a thread. Each writes only its own element of reports,
        // which no longer grows, so no lock is needed.
        for (std::size_t i; (i = next++) < paths.size();)
            if (reports[i].findings.empty()) reports[i] = runChild(self, paths[i], timeout);
    };
    // No more threads than paths, and none at all for an empty list.
    const std::size_t workers = std::min<std::size_t>(paths.size(), 8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < workers; ++i) threads.emplace_back(work);
    for (std::thread& thread : threads) thread.join();
    return reports;
}

int checkModuleChild(const std::string& channelWord, const std::string& path) {
    // Must come first: say() goes through this pointer, and the callbacks below call say().
    channel = std::make_unique<ChildChannel>(channelWord);
    guard::onStep([](const std::string& step) { say({{"is", "step"}, {"step", step}}); });
    guard::install(
        [](const Crash& crash, const std::string& step) {
            say({{"is", "crashed"}, {"error", step + " crashed: " + describe(crash)}});
        },
        nullptr, 0);
    guard::onDefect([](const Crash& crash, const std::string&) { say({{"is", "defect"}, {"error", describe(crash)}}); });
    guard::onBreach([](const std::string& step, const std::string& breach) {
        say(findingMessage({RuleId::Convention, step + " " + breach}));
    });
    HostServices::unserved = [](int slot) {
        say(findingMessage({RuleId::Lifecycle, guard::current() + " calls service slot " + std::to_string(slot) +
                                                   ", which the host does not serve"}));
        // Sent after the finding and before the exit; without it the parent would add a crash for
        // a process that ended on purpose. _Exit then leaves at once, running no destructors or
        // atexit handlers.
        say({{"is", "stopped"}});
        std::_Exit(1);
    };
    validateModule(path, [](const Finding& finding) { say(findingMessage(finding)); });
    say({{"is", "done"}});
    return 0;
}

}  // namespace gaugehost
