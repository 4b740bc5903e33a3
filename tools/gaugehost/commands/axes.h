// The moving axes of a gauge's elements (each a binding the host fills and
// the callback it then calls) and the variables a gauge reads through them.
#pragma once

#include <string>
#include <vector>

#include "core/arguments.h"
#include "core/gauge_session.h"

namespace gaugehost {

struct ElementAxis {
    const panel::ElementHeader* element;
    const char* name;                   // "x", "y" or "third"
    panel::VariableBinding* binding;
    panel::ValueCallback callback;      // null: the value as fetched
};

// Every axis of every moving element, in tree order.
std::vector<ElementAxis> axesOf(const ElementTree& tree);

// Evaluates the gauge's axes once, then warns on stderr of each token that
// no axis binding names and no refreshVariable call the module has made so
// far asked for ("no element of dist/velmira.gau reads variable 62"):
// setting it changes nothing.
void warnUnread(GaugeSession& session, const std::vector<panel::u32>& tokens);

// The tokens of every --set.
std::vector<panel::u32> settingTokens(const Arguments& arguments);

}  // namespace gaugehost
