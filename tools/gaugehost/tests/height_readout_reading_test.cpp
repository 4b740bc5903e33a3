// The height readout read off rendered frames: the hundreds under the scale's
// pointer and the thousands under the same row of the tape.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "core/session/gauge_session.h"
#include "gauge_module.h"
#include "readings.h"

namespace gaugehost_test {
namespace {

using gauge_test::Rgb;

constexpr Rgb blue{0, 174, 255};
constexpr int pointerRow = 18;

// The hundreds scale's labels, top to bottom, on its 256-row texture.
const std::vector<Label> scaleLabels = {
    {"500", 15, 21},   {"400", 41, 47},   {"300", 66, 72},   {"200", 92, 98},   {"100", 117, 123},
    {"000", 143, 149}, {"900", 169, 175}, {"800", 194, 200}, {"700", 220, 226}, {"600", 245, 251},
};

// N thousand feet on rows 825 - 8N .. 831 - 8N, shown as N mod 100 in two digits.
std::vector<Label> tapeLabels() {
    std::vector<Label> labels;
    for (int n = 100; n >= 0; --n) {
        const int shown = n % 100;
        labels.push_back({(shown < 10 ? "0" : "") + std::to_string(shown), 825 - 8 * n, 831 - 8 * n});
    }
    return labels;
}

class HeightReadoutReading : public testing::Test {
protected:
    void SetUp() override {
        session = std::make_unique<gaugehost::GaugeSession>(gauge_test::modulePath("tornsey"));
        session->start();
        scale = gauge_test::BitmapResource::find(session->module().handle(), 0x2000, 1033);
        tape = gauge_test::BitmapResource::find(session->module().handle(), 0x3000, 1033);
        ASSERT_TRUE(scale && tape);
    }
    gaugehost::Frame frameAt(double height, double ground) {
        session->services().variables[73] = height;
        session->services().variables[2] = ground;
        return session->frame();
    }

    // The scale's window at (14, 0) shows the texture's label columns 139..155 in its columns 1..17.
    const Window scaleWindow{14, 0, 19, 40, 138};
    const Window tapeWindow{0, 0, 13, 40, 0};
    std::unique_ptr<gaugehost::GaugeSession> session;
    std::optional<gauge_test::BitmapResource> scale, tape;
};

TEST_F(HeightReadoutReading, PointerRowReadsTheHeightAboveTheGround) {
    const struct {
        double metres, ground;
        const char* hundreds;
        const char* thousands;
    } cases[] = {
        {0, 0, "000", "00"},
        {304.8, 0, "000", "01"},                   // 1000 ft
        {1500, 0, "between 000 and 900", "05"},    // 4921 ft: the tape shows the nearest thousand
        {1304.8, 256000, "000", "01"},             // 1000 ft above ground at 1000 m
        {1000, 256000, "000", "00"},               // on the ground at 1000 m
    };
    for (const auto& c : cases) {
        const gaugehost::Frame frame = frameAt(c.metres, c.ground);
        EXPECT_EQ(pointerReading(frame, scaleWindow, *scale, blue, true, pointerRow, scaleLabels), c.hundreds)
            << c.metres << " m over " << c.ground;
        EXPECT_EQ(pointerReading(frame, tapeWindow, *tape, blue, false, pointerRow, tapeLabels()), c.thousands)
            << c.metres << " m over " << c.ground;
    }
}

TEST_F(HeightReadoutReading, AtZeroFeetThePointerRowShowsTheMiddleRowsOfBothLabels) {
    const gaugehost::Frame frame = frameAt(0, 0);
    EXPECT_EQ(shownOffsets(frame, scaleWindow, *scale, blue, true), std::vector<int>{146 - pointerRow});
    EXPECT_EQ(shownOffsets(frame, tapeWindow, *tape, blue, false), std::vector<int>{828 - pointerRow});
}

TEST_F(HeightReadoutReading, TheBackgroundsPureBlackIsTransparentAndTheWindowIsNot) {
    const gaugehost::Frame frame = frameAt(0, 0);
    EXPECT_EQ(frame.at(13, 5).a, 0);                                  // background between the two windows
    EXPECT_EQ(frame.at(34, 39).a, 0);
    EXPECT_EQ(frame.at(16, 2), (gaugehost::Rgba{1, 1, 1, 255}));       // the scale's near-black window
}

}  // namespace
}  // namespace gaugehost_test
