/*
 * Checks a module's PE structures in the order they depend on each other and collects its
 * sections, exports and resources. The constructor reads the whole file, throws when the MZ or PE
 * signature is missing, then calls readHeaders. That fills the image size and section table first,
 * because imageBytes and imageText translate RVAs through them, and only then calls readExports
 * and readResources. From readHeaders on, a problem is recorded as a fault and ends the step that
 * found it; what was gathered before stays, so a faulty file can still list sections, exports or
 * resources.
 */
#include "core/image/pe_file.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <set>

#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/base/whole_file.h"

namespace gaugehost {

namespace {

constexpr std::size_t mostSections = 96;
constexpr std::size_t longestName = 256;

// Zero is refused first, because the bit test alone would accept it.
bool powerOfTwo(std::uint32_t value) { return value && !(value & (value - 1)); }

std::string size(std::uint64_t bytes) { return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes"); }

// A resource directory string: a length word, then that many UTF-16 units.
std::string resourceString(const Bytes& tree, std::uint32_t offset) {
    const auto length = tree.read<std::uint16_t>(offset);
    // An unreadable length gives "?" instead of a fault, so a bad name does not end the resource
    // walk.
    if (!length) return "?";
    std::string text;
    for (std::uint32_t i = 0; i < *length && i < longestName; ++i) {
        const auto unit = tree.read<std::uint16_t>(std::uint64_t(offset) + 2 + 2 * i);
        if (!unit) break;
        // Units up to 0xFF are kept as one byte, which printable escapes where needed; wider ones
        // become '?'.
        text += *unit < 0x100 ? char(*unit) : '?';
    }
    return printable(text);
}

}  // namespace

std::string resourceIdText(std::uint32_t id) { return hex(id) + " (" + std::to_string(id) + ")"; }

PeFile::PeFile(const std::string& path)
    : path_(path), content_(std::make_shared<const std::string>(readWholeFile(path, largestModuleFile, "module"))) {
    file_ = Bytes(reinterpret_cast<const std::uint8_t*>(content_->data()), content_->size());

    const auto dos = file_.read<IMAGE_DOS_HEADER>(0);
    if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) throw HostError(shownPath(path) + ": not a Windows DLL (no MZ signature)");
    // e_lfanew is signed. Taken as unsigned, a negative value becomes a huge offset, which the
    // bounded read refuses.
    const auto signature = file_.read<std::uint32_t>(std::uint32_t(dos->e_lfanew));
    if (!signature || *signature != IMAGE_NT_SIGNATURE) throw HostError(shownPath(path) + ": not a Windows DLL (no PE header)");
    readHeaders();
}

void PeFile::readHeaders() {
    // The result is dereferenced unchecked because the constructor has already read this DOS
    // header. The 4 skips the PE signature.
    const std::uint64_t headerOffset = std::uint32_t(file_.read<IMAGE_DOS_HEADER>(0)->e_lfanew) + 4ull;
    const auto header = file_.read<IMAGE_FILE_HEADER>(headerOffset);
    if (!header) return fault("the file ends inside its PE header");
    if (header->Machine == IMAGE_FILE_MACHINE_AMD64)
        return fault("a 64-bit (x86-64) DLL; the host loads only 32-bit modules");
    if (header->Machine != IMAGE_FILE_MACHINE_I386)
        return fault("built for machine " + hex(header->Machine) + "; the host loads only 32-bit x86 modules");
    if (!(header->Characteristics & IMAGE_FILE_DLL)) return fault("a program, not a DLL");

    const std::uint64_t optionalOffset = headerOffset + sizeof(IMAGE_FILE_HEADER);
    const auto optional = file_.read<IMAGE_OPTIONAL_HEADER32>(optionalOffset);
    // SizeOfOptionalHeader need only cover the fields before DataDirectory, which also keeps the
    // subtraction for `directories` below from going negative.
    if (!optional || header->SizeOfOptionalHeader < offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory))
        return fault("its optional header is cut short");
    if (optional->Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return fault("its optional header is not that of a 32-bit image (magic " + hex(optional->Magic) + ")");
    if (!powerOfTwo(optional->FileAlignment) || !powerOfTwo(optional->SectionAlignment) ||
        optional->SectionAlignment < optional->FileAlignment)
        return fault("its alignments (file " + hex(optional->FileAlignment) + ", sections " +
                     hex(optional->SectionAlignment) + ") are not powers of two, sections at least file");
    // Stored before it is checked, so sizeOfImage() also reports the size of an image refused
    // here.
    sizeOfImage_ = optional->SizeOfImage;
    if (sizeOfImage_ > largestImage)
        return fault("its image is " + size(sizeOfImage_) + "; the host maps at most 64 MiB for a module");
    if (optional->SizeOfHeaders > sizeOfImage_ || optional->SizeOfHeaders > file_.size())
        return fault("its headers' size " + hex(optional->SizeOfHeaders) + " exceeds the image or the file");

    const std::size_t count = header->NumberOfSections;
    if (!count || count > mostSections)
        return fault("it has " + std::to_string(count) + " sections; a module has 1 to " + std::to_string(mostSections));
    // The section table follows the optional header's declared size, which need not equal the size
    // of the structure.
    const std::uint64_t tableOffset = optionalOffset + header->SizeOfOptionalHeader;
    // This one check covers the whole table, which is what lets the loop dereference each entry
    // without testing it.
    if (!file_.holds(tableOffset, count * sizeof(IMAGE_SECTION_HEADER)))
        return fault("its section table runs past the end of the file");
    std::uint64_t previousEnd = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto entry = *file_.read<IMAGE_SECTION_HEADER>(tableOffset + i * sizeof(IMAGE_SECTION_HEADER));
        std::string name(reinterpret_cast<const char*>(entry.Name), IMAGE_SIZEOF_SHORT_NAME);
        // A name of eight characters has no terminating zero, so the string is built from all
        // eight bytes and then cut at the first zero, if there is one.
        name = printable(name.substr(0, name.find('\0')));
        // With a VirtualSize of 0 the raw size is used; otherwise the section would span nothing
        // and no RVA would be found in it.
        const std::uint32_t virtualSize = entry.Misc.VirtualSize ? entry.Misc.VirtualSize : entry.SizeOfRawData;
        // The sum is made in 64 bits: 0xFFFFF000 + 0x2000 would wrap to 0x1000 in 32 bits and
        // pass.
        if (std::uint64_t(entry.VirtualAddress) + virtualSize > sizeOfImage_)
            return fault("section " + name + " runs past the end of the " + size(sizeOfImage_) + " image");
        // Sections must ascend without overlap, so an RVA belongs to at most one of them. After a
        // section at 0x1000 of size 0x234 the next may start at 0x1234 or later.
        if (entry.VirtualAddress < previousEnd) return fault("section " + name + " overlaps the section before it");
        // A section without raw data is not checked, since its file offset is never used to read
        // anything.
        if (entry.SizeOfRawData && !file_.holds(entry.PointerToRawData, entry.SizeOfRawData))
            return fault("section " + name + "'s data runs past the end of the file");
        previousEnd = std::uint64_t(entry.VirtualAddress) + virtualSize;
        sections_.push_back({name, entry.VirtualAddress, virtualSize, entry.PointerToRawData, entry.SizeOfRawData,
                             entry.Characteristics});
    }

    // The smallest of the declared count, the structure's 16 and what fits the header's declared
    // size. A size of 0xE0 leaves 0xE0 - 0x60 = 128 bytes, room for 16 entries of 8.
    const std::uint32_t directories = std::min<std::uint32_t>(
        {optional->NumberOfRvaAndSizes, IMAGE_NUMBEROF_DIRECTORY_ENTRIES,
         std::uint32_t((header->SizeOfOptionalHeader - offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory)) /
                       sizeof(IMAGE_DATA_DIRECTORY))});
    auto directory = [&](unsigned index) {
        return index < directories ? optional->DataDirectory[index] : IMAGE_DATA_DIRECTORY{};
    };
    // A fault in the exports does not stop readHeaders, so the resources are read as well and both
    // can report faults.
    if (const auto exports = directory(IMAGE_DIRECTORY_ENTRY_EXPORT); exports.VirtualAddress)
        readExports(exports.VirtualAddress, exports.Size);
    if (const auto resources = directory(IMAGE_DIRECTORY_ENTRY_RESOURCE); resources.VirtualAddress)
        readResources(resources.VirtualAddress, resources.Size);
}

std::optional<std::string> PeFile::imageText(std::uint32_t rva) const {
    for (const SectionEntry& section : sections_)
        if (rva >= section.virtualAddress && rva - section.virtualAddress < std::min(section.virtualSize, section.rawSize))
            return file_.slice(section.rawOffset, std::min(section.virtualSize, section.rawSize))
                .text(rva - section.virtualAddress, longestName);
    return std::nullopt;
}

Bytes PeFile::imageBytes(std::uint32_t rva, std::uint32_t count) const {
    for (const SectionEntry& section : sections_) {
        if (rva < section.virtualAddress) continue;
        const std::uint64_t into = rva - section.virtualAddress;
        // The range must fit both sizes. With virtual size 0x1200 and raw size 0x1000, 0x10 bytes
        // at 0xFF8 into the section end at 0x1008 and are refused.
        if (into + count > section.virtualSize || into + count > section.rawSize) continue;
        return file_.slice(section.rawOffset + into, count);
    }
    return {};
}

void PeFile::readExports(std::uint32_t rva, std::uint32_t directorySize) {
    const auto directory = imageBytes(rva, sizeof(IMAGE_EXPORT_DIRECTORY)).read<IMAGE_EXPORT_DIRECTORY>(0);
    if (!directory) return fault("its export directory (" + hex(rva) + ") does not lie in the file's sections");
    auto table = [&](std::uint32_t at, std::uint32_t count, std::uint32_t width) {
        // Dividing first keeps count * width from wrapping in 32 bits. A table larger than the
        // image yields an empty view, which the checks below turn into a fault.
        return count > sizeOfImage_ / width ? Bytes() : imageBytes(at, count * width);
    };
    const Bytes functions = table(directory->AddressOfFunctions, directory->NumberOfFunctions, 4);
    const Bytes names = table(directory->AddressOfNames, directory->NumberOfNames, 4);
    const Bytes ordinals = table(directory->AddressOfNameOrdinals, directory->NumberOfNames, 2);
    // An empty view is a fault only when the count is not zero: a DLL may export nothing, or
    // export by ordinal alone.
    if (directory->NumberOfFunctions && !functions.size())
        return fault("its export directory lists " + std::to_string(directory->NumberOfFunctions) +
                     " addresses that do not lie in the file's sections");
    if (directory->NumberOfNames && (!names.size() || !ordinals.size()))
        return fault("its export directory lists " + std::to_string(directory->NumberOfNames) +
                     " names that do not lie in the file's sections");
    exportName_ = imageText(directory->Name).value_or("");
    // Only named exports are gathered. Name i is paired with entry i of the ordinal table, which
    // is an index into the addresses: with Base 1, an entry of 2 selects the third address and
    // gives ordinal 3.
    for (std::uint32_t i = 0; i < directory->NumberOfNames; ++i) {
        const std::uint32_t nameRva = *names.read<std::uint32_t>(4ull * i);
        const std::optional<std::string> name = imageText(nameRva);
        if (!name)
            return fault("export name " + std::to_string(i) + " (" + hex(nameRva) + ") is not a string in the file's sections");
        const std::uint16_t index = *ordinals.read<std::uint16_t>(2ull * i);
        if (index >= directory->NumberOfFunctions)
            return fault("export " + printable(*name) + " names address " + std::to_string(index) + " of " +
                         std::to_string(directory->NumberOfFunctions));
        const std::uint32_t address = *functions.read<std::uint32_t>(4ull * index);
        // In the PE format an address inside the export directory itself points to a forwarder
        // string, not to code in this module.
        if (address >= rva && address - rva < directorySize)
            return fault("export " + printable(*name) + " is forwarded to another DLL");
        if (address >= sizeOfImage_)
            return fault("export " + printable(*name) + " lies at " + hex(address) + ", outside the " + size(sizeOfImage_) +
                         " image");
        exports_.push_back({*name, directory->Base + index, address});
    }
}

void PeFile::readResources(std::uint32_t rva, std::uint32_t treeSize) {
    const Bytes tree = imageBytes(rva, treeSize);
    if (!tree.size()) return fault("its resource directory (" + hex(rva) + ", " + size(treeSize) +
                                   ") does not lie in one section's data in the file");
    std::set<std::uint32_t> visited;
    // Level 0 names types, level 1 names, level 2 languages; only level 2 leads to data.
    auto walk = [&](auto& self, std::uint32_t offset, int level, ResourceEntry entry) -> bool {
        // The set also refuses a directory that two entries share, not just a loop, so no
        // directory is walked twice.
        if (!visited.insert(offset).second) {
            fault("its resource tree leads back to a directory it has already passed");
            return false;
        }
        const auto directory = tree.read<IMAGE_RESOURCE_DIRECTORY>(offset);
        if (!directory) {
            fault("a resource directory at +" + hex(offset) + " runs past the resource data");
            return false;
        }
        const std::uint32_t count = std::uint32_t(directory->NumberOfNamedEntries) + directory->NumberOfIdEntries;
        const std::uint64_t first = std::uint64_t(offset) + sizeof(IMAGE_RESOURCE_DIRECTORY);
        // With all entries known to fit, the two reads in the loop can be dereferenced unchecked.
        if (!tree.holds(first, count * 8ull)) {
            fault("a resource directory at +" + hex(offset) + " lists " + std::to_string(count) +
                  " entries, more than the resource data holds");
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t name = *tree.read<std::uint32_t>(first + 8ull * i);
            const std::uint32_t target = *tree.read<std::uint32_t>(first + 8ull * i + 4);
            const bool named = name & 0x80000000u, subdirectory = target & 0x80000000u;
            if (level == 0 && named) continue;      // a named type: none of the host's
            if (level == 0) entry.type = name;
            if (level == 1) {
                entry.named = named;
                entry.id = named ? 0 : name;
                entry.name = named ? resourceString(tree, name & 0x7FFFFFFFu) : "";
            }
            if (level == 2) entry.language = std::uint16_t(name);
            // Levels 0 and 1 must lead to directories and level 2 to data, so the recursion is at
            // most three calls deep.
            if (subdirectory != (level < 2)) {
                fault("the resource tree has " + std::string(subdirectory ? "a directory" : "data") + " at level " +
                      std::to_string(level + 1) + " of 3");
                return false;
            }
            if (subdirectory) {
                // The offset without its top bit counts from the start of the tree, not from this
                // directory. `entry` is passed by value, so each branch carries its own type and
                // name down, and a false return ends the whole walk.
                if (!self(self, target & 0x7FFFFFFFu, level + 1, entry)) return false;
                continue;
            }
            const auto data = tree.read<IMAGE_RESOURCE_DATA_ENTRY>(target);
            if (!data) {
                fault("a resource data entry at +" + hex(target) + " runs past the resource data");
                return false;
            }
            // Unlike offsets within the tree, OffsetToData is an RVA, so the data is looked up
            // through the section table.
            entry.rva = data->OffsetToData;
            entry.size = data->Size;
            // A resource of size 0 also gives an empty view, but that is accepted.
            if (!imageBytes(entry.rva, entry.size).size() && entry.size) {
                fault("resource " + (entry.named ? "\"" + entry.name + "\"" : resourceIdText(entry.id)) + " of type " +
                      std::to_string(entry.type) + ": its data (" + hex(entry.rva) + ", " + size(entry.size) + ") does not lie in the file's sections");
                return false;
            }
            // Tested before adding, so exactly mostResources entries are accepted and the next one
            // is the fault.
            if (resources_.size() == mostResources) {
                fault("its resource tree lists more than " + std::to_string(mostResources) + " resources");
                return false;
            }
            resources_.push_back(entry);
        }
        return true;
    };
    walk(walk, 0, 0, ResourceEntry{});
}

const ExportEntry* PeFile::findExport(const std::string& name) const {
    // Names compare by exact case and the first match wins. The pointer leads into exports_, so it
    // must not outlive this object.
    for (const ExportEntry& entry : exports_)
        if (entry.name == name) return &entry;
    return nullptr;
}

const ResourceEntry* PeFile::findResource(std::uint32_t type, std::uint32_t id) const {
    // Language is not compared: an id filed in several languages gives the first in tree order.
    // Named entries carry id 0, so they are skipped lest a search for id 0 find them.
    for (const ResourceEntry& entry : resources_)
        if (entry.type == type && !entry.named && entry.id == id) return &entry;
    return nullptr;
}

}  // namespace gaugehost
