// Bitmap of the four-switch plate: a dark plate with four screw heads and a
// raised frame holding the word AUTO, stacked, beside four red guarded
// switches numbered 1 to 4.
#include <algorithm>
#include <iterator>

#include "artwork/drawing.h"
#include "artwork/fonts.h"
#include "artwork/sheet.h"

using namespace artwork;

namespace {

constexpr Rgb plateGrey{81, 81, 81};
constexpr Rgb outlineDark{48, 48, 48};
constexpr Rgb bevelLight{113, 113, 113};
constexpr Rgb fieldGrey{73, 73, 73};
constexpr Rgb shadowDark{32, 32, 32};
constexpr Rgb white{255, 255, 255};
constexpr Rgb coverLight{210, 50, 50};
constexpr Rgb coverDark{126, 30, 30};
constexpr Rgb screwLight{184, 184, 184};
constexpr Rgb screwDark{72, 72, 72};
constexpr Rgb screwRim{56, 56, 56};
constexpr Rgb screwSlot{40, 40, 40};
constexpr Rgb latchLight{180, 180, 180};
constexpr Rgb latchGrey{150, 150, 150};
constexpr Rgb latchDark{110, 110, 110};

constexpr int plateWidth = 156, plateHeight = 132;

constexpr int screwSize = 16;
constexpr struct {
    int left, top;
} screws[] = {{1, 15}, {136, 15}, {1, 95}, {136, 97}};
constexpr int screwShades = 8;

// Frame: a one-pixel outline, then two-pixel bevel (top, left) and shadow (right, bottom) around the field.
constexpr Rect frame{21, 26, 132, 97};
constexpr int bevelWidth = 2;

// AUTO, one letter above the other, each 10 rows high in columns 32..39.
constexpr char autoLetters[] = "AUTO";
constexpr int autoLeft = 32;
constexpr int autoLetterTop(int i) { return 38 + 12 * i; }

// Switches: a cover on rows 34..79 with its top edge lighter, a latch at its
// foot and a base below; the numeral centred on the cover.
constexpr int switchLefts[] = {47, 67, 87, 108};
constexpr int switchWidth = 16;
constexpr int coverTop = 34, coverBottom = 79;
constexpr int coverEdgeRows = 2;
constexpr int numeralTop = 45;
constexpr int latchTop = 74, latchInset = 4;
constexpr int baseTop = 80, baseBottom = 87;

void drawScrew(Bitmap& plate, int left, int top) {
    const Rect box{left, top, left + screwSize - 1, top + screwSize - 1};
    // Lit from the top left: the shade steps darker towards the bottom right.
    for (int row = box.top; row <= box.bottom; ++row)
        for (int column = box.left; column <= box.right; ++column) {
            if (!insideDisc(box, column, row)) continue;
            const bool rim = !insideDisc(box, column - 1, row) || !insideDisc(box, column + 1, row) ||
                             !insideDisc(box, column, row - 1) || !insideDisc(box, column, row + 1);
            const int step = (column - box.left + row - box.top) * screwShades / (2 * screwSize);
            plate.set(column, row, rim ? screwRim : mix(screwLight, screwDark, double(step) / (screwShades - 1)));
        }
    fill(plate, {left + 3, top + 7, left + screwSize - 4, top + 8}, screwSlot);
}

void drawRaisedFrame(Bitmap& plate) {
    drawFrame(plate, frame, 1, outlineDark);
    const Rect inner{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
    fill(plate, {inner.left, inner.top, inner.right, inner.top + bevelWidth - 1}, bevelLight);
    fill(plate, {inner.left, inner.top, inner.left + bevelWidth - 1, inner.bottom}, bevelLight);
    fill(plate, {inner.right - bevelWidth + 1, inner.top, inner.right, inner.bottom}, shadowDark);
    fill(plate, {inner.left, inner.bottom - bevelWidth + 1, inner.right, inner.bottom}, shadowDark);
    fill(plate, {inner.left + bevelWidth, inner.top + bevelWidth, inner.right - bevelWidth, inner.bottom - bevelWidth},
         fieldGrey);
}

void drawAuto(Bitmap& plate) {
    for (int i = 0; autoLetters[i]; ++i) switchFont().draw(plate, autoLetters[i], autoLeft, autoLetterTop(i), white);
}

// The cover's red, from the lighter top edge down to the darker lower part,
// a little darker again in its right-hand column.
Rgb coverShade(int column, int row, int left) {
    if (row < coverTop + coverEdgeRows) return coverLight;
    double t = 0.3 + 0.7 * (row - coverTop - coverEdgeRows) / (coverBottom - coverTop - coverEdgeRows);
    if (column == left + switchWidth - 1) t = std::min(1.0, t + 0.2);
    return mix(coverLight, coverDark, t);
}

void drawSwitch(Bitmap& plate, int left, char numeral) {
    const int right = left + switchWidth - 1;
    for (int row = coverTop; row <= coverBottom; ++row)
        for (int column = left; column <= right; ++column) plate.set(column, row, coverShade(column, row, left));

    const Font& font = switchFont();
    font.drawInCell(plate, numeral, left, switchWidth, numeralTop, white);

    const Rect latch{left + latchInset, latchTop, right - latchInset, coverBottom};
    fill(plate, latch, latchGrey);
    drawRow(plate, latch.top, latch.left, latch.right, latchLight);
    drawRow(plate, latch.bottom, latch.left, latch.right, latchDark);

    fill(plate, {left, baseTop, right, baseBottom}, outlineDark);
}

}  // namespace

void drawArtwork(Sheet& sheet) {
    Bitmap plate(plateWidth, plateHeight, plateGrey);
    for (const auto& screw : screws) drawScrew(plate, screw.left, screw.top);
    drawRaisedFrame(plate);
    drawAuto(plate);
    for (std::size_t i = 0; i < std::size(switchLefts); ++i) drawSwitch(plate, switchLefts[i], char('1' + i));
    sheet.add(4096, plate);
}
