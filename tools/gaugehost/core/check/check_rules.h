// The rules `check` applies, each with a stable id that reports and --rules
// name it by. A fault makes a module unclean; a note does not: it points at
// something that still loads and runs but may surprise a reader.
#pragma once

#include <string>
#include <vector>

namespace gaugehost {

enum class Severity { Fault, Note };

struct Rule {
    const char* id;
    Severity severity;
    const char* summary;
};

// In the order `check --list-rules` prints them.
const std::vector<Rule>& checkRules();
// The rule of `id`, or null.
const Rule* findRule(const std::string& id);
const char* severityName(Severity severity);

}  // namespace gaugehost
