// A sprite's third axis turns its texture about texturePoint, and
// textureScale stretches it, on the needle fixture: a needle one pixel wide
// and 8 long whose foot the window shows at gauge pixel (12, 12), pointing up
// at value 0, in a 16 x 16 window at (4, 4).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "core/session/gauge_session.h"
#include "program_run.h"

namespace gaugehost_test {
namespace {

using Pixels = std::set<std::pair<int, int>>;    // (column, row) of the gauge

// The pixels the needle inks, and nothing else of the frame.
Pixels inked(const gaugehost::Frame& frame) {
    Pixels pixels;
    for (int row = 0; row < frame.height; ++row)
        for (int column = 0; column < frame.width; ++column)
            if (frame.at(column, row).a) pixels.insert({column, row});
    return pixels;
}

// A straight run of `length` pixels from (column, row) a step of (dx, dy) at a time.
Pixels run(int column, int row, int dx, int dy, int length) {
    Pixels pixels;
    for (int i = 0; i < length; ++i) pixels.insert({column + i * dx, row + i * dy});
    return pixels;
}

Pixels joined(Pixels a, const Pixels& b) {
    a.insert(b.begin(), b.end());
    return a;
}

class Needle : public ::testing::Test {
protected:
    Needle() : session_(fixturePath("needle")) { session_.start(); }

    panel::SpriteElement& sprite() {
        return *reinterpret_cast<panel::SpriteElement*>(session_.tree().elements.at(1).header);
    }
    Pixels at(double value) {
        session_.services().variables[44] = value;
        return inked(session_.frame());
    }

    gaugehost::GaugeSession session_;
};

// 90 degrees a unit, clockwise; quarter turns land on whole rows and
// columns; a value that is not finite turns nothing.
TEST_F(Needle, TurnsClockwiseAboutItsFootByTheThirdValue) {
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        Pixels pixels;
    } cases[] = {
        {0, run(12, 12, 0, -1, 8)},  {1, run(12, 12, 1, 0, 8)},  {2, run(12, 12, 0, 1, 8)},
        {-1, run(12, 12, -1, 0, 8)}, {3, run(12, 12, -1, 0, 8)}, {4, run(12, 12, 0, -1, 8)},
        {1e6 + 1, run(12, 12, 1, 0, 8)},
        {0.5, {{12, 12}, {13, 11}, {14, 10}, {15, 9}, {16, 8}, {17, 7}}},
        {infinity, run(12, 12, 0, -1, 8)}, {std::nan(""), run(12, 12, 0, -1, 8)},
    };
    for (const auto& c : cases) EXPECT_EQ(at(c.value), c.pixels) << "value " << c.value;
}

// textureScale stretches the texture along its own axes, before the turn,
// about the foot's pixel; the stretched texture still wraps, and shows only
// within the window. 0, or a scale that is not finite, draws none of it.
TEST_F(Needle, TextureScaleStretchesTheTextureAboutItsPoint) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float x, y;
        double value;
        Pixels pixels;
        const char* what;
    } cases[] = {
        {2, 2, 0, joined(run(11, 12, 0, -1, 9), run(12, 12, 0, -1, 9)), "twice as long and wide, cut at the window's top"},
        {0.5f, 0.5f, 0, joined(run(12, 12, 0, -1, 4), run(4, 12, 0, -1, 4)), "half as long, its repeat 8 columns left"},
        {1, -1, 0, run(12, 12, 0, 1, 8), "mirrored: pointing down"},
        {2, 1, 1, joined(run(12, 11, 1, 0, 8), run(12, 12, 1, 0, 8)), "stretched across its width, then turned"},
        {0, 1, 0, {}, "no width"},
        {1, nan, 0, {}, "no height"},
    };
    for (const auto& c : cases) {
        sprite().textureScale = {c.x, c.y};
        EXPECT_EQ(at(c.value), c.pixels) << c.what;
    }
}

// The turn holds the texture point still where the window shows it; at 0
// the point moves nothing.
TEST_F(Needle, TurnsAboutTheTexturePoint) {
    sprite().texturePoint = {8, 20};    // the needle's fourth pixel up, shown at (12, 8)
    EXPECT_EQ(at(0), run(12, 12, 0, -1, 8));
    EXPECT_EQ(at(2), run(12, 4, 0, 1, 8));
    EXPECT_EQ(at(1), run(8, 8, 1, 0, 8));
    sprite().texturePoint = {8 + 16, 20 - 64};    // the same point as the texture repeats
    EXPECT_EQ(at(1), run(8, 8, 1, 0, 8));
}

// The turn counts as the sprite's placement, so that serve composes a new
// frame when only the needle turned.
TEST_F(Needle, ATurnIsPartOfThePlacement) {
    const gaugehost::Scene& scene = session_.scene();
    std::vector<gaugehost::AxisValues> values(2);
    const auto still = scene.placements(values);
    values[1].third = 0.25;
    EXPECT_NE(scene.placements(values), still);
    values[1].third = 4;
    EXPECT_EQ(scene.placements(values), still);
}

}  // namespace
}  // namespace gaugehost_test
