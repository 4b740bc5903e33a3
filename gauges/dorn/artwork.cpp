// Bitmap of the engine-start placard: ENGINE STARTER over two numbered engine
// discs, each followed by its column of OFF, GEN and ON, lettered in white
// with a light edge on the right of every stroke.
#include <string_view>

#include "artwork/drawing.h"
#include "artwork/fonts.h"
#include "artwork/sheet.h"

using namespace artwork;

namespace {

constexpr Rgb plateGrey{113, 113, 113};
constexpr Rgb white{255, 255, 255};
constexpr Rgb edgeGrey{192, 192, 192};
constexpr Rgb discGrey{48, 48, 48};

constexpr int plateWidth = 278, plateHeight = 66;

// Title: letters two columns apart (one for the edge, one blank), ending with
// its last edge in column 188.
constexpr int titleLeft = 81, titleTop = 9;
constexpr int titleGap = 2;

// Engine discs, 16 x 16, with the numeral's strokes and edge centred on them.
struct Engine {
    char numeral;
    int discLeft;
};
constexpr Engine engines[] = {{'1', 49}, {'2', 150}};
constexpr int discTop = 42, discSize = 16;
constexpr Rect discBox(const Engine& engine) {
    return {engine.discLeft, discTop, engine.discLeft + discSize - 1, discTop + discSize - 1};
}

// Starter positions: a column of labels starting 56 columns right of its disc,
// letters three columns apart so that OFF and GEN fill its 25 columns.
constexpr int labelColumnOffset = 56;
constexpr int labelGap = 3;
struct Position {
    std::string_view label;
    int top;
};
constexpr Position positions[] = {{"OFF", 32}, {"GEN", 44}, {"ON", 56}};
constexpr int labelColumn(const Engine& engine) { return discBox(engine).right + labelColumnOffset; }

void drawLettering(Bitmap& plate, std::string_view text, int left, int top, int gap) {
    blockFont().drawRun(plate, text, left, top, gap, white);
}

void drawNumeral(Bitmap& plate, char numeral, Rect disc) {
    const Font& font = blockFont();
    const int strokesAndEdge = font.width(numeral) + 1;
    font.draw(plate, numeral, disc.left + (discSize - strokesAndEdge) / 2, disc.top + (discSize - font.height()) / 2,
              white);
}

// The light edge: the pixel right of every white stroke.
void drawStrokeEdges(Bitmap& plate) {
    for (int row = 0; row < plate.height(); ++row)
        for (int column = plate.width() - 2; column >= 0; --column)
            if (plate.at(column, row) == white && !(plate.at(column + 1, row) == white))
                plate.set(column + 1, row, edgeGrey);
}

}  // namespace

void drawArtwork(Sheet& sheet) {
    Bitmap plate(plateWidth, plateHeight, plateGrey);
    drawLettering(plate, "ENGINE STARTER", titleLeft, titleTop, titleGap);
    for (const Engine& engine : engines) {
        fillDisc(plate, discBox(engine), discGrey);
        drawNumeral(plate, engine.numeral, discBox(engine));
        for (const Position& position : positions)
            drawLettering(plate, position.label, labelColumn(engine), position.top, labelGap);
    }
    drawStrokeEdges(plate);
    sheet.add(4096, plate);
}
