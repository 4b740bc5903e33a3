// The module child of `gaugehost serve`: one module in a process of its
// own, started as the host starts a gauge, then driven frame by frame, clicked
// and killed at the engine's requests (engine/protocol.h has the lines).
#pragma once

#include <string>

namespace gaugehost {

// `timeout`: seconds one call into the module may take before the child
// reports it as hanging and ends.
int serveModuleChild(const std::string& path, double timeout);

}  // namespace gaugehost
