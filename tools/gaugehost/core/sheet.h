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

// Outlines every mouse area of `table` on a frame enlarged by `factor`,
// leaving the artwork inside as it is: Child boxes in yellow, each with its
// label (one per area, in table order) in its top-right corner, a Parent box
// that is not all zero in cyan.
void outlineAreas(Frame& frame, const MouseTable& table, int factor, const std::vector<std::string>& labels);

struct SheetCell {
    Frame frame;
    std::string label;
};

// The cells in a grid, at most `columns` a row, under a title line, each
// with its label below it.
Frame contactSheet(const std::string& title, const std::vector<SheetCell>& cells, int columns);
// Where the grid starts: the first cell's top-left corner lies at
// (sheetMargin, sheetMargin + titleHeight).
inline constexpr int sheetMargin = 8;

// Text in the label font, each glyph pixel drawn `scale` x `scale`.
void drawLabel(Frame& frame, const std::string& text, int left, int top, Rgba ink, int scale = 2);
int labelWidth(const std::string& text, int scale = 2);
inline constexpr int labelHeight = 12;
inline constexpr int titleHeight = labelHeight + sheetMargin;

}  // namespace gaugehost
