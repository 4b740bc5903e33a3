// The speed tape read off rendered frames: the label under the pointer row.
#include <gtest/gtest.h>

#include "core/session/gauge_session.h"
#include "gauge_module.h"
#include "readings.h"

namespace gaugehost_test {
namespace {

using gauge_test::Rgb;

// Label i shows 3000 - 20i on rows 74 + 18i .. 80 + 18i; below 100 with two digits.
std::vector<Label> tapeLabels() {
    std::vector<Label> labels;
    for (int i = 0; i <= 150; ++i) {
        const int value = 3000 - 20 * i;
        labels.push_back({value < 10 ? "0" + std::to_string(value) : std::to_string(value), 74 + 18 * i, 80 + 18 * i});
    }
    return labels;
}

TEST(SpeedTapeReading, PointerRowShowsTheLabelOfTheSpeed) {
    gaugehost::GaugeSession session(gauge_test::modulePath("velmira"));
    session.start();
    auto tape = gauge_test::BitmapResource::find(session.module().handle(), 0x2000, 1033);
    ASSERT_TRUE(tape);
    const Window window{0, 0, 25, 50, 0};
    const struct {
        double speed;
        const char* reading;
    } cases[] = {
        {4, "00"},                       // the tape's bottom: the pointer on the 00 label's top row
        {250, "between 260 and 240"},    // on the tick halfway between them
        {1000, "1000"},
        {3064, "none"},                  // the tape's top, above its 3000 label
    };
    for (const auto& c : cases) {
        session.services().variables[61] = c.speed;
        EXPECT_EQ(pointerReading(session.frame(), window, *tape, Rgb{255, 0, 0}, false, 24, tapeLabels()), c.reading)
            << "at " << c.speed;
    }
}

}  // namespace
}  // namespace gaugehost_test
