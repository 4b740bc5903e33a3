// Bitmaps of the height readout: the black background, the hundreds scale
// texture that wraps every 1000 ft with its window and pointer on row 18, and
// the thousands tape labelled 00 up to 99 and 00 again with its window.
#include <cmath>
#include <span>
#include <string>
#include <string_view>

#include "artwork/drawing.h"
#include "artwork/fonts.h"
#include "artwork/sheet.h"

using namespace artwork;

namespace {

constexpr Rgb black{0, 0, 0};
constexpr Rgb blue{0, 174, 255};
constexpr Rgb nearBlack{1, 1, 1};
constexpr Rgb pointerBlue{0, 144, 255};

constexpr int gaugeWidth = 35, gaugeHeight = 40;

// Hundreds scale: 256 rows per 1000 ft, labels 500 at the top down to 600 at
// the bottom, 25.6 rows apart, each with a tick 12.6 rows above its middle row.
constexpr int scaleSize = 256;
constexpr int scaleLabels = 10;
constexpr int hundredsLabel(int k) { return (15 - k) % 10 * 100; }
int scaleLabelMiddle(int k) { return int(std::lround(18 + 25.6 * k)); }
int scaleTickRow(int k) { return int(std::lround(5.4 + 25.6 * k)); }
constexpr int scaleCells[] = {139, 145, 151};
constexpr int tickLeft = 142, tickRight = 152;

constexpr int scaleWindowWidth = 19;
constexpr int pointerRow = 18;
constexpr int pointerLength = 7;

// Thousands tape: the label of N thousand feet, N = 0..100, on rows 825 - 8N on.
constexpr int tapeWidth = 13, tapeHeight = 850;
constexpr int tapeLabels = 101;
constexpr int thousandsLabelRow(int n) { return 825 - 8 * n; }
constexpr int tapeCells[] = {0, 6};

constexpr int cellWidth = 5;

// One digit of `text` in each fixed cell, from its top row `row`.
void drawLabel(Bitmap& bitmap, int row, std::string_view text, std::span<const int> cellLefts) {
    for (std::size_t i = 0; i < cellLefts.size(); ++i)
        digitFont().drawInCell(bitmap, text.at(i), cellLefts[i], cellWidth, row, blue);
}

std::string digits(int value, std::size_t count) {
    std::string text = std::to_string(value);
    return std::string(count - text.size(), '0').append(text);
}

void drawTick(Bitmap& scale, int row) { drawRow(scale, row, tickLeft, tickRight, blue); }

void drawPointer(Bitmap& window, int row) { drawRow(window, row, 0, pointerLength - 1, pointerBlue); }

}  // namespace

void drawArtwork(Sheet& sheet) {
    sheet.add(4096, Bitmap(gaugeWidth, gaugeHeight, black));

    Bitmap scale(scaleSize, scaleSize, black);
    for (int k = 0; k < scaleLabels; ++k) {
        drawTick(scale, scaleTickRow(k));
        drawLabel(scale, scaleLabelMiddle(k) - digitFont().height() / 2, digits(hundredsLabel(k), 3), scaleCells);
    }
    sheet.add(8192, scale);

    Bitmap scaleWindow(scaleWindowWidth, gaugeHeight, nearBlack);
    drawPointer(scaleWindow, pointerRow);
    sheet.add(8195, scaleWindow);

    // Same two colours as the scale: the blue takes index 0 so that the two palettes differ.
    Bitmap tape(tapeWidth, tapeHeight, black);
    tape.pin(blue, 0);
    for (int n = 0; n < tapeLabels; ++n) drawLabel(tape, thousandsLabelRow(n), digits(n % 100, 2), tapeCells);
    sheet.add(12288, tape);

    sheet.add(12291, Bitmap(tapeWidth, gaugeHeight, nearBlack));
}
