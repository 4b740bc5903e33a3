// The engine's HTTP and WebSocket server on 127.0.0.1: the page's files,
// one socket per open page, and the frame clock, all on one thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine.h"

namespace gaugehost {

// What a peer may hold: serve's options, these their defaults.
struct ServerLimits {
    // A new connection shows the page's token within tokenSeconds; after
    // that, each request (its header and small body) arrives within
    // requestSeconds of the wait for it.
    double tokenSeconds = 2;
    double requestSeconds = 5;
    // A page is closed, and told why, once a message has been on its way
    // to it for behindSeconds or the text messages waiting for it pass
    // queueBytes. It then has closeSeconds to take the rest of the message
    // under way and the close message, so that a page only paused reads why.
    double behindSeconds = 10;
    std::size_t queueBytes = 8 << 20;
    double closeSeconds = 20;
};

// Connections that have shown the token (pages included), connected
// pages, and connections yet to show it; beyond the first two the engine
// answers 503, and a connection beyond the third closes the oldest of them.
inline constexpr int maxConnections = 64, maxPages = 16, maxUnproven = 64;

// Listens on `port` (0: a free one), calls `announce` with the page's
// address, then runs the engine until it is stopped (the page's Stop or
// Ctrl-C). Throws HostError when it cannot listen.
void serve(EngineSettings settings, const ServerLimits& limits, int port,
           const std::function<void(const std::string& address)>& announce);

}  // namespace gaugehost
