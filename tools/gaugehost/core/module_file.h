// What a file on disk is, read from its bytes before anything of it runs:
// the commands refuse a file that the host could not load as a module.
#pragma once

#include <string>

namespace gaugehost {

// Throws HostError with a one-line reason when `path` is not a 32-bit
// Windows DLL whose headers, sections, exports and resources can be read.
void expectLoadableDll(const std::string& path);

}  // namespace gaugehost
