/*
 * Builds the inspector's message from a drawn frame: after() joins each element of the session's
 * tree with its pictures from the scene, its drawn box and its axes, then adds the pixel map. Two
 * checks keep it quiet: one on the time since the last look, before any work, and one comparing
 * the finished message with the last one returned.
 */
#include "element_report.h"

#include <cmath>

#include "protocol.h"

namespace gaugehost {

namespace json = boost::json;
using namespace panel;

namespace {

// JSON has no infinity: a value that is not finite is said in words.
json::value number(double value) {
    if (std::isfinite(value)) return value;
    return std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
}

json::array boxOf(const Box& box) { return {box.x, box.y, box.width, box.height}; }

json::object pictureRecord(u32 id, const Picture& picture) {
    return {{"id", id}, {"width", picture.width}, {"height", picture.height}};
}

// Goes by the first letter of the axis's name; whatever is neither x nor y takes the third value.
double drawnBy(const AxisValues& values, const char* axis) {
    return axis[0] == 'x' ? values.x : axis[0] == 'y' ? values.y : values.third;
}

json::array axisRecords(const LoadedModule& module, const std::vector<ElementAxis>& axes, std::size_t element,
                        const AxisValues& values) {
    json::array records;
    for (const ElementAxis& axis : axes) {
        // The axes come as one list for the whole tree, so each element picks out its own.
        if (axis.index != element) continue;
        const void* callback = reinterpret_cast<const void*>(axis.callback);
        records.push_back(json::object{
            {"axis", axis.name},
            {"token", axis.binding->token},
            {"value", number(axis.binding->value)},
            {"callback", callback ? json::value(module.describe(callback)) : json::value(nullptr)},
            {"returned", callback ? number(drawnBy(values, axis.name)) : json::value(nullptr)}});
    }
    return records;
}

}  // namespace

void ElementReport::inspect(bool on) {
    on_ = on;
    // Clearing the time and the message resets what both checks in after() compare with, so a
    // picture that has not changed is still reported to a newly opened inspector.
    looked_ = {};
    last_.clear();
}

std::optional<json::object> ElementReport::after(GaugeSession& session, const std::vector<AxisValues>& values,
                                                 const Coverage& coverage) {
    const auto now = std::chrono::steady_clock::now();
    if (!on_ || now - looked_ < spacing) return std::nullopt;
    // Set before the comparison below, so a look that finds nothing new also counts towards the
    // spacing.
    looked_ = now;
    const Scene& scene = session.scene();
    const LoadedModule& module = session.module();
    const std::vector<ElementAxis> axes = axesOf(session.tree());
    json::array elements;
    // values needs an entry for each element, in the tree's order.
    for (std::size_t i = 0; i < session.tree().elements.size(); ++i) {
        const ElementHeader& header = *session.tree().elements[i].header;
        const Picture* window = scene.window(i);
        elements.push_back(json::object{
            {"index", i},
            {"depth", session.tree().elements[i].depth},
            {"name", nameOf(header)},
            {"at", module.describe(&header)},
            {"kind", kindName(header.kind)},
            {"id", header.resourceId},
            {"position", json::array{header.position.x, header.position.y}},
            {"imageFlags", header.imageFlags},
            {"bitmap", pictureRecord(header.resourceId, scene.image(i))},
            {"window", window ? json::value(pictureRecord(header.resourceId + windowBitmapOffset, *window))
                              : json::value(nullptr)},
            {"box", boxOf(scene.drawnBox(i, scene.place(i, values[i])))},
            {"axes", axisRecords(module, axes, i, values[i])}});
    }
    json::value owners = nullptr;
    // Each run is counted as two numbers, so the limit is 2 * 65536 = 131072; past it owners stays
    // null.
    if (const std::vector<std::int64_t> runs = runsOf(coverage); runs.size() <= 2 * mostRuns)
        owners = json::array(runs.begin(), runs.end());
    json::object message = protocol::message(protocol::ChildReport::elements,
                                              {{"width", coverage.width}, {"height", coverage.height},
                                               {"elements", std::move(elements)}, {"owners", std::move(owners)}});
    // Whole messages are compared, so one changed value sends every element again.
    if (message == last_) return std::nullopt;
    last_ = message;
    return message;
}

}  // namespace gaugehost
