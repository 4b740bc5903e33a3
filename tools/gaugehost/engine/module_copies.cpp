#include "module_copies.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/base/host_error.h"
#include "core/base/whole_file.h"
#include "core/image/pe_file.h"
#include "sha256.h"

namespace gaugehost {

namespace fs = std::filesystem;

namespace {

constexpr const char* folderPrefix = "gaugehost-serve-";
constexpr const char* lockName = "engine.lock";

std::string utf8Path(const fs::path& path) { return utf8Of(path.wstring()); }

bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The entries of `folder` that are folders (or, with `folders` false, files),
// each with its name in UTF-8; none when it cannot be read.
std::vector<std::pair<fs::path, std::string>> entries(const fs::path& folder, bool folders) {
    std::vector<std::pair<fs::path, std::string>> found;
    std::error_code error;
    for (fs::directory_iterator at(folder, error), end; !error && at != end; at.increment(error)) {
        std::error_code kind;
        if (at->is_directory(kind) == folders && !kind) found.emplace_back(at->path(), utf8Path(at->path().filename()));
    }
    return found;
}

// The process id in an engine's folder name, gaugehost-serve-<id> or
// gaugehost-serve-<id>-<attempt>; 0 for any other name.
DWORD engineOf(const std::string& name) {
    if (name.rfind(folderPrefix, 0) != 0) return 0;
    const std::string rest = name.substr(std::strlen(folderPrefix));
    const std::size_t dash = rest.find('-');
    const std::string id = rest.substr(0, dash);
    if (!allDigits(id) || id.size() > 9 || (dash != std::string::npos && !allDigits(rest.substr(dash + 1)))) return 0;
    return DWORD(std::stoul(id));
}

bool running(DWORD id) {
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process) return false;
    const bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return alive;
}

// Removes what an engine puts in its folder (the lock file, the numbered
// folders and the copies in them), then the folder; anything else keeps it.
void removeEngineFolder(const fs::path& folder) {
    std::error_code error;
    for (const auto& [copies, number] : entries(folder, true)) {
        if (!allDigits(number)) continue;
        for (const auto& [file, name] : entries(copies, false)) fs::remove(file, error);
        fs::remove(copies, error);
    }
    fs::remove(folder / lockName, error);
    fs::remove(folder, error);
}

// The folders of engines that no longer run: their lock file is not held
// open (a running engine's cannot be deleted). A folder without one is
// stale once its process is gone; it may be one whose lock is being made.
void sweepLeftovers(const fs::path& temp) {
    for (const auto& [folder, name] : entries(temp, true)) {
        const DWORD engine = engineOf(name);
        if (!engine) continue;
        std::error_code held;
        if (fs::remove(folder / lockName, held) || (!held && !running(engine))) removeEngineFolder(folder);
    }
}

void writeWhole(const fs::path& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool done = file != INVALID_HANDLE_VALUE && WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                      written == bytes.size();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!done) throw HostError("cannot write the private copy " + utf8Path(path));
}

}  // namespace

std::string fileName(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

FileStamp stampOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wideOf(path).c_str(), GetFileExInfoStandard, &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return {.present = true,
            .written = (std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime,
            .size = (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
}

ModuleCopies::~ModuleCopies() {
    if (folder_.empty()) return;
    CloseHandle(lock_);
    // Should a copy still be held, the next engine removes the folder.
    removeEngineFolder(folder_);
}

ModuleCopy ModuleCopies::copy(const std::string& original) {
    const FileStamp before = stampOf(original);
    const std::string bytes = readWholeFile(original, largestModuleFile, "module");
    if (stampOf(original) != before || bytes.size() != before.size)
        throw HostError(original + ": changed while it was read");
    if (folder_.empty()) {
        std::error_code error;
        const fs::path temp = fs::temp_directory_path(error);
        if (error) throw HostError("cannot find the temp folder for the modules' private copies");
        sweepLeftovers(temp);
        const std::string base = folderPrefix + std::to_string(GetCurrentProcessId());
        for (int attempt = 0; folder_.empty() && attempt < 100; ++attempt) {
            const fs::path candidate = temp / (base + (attempt ? "-" + std::to_string(attempt) : ""));
            if (!fs::create_directory(candidate, error)) continue;
            // Shared for reading only: while it is open, no other engine can delete it.
            lock_ = CreateFileW((candidate / lockName).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
            if (lock_ != INVALID_HANDLE_VALUE)
                folder_ = candidate;
            else
                fs::remove(candidate, error);
        }
        if (folder_.empty()) throw HostError("cannot make a folder for the modules' private copies in " + utf8Path(temp));
    }
    // A folder of its own for each copy keeps the module's own file name.
    const fs::path folder = folder_ / std::to_string(++made_);
    std::error_code error;
    if (!fs::create_directory(folder, error)) throw HostError("cannot make the folder " + utf8Path(folder));
    const fs::path path = folder / pathOf(original).filename();
    writeWhole(path, bytes);
    return {.path = utf8Path(path), .size = bytes.size(), .sha256 = sha256Hex(bytes.data(), bytes.size())};
}

void ModuleCopies::remove(const std::string& path) {
    if (path.empty()) return;
    // A copy still locked goes with the engine's folder.
    std::error_code error;
    const fs::path copy = pathOf(path);
    if (fs::remove(copy, error)) fs::remove(copy.parent_path(), error);
}

}  // namespace gaugehost
