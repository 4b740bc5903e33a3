#include "core/host/loaded_module.h"

#include <cstring>

#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/base/whole_file.h"
#include "core/run/gate.h"
#include "core/run/guard.h"

namespace gaugehost {

namespace {

const LoadedModule* current = nullptr;

// The loader's refusals in the tool's own words (the system's texts carry
// placeholders such as "%1").
std::string refusal(DWORD error) {
    switch (error) {
        case ERROR_BAD_EXE_FORMAT:
        case ERROR_EXE_MARKED_INVALID: return "its image is not one it can map";
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
        case ERROR_COMMITMENT_LIMIT: return "not enough memory to map its image";
        case ERROR_DLL_INIT_FAILED: return "its DllMain reports failure";
        case ERROR_MOD_NOT_FOUND:
        case ERROR_PROC_NOT_FOUND: return "it imports what this system does not have";
        default: return "Windows error " + std::to_string(error);
    }
}

bool pagesReadable(const BYTE* begin, const BYTE* end) {
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                           PAGE_EXECUTE_WRITECOPY;
    for (const BYTE* at = begin; at < end;) {
        MEMORY_BASIC_INFORMATION info{};
        if (!VirtualQuery(at, &info, sizeof info) || info.State != MEM_COMMIT || !(info.Protect & readable) ||
            (info.Protect & PAGE_GUARD))
            return false;
        at = static_cast<const BYTE*>(info.BaseAddress) + info.RegionSize;
    }
    return true;
}

}  // namespace

LoadedModule::LoadedModule(const std::string& path) : LoadedModule(PeFile(path)) {}

LoadedModule::LoadedModule(PeFile file) : file_(std::move(file)) {
    const std::string& path = file_.path();
    if (!file_.faults().empty()) throw HostError(shownPath(path) + ": " + file_.faults().front(), RuleId::File);
    const ExportEntry* importTable = file_.findExport("ImportTable");
    const ExportEntry* linkage = file_.findExport("Linkage");
    if (!importTable || !linkage)
        throw HostError(shownPath(path) + ": does not export ImportTable and Linkage by name: not a gauge module",
                        RuleId::Exports);

    guard::step("loading the module");
    {
        gate::Running module(true);
        handle_ = LoadLibraryExW(wideOf(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    const DWORD error = GetLastError();
    guard::idle();
    if (!handle_) throw HostError(shownPath(path) + ": the Windows loader refuses it: " + refusal(error), RuleId::Load);

    auto* base = reinterpret_cast<const BYTE*>(handle_);
    for (const SectionEntry& entry : file_.sections()) {
        const BYTE* begin = base + entry.virtualAddress;
        const BYTE* end = begin + entry.virtualSize;
        sections_.push_back({entry.name, begin, end, entry.characteristics, pagesReadable(begin, end)});
    }
    importTable_ = reinterpret_cast<panel::ImportTable*>(const_cast<BYTE*>(base) + importTable->rva);
    linkage_ = reinterpret_cast<panel::Linkage*>(const_cast<BYTE*>(base) + linkage->rva);
    const char* outside = !inImage(importTable_, sizeof(panel::ImportEntry)) ? "ImportTable"
                          : !inImage(linkage_, sizeof(panel::Linkage))         ? "Linkage"
                                                                               : nullptr;
    if (outside) {
        const std::string where = describe(outside == std::string("Linkage") ? (const void*)linkage_ : importTable_);
        {
            gate::Running module(true);
            FreeLibrary(handle_);
        }
        throw HostError(shownPath(path) + ": the export " + outside + " (" + where +
                        ") does not lie whole in a readable section of the module",
                        RuleId::Exports);
    }
    current = this;
}

LoadedModule::~LoadedModule() {
    if (current == this) current = nullptr;
    if (!handle_) return;
    guard::step("unloading the module");
    {
        gate::Running module(true);
        FreeLibrary(handle_);
    }
    guard::idle();
    handle_ = nullptr;
}

const LoadedModule* LoadedModule::loaded() { return current; }

ImportWalk LoadedModule::imports() const {
    ImportWalk walk{.entries = &importTable_->panel};
    for (panel::ImportEntry* entry = walk.entries; inImage(entry, sizeof *entry); ++entry, ++walk.count) {
        if (!entry->serviceId && !entry->services) {
            walk.end = entry;
            break;
        }
        if (entry->serviceId == panel::panelServicesId && !walk.services) walk.services = entry;
    }
    return walk;
}

const Section* LoadedModule::sectionOf(const void* address, std::size_t size) const {
    auto* begin = static_cast<const BYTE*>(address);
    for (const Section& section : sections_)
        if (section.readable && begin >= section.begin && begin < section.end && size <= std::size_t(section.end - begin))
            return &section;
    return nullptr;
}

bool LoadedModule::executable(const void* address) const {
    auto* at = static_cast<const BYTE*>(address);
    for (const Section& section : sections_)
        if (at >= section.begin && at < section.end) return section.characteristics & IMAGE_SCN_MEM_EXECUTE;
    return false;
}

bool LoadedModule::writable(const void* address, std::size_t size) {
    const DWORD writableProtections = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    auto* begin = static_cast<const BYTE*>(address);
    for (const BYTE* probe : {begin, begin + (size ? size - 1 : 0)}) {
        MEMORY_BASIC_INFORMATION info{};
        if (!VirtualQuery(probe, &info, sizeof info) || info.State != MEM_COMMIT ||
            !(info.Protect & writableProtections))
            return false;
    }
    return true;
}

bool LoadedModule::string(const void* address, std::size_t limit, std::string* text) const {
    const Section* section = sectionOf(address, 1);
    if (!section) return false;
    auto* begin = static_cast<const char*>(address);
    const std::size_t room = std::min<std::size_t>(limit + 1, reinterpret_cast<const char*>(section->end) - begin);
    const void* zero = std::memchr(begin, 0, room);
    if (!zero) return false;
    text->assign(begin, static_cast<const char*>(zero));
    return true;
}

DWORD LoadedModule::rva(const void* address) const {
    return DWORD(static_cast<const BYTE*>(address) - reinterpret_cast<const BYTE*>(handle_));
}

std::string LoadedModule::describe(const void* address) const {
    auto* at = static_cast<const BYTE*>(address);
    auto* base = reinterpret_cast<const BYTE*>(handle_);
    if (at >= base && std::size_t(at - base) < file_.sizeOfImage()) return "module+" + hex(rva(address));
    return hex(reinterpret_cast<std::uintptr_t>(address));
}

}  // namespace gaugehost
