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

class TapeTest : public ModuleSuite<"@NAME@"> {
protected:
    static BitmapResource bitmap(int id) { return *BitmapResource::find(module->handle(), id, english); }
    static MovingImageElement& tape() {
        return reinterpret_cast<MovingImageElement&>(*GaugeModule::children(module->root().header).at(0));
    }
};

TEST_F(TapeTest, TheTapeFollowsVariable61From400To0) {
    const MovingImageElement& t = tape();
    expectElementHeader(t.header, module->header(), ElementKind::MovingImage, 0x2000, {0, 0}, 7);
    expectFailures(t.header.failures, true);
    expectBinding(t.y.binding, 61);
    EXPECT_EQ(t.y.first, 400.0);
    EXPECT_EQ(t.y.last, 0.0);
    expectBinding(t.x.binding, 0);
    EXPECT_EQ(t.x.first, t.x.last);
}

TEST_F(TapeTest, TheWindowIsTheGaugeAndTheTapeIsItsTravelTaller) {
    EXPECT_EQ(bitmap(0x2003).info().biWidth, bitmap(4096).info().biWidth);
    EXPECT_EQ(bitmap(0x2003).info().biHeight, bitmap(4096).info().biHeight);
    EXPECT_EQ(bitmap(0x2000).info().biHeight - bitmap(0x2003).info().biHeight, 400);
}

// The pointer sits on the window's row 30, which shows tape row 430 - v at
// value v: each label is centred there.
TEST_F(TapeTest, EachLabelIsCentredWhereThePointerShowsItsValue) {
    const BitmapResource image = bitmap(0x2000);
    const auto lit = [](Rgb colour) { return colour != Rgb{0, 0, 0}; };
    for (int value : {0, 100, 260, 400}) {
        const int centre = 430 - value;
        const auto ink = inkArea(image, {0, centre - 5, 29, centre + 5}, lit);
        ASSERT_TRUE(ink) << value;
        EXPECT_EQ(*ink, (Area{ink->left, centre - 3, 27, centre + 3})) << value;
    }
}

}  // namespace
}  // namespace gauge_test
