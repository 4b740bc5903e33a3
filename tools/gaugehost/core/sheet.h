// What the commands make of frames for people to look at: enlarged, with the
// mouse areas outlined, or many side by side on a labelled contact sheet.
#pragma once

#include <string>
#include <vector>

#include "compose.h"
#include "mouse_table.h"

namespace gaugehost {

// Each pixel as a `factor` x `factor` block.
Frame enlarge(const Frame& frame, int factor);

// Outlines every mouse area of `table` on a frame enlarged by `factor`, over
// a light tint of its box, as a click-region overlay: Child boxes in yellow,
// a Parent box that is not all zero in cyan.
void outlineAreas(Frame& frame, const MouseTable& table, int factor);

struct SheetCell {
    Frame frame;
    std::string label;
};

// The cells in a grid, at most `columns` a row, each with its label below it.
Frame contactSheet(const std::vector<SheetCell>& cells, int columns);

// Text in the sheet's label font: digits, ".", "-", "=" and spaces, 3 x 5 glyphs drawn 2 x.
void drawLabel(Frame& frame, const std::string& text, int left, int top, Rgba ink);
int labelWidth(const std::string& text);
inline constexpr int labelHeight = 10;

}  // namespace gaugehost
