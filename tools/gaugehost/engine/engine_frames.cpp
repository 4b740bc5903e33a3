// The engine's side of each child's section (core/run/child_section.h): the
// values go to the child through its board, and its newest frame comes back
// from its slots on the engine's clock, copied once into the message every
// page is given. A gauge with no new frame keeps showing its last.
#include <cstring>

#include "core/base/host_error.h"
#include "engine.h"

namespace gaugehost {

namespace json = boost::json;

bool Engine::openSection(int index, const json::object& ready) {
    Gauge& gauge = gauges_[index];
    try {
        const json::value* frames = ready.if_contains("frames");
        if (!frames || !frames->is_number()) throw HostError("the module's process named no frames");
        // The pages' frame header gives each side in 16 bits.
        if (gauge.width > 0xFFFF || gauge.height > 0xFFFF)
            throw HostError("a gauge of " + std::to_string(gauge.width) + " x " + std::to_string(gauge.height) +
                            " pixels is too large to show");
        gauge.section = std::make_unique<ChildSection>(gauge.child->adopt(frames->to_number<std::uint32_t>()),
                                                       gauge.width, gauge.height);
    } catch (const std::exception& error) {
        fail(index, error.what());
        return false;
    }
    gauge.variablesCut = false;
    giveValues(gauge);
    return true;
}

void Engine::giveValues(Gauge& gauge) {
    if (!gauge.section || gauge.section->slots().give(values_) || gauge.variablesCut) return;
    gauge.variablesCut = true;
    log(int(&gauge - gauges_.data()), "only the first " + std::to_string(FrameSlots::boardCapacity) +
                                          " of " + std::to_string(values_.size()) + " variables reach the gauge");
}

void Engine::takeFrames() {
    for (int index = 0; index < int(gauges_.size()); ++index) {
        Gauge& gauge = gauges_[index];
        if (!gauge.section || !gauge.section->slots().take()) continue;
        const FrameSlots& slots = gauge.section->slots();
        // u8 gauge, u8 0, u16 width, u16 height, u16 0, then the pixels.
        auto bytes = std::make_shared<std::string>(8 + slots.frameBytes(), '\0');
        std::string& message = *bytes;
        message[0] = char(index);
        message[2] = char(gauge.width & 0xFF);
        message[3] = char(gauge.width >> 8);
        message[4] = char(gauge.height & 0xFF);
        message[5] = char(gauge.height >> 8);
        std::memcpy(message.data() + 8, slots.front(), slots.frameBytes());
        gauge.frame = std::move(bytes);
        framesChanged_.insert(index);
    }
}

}  // namespace gaugehost
