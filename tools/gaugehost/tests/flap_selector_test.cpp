// The flap selector rendered and clicked: the handle's place at each detent
// value, and the host's hit test over its seven boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "core/session/gauge_session.h"
#include "gauge_module.h"

namespace gaugehost_test {
namespace {

class FlapSelector : public testing::Test {
protected:
    void SetUp() override { session.start(); }
    gaugehost::GaugeSession session{gauge_test::modulePath("VE3q3.MORLA")};
};

// The handle's top edge, found by its interior: the only near-black (0, 0, 3)
// pixels of the gauge, starting 8 rows below the edge.
int handleTop(const gaugehost::Frame& frame) {
    for (int row = 0; row < frame.height; ++row) {
        const gaugehost::Rgba& pixel = frame.at(20, row);
        if (pixel == gaugehost::Rgba{0, 0, 3, 255}) return row - 8;
    }
    return -1;
}

TEST_F(FlapSelector, HandleTopEdgeLiesAtTheFlooredRowOfTheGeometryTable) {
    const struct {
        double value, topEdge;
    } detents[] = {{0, 11.00},      {2729, 33.65},   {5459, 56.32},   {8189, 78.98},
                   {10919, 101.64}, {13649, 124.30}, {16382, 146.99}, {16383, 147.00}};
    for (const auto& d : detents) {
        session.services().variables[329] = d.value;
        EXPECT_EQ(handleTop(session.frame()), int(std::floor(d.topEdge))) << "at " << d.value;
    }
}

TEST_F(FlapSelector, ClicksDownColumn20HitTheSevenBoxesAndNothingBetween) {
    const gaugehost::MouseTable table = session.mouseTable();
    ASSERT_EQ(table.areas.size(), 7u);
    const panel::u32 values[] = {0, 2729, 5459, 8189, 10919, 13649, 16382};
    auto& calls = session.services().calls;
    for (int row = 0; row < 187; ++row) {
        const int box = row >= 31 && (row - 31) % 22 < 18 && (row - 31) / 22 < 7 ? (row - 31) / 22 : -1;
        const gaugehost::MouseArea* area = gaugehost::hitTest(table, 20, row);
        ASSERT_EQ(area ? int(area->entry) - 1 : -1, box) << "row " << row;
        if (!area) continue;
        calls.clear();
        panel::Point point{20, row};
        EXPECT_EQ(area->rect->handler(&point, area->rect->flags), 0);
        ASSERT_EQ(calls.size(), 1u) << "row " << row;
        EXPECT_EQ(calls[0].slot, gaugehost::SendEvent);
        EXPECT_EQ(calls[0].args, (std::vector<panel::u32>{0x100A2, values[box]})) << "row " << row;
    }
}

}  // namespace
}  // namespace gaugehost_test
