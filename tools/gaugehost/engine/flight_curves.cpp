/*
 * Samples the flight step by step and regroups each step's values by token into one JSON message.
 */
#include "flight_curves.h"

#include <algorithm>
#include <boost/json.hpp>

#include "protocol.h"

namespace gaugehost {

namespace json = boost::json;

std::string flightCurvesMessage(const Flight& flight) {
    const int tokens = int(flight.at(flight.start()).size());
    // The times count as one more track: 149 tokens give 60000 / 150 = 400 samples. At least two
    // keep the division by samples - 1 below from being by zero.
    const int samples = std::max(2, std::min(flightCurveSamples, flightCurveValues / (tokens + 1)));
    json::array times;
    json::object tracks;
    for (int i = 0; i < samples; ++i) {
        const double time = flight.start() + (flight.end() - flight.start()) * i / (samples - 1);
        times.push_back(time);
        for (const auto& [token, value] : flight.at(time)) {
            json::value& track = tracks[std::to_string(token)];
            // A token's first lookup inserts null, which becomes its array here.
            if (track.is_null()) track = json::array();
            track.as_array().push_back(value);
        }
    }
    return protocol::encode(protocol::PageReport::curves, {{"times", times}, {"tracks", tracks}});
}

}  // namespace gaugehost
