// Pixel fonts: glyphs of one height drawn from rows of '#' (ink) and '.' (blank).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "artwork/bitmap.h"

namespace artwork {

struct Glyph {
    char32_t symbol;                    // 'A', U'°'
    std::vector<std::string_view> rows;
};

class Font {
public:
    // `name` is how a missing glyph's error names the font ("blockFont").
    Font(std::string name, int height, std::vector<Glyph> glyphs);

    int height() const { return height_; }
    int width(char32_t symbol) const;
    // Width of `text` (UTF-8) laid out as a run with `gap` blank columns between neighbouring glyphs.
    int width(std::string_view text, int gap) const;

    // Draws the glyph's ink with its top-left corner at (left, top); blank pixels are left alone.
    void draw(Bitmap& bitmap, char32_t symbol, int left, int top, Rgb ink) const;
    // Draws `text` (UTF-8) as a run starting at column `left`.
    void drawRun(Bitmap& bitmap, std::string_view text, int left, int top, int gap, Rgb ink) const;
    // Draws the glyph centred in a fixed cell of `cellWidth` columns; when the
    // spare columns are odd, the odd one goes to the left (a 2-wide 1 sits in
    // columns 2..3 of a 5-wide cell).
    void drawInCell(Bitmap& bitmap, char32_t symbol, int cellLeft, int cellWidth, int top, Rgb ink) const;

    // Whether the font has a glyph for `symbol`.
    bool holds(char32_t symbol) const;
    // What the font holds, in words: "A-Z, 0-9, -, +, ., /, ° and space".
    std::string contents() const;

private:
    const Glyph& glyph(char32_t symbol) const;

    std::string name_;
    int height_;
    std::vector<Glyph> glyphs_;
};

// The symbols of UTF-8 `text`; throws std::invalid_argument on bytes that are not UTF-8.
std::u32string symbolsOf(std::string_view text);

}  // namespace artwork
