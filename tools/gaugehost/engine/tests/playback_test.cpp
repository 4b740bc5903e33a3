// The playback position moved on by wall time: at its speed, stopping or
// starting again at the flight's end, always on a whole millisecond.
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
        gaugehost::Playback playback{.playing = true, .speed = c.speed, .loop = c.loop};
        playback.seek(c.from);
        playback.advance(c.wallSeconds, flight);
        EXPECT_DOUBLE_EQ(playback.position, c.position) << c.from << " + " << c.wallSeconds << " x " << c.speed;
        EXPECT_EQ(playback.playing, c.playing) << c.from << " + " << c.wallSeconds << " x " << c.speed;
    }
}

TEST(Playback, ThePositionIsOnAMillisecondAndItsStepsAddUpAtAnySpeed) {
    const gaugehost::Flight flight = gaugehost::Flight::parse("time,61\n0,0\n100,200\n", "f.csv");
    gaugehost::Playback playback{.playing = true, .speed = 0.25};
    playback.seek(3.9993469000000017);
    EXPECT_EQ(playback.position, 3.999);
    // 300 frames of 1/30 s at a quarter: 2.5 s on, though each step is 8.33 ms.
    for (int frame = 0; frame < 300; ++frame) playback.advance(1.0 / 30, flight);
    EXPECT_EQ(playback.position, 6.499);
}

}  // namespace
}  // namespace gaugehost_test
