// One verdict: a module that render refuses, check reports in the same words;
// one that the module-wide tests refuse for its headers, check refuses too.
// Each case is the speed tape's module with one field of its file changed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>

#include "gauge_module.h"
#include "program_run.h"

namespace gaugehost_test {
namespace {

// The module's bytes, read as the loader reads its headers, to find the field to change.
class ModuleBytes {
public:
    explicit ModuleBytes(const std::string& path) : bytes(readFile(path)) {}
    // The offset counts from the start of the file, so an RVA has to go through offset() first.
    // The reference points into bytes, and a change made through it is what write() stores.
    template <class T>
    T& at(std::size_t offset) {
        return *reinterpret_cast<T*>(bytes.data() + offset);
    }
    IMAGE_NT_HEADERS32& nt() { return at<IMAGE_NT_HEADERS32>(at<IMAGE_DOS_HEADER>(0).e_lfanew); }
    IMAGE_SECTION_HEADER* sections() { return IMAGE_FIRST_SECTION(&nt()); }
    // A section name of eight characters fills its field with no terminator, hence the bounded
    // comparison.
    IMAGE_SECTION_HEADER& section(const char* name) {
        for (WORD i = 0; i < nt().FileHeader.NumberOfSections; ++i)
            if (!std::strncmp(reinterpret_cast<const char*>(sections()[i].Name), name, IMAGE_SIZEOF_SHORT_NAME)) return sections()[i];
        throw std::runtime_error(std::string("no section ") + name);
    }
    // Turns an RVA into a file offset. With a section at RVA 0x3000 whose data starts at 0x1400 in
    // the file, 0x3010 gives 0x1410. The raw size is the bound, since an address past it has no
    // byte in the file to change.
    std::size_t offset(DWORD rva) {
        for (WORD i = 0; i < nt().FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& s = sections()[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData) return s.PointerToRawData + rva - s.VirtualAddress;
        }
        throw std::runtime_error("rva outside the sections");
    }
    // The export directory's address slot of `name`.
    DWORD& exportAddress(const char* name) {
        // Names and name ordinals run in parallel, and the ordinal is the index into the address
        // table. If the third name matches and its ordinal is 5, the slot lies 20 bytes into
        // AddressOfFunctions.
        auto& directory = at<IMAGE_EXPORT_DIRECTORY>(offset(nt().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress));
        for (DWORD i = 0; i < directory.NumberOfNames; ++i)
            if (!std::strcmp(&at<char>(offset(at<DWORD>(offset(directory.AddressOfNames) + 4 * i))), name))
                return at<DWORD>(offset(directory.AddressOfFunctions) + 4 * at<WORD>(offset(directory.AddressOfNameOrdinals) + 2 * i));
        throw std::runtime_error(std::string("no export ") + name);
    }
    // The data entry of the first resource of the first type, down the tree's first entries.
    IMAGE_RESOURCE_DATA_ENTRY& firstResource() {
        const std::size_t root = offset(nt().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress);
        std::size_t entry = root + sizeof(IMAGE_RESOURCE_DIRECTORY);
        // Offsets in the tree count from its root, and the high bit, masked off here, marks a
        // subdirectory. The two steps go from the first type to its first name, then to that
        // name's first language, whose entry leads to the data.
        for (int level = 0; level < 2; ++level)
            entry = root + (at<DWORD>(entry + 4) & 0x7FFFFFFF) + sizeof(IMAGE_RESOURCE_DIRECTORY);
        return at<IMAGE_RESOURCE_DATA_ENTRY>(root + at<DWORD>(entry + 4));
    }
    void write(const std::string& path) { writeFile(path, bytes); }
    std::string bytes;
};

// The speed tape's module with `change` made to it, as <scratch>\<name>.gau.
std::string changedCopy(const std::string& name, const std::function<void(ModuleBytes&)>& change) {
    ModuleBytes module(gauge_test::modulePath("velmira"));
    change(module);
    const std::string path = scratchFolder() + "\\" + name + ".gau";
    module.write(path);
    return path;
}

TEST(OneVerdict, WhatRenderRefusesCheckReportsInTheSameWords) {
    const struct {
        const char* name;
        std::function<void(ModuleBytes&)> change;
        const char* words;      // part of the reason, to show which rule caught it
        const char* rule;       // the rule check files it under
    } cases[] = {
        {"linkage_outside", [](ModuleBytes& m) { m.exportAddress("Linkage") |= 0x10000000; }, "export Linkage lies at 0x", "file"},
        {"resource_outside", [](ModuleBytes& m) { m.firstResource().OffsetToData = 0x7FFFFF00; },
         "does not lie in the file's sections", "file"},
        {"records_unreadable", [](ModuleBytes& m) { m.section(".data").Characteristics = IMAGE_SCN_CNT_INITIALIZED_DATA; },
         "does not lie whole in a readable section", "exports"},
        {"image_too_large", [](ModuleBytes& m) { m.nt().OptionalHeader.SizeOfImage = 0x40000000; }, "the host maps at most 64 MiB",
         "file"},
    };
    for (const auto& c : cases) {
        const std::string path = changedCopy(c.name, c.change);
        const ProgramRun render = runGaugehost({"render", path, "-o", path + ".png"});
        EXPECT_EQ(render.exitCode, 2) << c.name << ": " << render.err;
        const std::string lead = "gaugehost: " + path + ": ";
        ASSERT_EQ(render.err.rfind(lead, 0), 0u) << c.name << ": " << render.err;
        const std::string reason = render.err.substr(lead.size(), render.err.size() - lead.size() - 1);
        EXPECT_NE(reason.find(c.words), std::string::npos) << c.name << ": " << reason;

        const ProgramRun check = runGaugehost({"check", path});
        EXPECT_EQ(check.exitCode, 1) << c.name;
        EXPECT_NE(check.out.find(path + ": " + reason + " [" + c.rule + "]"), std::string::npos) << c.name << ": " << reason << "\nin:\n" << check.out;
    }
}

// What the module-wide tests read in the headers (ImportsNothing,
// CarriesNoLinkTimeStampAndNoBuildFolder), check reads too: each copy
// breaks one of them, and its checksum then differs from its bytes'.
TEST(OneVerdict, WhatTheModuleWideTestsRefuseInTheHeadersCheckRefuses) {
    const struct {
        const char* name;
        std::function<void(ModuleBytes&)> change;
        const char* finding;
    } cases[] = {
        {"stamped", [](ModuleBytes& m) { m.nt().FileHeader.TimeDateStamp = 0x5F000000; },
         "the file header carries the time stamp 0x5F000000; a module carries none [stamps]"},
        {"debug_directory", [](ModuleBytes& m) { m.nt().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DEBUG].Size = 28; },
         "the module has a debug directory; a module carries none [stamps]"},
        // An import directory whose first descriptor is the zero one that ends it: the loader imports nothing.
        {"import_directory",
         [](ModuleBytes& m) {
             const IMAGE_SECTION_HEADER& data = m.section(".data");
             m.nt().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT] = {(data.VirtualAddress + data.Misc.VirtualSize + 3) & ~3u, 20};
         },
         "the module has an import directory; a module imports nothing and keeps no thread-local storage [file]"},
    };
    for (const auto& c : cases) {
        const std::string path = changedCopy(c.name, c.change);
        const ProgramRun check = runGaugehost({"check", path});
        EXPECT_EQ(check.exitCode, 1) << c.name;
        for (const std::string& line : {std::string(c.finding), std::string("the checksum is 0x")})
            EXPECT_NE(check.out.find(path + ": " + line), std::string::npos) << c.name << ": " << line << "\nin:\n" << check.out;
    }
}

}  // namespace
}  // namespace gaugehost_test
