// The engine's HTTP and WebSocket server on 127.0.0.1: the page's files,
// one socket per open page, and the frame clock, all on one thread.
#pragma once

#include <functional>
#include <string>

#include "engine.h"

namespace gaugehost {

// Listens on `port` (0: a free one), calls `announce` with the page's
// address, then runs the engine until it is stopped (the page's Stop or
// Ctrl-C). Throws HostError when it cannot listen.
void serve(EngineSettings settings, int port, const std::function<void(const std::string& address)>& announce);

}  // namespace gaugehost
