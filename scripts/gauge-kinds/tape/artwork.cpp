// Bitmaps of @NAME@: the black background, the tape (30 x 460) labelled 400
// down to 0 every 20 units with a tick between labels, and the window with
// its pointer on row 30.
#include <string>

#include "artwork/drawing.h"
#include "artwork/fonts.h"
#include "artwork/sheet.h"

using namespace artwork;

namespace {

constexpr Rgb black{0, 0, 0};
constexpr Rgb green{0, 230, 0};
constexpr Rgb nearBlack{1, 1, 1};
constexpr Rgb pointerGreen{0, 255, 8};

constexpr int width = 30, windowHeight = 60, tapeHeight = 460;
constexpr int pointerRow = 30, pointerLength = 6;

// Value v's label is centred on row 430 - v: the row the window's pointer row
// shows when the variable reads v.
constexpr int rowOf(int value) { return tapeHeight - windowHeight + pointerRow - value; }
constexpr int labelEnd = 27, digitGap = 1, tickLeft = 16, tickRight = 22;

}  // namespace

void drawArtwork(Sheet& sheet) {
    sheet.add(4096, Bitmap(width, windowHeight, black));

    Bitmap tape(width, tapeHeight, black);
    const Font& font = digitFont();
    for (int value = 0; value <= 400; value += 20) {
        const std::string text = std::to_string(value);
        font.drawRun(tape, text, labelEnd + 1 - font.width(text, digitGap), rowOf(value) - font.height() / 2, digitGap,
                     green);
        if (value < 400) drawRow(tape, rowOf(value + 10), tickLeft, tickRight, green);
    }
    sheet.add(8192, tape);

    Bitmap window(width, windowHeight, nearBlack);
    drawRow(window, pointerRow, 0, pointerLength - 1, pointerGreen);
    sheet.add(8195, window);
}
