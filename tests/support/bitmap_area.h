// Areas of a bitmap resource, for artwork that is stated as boxes: where the
// ink of a region lies, and whether a pixel falls in one of several boxes.
#pragma once

#include <algorithm>
#include <optional>
#include <ostream>
#include <span>

#include "bitmap_resource.h"

namespace gauge_test {

// Columns left..right and rows top..bottom, both ends included; rows from the top.
struct Area {
    int left, top, right, bottom;
    bool contains(int column, int row) const { return column >= left && column <= right && row >= top && row <= bottom; }
    bool operator==(const Area&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Area& area) {
    return out << "columns " << area.left << ".." << area.right << ", rows " << area.top << ".." << area.bottom;
}

inline bool inAny(std::span<const Area> areas, int column, int row) {
    return std::any_of(areas.begin(), areas.end(), [&](const Area& area) { return area.contains(column, row); });
}

// The smallest area holding every pixel of `within` whose colour `isInk`
// accepts; nullopt when there is none.
template <class IsInk>
std::optional<Area> inkArea(const BitmapResource& bitmap, Area within, IsInk isInk) {
    std::optional<Area> ink;
    for (int row = within.top; row <= within.bottom; ++row)
        for (int column = within.left; column <= within.right; ++column) {
            if (!isInk(bitmap.colour(column, row))) continue;
            if (!ink) ink = Area{column, row, column, row};
            ink = Area{std::min(ink->left, column), std::min(ink->top, row), std::max(ink->right, column),
                       std::max(ink->bottom, row)};
        }
    return ink;
}

// The same for every colour but `ground`.
inline std::optional<Area> inkArea(const BitmapResource& bitmap, Area within, Rgb ground) {
    return inkArea(bitmap, within, [&](Rgb colour) { return colour != ground; });
}

}  // namespace gauge_test
