#include "core/session/gauge_session.h"

#include <string_view>

#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/run/guard.h"

namespace gaugehost {

using namespace panel;

panel::ImportEntry* servicesEntry(const LoadedModule& module, std::string* problem) {
    const ImportWalk walk = module.imports();
    if (!walk.end)
        *problem = "ImportTable has no zero pair ending it within its section";
    else if (!walk.services)
        *problem = "ImportTable asks for no panel services (service 0x0F)";
    // An entry found in a table without an end is not handed out, so each null answer comes with
    // `problem` set.
    return walk.end ? walk.services : nullptr;
}

gate::Call callModule(const std::string& step, const void* routine, const u32* arguments, u32 count, bool real) {
    const LoadedModule* module = LoadedModule::loaded();
    if (!routine) throw HostError(step + " is NULL");
    if (!module || !module->executable(routine))
        throw HostError(step + " (" + (module ? module->describe(routine) : hex(std::uintptr_t(routine))) +
                        ") does not lie in the module's code");
    gate::Call call{.routine = routine, .arguments = arguments, .count = count, .returnsReal = real};
    // The step is announced before control passes to the module and closed as soon as it returns.
    // The guard is idle by the time a breach is looked for, which is why the step's name is passed
    // to breached() again.
    guard::step(step);
    gate::run(call);
    guard::idle();
    if (const std::string breach = gate::breach(call); !breach.empty()) guard::breached(step, breach);
    return call;
}

GaugeSession::GaugeSession(const std::string& path) : module_(std::make_unique<LoadedModule>(path)) {
    const std::string name = shownPath(module_->path());
    GaugeList gauges = listGauges(*module_);
    if (gauges.gauges.empty()) throw HostError(name + ": " + gauges.problems.front());
    gauge_ = gauges.gauges.front();
    tree_ = walkTree(*module_, *gauge_);
    if (!tree_.sound()) throw HostError(name + ": " + tree_.problems.front() + " (gaugehost check tells more)");
    try {
        scene_ = std::make_unique<Scene>(*module_, tree_);
    } catch (const HostError& error) {
        throw HostError(name + ": " + error.what());
    }
    std::string problem;
    entry_ = servicesEntry(*module_, &problem);
    if (!entry_) throw HostError(name + ": " + problem);
    if (!LoadedModule::writable(&entry_->services, sizeof entry_->services))
        throw HostError(name + ": ImportTable lies in read-only memory; the host cannot write its services address");
    services_.mayWrite = [](const void* address, std::size_t size) { return LoadedModule::writable(address, size); };
    entry_->services = services_.table();
}

GaugeSession::~GaugeSession() {
    // Members are destroyed in reverse order, so services_ goes before module_. Clearing the entry
    // first keeps the module from holding the table's address after its owner is gone.
    if (entry_) entry_->services = nullptr;
}

void GaugeSession::start() {
    const GaugeRoutines& routines = gauge_->routines;
    guarded("onQuery", routines.onQuery);
    guarded("onInstall", routines.onInstall, 0);
    guarded("onInitialize", routines.onInitialize);
    guarded("onUpdate", routines.onUpdate);
}

void GaugeSession::drive() {
    const GaugeRoutines& routines = gauge_->routines;
    guarded("onUpdate", routines.onUpdate);
    guarded("onGenerate", routines.onGenerate, 0);
    guarded("onDraw", routines.onDraw);
}

void GaugeSession::kill() { guarded("onKill", gauge_->routines.onKill); }

void GaugeSession::click(const MouseArea& area, panel::Point point, panel::u32 flags) {
    guarded("handler of mouse area " + std::to_string(area.entry), area.rect->handler, &point, flags);
}

std::vector<ServiceCall> GaugeSession::probe(const MouseArea& area) {
    if (!area.rect->handler || !module_->executable(reinterpret_cast<const void*>(area.rect->handler))) return {};
    const std::size_t before = services_.calls.size();
    panel::Point middle{int(area.box.x + std::int64_t(area.box.width) / 2),
                        int(area.box.y + std::int64_t(area.box.height) / 2)};
    guarded("handler of mouse area " + std::to_string(area.entry) + " (probe)", area.rect->handler, &middle,
            area.rect->flags);
    std::vector<ServiceCall> asked(services_.calls.begin() + std::ptrdiff_t(before), services_.calls.end());
    services_.calls.resize(before);
    return asked;
}

namespace {

double evaluateAxis(const ElementAxis& axis, const HostServices& services) {
    VariableBinding& binding = *axis.binding;
    // A binding in read-only memory keeps the value the module gave it, and that value is then
    // used below.
    if (LoadedModule::writable(&binding, sizeof binding)) binding.value = services.valueOf(binding.token);
    if (!axis.callback) return binding.value;
    // The callback gets the binding itself, so it sees the value just stored; its own result, not
    // the binding's value, places the axis.
    return guarded(axis.step(), axis.callback, &binding);
}

}  // namespace

// Every axis evaluated as the host does: x, y and, for a sprite, the third that turns it.
std::vector<AxisValues> GaugeSession::evaluate() {
    std::vector<AxisValues> values(tree_.elements.size());
    // axis.index picks the element, so several axes of one element fill different fields of the
    // same entry. Fields without an axis keep their defaults.
    for (const ElementAxis& axis : axesOf(tree_)) {
        const double value = evaluateAxis(axis, services_);
        if (axis.name == std::string_view("x")) values[axis.index].x = value;
        if (axis.name == std::string_view("y")) values[axis.index].y = value;
        if (axis.name == std::string_view("third")) values[axis.index].third = value;
    }
    return values;
}

MouseTable GaugeSession::mouseTable() const {
    if (!services_.registeredTable) return {};
    return walkMouseTable(*module_, services_.registeredTable);
}

}  // namespace gaugehost
