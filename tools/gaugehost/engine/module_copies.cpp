#include "module_copies.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/base/whole_file.h"
#include "sha256.h"

namespace gaugehost {

namespace {

constexpr const char* folderPrefix = "gaugehost-serve-";
constexpr const char* lockName = "engine.lock";

std::string folderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

std::string tempFolder() {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(sizeof temp, temp);
    return temp;
}

bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The names of `pattern`'s matches that are folders (or, with `folders` false, files).
std::vector<std::string> entries(const std::string& pattern, bool folders) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(wideOf(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = utf8Of(found.cFileName);
        if (name != "." && name != ".." && bool(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == folders)
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// The process id in an engine's folder name, gaugehost-serve-<id> or
// gaugehost-serve-<id>-<attempt>; 0 for any other name.
DWORD engineOf(const std::string& name) {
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
void removeEngineFolder(const std::string& folder) {
    for (const std::string& number : entries(folder + "\\*", true)) {
        if (!allDigits(number)) continue;
        const std::string copies = folder + "\\" + number;
        for (const std::string& file : entries(copies + "\\*", false)) DeleteFileW(wideOf(copies + "\\" + file).c_str());
        RemoveDirectoryA(copies.c_str());
    }
    DeleteFileA((folder + "\\" + lockName).c_str());
    RemoveDirectoryA(folder.c_str());
}

// The folders of engines that no longer run: their lock file is not held
// open (a running engine's cannot be deleted). A folder without one is
// stale once its process is gone; it may be one whose lock is being made.
void sweepLeftovers() {
    const std::string temp = tempFolder();
    for (const std::string& name : entries(temp + folderPrefix + "*", true)) {
        const DWORD engine = engineOf(name);
        if (!engine) continue;
        const std::string folder = temp + name;
        if (DeleteFileA((folder + "\\" + lockName).c_str()) || (GetLastError() == ERROR_FILE_NOT_FOUND && !running(engine)))
            removeEngineFolder(folder);
    }
}

// The whole file, read while others may write it; throws HostError.
std::string readWhole(const std::string& path) {
    const HANDLE file = CreateFileW(wideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw HostError(shownPath(path) + (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND
                                    ? ": no such file" : ": cannot be read"));
    std::string bytes;
    char buffer[65536];
    DWORD count = 0;
    bool read = true;
    while ((read = ReadFile(file, buffer, sizeof buffer, &count, nullptr)) && count) bytes.append(buffer, count);
    CloseHandle(file);
    if (!read) throw HostError(shownPath(path) + ": cannot be read");
    return bytes;
}

void writeWhole(const std::string& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(wideOf(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool done = file != INVALID_HANDLE_VALUE && WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                      written == bytes.size();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!done) throw HostError("cannot write the private copy " + path);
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
    const std::string bytes = readWhole(original);
    if (stampOf(original) != before || bytes.size() != before.size)
        throw HostError(original + ": changed while it was read");
    if (folder_.empty()) {
        sweepLeftovers();
        const std::string temp = tempFolder();
        const std::string base = temp + folderPrefix + std::to_string(GetCurrentProcessId());
        for (int attempt = 0; folder_.empty() && attempt < 100; ++attempt) {
            const std::string candidate = base + (attempt ? "-" + std::to_string(attempt) : "");
            if (!CreateDirectoryA(candidate.c_str(), nullptr)) continue;
            // Shared for reading only: while it is open, no other engine can delete it.
            lock_ = CreateFileA((candidate + "\\" + lockName).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (lock_ != INVALID_HANDLE_VALUE)
                folder_ = candidate;
            else
                RemoveDirectoryA(candidate.c_str());
        }
        if (folder_.empty()) throw HostError("cannot make a folder for the modules' private copies in " + temp);
    }
    // A folder of its own for each copy keeps the module's own file name.
    const std::string folder = folder_ + "\\" + std::to_string(++made_);
    if (!CreateDirectoryA(folder.c_str(), nullptr)) throw HostError("cannot make the folder " + folder);
    const std::string path = folder + "\\" + fileName(original);
    writeWhole(path, bytes);
    return {.path = path, .size = bytes.size(), .sha256 = sha256Hex(bytes.data(), bytes.size())};
}

void ModuleCopies::remove(const std::string& path) {
    if (path.empty()) return;
    // A copy still locked goes with the engine's folder.
    if (DeleteFileW(wideOf(path).c_str())) RemoveDirectoryA(folderOf(path).c_str());
}

}  // namespace gaugehost
