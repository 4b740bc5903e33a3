#include "core/host/host_services.h"

#include <cstdlib>
#include <utility>

#include "core/base/host_error.h"
#include "core/run/gate.h"

namespace gaugehost {

namespace {

HostServices* current = nullptr;

// The host's own code runs while it serves: a fault here is gaugehost's.
template <int slot, class... Args>
int __stdcall serve(Args... args) {
    gate::Running host(false);
    return current->answer(slot, {gate::word(args)...});
}

template <int slot, class... Args>
void fill(int(__stdcall*& field)(Args...)) {
    field = &serve<slot, Args...>;
}

// A slot the host does not serve: its argument count is unknown, so the call
// can never return safely.
template <int slot>
void __stdcall trap() {
    if (HostServices::unserved) HostServices::unserved(slot);
    std::abort();
}

template <std::size_t first, std::size_t... n>
void fillTraps(void** slots, std::index_sequence<n...>) {
    ((slots[n] = reinterpret_cast<void*>(&trap<int(first + n)>)), ...);
}

}  // namespace

void (*HostServices::unserved)(int slot) = nullptr;

const char* slotName(int slot) {
    switch (slot) {
        case QueryElements: return "queryElements";
        case InstallElements: return "installElements";
        case InitializeElements: return "initializeElements";
        case UpdateElements: return "updateElements";
        case GenerateElements: return "generateElements";
        case DrawElements: return "drawElements";
        case KillElements: return "killElements";
        case InstallMouseRects: return "installMouseRects";
        case RegisterMouseRects: return "registerMouseRects";
        case UnregisterMouseRects: return "unregisterMouseRects";
        case PanelRequest: return "panelRequest";
        case SendEvent: return "sendEvent";
        case RefreshVariable: return "refreshVariable";
        default: return "unserved slot";
    }
}

std::string describe(const ServiceCall& call) {
    std::string text = slotName(call.slot);
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        // Event identifiers read as the host codes they are; numbers as numbers.
        const bool asHex = call.slot != PanelRequest && !(call.slot == SendEvent && i == 1);
        text += ' ';
        text += asHex ? hex(call.args[i]) : std::to_string(call.args[i]);
    }
    return text;
}

HostServices::HostServices() {
    panel::PanelServices& s = table_.services;
    fill<QueryElements>(s.queryElements);
    fill<InstallElements>(s.installElements);
    fill<InitializeElements>(s.initializeElements);
    fill<UpdateElements>(s.updateElements);
    fill<GenerateElements>(s.generateElements);
    fill<DrawElements>(s.drawElements);
    fill<KillElements>(s.killElements);
    fill<InstallMouseRects>(s.installMouseRects);
    fill<RegisterMouseRects>(s.registerMouseRects);
    fill<UnregisterMouseRects>(s.unregisterMouseRects);
    fill<PanelRequest>(s.panelRequest);
    fill<SendEvent>(s.sendEvent);
    fill<RefreshVariable>(s.refreshVariable);
    fillTraps<0>(s.unusedBeforeElements, std::make_index_sequence<24>());
    fillTraps<30>(&s.unusedSlot30, std::make_index_sequence<1>());
    fillTraps<37>(s.unusedSlots37To39, std::make_index_sequence<3>());
    fillTraps<41>(table_.beyond, std::make_index_sequence<trappedSlotsBeyond>());
    current = this;
}

HostServices::~HostServices() {
    if (current == this) current = nullptr;
}

double HostServices::valueOf(u32 token) const {
    ++reads[token];
    auto found = variables.find(token);
    return found == variables.end() ? 0.0 : found->second;
}

int HostServices::answer(int slot, std::vector<u32> args) {
    calls.push_back({slot, args});
    const int result = serve(slot, args);
    const auto instead = answers.find(slot);
    return instead == answers.end() ? result : instead->second;
}

int HostServices::serve(int slot, const std::vector<u32>& args) {
    auto writable = [&](u32 address, std::size_t size) {
        return address && (!mayWrite || mayWrite(reinterpret_cast<void*>(address), size));
    };
    switch (slot) {
        case InstallElements:
            // The root is a static image: its first host slot lies at offset 60.
            if (writable(args[0] + offsetof(panel::StaticImageElement, hostSlots), sizeof(u32)))
                reinterpret_cast<panel::StaticImageElement*>(args[0])->hostSlots[0] =
                    static_cast<u32>(reinterpret_cast<std::uintptr_t>(&hostImage));
            return 1;
        case InstallMouseRects:
            installedTable = reinterpret_cast<panel::MouseRect*>(args[0]);
            return 1;
        case RegisterMouseRects:
            registeredTable = reinterpret_cast<panel::MouseRect*>(args[0]);
            return 1;
        case UnregisterMouseRects:
            if (registeredTable == reinterpret_cast<panel::MouseRect*>(args[0])) registeredTable = nullptr;
            return 1;
        case RefreshVariable:
            if (writable(args[0], sizeof(panel::VariableBinding))) {
                auto* binding = reinterpret_cast<panel::VariableBinding*>(args[0]);
                binding->value = valueOf(binding->token);
            }
            return 1;
        default:
            return 1;
    }
}

}  // namespace gaugehost
