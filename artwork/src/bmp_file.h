// A bitmap as a .bmp file: the 14-byte file header, then the device-independent
// bitmap a bitmap resource holds (40-byte header, 256-entry palette, pixel rows
// bottom row first, each padded to a multiple of 4 bytes).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "artwork/bitmap.h"

namespace artwork {

std::vector<std::uint8_t> bmpFile(const Bitmap& bitmap);

// The palette bytes of a file that bmpFile wrote.
std::span<const std::uint8_t> paletteBytes(std::span<const std::uint8_t> file);

}  // namespace artwork
