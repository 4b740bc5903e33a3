// The bitmaps of one module, by resource id, as the artwork program writes them.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "artwork/bitmap.h"

namespace artwork {

class Sheet {
public:
    // Files `bitmap` under resource `id`. The same bitmap may be filed under
    // two ids; otherwise no two bitmaps of a module may share a palette.
    void add(int id, const Bitmap& bitmap);

    // The .bmp file contents, in ascending id order.
    const std::map<int, std::vector<std::uint8_t>>& files() const { return files_; }

private:
    std::map<int, std::vector<std::uint8_t>> files_;
};

}  // namespace artwork

// Drawn by each gauge's artwork.cpp: adds the module's bitmaps to `sheet`.
void drawArtwork(artwork::Sheet& sheet);
