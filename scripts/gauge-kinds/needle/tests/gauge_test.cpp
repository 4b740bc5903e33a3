// @NAME@: its records and bitmaps, read from the built @NAME@.gau. The
// module-wide tests (tests/) hold it to the rules every module meets.
#include <gtest/gtest.h>

#include "bitmap_area.h"
#include "bitmap_resource.h"
#include "module_suite.h"
#include "record_checks.h"

namespace gauge_test {
namespace {

using namespace panel;

constexpr WORD english = 1033;
constexpr Rgb black{0, 0, 0};

class NeedleTest : public ModuleSuite<"@NAME@"> {
protected:
    static BitmapResource bitmap(int id) { return *BitmapResource::find(module->handle(), id, english); }
    static SpriteElement& needle() {
        return reinterpret_cast<SpriteElement&>(*GaugeModule::children(module->root().header).at(0));
    }
};

TEST_F(NeedleTest, TheThirdAxisTurnsTheNeedleWithVariable61) {
    const SpriteElement& n = needle();
    expectElementHeader(n.header, module->header(), ElementKind::Sprite, 0x2000, {0, 0}, 7);
    expectFailures(n.header.failures, true);
    expectBinding(n.third.binding, 61);
    EXPECT_EQ(n.third.scale, 1.5);
    for (const SpriteAxis* still : {&n.x, &n.y}) {
        expectBinding(still->binding, 0);
        EXPECT_EQ(still->scale, 1.0);
    }
    EXPECT_EQ(n.textureScale.x, 1.0f);
    EXPECT_EQ(n.textureScale.y, 1.0f);
    EXPECT_EQ(n.texturePoint.x, 208);
    EXPECT_EQ(n.texturePoint.y, 168);
}

// The needle points up from the texture point; the window over the whole
// dial is black, so that only the needle hides the dial.
TEST_F(NeedleTest, TheNeedleStandsOnTheTexturePointAndTheWindowIsClear) {
    const BitmapResource texture = bitmap(0x2000);
    const auto ink = inkArea(texture, {0, 0, 255, 255}, [](Rgb colour) { return colour != black; });
    ASSERT_TRUE(ink);
    EXPECT_EQ(*ink, (Area{205, 136, 211, 171}));
    for (int row = 136; row <= 168; ++row) EXPECT_NE(texture.colour(208, row), black) << row;

    const BitmapResource window = bitmap(0x2003);
    EXPECT_EQ(window.info().biWidth, 80);
    EXPECT_EQ(window.info().biHeight, 80);
    EXPECT_FALSE(inkArea(window, {0, 0, 79, 79}, [](Rgb colour) { return colour != black; }));
}

TEST_F(NeedleTest, TheDialHasATickAtZeroAndAtTwoHundred) {
    const BitmapResource dial = bitmap(4096);
    const auto white = [](Rgb colour) { return colour == Rgb{255, 255, 255}; };
    EXPECT_TRUE(inkArea(dial, {39, 4, 41, 12}, white)) << "0 at the top";
    EXPECT_TRUE(inkArea(dial, {6, 17, 16, 27}, white)) << "200, 300 degrees round";
}

}  // namespace
}  // namespace gauge_test
