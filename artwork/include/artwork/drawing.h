// Drawing primitives. Areas and lines are given by their first and last
// column and row, both included.
#pragma once

#include "artwork/bitmap.h"

namespace artwork {

struct Rect {
    int left, top, right, bottom;
};

void fill(Bitmap& bitmap, Rect area, Rgb colour);
void drawRow(Bitmap& bitmap, int row, int left, int right, Rgb colour);
void drawColumn(Bitmap& bitmap, int column, int top, int bottom, Rgb colour);

// A rectangular frame whose outer edge is `outer`, `thickness` pixels wide on every side.
void drawFrame(Bitmap& bitmap, Rect outer, int thickness, Rgb colour);

// Whether a pixel belongs to the circular disc that fills the square `box`.
bool insideDisc(Rect box, int column, int row);
void fillDisc(Bitmap& bitmap, Rect box, Rgb colour);

}  // namespace artwork
