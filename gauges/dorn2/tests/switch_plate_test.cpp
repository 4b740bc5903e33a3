// The four-switch plate module: its one record, its mouse table and click
// handler as the host receives them, and its bitmap, read from the built
// dorn2.gau.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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

constexpr WORD english = 1033;
// These colours and the positions below are separate copies of the values in artwork.cpp, so a
// deliberate change to the drawing has to be made here as well.
constexpr Rgb plateGrey{81, 81, 81};
constexpr Rgb outline{48, 48, 48};
constexpr Rgb bevel{113, 113, 113};
constexpr Rgb field{73, 73, 73};
constexpr Rgb shadow{32, 32, 32};
constexpr Rgb white{255, 255, 255};
constexpr Rgb coverDark{126, 30, 30};
constexpr Rgb coverLight{210, 50, 50};

// Each head is 16 by 16 with inclusive bounds. The fourth starts at row 97, two rows lower than
// the third, so the lower pair is not level.
constexpr Area screws[] = {{1, 15, 16, 30}, {136, 15, 151, 30}, {1, 95, 16, 110}, {136, 97, 151, 112}};
constexpr Area frame{21, 26, 132, 97};

struct Letter {
    char symbol;
    int top, bottom;
};
// Each letter is 10 rows high and starts 12 rows after the one before, leaving two blank rows
// between them.
constexpr Letter autoLetters[] = {{'A', 38, 47}, {'U', 50, 59}, {'T', 62, 71}, {'O', 74, 83}};
constexpr int autoLeft = 32, autoRight = 39;

// Each switch: 16 columns; cover rows 34..79 with the numeral on 45..54 and the
// latch on 74..79, then the base on 80..87.
constexpr int switchLefts[] = {47, 67, 87, 108};
// The four helpers return inclusive areas, so left + 15 is the sixteenth column: the switch at 47
// ends at 62.
Area coverOf(int left) { return {left, 34, left + 15, 79}; }
Area numeralOf(int left) { return {left, 45, left + 15, 54}; }
// Takes the switch's full width although the latch is drawn four columns in from either side. It
// limits where grey may appear and does not measure the latch.
Area latchOf(int left) { return {left, 74, left + 15, 79}; }
Area baseOf(int left) { return {left, 80, left + 15, 87}; }

bool isWhite(Rgb colour) { return colour == white; }
// Holds for white too, so a caller that must tell white from grey has to test isWhite or the
// colour first.
bool neutral(Rgb colour) { return colour.r == colour.g && colour.g == colour.b; }
// A shade of the cover, between its darkest and lightest red.
bool coverRed(Rgb colour) {
    // Green equals blue at both ends of the range, 30 and 50, so it must also do so in every shade
    // mixed between them.
    return colour.r >= coverDark.r && colour.r <= coverLight.r && colour.g == colour.b && colour.g >= coverDark.g &&
           colour.g <= coverLight.g;
}

// An area's pixels row by row, '#' where `isInk` holds.
std::string pattern(const BitmapResource& bitmap, Area area, bool (*isInk)(Rgb)) {
    // The rows are joined without a separator, so two patterns can be compared only for areas of
    // the same width.
    std::string shape;
    for (int row = area.top; row <= area.bottom; ++row)
        for (int column = area.left; column <= area.right; ++column) shape += isInk(bitmap.colour(column, row)) ? '#' : '.';
    return shape;
}

class SwitchPlateTest : public ModuleSuite<"dorn2"> {
protected:
    // Runs before every test, the bitmap ones included. A missing table is not reported here; the
    // tests that use it assert it themselves.
    void SetUp() override { table = installedMouseTable(*module, services); }
    // Unbinds the module before the fixture, and `services` with it, is destroyed.
    void TearDown() override { module->bind(nullptr); }

    static BitmapResource plate() { return *BitmapResource::find(module->handle(), 4096, english); }

    RecordingServices services;
    MouseRect* table = nullptr;
};

TEST_F(SwitchPlateTest, PlateIsTheOnlyElementWithAnEmptyFailureList) {
    const StaticImageElement& root = module->root();
    expectElementHeader(root.header, module->header(), ElementKind::StaticImage, 0x1000, {0, 0}, 0x4001);
    EXPECT_EQ(root.header.children, nullptr);
    expectFailures(root.header.failures, false);
    EXPECT_TRUE(allZero(root.hostSlots));
}

TEST_F(SwitchPlateTest, MouseTableCoversTheWholePlateInEveryEntry) {
    ASSERT_NE(table, nullptr);
    const auto entries = mouseTableEntries(table);
    ASSERT_EQ(entries.size(), 3u);
    // Three records of 44 bytes each, a check on the layout as well as on the count.
    EXPECT_EQ(entries.size_bytes(), 132u);
    EXPECT_TRUE(writableTable(entries));
    expectMouseRect(entries[0], MouseRectKind::Parent, {0, 0, 156, 132});
    expectMouseRect(entries[1], MouseRectKind::Child, {0, 0, 156, 132});
    expectMouseRect(entries[2], MouseRectKind::End, {0, 0, 156, 132});
}

TEST_F(SwitchPlateTest, ClickPassesPanelRequest200OnlyWhenItCarriesFlags) {
    ASSERT_NE(table, nullptr);
    // Entry 1 is the Child, the one entry in the plate's table with a handler.
    const MouseHandler onPlateClick = table[1].handler;
    // The host's answer is made nonzero so that a handler that returned it would fail the
    // comparison with 0 below.
    services.results[PanelRequest] = -1;
    // The last pixel of the 156 x 132 plate. Together with the null pointer it shows that the
    // handler neither needs nor reads the point.
    Point somewhere{155, 131};
    // Four flag values, two points and two clicks make 16 cases. 0x20000000 is the flag in the
    // table entry; 1 and all bits set show that any nonzero value will do.
    for (u32 flags : {0u, 1u, 0x20000000u, 0xFFFFFFFFu})
        for (void* point : {static_cast<void*>(nullptr), static_cast<void*>(&somewhere)})
            for (int click = 0; click < 2; ++click) {
                SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << flags << " click " << click);
                // Each click is judged on its own calls, so the second one shows that a repeated
                // click sends the request again.
                services.clear();
                EXPECT_EQ(onPlateClick(point, flags), 0);
                std::vector<ServiceCall> expected;
                // With flags 0 the expected list stays empty, so the handler must not call the
                // host at all.
                if (flags) expected.push_back({PanelRequest, {200}});
                EXPECT_EQ(services.calls, expected);
            }
}

TEST_F(SwitchPlateTest, ClickWithoutServicesAnswersZeroAndCallsNothing) {
    ASSERT_NE(table, nullptr);
    // The table was fetched in SetUp with the services at hand; only now are they taken away.
    module->bind(nullptr);
    // The flags must be nonzero here, or the handler would return before it looks for the
    // services.
    EXPECT_EQ(table[1].handler(nullptr, 0x20000000), 0);
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(SwitchPlateTest, HoldsOneBitmapAndTheVersionBlockUnderEnglish) {
    EXPECT_EQ(resourceIds(module->handle(), RT_BITMAP), std::set<int>{4096});
    EXPECT_EQ(resourceLanguages(module->handle(), RT_BITMAP, 4096), std::set<WORD>{english});
    EXPECT_EQ(resourceLanguages(module->handle(), RT_VERSION, 1), std::set<WORD>{english});
}

TEST_F(SwitchPlateTest, PlateIsDarkGreyWithFourGreyScrewsAndTheFrameOnly) {
    const BitmapResource bitmap = plate();
    ASSERT_EQ(bitmap.width(), 156);
    ASSERT_EQ(bitmap.height(), 132);
    // The letters and switches need no areas of their own because they lie inside the frame.
    std::vector<Area> drawn(std::begin(screws), std::end(screws));
    drawn.push_back(frame);
    for (int row = 0; row < 132; ++row)
        for (int column = 0; column < 156; ++column)
            if (!inAny(drawn, column, row)) {
                ASSERT_EQ(bitmap.colour(column, row), plateGrey) << column << ", " << row;
            }
    // The lowest screw ends on row 112, so from row 113 down no pixel may differ from the plate
    // and the search finds no area.
    EXPECT_EQ(inkArea(bitmap, {0, 113, 155, 131}, plateGrey), std::nullopt) << "blank lower rows";

    for (const Area& screw : screws) {
        SCOPED_TRACE(testing::Message() << "screw at " << screw);
        // The head must touch all four sides of its box, which together with the grey corners
        // below makes it round.
        EXPECT_EQ(inkArea(bitmap, screw, plateGrey), screw);
        for (auto [column, row] : {std::pair{screw.left, screw.top}, {screw.right, screw.top},
                                   {screw.left, screw.bottom}, {screw.right, screw.bottom}})
            EXPECT_EQ(bitmap.colour(column, row), plateGrey) << "a round head leaves its corners";
        // The head is shaded from light to dark, so the test asks only for equal red, green and
        // blue and leaves the exact greys open.
        for (int row = screw.top; row <= screw.bottom; ++row)
            for (int column = screw.left; column <= screw.right; ++column)
                EXPECT_TRUE(neutral(bitmap.colour(column, row))) << column << ", " << row;
    }
}

TEST_F(SwitchPlateTest, FrameIsOutlinedLitTopLeftShadedBottomRightAroundItsField) {
    const BitmapResource bitmap = plate();
    for (int column = frame.left; column <= frame.right; ++column) {
        EXPECT_EQ(bitmap.colour(column, frame.top), outline) << column;
        EXPECT_EQ(bitmap.colour(column, frame.bottom), outline) << column;
    }
    for (int row = frame.top; row <= frame.bottom; ++row) {
        EXPECT_EQ(bitmap.colour(frame.left, row), outline) << row;
        EXPECT_EQ(bitmap.colour(frame.right, row), outline) << row;
    }
    // Columns 21 to 132 give 76 and rows 26 to 97 give 61. Sampling mid-side stays clear of the
    // corners, where bevel and shadow meet.
    const int middleColumn = (frame.left + frame.right) / 2, middleRow = (frame.top + frame.bottom) / 2;
    EXPECT_EQ(bitmap.colour(middleColumn, frame.top + 1), bevel);
    EXPECT_EQ(bitmap.colour(frame.left + 1, middleRow), bevel);
    EXPECT_EQ(bitmap.colour(middleColumn, frame.bottom - 1), shadow);
    EXPECT_EQ(bitmap.colour(frame.right - 1, middleRow), shadow);

    // The letters and switches are counted too, so the field is expected to be the most frequent
    // colour and not the only one.
    std::map<int, int> counts;     // pixels of each colour within the outline, by 0xRRGGBB
    for (int row = frame.top + 1; row < frame.bottom; ++row)
        for (int column = frame.left + 1; column < frame.right; ++column) {
            const Rgb colour = bitmap.colour(column, row);
            // Packs the three channels into one integer key; the field's 73, 73, 73 becomes
            // 0x494949.
            ++counts[colour.r << 16 | colour.g << 8 | colour.b];
        }
    auto most = std::max_element(counts.begin(), counts.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(most->first, field.r << 16 | field.g << 8 | field.b) << "the field fills the frame";
}

TEST_F(SwitchPlateTest, AutoStandsStackedInWhiteLeftOfTheSwitches) {
    const BitmapResource bitmap = plate();
    // Columns 22 to 46 and rows 27 to 96: inside the outline and short of the first switch, whose
    // numeral is white as well.
    const Area leftOfSwitches{frame.left + 1, frame.top + 1, switchLefts[0] - 1, frame.bottom - 1};
    std::vector<Area> letterAreas;
    for (const Letter& letter : autoLetters) letterAreas.push_back({autoLeft, letter.top, autoRight, letter.bottom});
    for (int row = leftOfSwitches.top; row <= leftOfSwitches.bottom; ++row)
        for (int column = leftOfSwitches.left; column <= leftOfSwitches.right; ++column)
            if (isWhite(bitmap.colour(column, row))) {
                EXPECT_TRUE(inAny(letterAreas, column, row)) << "white at " << column << ", " << row;
            }
    std::set<std::string> shapes;
    for (const Letter& letter : autoLetters) {
        SCOPED_TRACE(std::string(1, letter.symbol));
        const Area rows{autoLeft, letter.top, autoRight, letter.bottom};
        const auto ink = inkArea(bitmap, rows, isWhite);
        // Asserted because the bounds are read through the optional next.
        ASSERT_TRUE(ink);
        EXPECT_EQ(ink->top, letter.top);
        EXPECT_EQ(ink->bottom, letter.bottom);
        shapes.insert(pattern(bitmap, rows, isWhite));
    }
    // A single letter is held only to its rows, as it may be narrower than its cell. The four
    // together must reach columns 32 and 39 and rows 38 and 83.
    EXPECT_EQ(inkArea(bitmap, leftOfSwitches, isWhite), (Area{autoLeft, autoLetters[0].top, autoRight, autoLetters[3].bottom}));
    EXPECT_EQ(shapes.size(), 4u) << "four different letters";
}

TEST_F(SwitchPlateTest, FourRedGuardedSwitchesWithNumeralsLatchesAndBases) {
    const BitmapResource bitmap = plate();
    std::vector<Area> covers;
    for (int left : switchLefts) covers.push_back(coverOf(left));
    for (int row = 0; row < 132; ++row)
        for (int column = 0; column < 156; ++column)
            if (!neutral(bitmap.colour(column, row))) {
                // Any pixel with unequal channels counts as colour, so red may appear only on the
                // four covers.
                ASSERT_TRUE(inAny(covers, column, row)) << "colour outside the covers at " << column << ", " << row;
            }

    std::set<std::string> numerals;
    for (int left : switchLefts) {
        SCOPED_TRACE("switch at column " + std::to_string(left));
        const Area cover = coverOf(left), numeral = numeralOf(left), latch = latchOf(left), base = baseOf(left);
        bool latchSeen = false;
        for (int row = cover.top; row <= cover.bottom; ++row)
            for (int column = cover.left; column <= cover.right; ++column) {
                const Rgb colour = bitmap.colour(column, row);
                // White must be tested first: it is neutral too, and the next branch would take
                // the numeral for part of the latch.
                if (colour == white) {
                    EXPECT_TRUE(numeral.contains(column, row)) << "white at " << column << ", " << row;
                } else if (neutral(colour)) {
                    EXPECT_TRUE(latch.contains(column, row)) << colour << " at " << column << ", " << row;
                    latchSeen = true;
                } else {
                    EXPECT_TRUE(coverRed(colour)) << colour << " at " << column << ", " << row;
                }
            }
        // The branch above only limits where grey may be; this makes sure that there is a latch at
        // all.
        EXPECT_TRUE(latchSeen);
        const auto numeralInk = inkArea(bitmap, numeral, isWhite);
        ASSERT_TRUE(numeralInk);
        EXPECT_EQ(numeralInk->top, numeral.top);
        EXPECT_EQ(numeralInk->bottom, numeral.bottom);
        numerals.insert(pattern(bitmap, numeral, isWhite));

        // Lighter at the top edge, darker below: the cover's edge column darkens downward.
        EXPECT_EQ(bitmap.colour(left, cover.top), coverLight);
        // The left column is free of numeral and latch, so the cover's shade can be followed down
        // to row 79, where the mix reaches the full dark red.
        EXPECT_EQ(bitmap.colour(left, cover.bottom), coverDark);
        // Equal neighbours are allowed because the top two rows, 34 and 35, share the lightest
        // red. Comparing red alone is enough to follow the fade from 210 to 126.
        for (int row = cover.top + 1; row <= cover.bottom; ++row)
            EXPECT_LE(bitmap.colour(left, row).r, bitmap.colour(left, row - 1).r) << "row " << row;

        for (int row = base.top; row <= base.bottom; ++row)
            for (int column = base.left; column <= base.right; ++column)
                EXPECT_EQ(bitmap.colour(column, row), outline) << "base at " << column << ", " << row;
    }
    // The set merges equal patterns, so two switches showing the same numeral would leave fewer
    // than four.
    EXPECT_EQ(numerals.size(), 4u) << "four different numerals";
}

}  // namespace
}  // namespace gauge_test
