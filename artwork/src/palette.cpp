/*
 * Assigns palette indices in two passes: pins claim theirs first, then the remaining colours fill
 * the gaps. With index 0 pinned, the first unpinned ink gets 1.
 */
#include "palette.h"

#include <stdexcept>
#include <unordered_set>

namespace artwork {

// One byte per level, so different colours never share a key.
static std::uint32_t key(Rgb colour) { return colour.r << 16 | colour.g << 8 | colour.b; }

Palette::Palette(const Bitmap& bitmap) {
    std::unordered_set<std::uint32_t> present;
    for (int row = 0; row < bitmap.height(); ++row)
        for (int column = 0; column < bitmap.width(); ++column) present.insert(key(bitmap.at(column, row)));

    std::array<bool, 256> taken{};
    for (const auto& [colour, index] : bitmap.pins()) {
        entries_[index] = colour;
        indices_[key(colour)] = std::uint8_t(index);
        taken[index] = true;
    }
    std::size_t next = 0;
    for (Rgb ink : bitmap.inks()) {
        // Skips pinned colours and those fully painted over, which would otherwise use up entries.
        if (indices_.contains(key(ink)) || !present.contains(key(ink))) continue;
        while (next < taken.size() && taken[next]) ++next;
        if (next == taken.size()) throw std::length_error("bitmap uses more than 256 colours");
        entries_[next] = ink;
        indices_[key(ink)] = std::uint8_t(next);
        taken[next] = true;
    }
}

// Throws for a colour that has no entry.
std::uint8_t Palette::indexOf(Rgb colour) const { return indices_.at(key(colour)); }

}  // namespace artwork
