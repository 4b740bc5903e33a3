// The rules `check` applies, each with a stable name that reports and
// --rules give it. A fault makes a module unclean; a note does not: it
// points at something that still loads and runs but may surprise a reader.
#pragma once

#include <span>
#include <string_view>

#include "core/base/rule_id.h"

namespace gaugehost {

enum class Severity { Fault, Note };

struct Rule {
    RuleId id;
    const char* name;
    Severity severity;
    const char* summary;
};

// Every rule, in the order `check --list-rules` prints them.
std::span<const Rule> checkRules();
const Rule& ruleOf(RuleId id);
const char* ruleName(RuleId id);
// The rule called `name`, or null.
const Rule* ruleNamed(std::string_view name);
const char* severityName(Severity severity);

}  // namespace gaugehost
