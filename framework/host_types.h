// Scalar types and shared shapes of the host interface. Every record the host
// reads uses the 32-bit little-endian layout with 4-byte packing, so an 8-byte
// float may sit at any offset that is a multiple of 4.
#pragma once

#include <cstdint>

namespace panel {

using u32 = std::uint32_t;
using i32 = std::int32_t;

static_assert(sizeof(void*) == 4, "gauge modules are 32-bit images");

// Pixels from the top-left corner of the gauge's background, x right, y down.
struct Point {
    i32 x;
    i32 y;
};
static_assert(sizeof(Point) == 8);

// A box in the same space: top-left corner, then width and height.
struct Box {
    i32 x;
    i32 y;
    i32 width;
    i32 height;
};
static_assert(sizeof(Box) == 16);

}  // namespace panel
