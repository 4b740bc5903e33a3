// The variables a gauge reads through its elements' axes, against those a
// command line sets.
#pragma once

#include <string>
#include <vector>

#include "core/inputs/arguments.h"
#include "core/inputs/variables.h"
#include "core/session/gauge_session.h"

namespace gaugehost {

// Evaluates the gauge's axes once, then warns in one line on stderr of the
// tokens that no axis binding names and no refreshVariable call the module
// has made so far asked for, each with its name among `known` ("no element
// of "dist/velmira.gau" reads variables 62, 73 (height), 64 and 2 more"):
// setting them changes nothing.
void warnUnread(GaugeSession& session, const std::vector<panel::u32>& tokens, const std::vector<VariableInfo>& known);

// The tokens of every --set.
std::vector<panel::u32> settingTokens(const Arguments& arguments);

}  // namespace gaugehost
