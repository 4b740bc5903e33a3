// Validation of one module against the host interface, as `check` runs it in
// a child process: each finding is handed on as soon as it is made, so that
// what was found before a crash or a hang is kept.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/base/rule_id.h"

namespace gaugehost {

struct Finding {
    RuleId check;                       // the rule it reports
    std::string message;
    std::string record;                 // the record it concerns: "Linkage", "element 0x2000", ...; or empty
    std::optional<std::uint32_t> offset;  // where in the module's image, when known
};

using FindingSink = std::function<void(const Finding&)>;

// Loads the module (its DllMain runs), checks its records, resources and
// mouse table, and drives every lifecycle routine, value callback and mouse
// handler against the stand-in host, announcing each call as a guard step.
void validateModule(const std::string& path, const FindingSink& report);

}  // namespace gaugehost
