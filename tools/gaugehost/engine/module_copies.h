// The private copies the serve engine's children load their modules from. A
// loaded DLL is locked on Windows; loading a copy leaves the module's own
// file free for the build to overwrite at any time. The copies live in a
// temp folder of the engine's own, gaugehost-serve-<process id>, removed
// with it. The engine holds a lock file in that folder open for its whole
// life: a folder whose lock file is not held belongs to an engine that was
// killed, and the next engine removes it when it makes its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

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
    ~ModuleCopies();    // once the children that loaded the copies have ended
    ModuleCopies(const ModuleCopies&) = delete;
    ModuleCopies& operator=(const ModuleCopies&) = delete;

    // Reads `original` whole and writes it to a new private copy under the
    // same file name (a crash names its module by that name). Throws
    // HostError, naming `original`, when it cannot be read, changes while it
    // is read, or the copy cannot be written.
    ModuleCopy copy(const std::string& original);
    // Removes a copy whose child has ended (none for an empty path); one
    // still locked is removed with the engine's folder.
    void remove(const std::string& path);

private:
    std::filesystem::path folder_;      // made on the first copy
    void* lock_ = nullptr;              // the folder's lock file, held open
    int made_ = 0;
};

}  // namespace gaugehost
