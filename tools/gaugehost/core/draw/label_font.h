// The font of the labels gaugehost draws on its pictures: digits, letters
// of both cases and a little punctuation, each glyph a few pixels wide and
// six rows high (the last for descenders), drawn as code.
#pragma once

#include <array>

namespace gaugehost {

struct Glyph {
    char symbol;
    std::array<const char*, 6> rows;    // '#' inked; a missing last row is blank
};

// The glyph of `symbol`, or null for one the font lacks (drawn as a space).
const Glyph* glyphOf(char symbol);
// Columns of the glyph, or of a space.
int glyphWidth(const Glyph* glyph);
inline constexpr int glyphRows = 6;

}  // namespace gaugehost
