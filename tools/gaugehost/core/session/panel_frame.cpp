#include "core/session/panel_frame.h"

#include <algorithm>
#include <optional>

#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/draw/sheet.h"
#include "core/session/gauge_session.h"
#include "core/session/hotspots.h"

namespace gaugehost {

namespace {

// One gauge as first drawn, at 1x: enlarged only when its turn comes to be
// placed, so that no more than one enlarged frame is held beside the panel.
struct GaugeDrawing {
    std::optional<Frame> frame;         // none when it could not be drawn
    std::optional<Hotspots> hotspots;
};

GaugeDrawing drawGauge(const std::string& path, const std::map<panel::u32, double>& variables, bool hotspots,
                       std::string& failure) {
    GaugeDrawing drawing;
    try {
        GaugeSession session(path);
        session.services().variables = variables;
        session.start();
        drawing.frame = session.frame();
        if (hotspots) drawing.hotspots.emplace(session);
    } catch (const HostError& error) {
        failure = error.what();
        drawing.frame.reset();
    }
    return drawing;
}

// A dark box with a red border and a red cross from corner to corner.
Frame missingGauge(int size) {
    constexpr Rgba fill{30, 20, 20, 255}, mark{220, 40, 40, 255};
    Frame box(size, size, fill);
    for (int i = 0; i < size; ++i) {
        box.at(i, 0) = box.at(i, size - 1) = box.at(0, i) = box.at(size - 1, i) = mark;
        box.at(i, i) = box.at(size - 1 - i, i) = mark;
    }
    return box;
}

std::uint8_t mix(std::uint8_t under, std::uint8_t over, int alpha) {
    return std::uint8_t((over * alpha + under * (255 - alpha)) / 255);
}

// Places `frame` over the opaque panel with its top-left corner at (left, top).
void placeOver(Frame& panel, const Frame& frame, int left, int top) {
    for (int row = 0; row < frame.height; ++row)
        for (int column = 0; column < frame.width; ++column) {
            const Rgba& over = frame.at(column, row);
            Rgba& under = panel.at(left + column, top + row);
            if (over.a) under = {mix(under.r, over.r, over.a), mix(under.g, over.g, over.a), mix(under.b, over.b, over.a), 255};
        }
}

}  // namespace

PanelDrawing drawPanel(const Layout& layout, const std::string& layoutPath,
                       const std::map<panel::u32, double>& variables, int scale, bool hotspots) {
    PanelDrawing drawing;
    std::vector<GaugeDrawing> gauges;
    long long width = 1, height = 1;
    for (std::size_t i = 0; i < layout.gauges.size(); ++i) {
        std::string failure;
        const std::string path = modulePathIn(layoutPath, layout.gauges[i].module);
        gauges.push_back(drawGauge(path, variables, hotspots, failure));
        // The module named as the layout names it, not as the host resolved it
        // (which may be the same text: an absolute path is taken as it is).
        failure = replacedEach(failure, path, layout.gauges[i].module);
        if (!gauges.back().frame) drawing.failures.push_back("gauge " + std::to_string(i) + " not drawn: " + failure);
        if (gauges.back().hotspots && gauges.back().hotspots->outlinesNothing())
            drawing.withoutAreas.push_back(std::to_string(i));
        const Frame* frame = gauges.back().frame ? &*gauges.back().frame : nullptr;
        width = std::max(width, ((long long)layout.gauges[i].x + (frame ? frame->width : missingGaugeSize)) * scale);
        height = std::max(height, ((long long)layout.gauges[i].y + (frame ? frame->height : missingGaugeSize)) * scale);
    }
    checkPictureSize("the panel at scale " + std::to_string(scale), width, height);
    drawing.frame = Frame(int(width), int(height), panelGround);
    for (std::size_t i = 0; i < gauges.size(); ++i) {
        GaugeDrawing& gauge = gauges[i];
        Frame frame = gauge.frame ? enlarge(*gauge.frame, scale) : missingGauge(missingGaugeSize * scale);
        if (gauge.hotspots) gauge.hotspots->draw(frame, scale);
        gauge.frame.reset();
        placeOver(drawing.frame, frame, layout.gauges[i].x * scale, layout.gauges[i].y * scale);
    }
    return drawing;
}

}  // namespace gaugehost
