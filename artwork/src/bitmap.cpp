/*
 * Keeps the pixels in one row-major vector, and beside it the colours set and the palette entries
 * pinned. Both lists are only recorded here; the palette is worked out from them when the bitmap
 * is written. A coordinate outside the bitmap throws instead of being clipped, so callers must
 * keep their drawing inside.
 */
#include "artwork/bitmap.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace artwork {

Rgb mix(Rgb from, Rgb to, double t) {
    auto level = [t](std::uint8_t a, std::uint8_t b) {
        // The difference is taken as int, so falling levels work: 200 to 100 at t = 0.25 gives
        // 175. A t outside 0..1 can leave the range of a byte.
        return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
    };
    return {level(from.r, to.r), level(from.g, to.g), level(from.b, to.b)};
}

Bitmap::Bitmap(int width, int height, Rgb ground)
    : width_(width), height_(height), pixels_(std::size_t(width) * height, ground), inks_{ground} {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("bitmap size " + std::to_string(width) + " x " + std::to_string(height));
}

static std::string describe(int column, int row, int width, int height) {
    return "pixel (" + std::to_string(column) + ", " + std::to_string(row) + ") outside a " +
           std::to_string(width) + " x " + std::to_string(height) + " bitmap";
}

Rgb Bitmap::at(int column, int row) const {
    if (column < 0 || column >= width_ || row < 0 || row >= height_)
        throw std::out_of_range(describe(column, row, width_, height_));
    return pixels_[std::size_t(row) * width_ + column];
}

void Bitmap::set(int column, int row, Rgb colour) {
    if (column < 0 || column >= width_ || row < 0 || row >= height_)
        throw std::out_of_range(describe(column, row, width_, height_));
    pixels_[std::size_t(row) * width_ + column] = colour;
    // Painting over a colour does not remove it from the list, so its place in the order stays.
    if (std::find(inks_.begin(), inks_.end(), colour) == inks_.end()) inks_.push_back(colour);
}

void Bitmap::pin(Rgb colour, int index) {
    if (index < 0 || index > 255) throw std::out_of_range("palette index " + std::to_string(index));
    // Either match is enough to throw, so even repeating an identical pin fails.
    for (const auto& [pinned, at] : pins_)
        if (pinned == colour || at == index)
            throw std::logic_error("colour or palette index " + std::to_string(index) + " pinned twice");
    pins_.emplace_back(colour, index);
}

}  // namespace artwork
