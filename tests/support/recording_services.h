// A PanelServices table that records every call the module makes, in order,
// with its arguments as the 32-bit words the host receives. Unused slots stay
// null, so a call into one of them brings the test down.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <vector>

#include "framework/panel_services.h"

namespace gauge_test {

using enum panel::ServiceSlot;

struct ServiceCall {
    int slot;
    std::vector<panel::u32> args;
    bool operator==(const ServiceCall&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ServiceCall& call);

// The 32-bit word the host receives for a pointer argument.
template <class T>
panel::u32 word(T* pointer) {
    return static_cast<panel::u32>(reinterpret_cast<std::uintptr_t>(pointer));
}

class RecordingServices {
public:
    RecordingServices();        // becomes the table that records
    ~RecordingServices();
    RecordingServices(const RecordingServices&) = delete;
    RecordingServices& operator=(const RecordingServices&) = delete;

    panel::PanelServices table{};
    std::vector<ServiceCall> calls;
    std::map<int, int> results;                         // what each slot answers; 0 if absent
    std::function<void(const ServiceCall&)> during;     // runs inside each call, before it returns

    int record(int slot, std::vector<panel::u32> args);
    void clear() { calls.clear(); }
};

}  // namespace gauge_test
