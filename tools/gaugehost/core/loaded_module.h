// A gauge module loaded through the Windows loader as the host loads it, with
// the map of its image that every walk over its records is bounded by.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "framework/linkage.h"

namespace gaugehost {

struct Section {
    std::string name;
    const BYTE* begin;
    const BYTE* end;            // begin + virtual size: what the records may use
    DWORD characteristics;
};

class LoadedModule {
public:
    // Loads the DLL (its DllMain runs) and finds the two exports by name;
    // throws HostError when the file is no DLL or lacks either export.
    explicit LoadedModule(const std::string& path);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    const std::string& path() const { return path_; }
    HMODULE handle() const { return handle_; }
    panel::ImportTable* importTable() const { return importTable_; }
    panel::Linkage* linkage() const { return linkage_; }

    // The section holding all `size` bytes at `address`, or null.
    const Section* sectionOf(const void* address, std::size_t size) const;
    bool inImage(const void* address, std::size_t size) const { return sectionOf(address, size); }
    bool executable(const void* address) const;
    // As the pages are mapped now: can the host write all `size` bytes?
    static bool writable(const void* address, std::size_t size);

    // Where an address lies, for messages: "module+0x1234" or the address.
    std::string describe(const void* address) const;
    DWORD rva(const void* address) const;

    const IMAGE_NT_HEADERS32& ntHeaders() const;
    template <class T>
    const T* at(DWORD rva) const { return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(handle_) + rva); }

private:
    std::string path_;
    HMODULE handle_;
    panel::ImportTable* importTable_;
    panel::Linkage* linkage_;
    std::vector<Section> sections_;
};

}  // namespace gaugehost
