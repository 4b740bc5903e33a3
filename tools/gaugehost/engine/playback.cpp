/*
 * Moves a position along a flight, wrapping or stopping at its end.
 */
#include "playback.h"

#include <cmath>

namespace gaugehost {

void Playback::advance(double wallSeconds, const Flight& flight) {
    position += wallSeconds * speed;
    if (position < flight.end()) return;
    const double span = flight.end() - flight.start();
    if (loop && span > 0) {
        // With a flight from 10 to 70, position 75 becomes 10 + fmod(65, 60) = 15, keeping the
        // overshoot.
        position = flight.start() + std::fmod(position - flight.start(), span);
    } else {
        position = flight.end();
        playing = false;
    }
}

}  // namespace gaugehost
