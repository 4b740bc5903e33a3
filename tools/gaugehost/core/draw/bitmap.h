// The bitmap resources a module's elements name, found as the host finds
// them (by integer id, under whichever language the module files them) and
// decoded for drawing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gaugehost {

struct Rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

struct BitmapResource {
    int id;
    WORD language;
    const BYTE* bytes;
    DWORD size;
    const BITMAPINFOHEADER& info() const { return *reinterpret_cast<const BITMAPINFOHEADER*>(bytes); }
};

class LoadedModule;

// From the module's resource tree as its file holds it; the bytes are the file's.
std::optional<BitmapResource> findBitmap(const LoadedModule& module, int id);

// Why the host could not draw it ("4 bits per pixel; the host draws 8-bit
// bitmaps"), or empty when it follows the bitmap conventions.
std::string bitmapProblem(const BitmapResource& bitmap);

// A decoded bitmap, rows from the top; pure black (0, 0, 0) is transparent
// (alpha 0), every other colour opaque.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;
    const Rgba& at(int column, int row) const { return pixels[std::size_t(row) * width + column]; }
};

// Throws HostError naming the bitmap when it cannot be drawn.
Picture decode(const BitmapResource& bitmap);

}  // namespace gaugehost
