/*
 * Every primitive comes down to Bitmap::set, one pixel at a time. A shape that reaches outside the
 * bitmap therefore throws part-way, with the pixels before that point already painted. An area
 * whose last column or row lies before its first draws nothing.
 */
#include "artwork/drawing.h"

namespace artwork {

void fill(Bitmap& bitmap, Rect area, Rgb colour) {
    for (int row = area.top; row <= area.bottom; ++row)
        for (int column = area.left; column <= area.right; ++column) bitmap.set(column, row, colour);
}

void drawRow(Bitmap& bitmap, int row, int left, int right, Rgb colour) {
    fill(bitmap, {left, row, right, row}, colour);
}

void drawColumn(Bitmap& bitmap, int column, int top, int bottom, Rgb colour) {
    fill(bitmap, {column, top, column, bottom}, colour);
}

void drawFrame(Bitmap& bitmap, Rect outer, int thickness, Rgb colour) {
    // Both bounds are included, so a 2-pixel side starting at column 10 ends at 10 + 1.
    const int t = thickness - 1;
    fill(bitmap, {outer.left, outer.top, outer.right, outer.top + t}, colour);
    fill(bitmap, {outer.left, outer.bottom - t, outer.right, outer.bottom}, colour);
    fill(bitmap, {outer.left, outer.top, outer.left + t, outer.bottom}, colour);
    fill(bitmap, {outer.right - t, outer.top, outer.right, outer.bottom}, colour);
}

bool insideDisc(Rect box, int column, int row) {
    // Pixel centres within the circle inscribed in the box.
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    // The radius comes from the width alone, hence the square box. For columns and rows 0..3 the
    // centre is 1.5 and the radius 2: corner (0, 0) gives 4.5 > 4 and stays out, (1, 0) gives 2.5
    // and is in.
    const double radius = (box.right - box.left + 1) / 2.0;
    const double dx = column - cx, dy = row - cy;
    return dx * dx + dy * dy <= radius * radius;
}

void fillDisc(Bitmap& bitmap, Rect box, Rgb colour) {
    for (int row = box.top; row <= box.bottom; ++row)
        for (int column = box.left; column <= box.right; ++column)
            if (insideDisc(box, column, row)) bitmap.set(column, row, colour);
}

}  // namespace artwork
