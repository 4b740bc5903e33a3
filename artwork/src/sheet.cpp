/*
 * Converts each bitmap to file bytes as it is added, so later changes to the bitmap have no
 * effect, and a rejected one leaves the sheet as it was.
 */
#include "artwork/sheet.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "bmp_file.h"

namespace artwork {

void Sheet::add(int id, const Bitmap& bitmap) {
    if (files_.contains(id)) throw std::logic_error("bitmap " + std::to_string(id) + " added twice");
    std::vector<std::uint8_t> file = bmpFile(bitmap);
    for (const auto& [otherId, other] : files_) {
        // Identical files share a palette legitimately.
        if (other == file) continue;
        if (std::ranges::equal(paletteBytes(other), paletteBytes(file)))
            throw std::logic_error("bitmaps " + std::to_string(otherId) + " and " + std::to_string(id) +
                                   " have the same palette");
    }
    files_.emplace(id, std::move(file));
}

}  // namespace artwork
