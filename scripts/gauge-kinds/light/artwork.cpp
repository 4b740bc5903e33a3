// Bitmaps of @NAME@: the background, the lamp's image (56 x 30: dark on rows
// 0..14, lit on rows 15..29, each lettered TERRAIN) and its window.
#include "artwork/drawing.h"
#include "artwork/fonts.h"
#include "artwork/sheet.h"

using namespace artwork;

namespace {

constexpr Rgb frameGrey{30, 30, 30};
constexpr Rgb nearBlack{1, 1, 1};
constexpr Rgb darkLens{56, 38, 0};
constexpr Rgb darkLetters{100, 72, 0};
constexpr Rgb litLens{255, 176, 0};
constexpr Rgb litLetters{48, 28, 0};

constexpr int width = 56, height = 15;
constexpr char word[] = "TERRAIN";
constexpr int letterGap = 1;

void drawState(Bitmap& lamp, int top, Rgb lens, Rgb letters) {
    fill(lamp, {0, top, width - 1, top + height - 1}, lens);
    const Font& font = blockFont();
    font.drawRun(lamp, word, (width - font.width(word, letterGap)) / 2, top + (height - font.height()) / 2, letterGap,
                 letters);
}

}  // namespace

void drawArtwork(Sheet& sheet) {
    sheet.add(4096, Bitmap(width, height, frameGrey));
    Bitmap lamp(width, 2 * height, darkLens);
    drawState(lamp, 0, darkLens, darkLetters);
    drawState(lamp, height, litLens, litLetters);
    sheet.add(8192, lamp);
    sheet.add(8195, Bitmap(width, height, nearBlack));
}
