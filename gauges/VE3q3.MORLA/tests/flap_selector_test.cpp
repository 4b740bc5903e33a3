// The flap selector module: its records, its mouse table and seven detent
// handlers as the host receives them, and its three bitmaps, read from the
// built VE3q3.MORLA.gau.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bitmap_resource.h"
#include "module_suite.h"
#include "mouse_table.h"
#include "record_checks.h"
#include "recording_services.h"
#include "resource_list.h"
#include "root_child.h"

namespace gauge_test {
namespace {

using namespace panel;

// The language id built from LANG_FRENCH and SUBLANG_FRENCH: 1 * 1024 + 12.
constexpr WORD french = 1036;
constexpr Rgb black{0, 0, 0};
constexpr Rgb panelBlack{8, 8, 8};
constexpr Rgb cyan{0, 255, 255};
constexpr Rgb labelGrey{200, 200, 200};
constexpr Rgb handleBlack{0, 0, 3};

// The detents from top to bottom: label, its rows on the strip, the box that
// answers for it and the position its click sends.
struct Detent {
    std::string label;
    int labelTop, labelBottom;
    int boxTop;
    u32 position;
    // Worked out as 11 + position * 136 / 16383, so 2729 gives 11 + 22.654, stored as 33.65.
    double handleTop;           // the handle's top edge at that position, to two decimals
};
const std::vector<Detent> detents = {
    {"RET", 18, 26, 31, 0, 11.00},      {"5TO", 39, 47, 53, 2729, 33.65},
    {"10A", 60, 68, 75, 5459, 56.32},   {"15A", 83, 91, 97, 8189, 78.98},
    {"25A", 106, 114, 119, 10919, 101.64}, {"35A", 130, 138, 141, 13649, 124.30},
    {"50F", 154, 162, 163, 16382, 146.99},
};

// Each test starts with the mouse table as the module handed it to the recording services, so the
// handlers are reached through the same pointers a host would use.
class FlapSelectorTest : public ModuleSuite<"VE3q3.MORLA"> {
protected:
    void SetUp() override { table = installedMouseTable(*module, services); }
    // `services` is a member and dies with the fixture, so the module must not be left holding its
    // address.
    void TearDown() override { module->bind(nullptr); }

    // The child numbers follow the order of `stripChildren` in the module: overlay 0, handle 1.
    // Reordering that array breaks both accessors.
    static StaticImageElement& overlay() { return child<StaticImageElement>(*module, 0); }
    static SliderElement& handle() { return child<SliderElement>(*module, 1); }
    static BitmapResource bitmap(int id) { return *BitmapResource::find(module->handle(), id, french); }

    RecordingServices services;
    MouseRect* table = nullptr;
};

TEST_F(FlapSelectorTest, StripIsTheRootWithTheOverlayThenTheHandle) {
    const StaticImageElement& strip = module->root();
    expectElementHeader(strip.header, module->header(), ElementKind::StaticImage, 0x1000, {0, 0}, 1);
    EXPECT_EQ(strip.header.failures, nullptr);
    EXPECT_TRUE(allZero(strip.hostSlots));
    // The order matters as well as the membership, since the vectors are compared element by
    // element.
    EXPECT_EQ(GaugeModule::children(strip.header),
              (std::vector<ElementHeader*>{&overlay().header, &handle().header}));
}

TEST_F(FlapSelectorTest, OverlayIsTheStripAgainWithTheFailureEntry) {
    const StaticImageElement& o = overlay();
    expectElementHeader(o.header, module->header(), ElementKind::StaticImage, 0x1500, {0, 0}, 5);
    EXPECT_EQ(o.header.children, nullptr);
    expectFailures(o.header.failures, true);
    EXPECT_TRUE(allZero(o.hostSlots));
}

TEST_F(FlapSelectorTest, HandleSlidesDownOnVariable329AsFetched) {
    const SliderElement& h = handle();
    expectElementHeader(h.header, module->header(), ElementKind::Slider, 0x2000, {2, 11}, 3);
    EXPECT_EQ(h.header.children, nullptr);
    EXPECT_EQ(h.header.failures, nullptr);

    expectBinding(h.x.binding, 0);
    EXPECT_EQ(h.x.callback, nullptr);
    // Compares bits because -0.0 == 0.0 would let a negative zero through.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(h.x.scale), 0u) << "+0.0";
    EXPECT_EQ(h.x.reserved, 0u);
    expectBinding(h.y.binding, 329);
    EXPECT_EQ(h.y.callback, nullptr);
    // An exact bit pattern also catches a scale typed as a rounded decimal, which a tolerance
    // would accept.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(h.y.scale), 0x3F81004401100440u) << "the double nearest 136/16383";
    EXPECT_EQ(h.y.reserved, 0u);
    EXPECT_TRUE(allZero(h.hostArea));
}

// Recomputes the handle's place from the record alone, as base position plus value times scale,
// and holds it against the label rows.
TEST_F(FlapSelectorTest, HandleTravelsFromRow11To147AndSitsWhereEachDetentsClickPutsIt) {
    const SliderElement& h = handle();
    const auto top = [&](double value) { return h.header.position.y + value * h.y.scale; };
    EXPECT_EQ(top(0), 11.0);
    EXPECT_EQ(top(16383), 147.0);
    for (const Detent& detent : detents) {
        // `handleTop` is rounded to two decimals, so it may be off by up to half a hundredth.
        EXPECT_NEAR(top(detent.position), detent.handleTop, 0.005) << detent.label;
        EXPECT_EQ(h.header.position.x + detent.position * h.x.scale, 2.0) << detent.label;
    }
    // The frame's middle row, 11 rows into the handle, meets the first and last labels' middle rows.
    EXPECT_EQ(top(0) + 11, (detents.front().labelTop + detents.front().labelBottom) / 2);
    // Here 147 + 11 = 158, which is also (154 + 162) / 2.
    EXPECT_EQ(top(16383) + 11, (detents.back().labelTop + detents.back().labelBottom) / 2);
}

TEST_F(FlapSelectorTest, MouseTableIsAParentOneBoxPerDetentAndAnEnd) {
    ASSERT_NE(table, nullptr);
    const auto entries = mouseTableEntries(table);
    ASSERT_EQ(entries.size(), 9u);
    // Nine entries of 44 bytes: the parent, seven boxes and the end entry.
    EXPECT_EQ(entries.size_bytes(), 396u);
    EXPECT_TRUE(writableTable(entries));

    expectMouseRect(entries[0], MouseRectKind::Parent, {0, 0, 0, 0});
    std::set<MouseHandler> handlers;
    for (std::size_t k = 0; k < detents.size(); ++k) {
        SCOPED_TRACE(detents[k].label);
        expectMouseRect(entries[1 + k], MouseRectKind::Child, {0, detents[k].boxTop, 40, 18});
        // Boxes are 18 rows high at a pitch of 22, which leaves four rows between neighbours; the
        // last starts at 31 + 22 * 6 = 163.
        EXPECT_EQ(detents[k].boxTop, 31 + 22 * int(k));
        // The set drops duplicates, so a handler wired to two boxes would bring the final count
        // below seven.
        handlers.insert(entries[1 + k].handler);
    }
    expectMouseRect(entries[8], MouseRectKind::End, {0, 0, 0, 0});
    EXPECT_EQ(handlers.size(), 7u) << "each box has a handler of its own";
}

TEST_F(FlapSelectorTest, EachDetentsHandlerSendsItsPositionOnceWhateverTheClick) {
    ASSERT_NE(table, nullptr);
    // A service answer other than 0 tells a handler that returns its own 0 from one that passes on
    // what `sendEvent` said.
    services.results[SendEvent] = -1;
    Point somewhere{20, 100};
    for (std::size_t k = 0; k < detents.size(); ++k) {
        const MouseHandler handler = table[1 + k].handler;
        // Two flag values, two points and two clicks make eight calls per detent. The repeated
        // click shows that a handler still sends when its position was already sent.
        for (u32 flags : {0u, 0x20000000u})
            for (void* point : {static_cast<void*>(nullptr), static_cast<void*>(&somewhere)})
                for (int click = 0; click < 2; ++click) {
                    SCOPED_TRACE(detents[k].label + " flags " + std::to_string(flags) + " click " + std::to_string(click));
                    // Empties the record so that the comparison below sees this click alone and
                    // proves exactly one call.
                    services.clear();
                    EXPECT_EQ(handler(point, flags), 0);
                    EXPECT_EQ(services.calls, (std::vector<ServiceCall>{{SendEvent, {0x100A2, detents[k].position}}}));
                }
    }
}

TEST_F(FlapSelectorTest, HandlersWithoutServicesAnswerZeroAndCallNothing) {
    ASSERT_NE(table, nullptr);
    // Takes effect on handlers already in the table because they read the services word at every
    // call and skip the send when it is null.
    module->bind(nullptr);
    for (std::size_t k = 0; k < detents.size(); ++k) EXPECT_EQ(table[1 + k].handler(nullptr, 0x20000000), 0);
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(FlapSelectorTest, HoldsTheThreeBitmapsAndTheVersionBlockUnderFrenchOnly) {
    EXPECT_EQ(resourceIds(module->handle(), RT_BITMAP), (std::set<int>{4096, 5376, 8192}));
    for (int id : {4096, 5376, 8192})
        EXPECT_EQ(resourceLanguages(module->handle(), RT_BITMAP, id), std::set<WORD>{french}) << id;
    EXPECT_EQ(resourceLanguages(module->handle(), RT_VERSION, 1), std::set<WORD>{french});
}

TEST_F(FlapSelectorTest, OverlayBitmapIsTheStripByteForByte) {
    const BitmapResource strip = bitmap(4096), overlay = bitmap(5376);
    // Must stop the test on a mismatch, because `memcmp` reads the strip's length from both
    // buffers.
    ASSERT_EQ(overlay.bytes().size(), strip.bytes().size());
    EXPECT_EQ(std::memcmp(overlay.bytes().data(), strip.bytes().data(), strip.bytes().size()), 0);
}

// States the grid independently of the drawing code: eight lines across columns 1..38, and two
// sides over rows 12..170. Column 38 at row 100 is on it, column 0 at row 33 is not.
bool onGrid(int column, int row) {
    static const std::set<int> lines = {12, 33, 54, 75, 99, 122, 146, 170};
    return (lines.count(row) && column >= 1 && column <= 38) || ((column == 1 || column == 38) && row >= 12 && row <= 170);
}

// The label row ranges do not overlap, so the first match is the sole one; a row between labels,
// such as 30, gives null.
const Detent* labelOnRow(int row) {
    for (const Detent& detent : detents)
        if (row >= detent.labelTop && row <= detent.labelBottom) return &detent;
    return nullptr;
}

// Classifies all 7480 pixels. The cases are tried in order, and whatever is neither margin, grid
// nor label field must be plain panel colour, including rows 11 and 171 just outside the grid.
// Assertions end the test at the first wrong pixel instead of reporting thousands.
TEST_F(FlapSelectorTest, StripIsABlackFramedPanelWithTheCyanGridAndGreyLabelsOnly) {
    const BitmapResource strip = bitmap(4096);
    ASSERT_EQ(strip.width(), 40);
    ASSERT_EQ(strip.height(), 187);
    for (int row = 0; row < 187; ++row)
        for (int column = 0; column < 40; ++column) {
            SCOPED_TRACE(std::to_string(column) + ", " + std::to_string(row));
            const Rgb colour = strip.colour(column, row);
            if (row <= 10 || row >= 172) {
                ASSERT_EQ(colour, black);
                ASSERT_EQ(strip.index(column, row), 0);
            } else if (onGrid(column, row)) {
                ASSERT_EQ(colour, cyan);
            } else if (labelOnRow(row) && column >= 10 && column <= 29) {
                // Either colour passes here, as the shapes of the letters are left to the label
                // test.
                ASSERT_TRUE(colour == labelGrey || colour == panelBlack) << colour;
            } else {
                ASSERT_EQ(colour, panelBlack);
            }
        }
}

// A label's glyphs: the runs of columns that carry grey on its rows, each
// with its pattern, left to right.
struct Glyph {
    int width;
    std::string pattern;
};
// Splits a label at its blank columns, so it depends on a gap between letters and on no letter
// having an empty column inside it.
std::vector<Glyph> glyphsOf(const BitmapResource& strip, const Detent& detent) {
    const auto inked = [&](int column) {
        for (int row = detent.labelTop; row <= detent.labelBottom; ++row)
            if (strip.colour(column, row) == labelGrey) return true;
        return false;
    };
    std::vector<Glyph> glyphs;
    // The inner loop leaves `column` on the run's last inked column. With ink in 11..16, `first`
    // is 11, the width is 16 - 11 + 1 = 6, and the scan resumes at 17.
    for (int column = 10; column <= 29; ++column) {
        if (!inked(column)) continue;
        const int first = column;
        while (column < 29 && inked(column + 1)) ++column;
        Glyph glyph{column - first + 1, ""};
        // Patterns are written row by row over nine rows, so a glyph 5 wide gives 45 characters
        // and one 6 wide gives 54.
        for (int row = detent.labelTop; row <= detent.labelBottom; ++row)
            for (int c = first; c <= column; ++c) glyph.pattern += strip.colour(c, row) == labelGrey ? '#' : '.';
        glyphs.push_back(glyph);
    }
    return glyphs;
}

TEST_F(FlapSelectorTest, LabelsAreNineRowsHighAndDrawEachCharacterAlike) {
    const BitmapResource strip = bitmap(4096);
    std::map<char, std::string> patterns;
    for (const Detent& detent : detents) {
        SCOPED_TRACE(detent.label);
        EXPECT_TRUE(strip.span(detent.labelTop, labelGrey)) << "top row";
        EXPECT_TRUE(strip.span(detent.labelBottom, labelGrey)) << "bottom row";
        const std::vector<Glyph> glyphs = glyphsOf(strip, detent);
        // Must hold before the loop, which pairs glyph i with character i of the label.
        ASSERT_EQ(glyphs.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            // `emplace` keeps an entry that is already there. A character's first appearance is
            // therefore compared with itself, and later ones with that first: the A of 10A sets
            // the pattern that 15A, 25A and 35A must repeat.
            auto [known, inserted] = patterns.emplace(detent.label[i], glyphs[i].pattern);
            EXPECT_EQ(known->second, glyphs[i].pattern) << "'" << detent.label[i] << "' drawn differently";
            if (detent.label[i] == 'O') {
                EXPECT_EQ(glyphs[i].width, 6) << "the letter O";
            }
            if (detent.label[i] == '0') {
                EXPECT_EQ(glyphs[i].width, 5) << "the digit 0";
            }
        }
    }
    EXPECT_NE(patterns.at('O'), patterns.at('0'));
}

TEST_F(FlapSelectorTest, HandleIsACyanFrameInABlackMarginAroundANearBlackInterior) {
    const BitmapResource handle = bitmap(8192);
    ASSERT_EQ(handle.width(), 38);
    ASSERT_EQ(handle.height(), 23);
    for (int row = 0; row < 23; ++row)
        for (int column = 0; column < 38; ++column) {
            SCOPED_TRACE(std::to_string(column) + ", " + std::to_string(row));
            const Rgb colour = handle.colour(column, row);
            // No test on the right-hand side, because the frame runs to the last column, 37.
            const bool margin = row <= 3 || row >= 19 || column <= 2;
            // The frame's 3..37 by 4..18 less its thickness of 4 on each side.
            const bool interior = column >= 7 && column <= 33 && row >= 8 && row <= 14;
            if (margin) {
                ASSERT_EQ(colour, black);
                // Margin and interior differ by just 3 in blue, so the palette indexes, 25 and 0,
                // are checked along with the colours.
                ASSERT_EQ(handle.index(column, row), 25);
            } else if (interior && column == 32 && row >= 11) {
                ASSERT_EQ(colour, black);
            } else if (interior) {
                ASSERT_EQ(colour, handleBlack);
                ASSERT_EQ(handle.index(column, row), 0);
            } else {
                ASSERT_EQ(colour, cyan);
            }
        }
}

}  // namespace
}  // namespace gauge_test
