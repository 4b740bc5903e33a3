// @NAME@: its records, its callback against a recording host, and its
// bitmaps, read from the built @NAME@.gau. The module-wide tests (tests/)
// hold it to the rules every module meets.
#include <gtest/gtest.h>

#include "bitmap_area.h"
#include "bitmap_resource.h"
#include "module_suite.h"
#include "record_checks.h"
#include "recording_services.h"

namespace gauge_test {
namespace {

using namespace panel;

constexpr WORD english = 1033;

class LightTest : public ModuleSuite<"@NAME@"> {
protected:
    void TearDown() override {
        module->bind(nullptr);
        lamp().y.binding.value = 0.0;
    }
    static BitmapResource bitmap(int id) { return *BitmapResource::find(module->handle(), id, english); }
    static MovingImageElement& lamp() {
        return reinterpret_cast<MovingImageElement&>(*GaugeModule::children(module->root().header).at(0));
    }

    // The lamp's value for a height in metres over ground at `ground` metres,
    // as the host gives them: the height in the binding, the ground when the
    // callback has it refreshed.
    double stateAt(double height, double ground) {
        module->bind(&services.table);
        services.during = [&](const ServiceCall& call) {
            if (call.slot == RefreshVariable) reinterpret_cast<VariableBinding*>(call.args.at(0))->value = ground * 256;
        };
        lamp().y.binding.value = height;
        return lamp().y.callback(&lamp().y.binding);
    }

    RecordingServices services;
};

TEST_F(LightTest, TheLampFollowsVariable73ThroughItsCallback) {
    const MovingImageElement& l = lamp();
    expectElementHeader(l.header, module->header(), ElementKind::MovingImage, 0x2000, {0, 0}, 7);
    expectFailures(l.header.failures, true);
    expectBinding(l.y.binding, 73);
    EXPECT_EQ(l.y.first, 0.0);
    EXPECT_EQ(l.y.last, 1.0);
    expectBinding(l.x.binding, 0);
}

TEST_F(LightTest, LitBelow500FeetOverTheGround) {
    const struct {
        double height, ground, state;
    } cases[] = {{0, 0, 1}, {152.3, 0, 1}, {152.4, 0, 0}, {3000, 0, 0}, {250, 100, 1}, {252.4, 100, 0}};
    for (const auto& c : cases) {
        services.clear();
        EXPECT_EQ(stateAt(c.height, c.ground), c.state) << c.height << " m over ground at " << c.ground << " m";
        ASSERT_EQ(services.calls.size(), 1u);
        EXPECT_EQ(services.calls[0].slot, RefreshVariable);
        EXPECT_EQ(reinterpret_cast<VariableBinding*>(services.calls[0].args[0])->token, 2u);
    }
}

TEST_F(LightTest, WithoutServicesTheLampIsDarkAndCallsNothing) {
    module->bind(nullptr);
    lamp().y.binding.value = 0.0;
    EXPECT_EQ(lamp().y.callback(&lamp().y.binding), 0.0);
    EXPECT_TRUE(services.calls.empty());
}

// Dark above lit, each a window high, the letters inside each half.
TEST_F(LightTest, TheImageHoldsBothStatesAWindowHighEach) {
    const BitmapResource image = bitmap(0x2000), window = bitmap(0x2003);
    ASSERT_EQ(image.info().biHeight, 2 * window.info().biHeight);
    EXPECT_EQ(image.info().biWidth, window.info().biWidth);
    const int half = window.info().biHeight;
    EXPECT_EQ(image.colour(0, 0), (Rgb{56, 38, 0}));
    EXPECT_EQ(image.colour(0, half), (Rgb{255, 176, 0}));
    const auto dark = inkArea(image, {0, 0, 55, half - 1}, [](Rgb c) { return c == Rgb{100, 72, 0}; });
    const auto lit = inkArea(image, {0, half, 55, 2 * half - 1}, [](Rgb c) { return c == Rgb{48, 28, 0}; });
    ASSERT_TRUE(dark && lit);
    EXPECT_EQ(lit->top - dark->top, half);
    EXPECT_EQ(lit->left, dark->left);
}

}  // namespace
}  // namespace gauge_test
