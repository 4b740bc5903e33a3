// A picture being drawn: one colour per pixel, rows counted from the top as
// displayed, columns from the left. Written out as an 8-bit palettised bitmap
// whose palette holds the colours in the order they were first used, except
// those pinned to an index of their own.
#pragma once

#include <utility>
#include <vector>

#include "artwork/colour.h"

namespace artwork {

class Bitmap {
public:
    // Every pixel starts as `ground`, which thereby is the first colour used.
    Bitmap(int width, int height, Rgb ground);

    int width() const { return width_; }
    int height() const { return height_; }

    Rgb at(int column, int row) const;
    void set(int column, int row, Rgb colour);

    // Gives `colour` palette entry `index` instead of the next free one.
    void pin(Rgb colour, int index);

    // Every colour ever set, in the order of first use (some may since be painted over).
    const std::vector<Rgb>& inks() const { return inks_; }
    const std::vector<std::pair<Rgb, int>>& pins() const { return pins_; }

private:
    int width_, height_;
    std::vector<Rgb> pixels_;
    std::vector<Rgb> inks_;
    std::vector<std::pair<Rgb, int>> pins_;
};

}  // namespace artwork
