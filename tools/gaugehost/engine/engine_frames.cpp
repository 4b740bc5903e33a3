// The engine's side of each child's section: the values go to the child
// through its board, and its newest frame comes back from its slots on the
// engine's clock, copied once into the message every page is given. A gauge
// with no new frame keeps showing its last.
#include <cstring>

#include "core/run/frame_slots.h"
#include "engine.h"

namespace gaugehost {

void Engine::giveValues(int index) {
    if (runs_[index].give(store_.values()))
        log(index, "only the first " + std::to_string(FrameSlots::boardCapacity) + " of " +
                       std::to_string(store_.values().size()) + " variables reach the gauge");
}

void Engine::takeFrames() {
    for (int index = 0; index < int(runs_.size()); ++index) {
        GaugeRun& run = runs_[index];
        const std::uint8_t* pixels = run.takeFrame();
        if (!pixels) continue;
        const std::size_t size = std::size_t(run.width()) * run.height() * 4;
        // u8 gauge, u8 0, u16 width, u16 height, u16 0, then the pixels.
        auto bytes = std::make_shared<std::string>(8 + size, '\0');
        std::string& message = *bytes;
        message[0] = char(index);
        message[2] = char(run.width() & 0xFF);
        message[3] = char(run.width() >> 8);
        message[4] = char(run.height() & 0xFF);
        message[5] = char(run.height() >> 8);
        std::memcpy(message.data() + 8, pixels, size);
        run.frame = std::move(bytes);
        framesChanged_.insert(index);
    }
}

}  // namespace gaugehost
