// @NAME@: its record, its mouse table and click as the host receives them,
// and its bitmap, read from the built @NAME@.gau. The module-wide tests
// (tests/) hold it to the rules every module meets.
#include <gtest/gtest.h>

#include "bitmap_area.h"
#include "bitmap_resource.h"
#include "module_suite.h"
#include "mouse_table.h"
#include "record_checks.h"
#include "recording_services.h"

namespace gauge_test {
namespace {

using namespace panel;

constexpr WORD english = 1033;
constexpr Box button{24, 12, 48, 24};

class PlateTest : public ModuleSuite<"@NAME@"> {
protected:
    void SetUp() override { table = installedMouseTable(*module, services); }
    void TearDown() override { module->bind(nullptr); }

    RecordingServices services;
    MouseRect* table = nullptr;
};

TEST_F(PlateTest, PlateIsOneStaticImage) {
    const StaticImageElement& plate = module->root();
    expectElementHeader(plate.header, module->header(), ElementKind::StaticImage, 0x1000, {0, 0}, 1);
    EXPECT_EQ(plate.header.children, nullptr);
    EXPECT_EQ(plate.header.failures, nullptr);
    auto bitmap = BitmapResource::find(module->handle(), 4096, english);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->info().biWidth, 96);
    EXPECT_EQ(bitmap->info().biHeight, 48);
}

TEST_F(PlateTest, TheButtonIsTheOneClickableBox) {
    ASSERT_NE(table, nullptr);
    const auto entries = mouseTableEntries(table);
    ASSERT_EQ(entries.size(), 3u);
    expectMouseRect(entries[0], MouseRectKind::Parent, {0, 0, 96, 48});
    expectMouseRect(entries[1], MouseRectKind::Child, button);
    expectMouseRect(entries[2], MouseRectKind::End, {0, 0, 96, 48});
}

TEST_F(PlateTest, AClickSendsTheFlapsUpAndNoFlagsSendNothing) {
    ASSERT_NE(table, nullptr);
    Point point{button.x, button.y};
    table[1].handler(&point, 0);
    EXPECT_TRUE(services.calls.empty());
    table[1].handler(&point, 0x20000000);
    EXPECT_EQ(services.calls, (std::vector<ServiceCall>{{SendEvent, {0x100A2, 0}}}));
}

TEST_F(PlateTest, TheLabelLiesOnTheButton) {
    auto bitmap = BitmapResource::find(module->handle(), 4096, english);
    ASSERT_TRUE(bitmap);
    const auto white = [](Rgb colour) { return colour == Rgb{255, 255, 255}; };
    const auto ink = inkArea(*bitmap, {0, 0, 95, 47}, white);
    ASSERT_TRUE(ink);
    EXPECT_TRUE((Area{button.x + 1, button.y + 1, button.x + button.width - 2, button.y + button.height - 2}.contains(
        ink->left, ink->top)));
    EXPECT_LT(ink->right, button.x + button.width - 1);
    EXPECT_LT(ink->bottom, button.y + button.height - 1);
}

}  // namespace
}  // namespace gauge_test
