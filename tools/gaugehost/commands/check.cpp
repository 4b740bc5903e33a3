// check: every module validated in a child process; one line per finding,
// then a summary, or the same as JSON.
#include <cstdio>

#include "commands.h"
#include "core/check_run.h"
#include "core/host_error.h"
#include "json.h"
#include "options.h"
#include "usage.h"

namespace gaugehost {

int runCheck(const Words& words) {
    Arguments arguments(words, {"--timeout"}, {"--json"});
    if (arguments.positional.empty()) throw UsageError("no module given");
    const double timeout = arguments.value("--timeout") ? parseReal(*arguments.value("--timeout"), "--timeout") : 2.0;
    if (timeout <= 0 || timeout > 600) throw HostError("--timeout must lie between 0 and 600 seconds");

    const std::vector<ModuleReport> reports = checkModules(arguments.positional, timeout);
    std::size_t clean = 0, findings = 0;
    for (const ModuleReport& report : reports) {
        clean += report.findings.empty();
        findings += report.findings.size();
    }
    if (arguments.flag("--json")) {
        std::printf("{\"version\": %s, \"modules\": [", json(toolVersion).c_str());
        for (std::size_t i = 0; i < reports.size(); ++i) {
            std::printf("%s\n  {\"module\": %s, \"clean\": %s, \"findings\": [", i ? "," : "", json(reports[i].path).c_str(),
                        reports[i].findings.empty() ? "true" : "false");
            for (std::size_t j = 0; j < reports[i].findings.size(); ++j)
                std::printf("%s\n    {\"check\": %s, \"message\": %s}", j ? "," : "",
                            json(reports[i].findings[j].check).c_str(), json(reports[i].findings[j].message).c_str());
            std::printf("%s]}", reports[i].findings.empty() ? "" : "\n  ");
        }
        std::printf("\n], \"checked\": %zu, \"clean\": %zu, \"findings\": %zu}\n", reports.size(), clean, findings);
    } else {
        for (const ModuleReport& report : reports)
            for (const Finding& finding : report.findings)
                std::printf("%s: %s [%s]\n", report.path.c_str(), finding.message.c_str(), finding.check.c_str());
        std::printf("checked %zu module%s: %zu clean, %zu with findings (%zu finding%s)\n", reports.size(),
                    reports.size() == 1 ? "" : "s", clean, reports.size() - clean, findings, findings == 1 ? "" : "s");
    }
    return clean == reports.size() ? 0 : 1;
}

int runCheckChild(const Words& words) {
    if (words.size() != 1) throw HostError(std::string(checkChildCommand) + " takes one module");
    return checkModuleChild(words.front());
}

}  // namespace gaugehost
