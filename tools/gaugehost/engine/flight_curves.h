// A flight's curves for the page to plot along its timeline: every played
// variable's value at evenly spaced times over the flight's span.
#pragma once

#include <string>

#include "core/inputs/flight.h"

namespace gaugehost {

// At most this many values in all, the times included.
inline constexpr int flightCurveValues = 60000;
inline constexpr int flightCurveSamples = 600;

// {"is":"curves", "times":[S...], "tracks":{"TOKEN":[V...]...}}
std::string flightCurvesMessage(const Flight& flight);

}  // namespace gaugehost
