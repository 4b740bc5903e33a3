// Frames written out as PNG files, whole or not at all.
#pragma once

#include <string>

#include "core/draw/compose.h"

namespace gaugehost {

// Encodes first, then writes; throws HostError when the file cannot be
// written, leaving no partial file behind. "-" writes to stdout, which must
// be in binary mode.
void writePng(const Frame& frame, const std::string& path);

}  // namespace gaugehost
