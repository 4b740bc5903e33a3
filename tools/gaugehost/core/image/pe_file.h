// A module file as its bytes say, read without the Windows loader: headers,
// section table, export directory and resource tree, each offset, size, count
// and RVA checked against the file and the image before it is followed. Every
// command reads a module through it first, so that they agree on what a file
// is; `faults` says why the host could not load it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/image/bytes.h"

namespace gaugehost {

struct SectionEntry {
    std::string name;           // printable
    std::uint32_t virtualAddress, virtualSize, rawOffset, rawSize, characteristics;
};

struct ExportEntry {
    std::string name;           // as the file spells it
    std::uint32_t ordinal;
    std::uint32_t rva;          // within the image (checked)
};

struct ResourceEntry {
    std::uint32_t type;         // integer type ids only (2 bitmap, 16 version, ...)
    std::uint32_t id;           // integer name; named entries are listed with id 0 and `named`
    std::string name;           // printable, for named entries
    bool named = false;
    std::uint16_t language;
    std::uint32_t rva, size;    // its data, within the image and the file (checked)
};

// A resource id as every message reads it: "0x2000 (8192)".
std::string resourceIdText(std::uint32_t id);

// The largest module file read: no module comes near it, and a larger file
// is no module the host would load.
inline constexpr std::size_t largestModuleFile = 64u << 20;
// The largest image the host maps for a module.
inline constexpr std::uint32_t largestImage = 64u << 20;
// The most resource entries a module may file: more is a damaged tree.
inline constexpr std::size_t mostResources = 4096;

class PeFile {
public:
    // Reads the file. Throws HostError when it does not exist, is a folder,
    // cannot be read, is larger than any module (64 MB), or is no PE file at
    // all (no MZ and PE signatures).
    explicit PeFile(const std::string& path);

    const std::string& path() const { return path_; }
    // Why the host could not load this file as a module, in the order found;
    // empty for a sound file.
    const std::vector<std::string>& faults() const { return faults_; }

    const Bytes& bytes() const { return file_; }
    std::uint32_t sizeOfImage() const { return sizeOfImage_; }
    const std::vector<SectionEntry>& sections() const { return sections_; }
    const std::string& exportName() const { return exportName_; }
    const std::vector<ExportEntry>& exports() const { return exports_; }
    const std::vector<ResourceEntry>& resources() const { return resources_; }
    const ExportEntry* findExport(const std::string& name) const;
    const ResourceEntry* findResource(std::uint32_t type, std::uint32_t id) const;

    // The file's bytes of `size` bytes of the image at `rva`, or an empty view
    // when they do not all lie in one section's data in the file.
    Bytes imageBytes(std::uint32_t rva, std::uint32_t size) const;
    Bytes resourceBytes(const ResourceEntry& entry) const { return imageBytes(entry.rva, entry.size); }

private:
    void readHeaders();
    void readExports(std::uint32_t rva, std::uint32_t size);
    void readResources(std::uint32_t rva, std::uint32_t size);
    // The zero-terminated string at `rva` in one section's data, bounded.
    std::optional<std::string> imageText(std::uint32_t rva) const;
    void fault(const std::string& message) { faults_.push_back(message); }

    std::string path_;
    std::shared_ptr<const std::string> content_;    // where `file_` points, whatever copies or moves it
    Bytes file_;
    std::vector<std::string> faults_;
    std::uint32_t sizeOfImage_ = 0;
    std::vector<SectionEntry> sections_;
    std::string exportName_;
    std::vector<ExportEntry> exports_;
    std::vector<ResourceEntry> resources_;
};

}  // namespace gaugehost
