// Bitmaps of the flap selector: the strip of seven boxed detent labels, the
// same strip again as the overlay, and the cyan handle frame.
#include <iterator>
#include <string_view>

#include "artwork/drawing.h"
#include "artwork/fonts.h"
#include "artwork/sheet.h"

using namespace artwork;

namespace {

constexpr Rgb black{0, 0, 0};
constexpr Rgb panelBlack{8, 8, 8};
constexpr Rgb cyan{0, 255, 255};
constexpr Rgb labelGrey{200, 200, 200};
// The blue of 3 keeps this a different colour from `black`, so that the handle can give the two
// separate palette indexes, 0 and 25.
constexpr Rgb handleBlack{0, 0, 3};

constexpr int stripWidth = 40, stripHeight = 187;
constexpr int panelTop = 11, panelBottom = 171;

// Grid: eight lines across columns 1..38, two sides from the first line to the last.
constexpr int gridLines[] = {12, 33, 54, 75, 99, 122, 146, 170};
constexpr int gridLeft = 1, gridRight = 38;
constexpr int gridTop = gridLines[0], gridBottom = gridLines[std::size(gridLines) - 1];

// Labels, top to bottom, centred within columns 10..29.
struct Detent {
    std::string_view label;
    int top;
};
constexpr Detent detents[] = {
    {"RET", 18}, {"5TO", 39}, {"10A", 60}, {"15A", 83}, {"25A", 106}, {"35A", 130}, {"50F", 154},
};
constexpr int labelLeft = 10, labelRight = 29;
constexpr int letterGap = 1;

constexpr int handleWidth = 38, handleHeight = 23;
// Edges are inclusive. The frame reaches the bitmap's last column, 37, so the margin lies left,
// above and below but not on the right. Its middle row is (4 + 18) / 2 = 11, and with the slider
// placed at row 11 that falls on row 22, the middle of RET.
constexpr Rect handleFrame{3, 4, 37, 18};
constexpr int frameThickness = 4;
constexpr int stripeColumn = 32, stripeTop = 11, stripeBottom = 14;

void drawGrid(Bitmap& strip) {
    for (int row : gridLines) drawRow(strip, row, gridLeft, gridRight, cyan);
    drawColumn(strip, gridLeft, gridTop, gridBottom, cyan);
    drawColumn(strip, gridRight, gridTop, gridBottom, cyan);
}

// Centres the text in the 20 columns from 10 to 29. An odd remainder leaves the spare column on
// the right: a 17-column text starts at 10 + 3 / 2 = 11.
void drawLabel(Bitmap& strip, int row, std::string_view text) {
    const Font& font = blockFont();
    const int width = font.width(text, letterGap);
    font.drawRun(strip, text, labelLeft + (labelRight - labelLeft + 1 - width) / 2, row, letterGap, labelGrey);
}

Bitmap drawStrip() {
    Bitmap strip(stripWidth, stripHeight, black);
    // The rows above and below the panel must carry palette index 0, not merely look black.
    strip.pin(black, 0);
    fill(strip, {0, panelTop, stripWidth - 1, panelBottom}, panelBlack);
    drawGrid(strip);
    for (const Detent& detent : detents) drawLabel(strip, detent.top, detent.label);
    return strip;
}

Bitmap drawHandle() {
    Bitmap handle(handleWidth, handleHeight, black);
    handle.pin(handleBlack, 0);
    handle.pin(black, 25);
    drawFrame(handle, handleFrame, frameThickness, cyan);
    const int inset = frameThickness;
    // The inset leaves columns 7..33 and rows 8..14. The stripe in column 32 lies inside that
    // area, so it has to be drawn after this fill.
    fill(handle, {handleFrame.left + inset, handleFrame.top + inset, handleFrame.right - inset, handleFrame.bottom - inset},
         handleBlack);
    drawColumn(handle, stripeColumn, stripeTop, stripeBottom, black);
    return handle;
}

}  // namespace

void drawArtwork(Sheet& sheet) {
    const Bitmap strip = drawStrip();
    // The ids are the element records' `resourceId` values in decimal: 0x1000, 0x1500 and 0x2000.
    // Adding one bitmap twice keeps strip and overlay identical.
    sheet.add(4096, strip);
    sheet.add(5376, strip);
    sheet.add(8192, drawHandle());
}
