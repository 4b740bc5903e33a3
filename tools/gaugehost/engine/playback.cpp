#include "playback.h"

#include <cmath>

namespace gaugehost {

void Playback::seek(double seconds) {
    flown = seconds;
    position = std::round(seconds * 1000) / 1000;
}

void Playback::advance(double wallSeconds, const Flight& flight) {
    seek(flown + wallSeconds * speed);
    if (flown < flight.end()) return;
    const double span = flight.end() - flight.start();
    if (loop && span > 0) {
        seek(flight.start() + std::fmod(flown - flight.start(), span));
    } else {
        seek(flight.end());
        playing = false;
    }
}

}  // namespace gaugehost
