#include "module_copies.h"

#include <windows.h>

#include <algorithm>

#include "core/host_error.h"
#include "sha256.h"

namespace gaugehost {

namespace {

std::string folderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

// The whole file, read while others may write it; throws HostError.
std::string readWhole(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw HostError(path + (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND
                                    ? ": no such file" : ": cannot be read"));
    std::string bytes;
    char buffer[65536];
    DWORD count = 0;
    bool read = true;
    while ((read = ReadFile(file, buffer, sizeof buffer, &count, nullptr)) && count) bytes.append(buffer, count);
    CloseHandle(file);
    if (!read) throw HostError(path + ": cannot be read");
    return bytes;
}

void writeWhole(const std::string& path, const std::string& bytes) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return {.present = true,
            .written = (std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime,
            .size = (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
}

ModuleCopies::~ModuleCopies() {
    while (!copies_.empty()) remove(copies_.back());
    if (!folder_.empty()) RemoveDirectoryA(folder_.c_str());
}

ModuleCopy ModuleCopies::copy(const std::string& original) {
    const FileStamp before = stampOf(original);
    const std::string bytes = readWhole(original);
    if (stampOf(original) != before || bytes.size() != before.size)
        throw HostError(original + ": changed while it was read");
    if (folder_.empty()) {
        char temp[MAX_PATH + 1] = {};
        GetTempPathA(sizeof temp, temp);
        const std::string base = std::string(temp) + "gaugehost-serve-" + std::to_string(GetCurrentProcessId());
        for (int attempt = 0; folder_.empty() && attempt < 100; ++attempt) {
            const std::string candidate = base + (attempt ? "-" + std::to_string(attempt) : "");
            if (CreateDirectoryA(candidate.c_str(), nullptr)) folder_ = candidate;
        }
        if (folder_.empty()) throw HostError("cannot make a folder for the modules' private copies in " + std::string(temp));
    }
    // A folder of its own for each copy keeps the module's own file name.
    const std::string folder = folder_ + "\\" + std::to_string(++made_);
    if (!CreateDirectoryA(folder.c_str(), nullptr)) throw HostError("cannot make the folder " + folder);
    const std::string path = folder + "\\" + fileName(original);
    copies_.push_back(path);
    writeWhole(path, bytes);
    return {.path = path, .size = bytes.size(), .sha256 = sha256Hex(bytes.data(), bytes.size())};
}

void ModuleCopies::remove(const std::string& path) {
    const auto found = std::find(copies_.begin(), copies_.end(), path);
    if (found == copies_.end()) return;
    DeleteFileA(path.c_str());
    RemoveDirectoryA(folderOf(path).c_str());
    copies_.erase(found);
}

}  // namespace gaugehost
