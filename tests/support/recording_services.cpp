/*
 * Each filled slot points to its own __stdcall function, which turns its arguments into 32-bit
 * words and passes them, with its slot number, to one recorder. A slot has no context argument, so
 * that recorder is found through a pointer shared by the file. The newest recorder holds it and
 * must outlive the calls the module makes.
 */
#include "recording_services.h"

#include <cstdint>
#include <type_traits>

namespace gauge_test {

namespace {

RecordingServices* current = nullptr;

template <class T>
panel::u32 toWord(T value) {
    if constexpr (std::is_pointer_v<T>)
        return word(value);
    else
        return static_cast<panel::u32>(value);
}

template <int slot, class... Args>
int __stdcall recordCall(Args... args) {
    return current->record(slot, {toWord(args)...});
}

template <int slot, class... Args>
void fill(int(__stdcall*& field)(Args...)) {
    // Args come from the field's own type, so the function pops exactly what its caller pushed, as
    // __stdcall requires on 32-bit x86.
    field = &recordCall<slot, Args...>;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ServiceCall& call) {
    out << "slot " << call.slot << "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) out << (i ? ", " : "") << "0x" << std::hex << call.args[i] << std::dec;
    return out << ")";
}

RecordingServices::RecordingServices() {
    fill<QueryElements>(table.queryElements);
    fill<InstallElements>(table.installElements);
    fill<InitializeElements>(table.initializeElements);
    fill<UpdateElements>(table.updateElements);
    fill<GenerateElements>(table.generateElements);
    fill<DrawElements>(table.drawElements);
    fill<KillElements>(table.killElements);
    fill<InstallMouseRects>(table.installMouseRects);
    fill<RegisterMouseRects>(table.registerMouseRects);
    fill<UnregisterMouseRects>(table.unregisterMouseRects);
    fill<PanelRequest>(table.panelRequest);
    fill<SendEvent>(table.sendEvent);
    fill<RefreshVariable>(table.refreshVariable);
    current = this;
}

RecordingServices::~RecordingServices() {
    // A newer recorder may have taken over, and its calls must keep arriving.
    if (current == this) current = nullptr;
}

int RecordingServices::record(int slot, std::vector<panel::u32> args) {
    calls.push_back({slot, std::move(args)});
    // The hook gets a reference into calls, which a nested service call or clear() can invalidate.
    if (during) during(calls.back());
    auto result = results.find(slot);
    return result == results.end() ? 0 : result->second;
}

}  // namespace gauge_test
