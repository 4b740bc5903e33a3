#include "gauge_module.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace gauge_test {

namespace {
std::string dist;
}

void setDistFolder(const std::string& folder) { dist = folder; }
const std::string& distFolder() { return dist; }
std::string modulePath(const std::string& module) { return dist + "\\" + module + ".gau"; }

bool writable(const void* address, std::size_t size) {
    MEMORY_BASIC_INFORMATION info{};
    if (!VirtualQuery(address, &info, sizeof info)) return false;
    const DWORD writableProtections = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    auto* end = static_cast<const BYTE*>(address) + size;
    // The range must end within the region VirtualQuery describes, so one that runs on into a
    // second region answers false even if that is writable too.
    return (info.Protect & writableProtections) && end <= static_cast<const BYTE*>(info.BaseAddress) + info.RegionSize;
}

bool inCode(HMODULE module, const void* address) {
    HMODULE owner = nullptr;
    MEMORY_BASIC_INFORMATION info{};
    const DWORD executable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCSTR>(address), &owner) &&
           owner == module && VirtualQuery(address, &info, sizeof info) && (info.Protect & executable);
}

GaugeModule::GaugeModule(const std::string& module) : handle_(LoadLibraryA(modulePath(module).c_str())) {
    // Throwing from the constructor means the destructor never runs, so FreeLibrary is not called
    // with a null handle.
    if (!handle_) throw std::runtime_error("cannot load " + modulePath(module));
}

GaugeModule::~GaugeModule() { FreeLibrary(handle_); }

panel::ImportTable& GaugeModule::importTable() const {
    return *reinterpret_cast<panel::ImportTable*>(GetProcAddress(handle_, "ImportTable"));
}

panel::Linkage& GaugeModule::linkage() const {
    return *reinterpret_cast<panel::Linkage*>(GetProcAddress(handle_, "Linkage"));
}

std::vector<panel::ElementHeader*> GaugeModule::children(const panel::ElementHeader& element) {
    std::vector<panel::ElementHeader*> list;
    if (element.children)
        for (panel::ElementHeader** child = element.children; *child; ++child) list.push_back(*child);
    return list;
}

}  // namespace gauge_test
