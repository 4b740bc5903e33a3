// Where the playback of a flight stands: the one record of it the engine
// keeps, so that whatever restarts a gauge can give it the same position.
// Playback runs on the flight's own time: the wall clock only moves the
// position on while playing, and the variables come from the position alone.
#pragma once

#include <set>

#include "core/inputs/flight.h"
#include "framework/host_types.h"

namespace gaugehost {

struct Playback {
    double position = 0;                // seconds of the flight's own time, to the millisecond (seek, advance)
    bool playing = false;
    double speed = 1;                   // flight seconds a wall second
    bool loop = false;
    std::set<panel::u32> taken;         // played variables the user holds by hand
    double flown = 0;                   // the position before its rounding, so that the steps add up

    static constexpr double slowest = 0.25, fastest = 8;

    // The position at `seconds`, to the nearest millisecond: every position
    // a page is shown reads back from a command's `--at` as the same number.
    void seek(double seconds);
    // Moves the position on by `wallSeconds` at the speed; past the end it
    // starts again from the start when looping, else stops at the end.
    void advance(double wallSeconds, const Flight& flight);
};

}  // namespace gaugehost
