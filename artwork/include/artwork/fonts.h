// The fonts of the gauges' artwork.
#pragma once

#include "artwork/font.h"

namespace artwork {

// HUD digits 0-9, 7 rows high and 5 columns wide, the 1 only 2 wide.
const Font& digitFont();

// Block lettering 9 rows high with 2-pixel strokes: letters A E F G I N O R S T,
// 6 columns wide, digits 0 1 2 3 5, 5 wide, and a 3-column space.
const Font& blockFont();

// Switch-plate lettering 10 rows high: letters A O T U, 8 columns wide, and digits 1-4, 6 wide.
const Font& switchFont();

}  // namespace artwork
