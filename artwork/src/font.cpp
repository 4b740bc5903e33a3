/*
 * Checks all glyphs once on construction, so that measuring and drawing can index their rows
 * without further tests. Each lookup goes through glyph(), which throws for a symbol the font
 * lacks. The run and cell functions only work out positions and leave the painting to draw().
 */
#include "artwork/font.h"

#include <stdexcept>
#include <string>

namespace artwork {

Font::Font(int height, std::vector<Glyph> glyphs) : height_(height), glyphs_(std::move(glyphs)) {
    for (const Glyph& glyph : glyphs_) {
        // A glyph needs exactly `height` rows, all as wide as its first, made of '#' and '.' only.
        bool wellFormed = int(glyph.rows.size()) == height;
        for (std::string_view row : glyph.rows)
            wellFormed = wellFormed && row.size() == glyph.rows.front().size() &&
                         row.find_first_not_of("#.") == std::string_view::npos;
        if (!wellFormed) throw std::logic_error(std::string("malformed glyph '") + glyph.symbol + "'");
    }
}

const Glyph& Font::glyph(char symbol) const {
    // Searched in order, so the first of two glyphs with the same symbol wins.
    for (const Glyph& glyph : glyphs_)
        if (glyph.symbol == symbol) return glyph;
    throw std::logic_error(std::string("no glyph for '") + symbol + "'");
}

int Font::width(char symbol) const { return int(glyph(symbol).rows.front().size()); }

int Font::width(std::string_view text, int gap) const {
    int total = 0;
    for (char symbol : text) total += width(symbol);
    // Widths 2 and 5 with gap 1 give 8. Empty text is answered separately because size() - 1 would
    // wrap around.
    return text.empty() ? 0 : total + gap * int(text.size() - 1);
}

void Font::draw(Bitmap& bitmap, char symbol, int left, int top, Rgb ink) const {
    const Glyph& shape = glyph(symbol);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < int(shape.rows[y].size()); ++x)
            if (shape.rows[y][x] == '#') bitmap.set(left + x, top + y, ink);
}

void Font::drawRun(Bitmap& bitmap, std::string_view text, int left, int top, int gap, Rgb ink) const {
    for (char symbol : text) {
        draw(bitmap, symbol, left, top, ink);
        left += width(symbol) + gap;
    }
}

void Font::drawInCell(Bitmap& bitmap, char symbol, int cellLeft, int cellWidth, int top, Rgb ink) const {
    const int spare = cellWidth - width(symbol);
    // Adding 1 before halving sends the odd column left: a 2-wide glyph in a 5-wide cell has 3
    // spare and starts at offset 2.
    draw(bitmap, symbol, cellLeft + (spare + 1) / 2, top, ink);
}

}  // namespace artwork
