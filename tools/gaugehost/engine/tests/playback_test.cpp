// The playback position moved on by wall time: at its speed, stopping or
// starting again at the flight's end.
#include <gtest/gtest.h>

#include "core/inputs/flight.h"
#include "engine/playback.h"

namespace gaugehost_test {
namespace {

TEST(Playback, MovesOnAtItsSpeedAndStopsOrLoopsAtTheEnd) {
    const gaugehost::Flight flight = gaugehost::Flight::parse("time,61\n10,0\n30,200\n", "f.csv");
    const struct {
        double from, speed;
        bool loop;
        double wallSeconds, position;
        bool playing;
    } cases[] = {
        {10, 1, false, 2.5, 12.5, true},
        {10, 0.25, false, 2, 10.5, true},
        {12, 8, false, 1, 20, true},
        {28, 8, false, 1, 30, false},       // stops at the end
        {28, 8, true, 1, 16, true},         // 36 is 6 past the end: 6 past the start
        {28, 1, true, 2, 10, true},         // exactly at the end: the start again
    };
    for (const auto& c : cases) {
        gaugehost::Playback playback{.position = c.from, .playing = true, .speed = c.speed, .loop = c.loop};
        playback.advance(c.wallSeconds, flight);
        EXPECT_DOUBLE_EQ(playback.position, c.position) << c.from << " + " << c.wallSeconds << " x " << c.speed;
        EXPECT_EQ(playback.playing, c.playing) << c.from << " + " << c.wallSeconds << " x " << c.speed;
    }
}

}  // namespace
}  // namespace gaugehost_test
