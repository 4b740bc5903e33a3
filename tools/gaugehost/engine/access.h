// Who may use the engine: only a page the engine itself served, at
// 127.0.0.1 on its own port, carrying the token printed at start. Every
// request, the WebSocket's included, is routed here first.
#pragma once

#include <optional>
#include <string>

namespace gaugehost {

// At least 32 letters and digits from the system's random source.
std::string makeToken();

struct Route {
    enum Kind { Refused, Redirect, File, Socket } kind = Refused;
    std::string file;       // for File: the page's file, "index.html" for the folder
};

// The page's icon, at the top of the engine's address, without the token.
constexpr const char* faviconFile = "favicon.ico";

// `target` as the request line gives it; `origin` absent when the request
// has none. The page lives under /TOKEN/ (its socket at /TOKEN/socket);
// /?token=TOKEN sends the browser there; /favicon.ico is the page's icon.
Route route(const std::string& target, const std::string& host, const std::optional<std::string>& origin,
            const std::string& token, int port);

}  // namespace gaugehost
