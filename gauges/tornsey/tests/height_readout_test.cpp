// The height readout's records, read from the built tornsey.gau: the tree,
// both moving parts with their axes, the failure list they share, and the
// shared identity callback on the axes that do not move.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>

#include "identity_checks.h"
#include "module_suite.h"
#include "record_checks.h"
#include "root_child.h"

namespace gauge_test {
namespace {

using namespace panel;

// The root's first child is the hundreds scale, the second the thousands tape.
class HeightReadoutTest : public ModuleSuite<"tornsey"> {
protected:
    static SpriteElement& scale() { return child<SpriteElement>(*module, 0); }
    static MovingImageElement& tape() { return child<MovingImageElement>(*module, 1); }
};

TEST_F(HeightReadoutTest, BackgroundHoldsTheScaleThenTheTape) {
    const StaticImageElement& background = module->root();
    expectElementHeader(background.header, module->header(), ElementKind::StaticImage, 0x1000, {0, 0}, 3);
    EXPECT_EQ(background.header.failures, nullptr);
    EXPECT_TRUE(allZero(background.hostSlots));
    ASSERT_NE(background.header.children, nullptr);
    EXPECT_EQ(background.header.children[0], &scale().header);
    EXPECT_EQ(background.header.children[1], &tape().header);
    EXPECT_EQ(background.header.children[2], nullptr);
}

TEST_F(HeightReadoutTest, ScaleIsASpriteAt14MovedOnVariable73) {
    const SpriteElement& s = scale();
    expectElementHeader(s.header, module->header(), ElementKind::Sprite, 0x2000, {14, 0}, 7);
    EXPECT_EQ(s.header.children, nullptr);

    expectBinding(s.x.binding, 0);
    expectBinding(s.y.binding, 73);
    expectBinding(s.third.binding, 0);
    EXPECT_EQ(s.x.scale, 1.0);
    EXPECT_EQ(s.y.scale, 1.0);
    EXPECT_EQ(s.third.scale, 1.0);
    ASSERT_NE(s.x.callback, nullptr);
    EXPECT_EQ(s.third.callback, s.x.callback);
    ASSERT_NE(s.y.callback, nullptr);
    EXPECT_NE(s.y.callback, s.x.callback);

    // Two 4-byte floats of 1.0, then the point (0, 50).
    EXPECT_EQ(std::bit_cast<u32>(s.textureScale.x), 0x3F800000u);
    EXPECT_EQ(std::bit_cast<u32>(s.textureScale.y), 0x3F800000u);
    EXPECT_EQ(s.texturePoint.x, 0);
    EXPECT_EQ(s.texturePoint.y, 50);
    EXPECT_TRUE(allZero(s.hostArea));
}

TEST_F(HeightReadoutTest, TapeIsAMovingImageFrom101000To0OnVariable73) {
    const MovingImageElement& t = tape();
    expectElementHeader(t.header, module->header(), ElementKind::MovingImage, 0x3000, {0, 0}, 7);
    EXPECT_EQ(t.header.children, nullptr);

    expectBinding(t.x.binding, 0);
    EXPECT_EQ(t.x.first, 0.0);
    EXPECT_EQ(t.x.last, 0.0);
    EXPECT_EQ(t.x.reserved, 0u);
    expectBinding(t.y.binding, 73);
    EXPECT_EQ(t.y.first, 101000.0);
    EXPECT_EQ(t.y.last, 0.0);
    EXPECT_EQ(t.y.reserved, 0u);
    EXPECT_TRUE(allZero(t.hostArea));

    // The x axis shares the scale's identity callback; y has a callback of its own.
    EXPECT_EQ(t.x.callback, scale().x.callback);
    ASSERT_NE(t.y.callback, nullptr);
    EXPECT_NE(t.y.callback, scale().y.callback);
    EXPECT_NE(t.y.callback, t.x.callback);
}

TEST_F(HeightReadoutTest, BothMovingPartsPointToOneFailureList) {
    ASSERT_EQ(scale().header.failures, tape().header.failures);
    expectFailures(scale().header.failures, true);
    const u32 words[] = {1, 3, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(scale().header.failures, words, sizeof words), 0);
}

// The callback of the three axes that do not move gives back the binding's
// value bit for bit, whatever its token, and asks nothing of the host.
TEST_F(HeightReadoutTest, AxesThatDoNotMoveTakeTheirValueAsItIs) {
    const double values[] = {0.0, -0.0, -12.5, 101000.0, 1e-310, std::numeric_limits<double>::quiet_NaN()};
    expectIdentityValue(*module, scale().x.callback, {.hostData = 5, .valueType = 1, .previousValue = 7.0},
                        {0u, 2u, 73u}, values);
}

}  // namespace
}  // namespace gauge_test
