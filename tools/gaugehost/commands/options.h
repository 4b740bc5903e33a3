// Options several commands share: variable settings, output file, the module.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/host/host_services.h"
#include "core/inputs/arguments.h"
#include "core/inputs/variables.h"

namespace gaugehost {

// The variables a command starts from: with --flight FILE.csv --at SECONDS,
// the flight's values at that time; then every --set VAR=VALUE over them.
std::map<u32, double> startingVariables(const Arguments& arguments);
// The same, into the variables the host serves.
void applySettings(const Arguments& arguments, HostServices& services);
// The variables gaugehost can name: the five gauges', then those of each
// --variables FILE in order; a token named again keeps its last naming, in
// that naming's place.
std::vector<VariableInfo> namedVariables(const Arguments& arguments);
// -o FILE.png, required: a PNG file's name, or "-" for stdout; not a folder.
std::string outputOption(const Arguments& arguments);
// The one module path of a single-module command; throws UsageError when
// the command is not given the module and `extraPositional` more words.
std::string modulePath(const Arguments& arguments, std::size_t extraPositional = 0);

}  // namespace gaugehost
