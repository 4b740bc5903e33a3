// The stand-in host's own panel services: what a module asks of the host,
// logged in order, with the host's side of each service done as the records
// expect it (the root's host slot filled during installElements, the mouse
// table taken at install, variables served to refreshVariable).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/panel_services.h"

namespace gaugehost {

using panel::u32;

using enum panel::ServiceSlot;

// Slots past the table's last that a module might still read, each a trap.
inline constexpr int trappedSlotsBeyond = 64;

struct ServiceCall {
    int slot;
    std::vector<u32> args;
};

// "sendEvent 0x100A2 5459", "panelRequest 200": a call as a user reads it.
std::string describe(const ServiceCall& call);
const char* slotName(int slot);

// The host image record whose address goes into the root's first host slot.
struct HostImage {
    u32 words[16];
};

class HostServices {
public:
    HostServices();             // becomes the table the services answer for
    ~HostServices();
    HostServices(const HostServices&) = delete;
    HostServices& operator=(const HostServices&) = delete;

    panel::PanelServices* table() { return &table_.services; }

    // What refreshVariable and the value fetch give each token; others read 0.
    std::map<u32, double> variables;
    double valueOf(u32 token) const;
    // How often each token has been read, by a binding or refreshVariable.
    mutable std::map<u32, long long> reads;

    std::vector<ServiceCall> calls;
    HostImage hostImage{};
    // What a slot answers instead of its usual result, for a check that each
    // routine hands back what its last call answered.
    std::map<int, int> answers;

    // The mouse table as the module handed it over at install, and whether
    // it is registered now.
    panel::MouseRect* installedTable = nullptr;
    panel::MouseRect* registeredTable = nullptr;

    // Decides whether the host may write a record (a read-only one is left
    // alone, so that a broken module is reported rather than crashing the host).
    std::function<bool(const void*, std::size_t)> mayWrite;

    // Called when the module calls a slot the host does not serve, to report
    // it and end the process: it must not return. Each program that runs
    // module code sets it; unset, the process aborts.
    static void (*unserved)(int slot);

    int answer(int slot, std::vector<u32> args);

private:
    int serve(int slot, const std::vector<u32>& args);

    struct Table {
        panel::PanelServices services;
        void* beyond[trappedSlotsBeyond];
    };
    Table table_{};
};

}  // namespace gaugehost
