// One gauge of a loaded module, bound to the stand-in host's services and
// driven as the host drives it: the first gauge that `Linkage` lists, its
// element tree walked and its bitmaps decoded before any of its code runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/draw/compose.h"
#include "core/host/element_tree.h"
#include "core/host/host_services.h"
#include "core/host/loaded_module.h"
#include "core/host/mouse_table.h"
#include "core/run/gate.h"
#include "core/run/guard.h"

namespace gaugehost {

// The first 0x0F entry of ImportTable, into which the host writes its table;
// null with `problem` set when the table holds none or no zero pair ends it.
panel::ImportEntry* servicesEntry(const LoadedModule& module, std::string* problem);

// Calls a routine, value callback or handler of the loaded module through
// the gate, as one announced step of the guard: `step` names it in every
// report. Throws HostError, without calling it, when its address does not lie
// in the module's code; a breach of the calling convention goes to
// guard::breached and the call's result is kept.
gate::Call callModule(const std::string& step, const void* routine, const u32* arguments, u32 count, bool real);

template <class Result, class... Parameters, class... Arguments>
Result guarded(const std::string& step, Result(__stdcall* routine)(Parameters...), Arguments... arguments) {
    static_assert(sizeof...(Parameters) == sizeof...(Arguments));
    const u32 words[] = {gate::word(arguments)..., 0};
    const gate::Call call =
        callModule(step, reinterpret_cast<const void*>(routine), words, sizeof...(Arguments), std::is_floating_point_v<Result>);
    if constexpr (std::is_floating_point_v<Result>)
        return call.real;
    else if constexpr (!std::is_void_v<Result>)
        return Result(call.result);
}

class GaugeSession {
public:
    // Throws HostError when the module cannot be loaded, its records cannot
    // be walked or a bitmap cannot be drawn (`gaugehost check` tells more).
    explicit GaugeSession(const std::string& path);
    ~GaugeSession();

    LoadedModule& module() { return *module_; }
    panel::GaugeHeader& gauge() { return *gauge_; }
    const ElementTree& tree() const { return tree_; }
    const Scene& scene() const { return *scene_; }
    HostServices& services() { return services_; }

    // onQuery, onInstall, onInitialize and onUpdate, as the host starts a gauge.
    void start();
    // onUpdate, onGenerate and onDraw, as the host drives a gauge each frame.
    void drive();
    // onKill, as the host ends a gauge.
    void kill();
    // The area's handler, called for a click at `point` with `flags`.
    void click(const MouseArea& area, panel::Point point, panel::u32 flags);
    // What the area's handler asks of the host when its box is clicked in
    // the middle with the area's own flags (nothing for a handler outside
    // the module's code); the calls are not kept in services().calls. The
    // call is timed, and blamed, as "handler of mouse area N (probe)", apart
    // from the clicks.
    std::vector<ServiceCall> probe(const MouseArea& area);

    // Stores each moving axis's variable (services().variables) in its binding
    // and calls its callback; one entry per element, in tree order.
    std::vector<AxisValues> evaluate();
    Frame frame() { return scene_->compose(evaluate()); }

    // The table the module registered, or an empty one.
    MouseTable mouseTable() const;

private:
    std::unique_ptr<LoadedModule> module_;
    panel::GaugeHeader* gauge_ = nullptr;
    panel::ImportEntry* entry_ = nullptr;
    ElementTree tree_;
    std::unique_ptr<Scene> scene_;
    HostServices services_;
};

}  // namespace gaugehost
