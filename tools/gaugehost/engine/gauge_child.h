// The module child of `gaugehost serve`: one module in a process of its
// own, started as the host starts a gauge, then driven frame by frame at the
// host's rate, given variables, clicked and killed at the engine's requests
// (engine/protocol.h has the lines).
#pragma once

#include <string>

namespace gaugehost {

// `timeout`: seconds one call into the module may take before the child
// reports it as hanging and ends; `rate`: frames a second.
int serveModuleChild(const std::string& path, double timeout, double rate);

}  // namespace gaugehost
