// The module child of `gaugehost serve`: one module in a process of its
// own, started as the host starts a gauge, then driven frame by frame at the
// host's rate, given variables, clicked and killed at the engine's requests
// (engine/protocol.h has the messages; its frames and variables pass through
// the section it shares with the engine, core/run/child_section.h).
#pragma once

#include <string>

namespace gaugehost {

// `channel`: the channel's word (core/run/child_channel.h); `timeout`:
// seconds one call into the module may take before the child reports it as
// hanging and ends; `rate`: frames a second.
int serveModuleChild(const std::string& channel, const std::string& path, double timeout, double rate);

}  // namespace gaugehost
