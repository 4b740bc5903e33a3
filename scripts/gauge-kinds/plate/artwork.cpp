// Bitmap of @NAME@: a grey plate with a raised button at (24, 12), 48 x 24,
// lettered RET.
#include "artwork/drawing.h"
#include "artwork/fonts.h"
#include "artwork/sheet.h"

using namespace artwork;

namespace {

constexpr Rgb plateGrey{96, 96, 96};
constexpr Rgb buttonGrey{140, 140, 140};
constexpr Rgb edgeLight{200, 200, 200};
constexpr Rgb edgeDark{40, 40, 40};
constexpr Rgb white{255, 255, 255};

constexpr int plateWidth = 96, plateHeight = 48;
constexpr Rect button{24, 12, 71, 35};
constexpr char label[] = "RET";
constexpr int letterGap = 1;

}  // namespace

void drawArtwork(Sheet& sheet) {
    Bitmap plate(plateWidth, plateHeight, plateGrey);
    fill(plate, button, buttonGrey);
    drawRow(plate, button.top, button.left, button.right, edgeLight);
    drawColumn(plate, button.left, button.top, button.bottom, edgeLight);
    drawRow(plate, button.bottom, button.left, button.right, edgeDark);
    drawColumn(plate, button.right, button.top, button.bottom, edgeDark);
    const Font& font = blockFont();
    const int width = font.width(label, letterGap);
    font.drawRun(plate, label, (button.left + button.right + 1 - width) / 2,
                 (button.top + button.bottom + 1 - font.height()) / 2, letterGap, white);
    sheet.add(4096, plate);
}
