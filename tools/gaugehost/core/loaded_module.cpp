/*
 * Loads a gauge DLL into this process and answers questions about addresses in its image. The
 * constructor checks the file, loads it, copies the section table into sections_ and finds the two
 * exports; the destructor unloads the module, so pointers into it must not outlive the object.
 * sectionOf is the bounds check on which inImage, executable and describe rest, while writable
 * asks Windows about the pages instead.
 */
#include "loaded_module.h"

#include <cstring>

#include "host_error.h"
#include "module_file.h"

namespace gaugehost {

namespace {

std::string systemMessage(DWORD error) {
    char text[512] = {};
    // System messages end in a full stop and a line end, which are cut off below to let the text
    // stand inside a longer line. If the call finds no text, the zeroed buffer stays empty and the
    // number is shown.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                   nullptr);
    std::string message = text;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "Windows error " + std::to_string(error) : message;
}

}  // namespace

LoadedModule::LoadedModule(const std::string& path) : path_(path) {
    // This comes before the load because LoadLibraryExA already runs the module's DllMain.
    expectLoadableDll(path);
    // The flag makes Windows look for the DLLs this one needs in its own folder first, which calls
    // for an absolute path.
    handle_ = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!handle_) throw HostError(path + ": the Windows loader refuses it: " + systemMessage(GetLastError()));

    const IMAGE_NT_HEADERS32& nt = ntHeaders();
    auto* header = IMAGE_FIRST_SECTION(&nt);
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i, ++header) {
        // A name of the full eight bytes has no terminator in the header; the extra zero byte
        // supplies it.
        char name[IMAGE_SIZEOF_SHORT_NAME + 1] = {};
        std::memcpy(name, header->Name, IMAGE_SIZEOF_SHORT_NAME);
        const BYTE* begin = at<BYTE>(header->VirtualAddress);
        sections_.push_back({name, begin, begin + header->Misc.VirtualSize, header->Characteristics});
    }

    importTable_ = reinterpret_cast<panel::ImportTable*>(GetProcAddress(handle_, "ImportTable"));
    linkage_ = reinterpret_cast<panel::Linkage*>(GetProcAddress(handle_, "Linkage"));
    if (!importTable_ || !linkage_) {
        // A constructor that throws gets no destructor call, so the module is unloaded here.
        FreeLibrary(handle_);
        throw HostError(path + ": does not export ImportTable and Linkage by name: not a gauge module");
    }
}

LoadedModule::~LoadedModule() { FreeLibrary(handle_); }

const IMAGE_NT_HEADERS32& LoadedModule::ntHeaders() const {
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(handle_);
    return *at<IMAGE_NT_HEADERS32>(dos->e_lfanew);
}

const Section* LoadedModule::sectionOf(const void* address, std::size_t size) const {
    auto* begin = static_cast<const BYTE*>(address);
    // Comparing `size` with the room left avoids an address sum that could wrap. With 16 bytes
    // left in the section, a size of 16 passes and 17 does not.
    for (const Section& section : sections_)
        if (begin >= section.begin && begin < section.end && size <= std::size_t(section.end - begin)) return &section;
    return nullptr;
}

bool LoadedModule::executable(const void* address) const {
    const Section* section = sectionOf(address, 1);
    // This goes by the flags in the section header, not by the pages' present protection.
    return section && (section->characteristics & IMAGE_SCN_MEM_EXECUTE);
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

DWORD LoadedModule::rva(const void* address) const {
    return DWORD(static_cast<const BYTE*>(address) - reinterpret_cast<const BYTE*>(handle_));
}

std::string LoadedModule::describe(const void* address) const {
    if (inImage(address, 1)) return "module+" + hex(rva(address));
    return hex(reinterpret_cast<std::uintptr_t>(address));
}

}  // namespace gaugehost
