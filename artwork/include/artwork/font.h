// Pixel fonts: glyphs of one height drawn from rows of '#' (ink) and '.' (blank).
#pragma once

#include <string_view>
#include <vector>

#include "artwork/bitmap.h"

namespace artwork {

struct Glyph {
    char symbol;
    std::vector<std::string_view> rows;
};

class Font {
public:
    Font(int height, std::vector<Glyph> glyphs);

    int height() const { return height_; }
    int width(char symbol) const;
    // Width of `text` laid out as a run with `gap` blank columns between neighbouring glyphs.
    int width(std::string_view text, int gap) const;

    // Draws the glyph's ink with its top-left corner at (left, top); blank pixels are left alone.
    void draw(Bitmap& bitmap, char symbol, int left, int top, Rgb ink) const;
    // Draws `text` as a run starting at column `left`.
    void drawRun(Bitmap& bitmap, std::string_view text, int left, int top, int gap, Rgb ink) const;
    // Draws the glyph centred in a fixed cell of `cellWidth` columns; when the
    // spare columns are odd, the odd one goes to the left (a 2-wide 1 sits in
    // columns 2..3 of a 5-wide cell).
    void drawInCell(Bitmap& bitmap, char symbol, int cellLeft, int cellWidth, int top, Rgb ink) const;

private:
    const Glyph& glyph(char symbol) const;

    int height_;
    std::vector<Glyph> glyphs_;
};

}  // namespace artwork
