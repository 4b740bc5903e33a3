// check: every module validated in a child process; one line per finding,
// then a summary, or the same as JSON.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cstdio>
#include <set>

#include "command_table.h"
#include "commands.h"
#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/base/version.h"
#include "core/check/check_rules.h"
#include "check_run.h"
#include "core/run/guard.h"
#include "json.h"

namespace gaugehost {

namespace json = boost::json;

namespace {

// The JSON report's layout: a reader checks this before the keys it reads.
constexpr int jsonSchema = 2;

// A finding carries only its rule's id. Its severity is looked up in the rule table, so the
// reports and the exit status judge it alike.
Severity severityOf(const Finding& finding) {
    return ruleOf(finding.check).severity;
}

// The rules --rules names, comma-separated; all of them when absent.
std::set<RuleId> selectedRules(const Arguments& arguments) {
    std::set<RuleId> selected;
    const auto text = arguments.value("--rules");
    if (!text) {
        for (const Rule& rule : checkRules()) selected.insert(rule.id);
        return selected;
    }
    // Unknown ids are gathered rather than thrown at the first, so that one error names them
    // together.
    std::vector<std::string> unknown;
    for (const std::string& id : commaSeparated(*text)) {
        if (const Rule* rule = ruleNamed(id))
            selected.insert(rule->id);
        else
            unknown.push_back(userText(id));
    }
    if (!unknown.empty())
        throw HostError("--rules: unknown rule" + std::string(unknown.size() == 1 ? " " : "s ") + someOf(unknown) +
                        " (check --list-rules lists them)");
    return selected;
}

// Findings by severity, for one module or summed over the run.
struct Tally {
    std::size_t faults = 0, notes = 0;
};

Tally tally(const ModuleReport& report) {
    Tally counts;
    // Whatever is not a Fault counts as a note.
    for (const Finding& finding : report.findings) (severityOf(finding) == Severity::Fault ? counts.faults : counts.notes)++;
    return counts;
}

void printJson(const std::vector<ModuleReport>& reports) {
    Tally total;
    std::size_t clean = 0;
    json::array modules;
    for (const ModuleReport& report : reports) {
        const Tally counts = tally(report);
        total.faults += counts.faults;
        total.notes += counts.notes;
        // Adds one for a module without faults; notes do not spoil it. Modules with 0, 2 and 0
        // faults make clean 2, even if the first has notes.
        clean += !counts.faults;
        json::array findings;
        for (const Finding& finding : report.findings) {
            json::object location{{"module", report.path}};
            // A finding with no record or offset leaves the key out instead of writing an empty
            // value, so a reader must test for it. The offset test asks whether there is one, so
            // an offset of 0 is still written.
            if (!finding.record.empty()) location["record"] = finding.record;
            if (finding.offset) location["offset"] = *finding.offset;
            findings.push_back(json::object{{"rule", ruleName(finding.check)},
                                            {"severity", severityName(severityOf(finding))},
                                            {"message", finding.message},
                                            {"location", std::move(location)}});
        }
        modules.push_back(json::object{{"module", report.path},
                                       {"clean", !counts.faults},
                                       {"faultCount", counts.faults},
                                       {"noteCount", counts.notes},
                                       {"findings", std::move(findings)}});
    }
    std::fputs(jsonText(json::object{{"schema", jsonSchema},
                                     {"version", toolVersion},
                                     {"modules", std::move(modules)},
                                     {"moduleCount", reports.size()},
                                     {"cleanCount", clean},
                                     {"faultCount", total.faults},
                                     {"noteCount", total.notes}})
                   .c_str(),
               stdout);
}

void printText(const std::vector<ModuleReport>& reports) {
    Tally total;
    std::size_t clean = 0;
    for (const ModuleReport& report : reports) {
        const Tally counts = tally(report);
        total.faults += counts.faults;
        total.notes += counts.notes;
        clean += !counts.faults;
        for (const Finding& finding : report.findings)
            std::printf("%s\n", oneLine(shownPath(report.path) + ": " + (severityOf(finding) == Severity::Note ? "note: " : "") +
                                        finding.message + " [" + ruleName(finding.check) + "]")
                                    .c_str());
    }
    std::printf("checked %zu module%s: %zu clean, %zu with findings (%zu finding%s", reports.size(),
                reports.size() == 1 ? "" : "s", clean, reports.size() - clean, total.faults, total.faults == 1 ? "" : "s");
    if (total.notes) std::printf(", %zu note%s", total.notes, total.notes == 1 ? "" : "s");
    std::printf(")\n");
}

}  // namespace

// Answers 0 when no fault remains, 1 when some module has one, and defectStatus, which takes
// precedence over both, when a Defect finding remains.
int runCheck(const Arguments& arguments) {
    // Handled before the modules are looked at, so the list can be had without naming one.
    if (arguments.flag("--list-rules")) {
        for (const Rule& rule : checkRules()) std::printf("%-15s %-5s %s\n", rule.name, severityName(rule.severity), rule.summary);
        return 0;
    }
    if (arguments.positional.empty()) throw UsageError("no module given");
    // Read before the modules are checked, so that a mistyped rule id fails at once instead of
    // after the whole run.
    const std::set<RuleId> selected = selectedRules(arguments);
    std::vector<ModuleReport> reports = checkModules(arguments.positional, *arguments.real("--timeout"));
    // checkModules is not told the selection; findings of other rules are dropped here, before
    // anything is printed or counted. --rules therefore decides the exit status as well as the
    // report: a module whose only faults belong to unselected rules counts as clean.
    for (ModuleReport& report : reports)
        std::erase_if(report.findings, [&](const Finding& finding) { return !selected.count(finding.check); });
    // The report is printed before the status is settled, so a run that ends in failure still
    // shows its findings.
    if (arguments.flag("--json"))
        printJson(reports);
    else
        printText(reports);
    // A child that met a defect of gaugehost's own ends the run as the tool's own failure.
    for (const ModuleReport& report : reports)
        for (const Finding& finding : report.findings)
            if (finding.check == RuleId::Defect) return defectStatus;
    // Notes alone leave the status at 0.
    for (const ModuleReport& report : reports)
        if (tally(report).faults) return 1;
    return 0;
}

// The child's side of a check: the first word is the channel, the second the module. The count is
// tested before either is used, and the result of checkModuleChild is passed on unchanged.
int runCheckChild(const Arguments& arguments) {
    const std::vector<std::string>& words = arguments.positional;
    if (words.size() != 2) throw HostError(std::string(checkChildCommand) + " takes a channel and one module");
    return checkModuleChild(words[0], words[1]);
}

}  // namespace gaugehost
