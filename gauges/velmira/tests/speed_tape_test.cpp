// The speed tape module: its records, its shared identity callback and its
// three bitmaps, read from the built velmira.gau.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "bitmap_resource.h"
#include "identity_checks.h"
#include "module_suite.h"
#include "record_checks.h"
#include "root_child.h"

namespace gauge_test {
namespace {

using namespace panel;

// The first tests compare the loaded records with fixed values, and the others decode the bitmaps
// pixel by pixel. Label and tick positions are recomputed here from the index i, with labels 18
// rows apart. One tape test confines the red ink to the expected rows and fixes the ticks; the
// other fixes the columns of the labels and reads their digits. Digit shapes have no stored
// reference: the first sighting of a digit becomes the pattern for the rest.
constexpr WORD english = 1033;
constexpr Rgb black{0, 0, 0};
constexpr Rgb red{255, 0, 0};

class SpeedTapeTest : public ModuleSuite<"velmira"> {
protected:
    static MovingImageElement& tape() { return child<MovingImageElement>(*module, 0); }
    static BitmapResource bitmap(int id) { return *BitmapResource::find(module->handle(), id, english); }
};

TEST_F(SpeedTapeTest, BackgroundIsTheRootWithTheTapeAsItsOnlyChild) {
    const StaticImageElement& background = module->root();
    expectElementHeader(background.header, module->header(), ElementKind::StaticImage, 0x1000, {0, 0}, 3);
    EXPECT_EQ(background.header.failures, nullptr);
    EXPECT_TRUE(allZero(background.hostSlots));
    ASSERT_NE(background.header.children, nullptr);
    EXPECT_EQ(background.header.children[0], &tape().header);
    EXPECT_EQ(background.header.children[1], nullptr);
}

TEST_F(SpeedTapeTest, TapeMovesOnVariable61From3064To4) {
    const MovingImageElement& t = tape();
    expectElementHeader(t.header, module->header(), ElementKind::MovingImage, 0x2000, {0, 0}, 7);
    EXPECT_EQ(t.header.children, nullptr);
    expectFailures(t.header.failures, true);

    expectBinding(t.x.binding, 0);
    EXPECT_EQ(t.x.first, 0.0);
    EXPECT_EQ(t.x.last, 41.0);
    EXPECT_EQ(t.x.reserved, 0u);
    expectBinding(t.y.binding, 61);
    EXPECT_EQ(t.y.first, 3064.0);
    EXPECT_EQ(t.y.last, 4.0);
    EXPECT_EQ(t.y.reserved, 0u);
    EXPECT_TRUE(allZero(t.hostArea));

    ASSERT_NE(t.x.callback, nullptr);
    // One callback serves both axes, so the identity test below needs to exercise only the x
    // axis's pointer.
    EXPECT_EQ(t.y.callback, t.x.callback);
}

TEST_F(SpeedTapeTest, IdentityValueReturnsTheBindingsValueBitForBitAndTouchesNothing) {
    // Several of these matter only when bits are compared: -0.0 equals 0.0 and a NaN is unequal to
    // itself under ==. 1e-310 is subnormal and would turn into zero if it were flushed on the way.
    const double values[] = {250.0, -12.5, 0.0, -0.0, 101000.0, 3064.0, 4.0, 1e-310, -1e300,
                             std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                             0.1 + 0.2};
    expectIdentityValue(*module, tape().x.callback, {.hostData = 9, .valueType = 4, .previousValue = 1.5},
                        {0u, 61u, 0xFFFFFFFFu}, values);
}

TEST_F(SpeedTapeTest, BackgroundIsPureBlack) {
    BitmapResource background = bitmap(4096);
    ASSERT_EQ(background.width(), 25);
    ASSERT_EQ(background.height(), 50);
    for (int row = 0; row < 50; ++row)
        for (int column = 0; column < 25; ++column) ASSERT_EQ(background.colour(column, row), black);
}

TEST_F(SpeedTapeTest, WindowIsNearBlackWithTheRedPointerOnRow24) {
    BitmapResource window = bitmap(8195);
    ASSERT_EQ(window.width(), 25);
    ASSERT_EQ(window.height(), 50);
    for (int row = 0; row < 50; ++row)
        for (int column = 0; column < 25; ++column) {
            // Eight pixels, columns 0 to 7, in (255, 0, 8), a shade apart from the tape's pure
            // red.
            const bool pointer = row == 24 && column <= 7;
            ASSERT_EQ(window.colour(column, row), (pointer ? Rgb{255, 0, 8} : Rgb{1, 1, 1})) << column << ", " << row;
        }
}

// The tape's label i reads 3000 - 20i, two digits at least.
std::string labelText(int i) {
    std::string text = std::to_string(3000 - 20 * i);
    // Only the last label needs padding: i = 150 gives "0", drawn as "00", while i = 149 already
    // gives "20".
    return text.size() < 2 ? "0" + text : text;
}
int textWidth(const std::string& text) {
    // Each digit adds its width and a one-column gap, and starting at -1 takes back the gap after
    // the last digit. "1000" is 3 + 6 + 6 + 6 - 1 = 20 columns, "3000" is 23 and "00" is 11.
    int width = -1;
    for (char digit : text) width += (digit == '1' ? 2 : 5) + 1;
    return width;
}

TEST_F(SpeedTapeTest, TapeCarriesEveryLabelAndTickOnItsRowsAndNothingElse) {
    BitmapResource tape = bitmap(8192);
    ASSERT_EQ(tape.width(), 25);
    ASSERT_EQ(tape.height(), 2800);

    std::map<int, int> labelOfRow, tickOfRow;
    for (int i = 0; i <= 150; ++i)
        for (int row = 74 + 18 * i; row <= 80 + 18 * i; ++row) labelOfRow[row] = i;
    // There is one tick fewer than there are labels, since none follows 00. The first tick, on row
    // 86, has five blank rows on each side: label 3000 ends on row 80 and 2980 starts on row 92.
    for (int i = 0; i < 150; ++i) tickOfRow[86 + 18 * i] = i;

    for (int row = 0; row < 2800; ++row) {
        for (int column = 0; column < 25; ++column) {
            Rgb colour = tape.colour(column, row);
            ASSERT_TRUE(colour == black || colour == red) << column << ", " << row;
            if (colour == red) {
                // Only rows are checked for labels here; their columns depend on the text and are
                // measured in the next test.
                ASSERT_TRUE(labelOfRow.count(row) || tickOfRow.count(row)) << column << ", " << row;
            }
        }
        if (tickOfRow.count(row)) {
            EXPECT_EQ(tape.span(row, red), (std::pair{7, 17})) << "tick on row " << row;
            for (int column = 7; column <= 17; ++column) EXPECT_EQ(tape.colour(column, row), red);
        }
    }
}

TEST_F(SpeedTapeTest, LabelsAreRightAlignedAtColumn23AndReadTheirValues) {
    BitmapResource tape = bitmap(8192);
    // Every digit must look the same wherever it stands, and no two digits alike.
    std::map<char, std::string> glyphs;
    for (int i = 0; i <= 150; ++i) {
        const std::string text = labelText(i);
        const int top = 74 + 18 * i;
        SCOPED_TRACE("label " + text);
        // Both start outside the tape, so the first inked row replaces them, and a label without
        // ink fails both checks below.
        int first = 25, last = -1;
        for (int row = top; row <= top + 6; ++row)
            if (auto span = tape.span(row, red)) {
                first = std::min(first, span->first);
                last = std::max(last, span->second);
            }
        EXPECT_EQ(last, 23);
        // Column 23 is the last one inked, so a label of width w starts at 24 - w: "3000" at
        // column 1 and "00" at column 13.
        EXPECT_EQ(first, 24 - textWidth(text));
        EXPECT_TRUE(tape.span(top, red) && tape.span(top + 6, red)) << "7 rows high";

        int column = 24 - textWidth(text);
        for (char digit : text) {
            const int width = digit == '1' ? 2 : 5;
            std::string glyph;
            for (int row = top; row <= top + 6; ++row)
                for (int c = column; c < column + width; ++c) glyph += tape.colour(c, row) == red ? '#' : '.';
            for (int row = top; row <= top + 6; ++row) {
                // After the last digit column + width is 24, beyond the label's end, so no gap is
                // left to check there.
                if (column + width < 24) {
                    EXPECT_EQ(tape.colour(column + width, row), black) << "gap after " << digit;
                }
            }
            // emplace leaves an existing entry alone, so each later sighting is compared with the
            // first one and can't replace it.
            auto [known, inserted] = glyphs.emplace(digit, glyph);
            EXPECT_EQ(known->second, glyph) << "digit " << digit << " drawn differently";
            column += width + 1;
        }
    }
    // Steps of 20 give only even tens, but the hundreds run through 0 to 9, so all ten digits
    // occur on the tape.
    EXPECT_EQ(glyphs.size(), 10u);
    // The loop above compares a digit only with itself. Comparing the pairs here catches two
    // digits that share one drawing.
    for (auto a = glyphs.begin(); a != glyphs.end(); ++a)
        for (auto b = std::next(a); b != glyphs.end(); ++b) EXPECT_NE(a->second, b->second) << a->first << b->first;
}

}  // namespace
}  // namespace gauge_test
