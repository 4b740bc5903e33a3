// What a file on disk is, read from its headers before anything of it runs:
// the commands refuse a file that the host could not load as a module.
#pragma once

#include <string>

namespace gaugehost {

// Throws HostError with a one-line reason when `path` is not an existing
// 32-bit Windows DLL.
void expectLoadableDll(const std::string& path);

}  // namespace gaugehost
