/*
 * Draws a whole panel into one picture. drawPanel runs each gauge in a session of its own, keeps
 * the enlarged frames, works out the panel's size from them and then blends them onto the ground
 * colour. A gauge that fails with a HostError becomes a crossed box and a line in the failures,
 * and the rest are still drawn; a panel that is too large throws instead.
 */
#include "panel_frame.h"

#include <algorithm>
#include <optional>

#include "gauge_session.h"
#include "host_error.h"
#include "hotspots.h"
#include "sheet.h"

namespace gaugehost {

namespace {

// This limits both the sum of the gauges' frames and the finished panel: gauges lying far apart
// can make a large panel out of small frames.
constexpr long long largestPanelPixels = 64ll << 20;

// The frame of one gauge, or none when it could not be drawn (`failure` says why).
std::optional<Frame> gaugeFrame(const std::string& path, const std::map<panel::u32, double>& variables, int scale,
                                bool hotspots, std::string& failure) {
    try {
        // The session ends with this block, and only the enlarged copy of its frame is handed on.
        // The variables are set before start(), and the hotspots are drawn after enlarging, at the
        // final scale.
        GaugeSession session(path);
        session.services().variables = variables;
        session.start();
        Frame frame = enlarge(session.frame(), scale);
        if (hotspots) Hotspots(session).draw(frame, scale);
        return frame;
    } catch (const HostError& error) {
        failure = error.what();
        return std::nullopt;
    }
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
    // Alpha 0 keeps `under` and 255 gives `over`; 200 over 100 at alpha 128 gives 38300 / 255, cut
    // to 150.
    return std::uint8_t((over * alpha + under * (255 - alpha)) / 255);
}

// Places `frame` over the opaque panel with its top-left corner at (left, top).
void placeOver(Frame& panel, const Frame& frame, int left, int top) {
    // Nothing is clipped here, so the caller must have made the panel large enough for the whole
    // frame.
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
    std::vector<Frame> frames;
    long long keptPixels = 0;      // of the gauges' frames, all kept until the panel's size is known
    for (std::size_t i = 0; i < layout.gauges.size(); ++i) {
        std::string failure;
        std::optional<Frame> frame =
            gaugeFrame(modulePathIn(layoutPath, layout.gauges[i].module), variables, scale, hotspots, failure);
        if (!frame) drawing.failures.push_back("gauge " + std::to_string(i) + " not drawn: " + failure);
        // The box keeps `frames` in step with layout.gauges, since the loops below use one index
        // for both.
        frames.push_back(frame ? std::move(*frame) : missingGauge(missingGaugeSize * scale));
        keptPixels += (long long)frames.back().width * frames.back().height;
        // Checked after each gauge, so that an oversized panel stops before the remaining gauges
        // are run and their frames kept.
        if (keptPixels > largestPanelPixels)
            throw HostError("the panel's " + std::to_string(layout.gauges.size()) + " gauges would take more than " +
                            std::to_string(largestPanelPixels >> 20) + "M pixels at scale " + std::to_string(scale) +
                            ", too many to draw");
    }
    // Starting from 1 gives a layout without gauges a picture of one pixel.
    long long width = 1, height = 1;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Places are in unscaled pixels but the frames are already enlarged: x 100 at scale 2 with
        // a frame 300 wide reaches 500.
        width = std::max(width, (long long)layout.gauges[i].x * scale + frames[i].width);
        height = std::max(height, (long long)layout.gauges[i].y * scale + frames[i].height);
    }
    if (width * height > largestPanelPixels)
        throw HostError("the panel would be " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels at scale " + std::to_string(scale) + ", too large to draw");
    drawing.frame = Frame(int(width), int(height), panelGround);
    // Gauges are placed in layout order, so a later one covers an earlier one where they overlap.
    for (std::size_t i = 0; i < frames.size(); ++i)
        placeOver(drawing.frame, frames[i], layout.gauges[i].x * scale, layout.gauges[i].y * scale);
    return drawing;
}

}  // namespace gaugehost
