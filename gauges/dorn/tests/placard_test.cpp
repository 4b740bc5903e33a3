// The engine-start placard module: its one record, its mouse table without a
// clickable entry as the host receives it, and its bitmap, read from the
// built dorn.gau.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bitmap_area.h"
#include "bitmap_resource.h"
#include "module_suite.h"
#include "mouse_table.h"
#include "record_checks.h"
#include "recording_services.h"
#include "resource_list.h"

namespace gauge_test {
namespace {

using namespace panel;

// 1033 is 0x0409, the Windows identifier for LANG_ENGLISH with SUBLANG_ENGLISH_US, the pair that
// version.h names.
constexpr WORD english = 1033;
constexpr Rgb plateGrey{113, 113, 113};
constexpr Rgb white{255, 255, 255};
constexpr Rgb lightEdge{192, 192, 192};
constexpr Rgb discGrey{48, 48, 48};

// The bounds run left, top, right, bottom and are inclusive, so the title takes columns 81 to 188
// and rows 9 to 17, and a disc is 16 by 16 pixels.
constexpr Area title{81, 9, 188, 17};
constexpr Area discs[] = {{49, 42, 64, 57}, {150, 42, 165, 57}};
// Each label column starts 56 columns to the right of its disc.
constexpr int labelColumns[][2] = {{120, 144}, {221, 245}};
// Holds rows only, since both label columns carry the same words at the same heights; the columns
// come from labelColumns.
struct Label {
    std::string text;
    int top, bottom;
};
const std::vector<Label> labels = {{"OFF", 32, 40}, {"GEN", 44, 52}, {"ON", 56, 64}};

class PlacardTest : public ModuleSuite<"dorn"> {
protected:
    // Runs before the fixture's members are destroyed, so the module is unbound while `services`
    // still exists.
    void TearDown() override { module->bind(nullptr); }

    // 4096 is the plate element's resourceId 0x1000 in decimal.
    static BitmapResource placard() { return *BitmapResource::find(module->handle(), 4096, english); }

    RecordingServices services;
};

TEST_F(PlacardTest, PlateIsTheOnlyElementWithAnEmptyFailureList) {
    const StaticImageElement& plate = module->root();
    expectElementHeader(plate.header, module->header(), ElementKind::StaticImage, 0x1000, {0, 0}, 1);
    EXPECT_EQ(plate.header.children, nullptr);
    expectFailures(plate.header.failures, false);
    EXPECT_TRUE(allZero(plate.hostSlots));
}

TEST_F(PlacardTest, MouseTableHoldsAParentAndAnEndAndNothingToClick) {
    // The pointer is asserted, not just expected, because the entries are read through it next.
    MouseRect* table = installedMouseTable(*module, services);
    ASSERT_NE(table, nullptr);
    const auto entries = mouseTableEntries(table);
    ASSERT_EQ(entries.size(), 2u);
    // 88 bytes for two entries means 44 bytes a record, so this also pins the record layout the
    // host reads.
    EXPECT_EQ(entries.size_bytes(), 88u);
    EXPECT_TRUE(writableTable(entries));
    expectMouseRect(entries[0], MouseRectKind::Parent, {0, 0, 0, 0});
    expectMouseRect(entries[1], MouseRectKind::End, {0, 0, 0, 0});
}

TEST_F(PlacardTest, HoldsOneBitmapAndTheVersionBlockUnderEnglish) {
    EXPECT_EQ(resourceIds(module->handle(), RT_BITMAP), std::set<int>{4096});
    EXPECT_EQ(resourceLanguages(module->handle(), RT_BITMAP, 4096), std::set<WORD>{english});
    EXPECT_EQ(resourceLanguages(module->handle(), RT_VERSION, 1), std::set<WORD>{english});
}

TEST_F(PlacardTest, PlacardIsMidGreyWithInkOnlyInTheTitleDiscsAndLabels) {
    const BitmapResource bitmap = placard();
    // Asserted before the scan, whose fixed loops read up to column 277 and row 65.
    ASSERT_EQ(bitmap.width(), 278);
    ASSERT_EQ(bitmap.height(), 66);

    // With three labels in each of two columns this grows to nine areas.
    std::vector<Area> inked = {title, discs[0], discs[1]};
    for (auto [left, right] : labelColumns)
        for (const Label& label : labels) inked.push_back({left, label.top, right, label.bottom});
    for (int row = 0; row < 66; ++row)
        for (int column = 0; column < 278; ++column) {
            const Rgb colour = bitmap.colour(column, row);
            // An ASSERT ends the test at the first bad pixel; an EXPECT could report up to 18348
            // of them.
            ASSERT_TRUE(colour == plateGrey || colour == white || colour == lightEdge || colour == discGrey)
                << colour << " at " << column << ", " << row;
            // One-way check: grey is also allowed inside an area, as between letters. The bounds
            // below make sure that each area is really filled to its edges.
            if (!inAny(inked, column, row)) {
                ASSERT_EQ(colour, plateGrey) << column << ", " << row;
            }
        }

    // Searching the full width of rows 0 to 20 shows that the title's ink reaches all four of its
    // bounds and goes no further.
    EXPECT_EQ(inkArea(bitmap, {0, 0, 277, 20}, plateGrey), title);
    for (const Area& disc : discs) EXPECT_EQ(inkArea(bitmap, disc, plateGrey), disc);
    for (auto [left, right] : labelColumns) {
        // Left and right bounds are checked over the three labels together, because a short word
        // such as ON need not fill all 25 columns. Each label alone is held only to its top and
        // bottom row.
        EXPECT_EQ(inkArea(bitmap, {left, 21, right, 65}, plateGrey), (Area{left, 32, right, 64}));
        for (const Label& label : labels) {
            auto ink = inkArea(bitmap, {left, label.top, right, label.bottom}, plateGrey);
            ASSERT_TRUE(ink) << label.text;
            EXPECT_EQ(ink->top, label.top) << label.text;
            EXPECT_EQ(ink->bottom, label.bottom) << label.text;
        }
    }
}

TEST_F(PlacardTest, EveryWhiteStrokeHasAOnePixelLightEdgeOnItsRight) {
    const BitmapResource bitmap = placard();
    // Columns 0 and 277 are left out of the scan so that both neighbours of a pixel exist.
    int strokes = 0;
    for (int row = 0; row < 66; ++row)
        for (int column = 1; column < 277; ++column) {
            const Rgb colour = bitmap.colour(column, row);
            if (colour == white && bitmap.colour(column + 1, row) != white) {
                ++strokes;
                EXPECT_EQ(bitmap.colour(column + 1, row), lightEdge) << "after " << column << ", " << row;
            }
            // The reverse check keeps the edge one pixel wide: a second light pixel would have a
            // light one, not a white one, on its left.
            if (colour == lightEdge) {
                EXPECT_EQ(bitmap.colour(column - 1, row), white) << column << ", " << row;
            }
        }
    // Without a stroke the checks above would pass on a blank plate.
    EXPECT_GT(strokes, 0);
}

TEST_F(PlacardTest, DiscsAreDarkCirclesCarryingDifferentWhiteNumerals) {
    const BitmapResource bitmap = placard();
    std::set<std::string> numerals;
    for (const Area& disc : discs) {
        SCOPED_TRACE(testing::Message() << disc);
        for (auto [column, row] : {std::pair{disc.left, disc.top}, {disc.right, disc.top}, {disc.left, disc.bottom},
                                   {disc.right, disc.bottom}})
            EXPECT_EQ(bitmap.colour(column, row), plateGrey) << "a round disc leaves its corners";
        // A disc is 16 columns wide and has no single centre column; the division takes the left
        // of the two, 56 for columns 49 to 64.
        const int middle = (disc.left + disc.right) / 2;
        EXPECT_EQ(bitmap.colour(middle, disc.top), discGrey);
        EXPECT_EQ(bitmap.colour(middle, disc.bottom), discGrey);
        EXPECT_EQ(bitmap.colour(disc.left, (disc.top + disc.bottom) / 2), discGrey);
        EXPECT_EQ(bitmap.colour(disc.right, (disc.top + disc.bottom) / 2), discGrey);
        std::string numeral;
        // Gives 256 characters per disc, relative to its own corner, so equal numerals would give
        // equal strings. Light edges and disc pixels both count as '.'.
        for (int row = disc.top; row <= disc.bottom; ++row)
            for (int column = disc.left; column <= disc.right; ++column)
                numeral += bitmap.colour(column, row) == white ? '#' : '.';
        // Needed beside the count below, which would still be 2 if just one disc were blank.
        EXPECT_NE(numeral.find('#'), std::string::npos);
        numerals.insert(numeral);
    }
    EXPECT_EQ(numerals.size(), 2u);
}

TEST_F(PlacardTest, BothLabelColumnsReadTheSame) {
    const BitmapResource bitmap = placard();
    // 221 - 120 = 101; the right-hand bounds must differ by the same amount, or the two columns
    // would not be equally wide.
    const int offset = labelColumns[1][0] - labelColumns[0][0];
    EXPECT_EQ(labelColumns[1][1] - labelColumns[0][1], offset);
    // Starts at row 21, below the title, which is not repeated 101 columns further on.
    for (int row = 21; row < 66; ++row)
        for (int column = labelColumns[0][0]; column <= labelColumns[0][1]; ++column)
            ASSERT_EQ(bitmap.colour(column, row), bitmap.colour(column + offset, row)) << column << ", " << row;
}

}  // namespace
}  // namespace gauge_test
