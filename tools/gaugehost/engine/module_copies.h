// The private copies the serve engine's children load their modules from. A
// loaded DLL is locked on Windows; loading a copy leaves the module's own
// file free for the build to overwrite at any time. The copies live in a
// temp folder of the engine's own, removed with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gaugehost {

// What the watch compares: a file's last-write time and size.
struct FileStamp {
    bool present = false;
    std::uint64_t written = 0;      // FILETIME, 100 ns since 1601 UTC
    std::uint64_t size = 0;

    bool operator==(const FileStamp&) const = default;
};

// "velmira.gau" for "dist/velmira.gau", as the log names a module.
std::string fileName(const std::string& path);

// The file's stamp now; not present when there is no such file.
FileStamp stampOf(const std::string& path);

// A module file as it was copied.
struct ModuleCopy {
    std::string path;           // the private copy; empty when none could be made
    std::uint64_t size = 0;
    std::string sha256;         // of the bytes copied
};

class ModuleCopies {
public:
    ModuleCopies() = default;
    ~ModuleCopies();
    ModuleCopies(const ModuleCopies&) = delete;
    ModuleCopies& operator=(const ModuleCopies&) = delete;

    // Reads `original` whole and writes it to a new private copy under the
    // same file name (a crash names its module by that name). Throws
    // HostError, naming `original`, when it cannot be read, changes while it
    // is read, or the copy cannot be written.
    ModuleCopy copy(const std::string& original);
    // Removes a copy whose child has ended.
    void remove(const std::string& path);

private:
    std::string folder_;                // made on the first copy
    int made_ = 0;
    std::vector<std::string> copies_;
};

}  // namespace gaugehost
