// What the element inspector is told about a gauge, from the child that
// runs it: each element's record as `gaugehost inspect` names it, the
// rectangle it drew this frame with the value each axis read and returned,
// and which element drew each pixel. Made only while a page inspects the
// gauge, and said when it changes, a few times a second at most.
#pragma once

#include <boost/json.hpp>
#include <chrono>
#include <optional>
#include <vector>

#include "core/draw/compose.h"
#include "core/session/gauge_session.h"

namespace gaugehost {

class ElementReport {
public:
    // The shortest time between two looks at what changed.
    static constexpr std::chrono::milliseconds spacing{250};
    // The most runs of the pixel map a report carries: a picture noisier
    // than that is reported by the elements' boxes alone.
    static constexpr std::size_t mostRuns = 1 << 16;

    // Turned on, the next frame is reported at once.
    void inspect(bool on);
    bool on() const { return on_; }

    // After a frame composed from `values` with `coverage`: the "elements"
    // message to say, or nothing when it is too soon or nothing changed.
    std::optional<boost::json::object> after(GaugeSession& session, const std::vector<AxisValues>& values,
                                             const Coverage& coverage);

private:
    bool on_ = false;
    std::chrono::steady_clock::time_point looked_;
    boost::json::object last_;
};

}  // namespace gaugehost
