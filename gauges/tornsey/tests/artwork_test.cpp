// The height readout's five bitmaps, read from the built tornsey.gau: the
// black background, the hundreds texture with its labels and ticks running on
// across the seam, the thousands tape, and the two windows.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "bitmap_resource.h"
#include "module_suite.h"

namespace gauge_test {
namespace {

// Each test looks a bitmap up by id in the loaded module, asserts its size, and then compares its
// pixels with the row and column tables below. Two tests settle where ink may lie on the scale and
// the tape, and the later ones read the ink as text. No digit shape is stored here: the units of
// tape labels 00 to 09 serve as the alphabet, and the labels of both bitmaps are read with it.
// That makes the check that the ten shapes differ a condition for trusting what the label tests
// read.
constexpr WORD english = 1033;
constexpr Rgb black{0, 0, 0};
constexpr Rgb blue{0, 174, 255};
constexpr Rgb nearBlack{1, 1, 1};
constexpr Rgb pointerBlue{0, 144, 255};

constexpr int digitWidth = 5, digitHeight = 7;

// Hundreds texture: from the top, the labels 500, 400, ... 000, 900, ... 600
// and a tick above each.
constexpr int scaleSize = 256;
// Ten labels share 256 rows, a pitch of 25.6, so the tops step by 25 or 26: 15 to 41 is 26 rows,
// 41 to 66 is 25. From 245 the next label would start at 271, which is row 15 of the following
// copy.
constexpr int scaleLabelTop[] = {15, 41, 66, 92, 117, 143, 169, 194, 220, 245};
constexpr int scaleTickRow[] = {5, 31, 57, 82, 108, 133, 159, 185, 210, 236};
// Starting from 1500 keeps the operand positive for all ten labels: k = 0 gives 500, k = 5 gives
// 1000 % 1000 = 0, k = 6 gives 900 and k = 9 gives 600.
constexpr int scaleLabelValue(int k) { return (1500 - 100 * k) % 1000; }
// Left columns of the hundreds, tens and units cells. Each is 5 columns wide with one blank column
// after it, so the label covers 139 to 155.
constexpr int scaleCells[] = {139, 145, 151};
constexpr int tickLeft = 142, tickRight = 152;

// Thousands tape: the label for N thousand feet reads N mod 100, tens then units.
constexpr int tapeWidth = 13, tapeHeight = 850;
constexpr int tapeLabels = 101;
// Labels climb as rows fall: label 0 starts on row 825 and label 100 on row 25. The pitch of 8 is
// seven digit rows and one blank row.
constexpr int tapeLabelTop(int n) { return 825 - 8 * n; }
constexpr int tapeCells[] = {0, 6};

// The digit drawn in the 5 x 7 cell at (left, top), as '#' for blue and '.'.
std::string glyph(const BitmapResource& bitmap, int left, int top) {
    // Pixels are appended row by row without separators, so character i belongs to row i / 5 and
    // column i % 5. The digit shape test relies on this layout.
    std::string pixels;
    for (int row = top; row < top + digitHeight; ++row)
        for (int column = left; column < left + digitWidth; ++column) pixels += bitmap.colour(column, row) == blue ? '#' : '.';
    return pixels;
}

// Hundreds are dropped and a leading zero is kept: 7 gives "07" and 100 gives "00".
std::string twoDigits(int n) { return {char('0' + n / 10 % 10), char('0' + n % 10)}; }
std::string threeDigits(int n) { return char('0' + n / 100) + twoDigits(n); }

class TornseyArtworkTest : public ModuleSuite<"tornsey"> {
protected:
    static BitmapResource bitmap(int id) { return *BitmapResource::find(module->handle(), id, english); }

    // The digits as the tape draws them: the units of its labels 00 to 09.
    static std::map<std::string, char> digitsOfTheTape() {
        BitmapResource tape = bitmap(12288);
        std::map<std::string, char> digits;
        // The glyph is the key, so two digits drawn alike would fall into one entry. A map of
        // fewer than ten entries therefore means that the alphabet is ambiguous.
        for (int n = 0; n <= 9; ++n) digits[glyph(tape, tapeCells[1], tapeLabelTop(n))] = char('0' + n);
        return digits;
    }

    // The text of a label whose cells start at `cells`, digit by digit; '?' for a glyph that is no digit.
    template <std::size_t count>
    static std::string read(const BitmapResource& bitmap, const int (&cells)[count], int top,
                            const std::map<std::string, char>& digits) {
        std::string text;
        for (int left : cells) {
            // The lookup needs all 35 pixels to match. A digit shifted by one column or missing
            // one pixel reads as '?' and not as its nearest neighbour.
            auto digit = digits.find(glyph(bitmap, left, top));
            text += digit == digits.end() ? '?' : digit->second;
        }
        return text;
    }
};

TEST_F(TornseyArtworkTest, BackgroundIsPureBlack) {
    BitmapResource background = bitmap(4096);
    ASSERT_EQ(background.width(), 35);
    ASSERT_EQ(background.height(), 40);
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < 35; ++column) ASSERT_EQ(background.colour(column, row), black);
}

TEST_F(TornseyArtworkTest, WindowsAreNearBlackAndOnlyTheScalesCarriesThePointer) {
    BitmapResource scaleWindow = bitmap(8195);
    ASSERT_EQ(scaleWindow.width(), 19);
    ASSERT_EQ(scaleWindow.height(), 40);
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < 19; ++column) {
            // The pointer is seven pixels long, columns 0 to 6, and its blue (0, 144, 255) differs
            // from the (0, 174, 255) of the labels, so the two inks can't stand in for each other.
            const bool pointer = row == 18 && column <= 6;
            ASSERT_EQ(scaleWindow.colour(column, row), pointer ? pointerBlue : nearBlack) << column << ", " << row;
        }

    BitmapResource tapeWindow = bitmap(12291);
    ASSERT_EQ(tapeWindow.width(), 13);
    ASSERT_EQ(tapeWindow.height(), 40);
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < 13; ++column) ASSERT_EQ(tapeWindow.colour(column, row), nearBlack) << column << ", " << row;
}

TEST_F(TornseyArtworkTest, ScaleInksOnlyItsLabelCellsAndTickRows) {
    BitmapResource scale = bitmap(8192);
    ASSERT_EQ(scale.width(), scaleSize);
    ASSERT_EQ(scale.height(), scaleSize);

    std::set<int> labelRows, tickRows(std::begin(scaleTickRow), std::end(scaleTickRow));
    for (int top : scaleLabelTop)
        for (int row = top; row < top + digitHeight; ++row) labelRows.insert(row);
    auto inLabelCell = [](int column) {
        for (int left : scaleCells)
            if (column >= left && column < left + digitWidth) return true;
        return false;
    };

    for (int row = 0; row < scaleSize; ++row) {
        for (int column = 0; column < scaleSize; ++column) {
            const Rgb colour = scale.colour(column, row);
            ASSERT_TRUE(colour == black || colour == blue) << column << ", " << row;
            if (colour == blue) {
                // A tick row passes here at any column, since the check on the tick's two ends
                // below limits its columns. Label rows have no such check and must be held to
                // their cells here.
                ASSERT_TRUE((labelRows.count(row) && inLabelCell(column)) || tickRows.count(row)) << column << ", " << row;
            }
        }
        if (tickRows.count(row)) {
            EXPECT_EQ(scale.span(row, blue), (std::pair{tickLeft, tickRight})) << "tick on row " << row;
            // The span gives only the outer blue columns, so a tick with a hole in it would pass
            // without this walk from end to end.
            for (int column = tickLeft; column <= tickRight; ++column) EXPECT_EQ(scale.colour(column, row), blue);
        }
    }
    // Containment alone would accept an empty label. Ink on both the first and the seventh row
    // shows that the label is there and fills its full height.
    for (int top : scaleLabelTop) {
        EXPECT_TRUE(scale.span(top, blue) && scale.span(top + digitHeight - 1, blue)) << "label on rows from " << top;
    }
}

TEST_F(TornseyArtworkTest, TapeInksOnlyItsLabelCells) {
    BitmapResource tape = bitmap(12288);
    ASSERT_EQ(tape.width(), tapeWidth);
    ASSERT_EQ(tape.height(), tapeHeight);

    std::map<int, int> labelOfRow;
    for (int n = 0; n < tapeLabels; ++n)
        for (int row = tapeLabelTop(n); row < tapeLabelTop(n) + digitHeight; ++row) labelOfRow[row] = n;

    for (int row = 0; row < tapeHeight; ++row)
        for (int column = 0; column < tapeWidth; ++column) {
            const Rgb colour = tape.colour(column, row);
            ASSERT_TRUE(colour == black || colour == blue) << column << ", " << row;
            if (colour == blue) {
                // The first cell starts at column 0, so one comparison covers it. Column 5 between
                // the cells and columns 11 and 12 at the right edge must stay black.
                const bool inCell = column < digitWidth || (column >= tapeCells[1] && column < tapeCells[1] + digitWidth);
                ASSERT_TRUE(labelOfRow.count(row) && inCell) << column << ", " << row;
            }
        }
    for (int n = 0; n < tapeLabels; ++n) {
        const int top = tapeLabelTop(n);
        EXPECT_TRUE(tape.span(top, blue) && tape.span(top + digitHeight - 1, blue)) << "label " << n;
    }
}

TEST_F(TornseyArtworkTest, DigitsAreFiveBySevenAndTheOneTwoColumnsWide) {
    const std::map<std::string, char> digits = digitsOfTheTape();
    ASSERT_EQ(digits.size(), 10u) << "ten different digits";
    for (const auto& [pixels, digit] : digits) {
        SCOPED_TRACE(std::string("digit ") + digit + "\n" + pixels);
        std::set<int> rows, columns;
        for (int i = 0; i < digitWidth * digitHeight; ++i)
            if (pixels[i] == '#') {
                // Undoes the row by row order of glyph: character 13 is row 2, column 3.
                rows.insert(i / digitWidth);
                columns.insert(i % digitWidth);
            }
        // Taking the first or last element of an empty set is undefined, so a blank glyph has to
        // stop the test here.
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(*rows.begin(), 0);
        EXPECT_EQ(*rows.rbegin(), digitHeight - 1);
        // The 1 of 100 stands in columns 141..142 of the cell 139..143.
        EXPECT_EQ(*columns.begin(), digit == '1' ? 2 : 0);
        EXPECT_EQ(*columns.rbegin(), digit == '1' ? 3 : digitWidth - 1);
    }
}

TEST_F(TornseyArtworkTest, LabelsReadTheirValuesInTheTapesDigits) {
    const std::map<std::string, char> digits = digitsOfTheTape();
    BitmapResource tape = bitmap(12288);
    // Label 100 must read 00. The units of labels 0 to 9 match by construction, as they supplied
    // the alphabet; the tens cells and the labels from 10 up are what this loop really tests.
    for (int n = 0; n < tapeLabels; ++n)
        EXPECT_EQ(read(tape, tapeCells, tapeLabelTop(n), digits), twoDigits(n % 100)) << "tape label " << n;

    BitmapResource scale = bitmap(8192);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(read(scale, scaleCells, scaleLabelTop[k], digits), threeDigits(scaleLabelValue(k)))
            << "scale label on rows from " << scaleLabelTop[k];
}

// Laid end to end, the texture is one strip: ticks and labels alternate with
// the same gaps across the seam as within, and the hundreds keep falling by
// 100 from the bottom label (600) into the top one (500).
TEST_F(TornseyArtworkTest, ScaleRunsOnAcrossItsSeam) {
    BitmapResource scale = bitmap(8192);
    struct Band {
        int top, bottom;
    };
    std::vector<Band> bands;
    for (int row = 0; row < scaleSize; ++row) {
        if (!scale.span(row, blue)) continue;
        // A row directly below the current band extends it; a blank row in between starts a new
        // one. A label becomes one band only if each of its seven rows has ink.
        if (!bands.empty() && bands.back().bottom == row - 1)
            bands.back().bottom = row;
        else
            bands.push_back({row, row});
    }
    ASSERT_EQ(bands.size(), 20u);
    // A band starting on row 0 could be the lower half of one that began at the bottom of the
    // texture, and the count and gaps would then be wrong.
    ASSERT_GT(bands.front().top, 0) << "a band cut by the seam";

    const std::map<std::string, char> digits = digitsOfTheTape();
    std::vector<int> values;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const Band& band = bands[i];
        const Band& next = bands[(i + 1) % bands.size()];
        // After the last band comes the first one of the next copy, 256 rows further down. With
        // the last label on rows 245 to 251 and the first tick on row 5, the gap is 261 - 251 - 1
        // = 9.
        const int nextTop = next.top + (i + 1 == bands.size() ? scaleSize : 0);
        const int gap = nextTop - band.bottom - 1;
        EXPECT_TRUE(gap == 8 || gap == 9) << "gap of " << gap << " rows after the band on rows " << band.top;
        // The first band from the top is the tick on row 5, so even positions are ticks and odd
        // ones labels.
        const bool tick = i % 2 == 0;
        EXPECT_EQ(band.bottom - band.top + 1, tick ? 1 : digitHeight) << "band on rows " << band.top;
        if (tick) continue;
        const std::string text = read(scale, scaleCells, band.top, digits);
        // Stops before std::stoi, which would throw on a leading '?' or silently read only the
        // digits in front of a later one.
        ASSERT_EQ(text.find('?'), std::string::npos) << "label on rows " << band.top << " reads " << text;
        values.push_back(std::stoi(text));
    }
    ASSERT_EQ(values.size(), 10u);
    // Adding 1000 keeps the operand of % from going negative at label 000: 0 + 900 gives 900. The
    // last value, 600, is compared with the first, 500.
    for (std::size_t k = 0; k < values.size(); ++k)
        EXPECT_EQ((values[k] + 1000 - 100) % 1000, values[(k + 1) % values.size()]) << "after " << values[k];
}

}  // namespace
}  // namespace gauge_test
