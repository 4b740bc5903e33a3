// What the stand-in host knows of the simulator variables these gauges read:
// a name and a unit for each token, so that a value can be shown as a pilot
// reads it ("304.8 m (1000 ft)"). Tokens not listed are shown as numbers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "framework/host_types.h"

namespace gaugehost {

struct VariableInfo {
    panel::u32 token;
    std::string name;       // "height"
    std::string unit;       // "m", or empty for a plain number
    // A second reading of the same value, when the unit has a common other
    // form: the factor from the unit and that form's unit ("ft").
    double otherFactor = 0;
    std::string otherUnit;
    // The range a control offers by default.
    double low = 0, high = 0;
    // Values a gauge labels by name: the flap handle's detents ("RET" at 0).
    std::vector<std::pair<double, std::string>> marks;
};

// An event these gauges send that sets a variable to its parameter.
struct EventInfo {
    panel::u32 event;
    panel::u32 variable;
};

// The variables that the five gauges read.
const std::vector<VariableInfo>& knownVariables();

// The largest variables file read.
inline constexpr std::size_t largestVariablesFile = 1u << 20;

// More variables from a file, one a line: TOKEN LOW HIGH UNIT NAME..., the
// unit "-" for a plain number ("329 0 16383 - flap handle"); blank lines and
// lines starting with # are skipped; CR LF, LF and a lone CR end a line.
// Throws HostError naming the line it cannot read, one that is not UTF-8
// or holds a control byte included.
std::vector<VariableInfo> loadVariables(const std::string& path);
// The naming of `token` among `known`: the five gauges' variables, or those
// and the ones a command's variables files add.
std::optional<VariableInfo> variableInfo(panel::u32 token, const std::vector<VariableInfo>& known = knownVariables());
std::optional<EventInfo> eventInfo(panel::u32 event);
// The name a gauge gives `value` of `token` ("RET"), or empty.
std::string markOf(panel::u32 token, double value);

// 304.8, 16382, -12.5: a value with at most three decimals, no trailing
// zeros; from 1e9 up, and below 0.0005, four digits and an exponent
// (1e+80, -2.5e-07).
std::string formatValue(double value);

// "304.8 m (1000 ft)", "16383", "250": the value in its unit where known.
std::string describeValue(panel::u32 token, double value, const std::vector<VariableInfo>& known = knownVariables());

}  // namespace gaugehost
