// Bitmaps of the speed tape: the black background, the red tape labelled
// 3000 down to 00 every 20 units, and the window with its pointer on row 24.
#include <string>

#include "artwork/drawing.h"
#include "artwork/fonts.h"
#include "artwork/sheet.h"

using namespace artwork;

namespace {

constexpr Rgb black{0, 0, 0};
constexpr Rgb red{255, 0, 0};
constexpr Rgb nearBlack{1, 1, 1};
constexpr Rgb pointerRed{255, 0, 8};

constexpr int gaugeWidth = 25, gaugeHeight = 50;
constexpr int tapeHeight = 2800;

// Tape geometry: 151 labels, 3000 down to 00, 18 rows apart, each right-aligned
// on labelEnd; a tick halfway between the middle rows of neighbouring labels.
constexpr int labelCount = 151;
constexpr int labelValue(int i) { return 3000 - 20 * i; }
constexpr int labelRow(int i) { return 74 + 18 * i; }
constexpr int labelEnd = 23;
constexpr int digitGap = 1;
constexpr int tickRow(int i) { return 86 + 18 * i; }
constexpr int tickLeft = 7, tickRight = 17;

constexpr int pointerRow = 24;
constexpr int pointerLength = 8;

// Two digits at least: 00, 20, ... 980, 1000, ... 3000.
std::string labelText(int value) {
    std::string text = std::to_string(value);
    return text.size() < 2 ? std::string(2 - text.size(), '0').append(text) : text;
}

void drawLabel(Bitmap& tape, int row, const std::string& text) {
    const Font& font = digitFont();
    font.drawRun(tape, text, labelEnd + 1 - font.width(text, digitGap), row, digitGap, red);
}

void drawTick(Bitmap& tape, int row) { drawRow(tape, row, tickLeft, tickRight, red); }

void drawPointer(Bitmap& window, int row) { drawRow(window, row, 0, pointerLength - 1, pointerRed); }

}  // namespace

void drawArtwork(Sheet& sheet) {
    sheet.add(4096, Bitmap(gaugeWidth, gaugeHeight, black));

    Bitmap tape(gaugeWidth, tapeHeight, black);
    for (int i = 0; i < labelCount; ++i) {
        drawLabel(tape, labelRow(i), labelText(labelValue(i)));
        if (i + 1 < labelCount) drawTick(tape, tickRow(i));
    }
    sheet.add(8192, tape);

    Bitmap window(gaugeWidth, gaugeHeight, nearBlack);
    drawPointer(window, pointerRow);
    sheet.add(8195, window);
}
