// The fonts of the gauges' artwork.
#pragma once

#include "artwork/font.h"

namespace artwork {

// HUD digits 0-9, 7 rows high and 5 columns wide, the 1 only 2 wide.
const Font& digitFont();

// The two lettering fonts each hold the letters A-Z, the digits 0-9, - + . / °
// and a space; text is UTF-8 ("10°").

// Block lettering 9 rows high with 2-pixel strokes: letters 6 columns wide,
// digits 5, - 4, + 6, . 2, / 5, ° 5, space 3.
const Font& blockFont();

// Switch-plate lettering 10 rows high: letters 8 columns wide, digits 6,
// - + / 6, . 2, ° 5, space 4.
const Font& switchFont();

}  // namespace artwork
