// Bitmaps of @NAME@: the dial (80 x 80) with a tick every 20 units from 0 at
// the top, clockwise over 300 degrees, and 0, 1 and 2 (hundreds) beside the
// long ticks; the needle's texture (256 x 256), the needle pointing up from
// its pivot at (208, 168) with a hub round it; and the needle's window, all
// black, so that the dial shows through everywhere but the needle.
#include <cmath>
#include <numbers>

#include "artwork/drawing.h"
#include "artwork/fonts.h"
#include "artwork/sheet.h"

using namespace artwork;

namespace {

constexpr Rgb black{0, 0, 0};
constexpr Rgb faceGrey{36, 36, 40};
constexpr Rgb rimGrey{90, 90, 96};
constexpr Rgb white{255, 255, 255};
constexpr Rgb needleWhite{250, 250, 250};
constexpr Rgb hubGrey{120, 120, 120};

constexpr int dialSize = 80, centre = 40;
constexpr int textureSize = 256, pivotX = 208, pivotY = 168;
constexpr int needleLength = 32, hubRadius = 3;
constexpr double degreesPerUnit = 1.5, labelTurn = 14;

// The point `radius` pixels from the centre at `degrees` clockwise from the top.
int columnAt(double degrees, double radius) {
    return centre + int(std::lround(radius * std::sin(degrees * std::numbers::pi / 180)));
}
int rowAt(double degrees, double radius) {
    return centre - int(std::lround(radius * std::cos(degrees * std::numbers::pi / 180)));
}

void drawTick(Bitmap& dial, int value) {
    const double degrees = value * degreesPerUnit;
    const bool hundred = value % 100 == 0;
    for (double radius = hundred ? 28 : 31; radius <= 36; radius += 0.5)
        dial.set(columnAt(degrees, radius), rowAt(degrees, radius), white);
    if (!hundred) return;
    // Beside its tick, a little clockwise, where the needle at rest leaves it clear.
    const Font& font = digitFont();
    const char digit = char('0' + value / 100);
    const double at = degrees + labelTurn;
    font.draw(dial, digit, columnAt(at, 21) - font.width(digit) / 2, rowAt(at, 21) - font.height() / 2, white);
}

}  // namespace

void drawArtwork(Sheet& sheet) {
    Bitmap dial(dialSize, dialSize, black);
    fillDisc(dial, {0, 0, dialSize - 1, dialSize - 1}, rimGrey);
    fillDisc(dial, {2, 2, dialSize - 3, dialSize - 3}, faceGrey);
    for (int value = 0; value <= 200; value += 20) drawTick(dial, value);
    sheet.add(4096, dial);

    Bitmap texture(textureSize, textureSize, black);
    fill(texture, {pivotX - 1, pivotY - needleLength, pivotX + 1, pivotY}, needleWhite);
    fillDisc(texture, {pivotX - hubRadius, pivotY - hubRadius, pivotX + hubRadius, pivotY + hubRadius}, hubGrey);
    sheet.add(8192, texture);

    sheet.add(8195, Bitmap(dialSize, dialSize, black));
}
