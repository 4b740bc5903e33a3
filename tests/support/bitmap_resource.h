// A bitmap resource of a loaded module, read back through the Windows API as
// the host reads it: the information header, the palette and the pixels.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>

namespace gauge_test {

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& colour);

class BitmapResource {
public:
    // The bitmap filed under `id` and `language`, if there is one.
    static std::optional<BitmapResource> find(HMODULE module, int id, WORD language);

    const BITMAPINFOHEADER& info() const { return *reinterpret_cast<const BITMAPINFOHEADER*>(bytes_.data()); }
    const RGBQUAD* palette() const { return reinterpret_cast<const RGBQUAD*>(bytes_.data() + info().biSize); }
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    int width() const { return info().biWidth; }
    int height() const { return info().biHeight; }

    // Rows count from the top of the picture as displayed.
    std::uint8_t index(int column, int row) const;
    Rgb colour(int column, int row) const;
    Rgb paletteColour(int index) const;

    // The columns of one row that hold `colour`, as [first, last]; nullopt when none does.
    std::optional<std::pair<int, int>> span(int row, Rgb colour) const;

private:
    explicit BitmapResource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::span<const std::uint8_t> bytes_;
};

}  // namespace gauge_test
