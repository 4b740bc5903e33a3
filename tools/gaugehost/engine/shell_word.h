// The paths the page writes into commands a user pastes: each as the shell
// that started serve takes it, and each as gaugehost takes it from anywhere.
#pragma once

#include <string>

namespace gaugehost {

// `path` as the user gave it to serve, relative to serve's folder or
// absolute, with forward slashes, quoted for sh only when it needs it:
// dist/dorn.gau, ../out/panel.json, /work/dist/dorn.gau, 'my gauges/dorn.gau'.
std::string shellPath(const std::string& path);

// `path` absolute and normal, in the host's own form (Z:\work\dist\dorn.gau):
// what a file saved in any folder of this machine may name.
std::string hostPath(const std::string& path);

// The text as one sh word: unchanged when it holds only characters sh
// leaves alone, otherwise in single quotes.
std::string shellWord(const std::string& text);

}  // namespace gaugehost
