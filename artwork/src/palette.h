// The 256-entry palette a bitmap is written with.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "artwork/bitmap.h"

namespace artwork {

class Palette {
public:
    // Pinned colours at their indices; every other colour still on the bitmap
    // at the lowest free index, in the order first used; unused entries zero.
    explicit Palette(const Bitmap& bitmap);

    const std::array<Rgb, 256>& entries() const { return entries_; }
    std::uint8_t indexOf(Rgb colour) const;

private:
    std::array<Rgb, 256> entries_{};
    std::unordered_map<std::uint32_t, std::uint8_t> indices_;
};

}  // namespace artwork
