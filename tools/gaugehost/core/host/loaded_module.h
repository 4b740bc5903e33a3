// A gauge module loaded through the Windows loader as the host loads it, with
// the map of its image that every walk over its records is bounded by. The
// file is read and checked first (image/pe_file.h); the loader sees only a
// file whose headers, sections, exports and resources are sound.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/image/pe_file.h"
#include "framework/linkage.h"

namespace gaugehost {

// The longest gauge name read from a gauge header, in bytes.
inline constexpr std::size_t longestGaugeName = 256;

struct Section {
    std::string name;
    const BYTE* begin;
    const BYTE* end;            // begin + virtual size: what the records may use
    DWORD characteristics;
    bool readable;              // every page committed and readable as mapped
};

// ImportTable as the host walks it: entry after entry up to the zero pair
// that ends it, within the section that holds the table.
struct ImportWalk {
    panel::ImportEntry* entries = nullptr;  // the table's first entry
    std::size_t count = 0;                  // the entries before the zero pair
    panel::ImportEntry* end = nullptr;      // the zero pair; null when none lies within the section
    panel::ImportEntry* services = nullptr; // the first entry that asks for the panel services (0x0F), or null
};

class LoadedModule {
public:
    // Loads the DLL (its DllMain runs) and finds the two exports by name;
    // throws HostError when the file is no sound DLL or lacks either export.
    explicit LoadedModule(const std::string& path);
    explicit LoadedModule(PeFile file);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // The module this process has loaded, or null: module code may run only inside it.
    static const LoadedModule* loaded();

    const std::string& path() const { return file_.path(); }
    const PeFile& file() const { return file_; }
    HMODULE handle() const { return handle_; }
    panel::ImportTable* importTable() const { return importTable_; }
    panel::Linkage* linkage() const { return linkage_; }
    ImportWalk imports() const;

    // The readable section holding all `size` bytes at `address`, or null.
    const Section* sectionOf(const void* address, std::size_t size) const;
    bool inImage(const void* address, std::size_t size) const { return sectionOf(address, size); }
    bool executable(const void* address) const;
    // As the pages are mapped now: can the host write all `size` bytes?
    static bool writable(const void* address, std::size_t size);

    // The zero-terminated string at `address` within its section, at most
    // `limit` bytes long; false when none ends there.
    bool string(const void* address, std::size_t limit, std::string* text) const;

    // Where an address lies, for messages: "module+0x1234" or the address.
    std::string describe(const void* address) const;
    DWORD rva(const void* address) const;

private:
    PeFile file_;
    HMODULE handle_ = nullptr;
    panel::ImportTable* importTable_ = nullptr;
    panel::Linkage* linkage_ = nullptr;
    std::vector<Section> sections_;
};

}  // namespace gaugehost
