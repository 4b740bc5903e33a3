/*
 * Finds a bitmap among a loaded module's resources and answers questions about its pixels. The
 * object keeps a view of the module's resource memory and copies nothing, so it must not be used
 * after the module is unloaded. The pixel queries build on each other: span() compares the results
 * of colour(), which looks up the value from index() in the palette.
 */
#include "bitmap_resource.h"

namespace gauge_test {

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
    return out << "(" << int(colour.r) << ", " << int(colour.g) << ", " << int(colour.b) << ")";
}

std::optional<BitmapResource> BitmapResource::find(HMODULE module, int id, WORD language) {
    HRSRC found = FindResourceExA(module, RT_BITMAP, MAKEINTRESOURCEA(id), language);
    if (!found) return std::nullopt;
    auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
    return BitmapResource({data, SizeofResource(module, found)});
}

std::uint8_t BitmapResource::index(int column, int row) const {
    const int stride = (width() + 3) / 4 * 4;
    const std::uint8_t* pixels = bytes_.data() + info().biSize + 256 * sizeof(RGBQUAD);
    // Stored rows run from the bottom up: in a bitmap 10 rows high, row 0 is read from stored row
    // 9.
    return pixels[(height() - 1 - row) * stride + column];
}

Rgb BitmapResource::paletteColour(int index) const {
    const RGBQUAD& entry = palette()[index];
    return {entry.rgbRed, entry.rgbGreen, entry.rgbBlue};
}

Rgb BitmapResource::colour(int column, int row) const { return paletteColour(index(column, row)); }

std::optional<std::pair<int, int>> BitmapResource::span(int row, Rgb colour) const {
    std::optional<std::pair<int, int>> found;
    for (int column = 0; column < width(); ++column) {
        if (this->colour(column, row) != colour) continue;
        if (!found) found = {column, column};
        found->second = column;
    }
    return found;
}

}  // namespace gauge_test
