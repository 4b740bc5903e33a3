// What --hotspots draws over a frame: each mouse area outlined and numbered
// as inspect and click number it ("1"), with the name of the value its
// handler sends where gaugehost knows it ("1 RET": the flap detent that box
// selects, whatever the artwork under it reads).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/session/gauge_session.h"

namespace gaugehost {

// The name of the value a call sets where gaugehost knows it: "RET" for the
// flap event that sets variable 329 to 0; empty otherwise.
std::string markOf(const ServiceCall& call);

class Hotspots {
public:
    // Calls each area's handler once, with the area's own flags, to learn
    // what it sends. Keeps copies of the boxes: it draws after the session
    // has ended too.
    explicit Hotspots(GaugeSession& session);
    void draw(Frame& frame, int scale) const;
    // True when the module has no mouse areas: there is nothing to outline.
    bool outlinesNothing() const { return boxes_.empty(); }

private:
    std::optional<panel::Box> parent_;
    std::vector<panel::Box> boxes_;
    std::vector<std::string> labels_;
};

}  // namespace gaugehost
