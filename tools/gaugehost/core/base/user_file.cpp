#include "core/base/user_file.h"

#include <cwctype>
#include <string_view>

#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/base/whole_file.h"

namespace gaugehost {

namespace {

// The DOS device that the last part of `path` names, or empty: its name up
// to the first dot or colon, less trailing blanks, is CON, COM1 and so on.
std::wstring dosDevice(std::wstring_view path) {
    std::wstring_view name = path.substr(path.find_last_of(L"\\/") + 1);
    if (name.size() >= 2 && name[1] == L':' && path.size() == name.size()) name.remove_prefix(2);     // C:nul
    name = name.substr(0, name.find_first_of(L".:"));
    while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
    std::wstring upper;
    for (wchar_t c : name) upper += wchar_t(std::towupper(c));
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (upper == device) return upper;
    // COM0..COM9 and LPT0..LPT9, the superscript digits 1, 2 and 3 included.
    if (upper.size() == 4 && (upper.starts_with(L"COM") || upper.starts_with(L"LPT")) &&
        ((upper[3] >= L'0' && upper[3] <= L'9') || upper[3] == L'\u00B9' || upper[3] == L'\u00B2' || upper[3] == L'\u00B3'))
        return upper;
    return {};
}

// Whether the path lies in a device namespace: \\.\ or //./ names a
// device outright, and so does \\?\ but before a drive or a share
// (\\?\C:\... and \\?\UNC\... are files).
bool inDeviceNamespace(std::wstring_view path) {
    const auto slash = [&](std::size_t i) { return i < path.size() && (path[i] == L'\\' || path[i] == L'/'); };
    if (!(slash(0) && slash(1) && slash(3) && (path[2] == L'.' || path[2] == L'?'))) return false;
    if (path[2] == L'.') return true;
    const std::wstring_view rest = path.substr(4);
    const bool drive = rest.size() >= 2 && std::iswalpha(rest[0]) && rest[1] == L':';
    const bool share = rest.size() >= 4 && std::towupper(rest[0]) == L'U' && std::towupper(rest[1]) == L'N' &&
                       std::towupper(rest[2]) == L'C' && (rest[3] == L'\\' || rest[3] == L'/');
    return !drive && !share;
}

HostError deviceError(const std::string& named, const std::wstring& device) {
    return HostError(named + ": is a device, not a file" +
                     (device.empty() ? "" : " (" + utf8Of(device) + " names a device in every folder)"));
}

enum class Kind { Missing, File, Folder, Device, Unknown };

// What the path names, found through a handle that may only read its
// attributes, which opens no device and waits on no pipe.
Kind kindOf(const std::wstring& path) {
    const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
                             error == ERROR_BAD_PATHNAME || error == ERROR_INVALID_DRIVE || error == ERROR_BAD_NETPATH;
        return missing ? Kind::Missing : Kind::Unknown;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const Kind kind = GetFileType(handle) != FILE_TYPE_DISK ? Kind::Device
                      : !GetFileInformationByHandle(handle, &info) ? Kind::Unknown
                      : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Folder
                                                                            : Kind::File;
    CloseHandle(handle);
    return kind;
}

// What the path names; throws HostError when that is a device, by its name or by what it is.
Kind kindOrDevice(const std::string& named, const std::wstring& wide) {
    if (inDeviceNamespace(wide)) throw deviceError(named, {});
    if (const std::wstring device = dosDevice(wide); !device.empty()) throw deviceError(named, device);
    const Kind kind = kindOf(wide);
    if (kind == Kind::Device) throw deviceError(named, {});
    return kind;
}

}  // namespace

std::string systemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length ? std::string(text, length) : "error " + hex(code);
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

void refuseDevice(const std::string& path, std::string named) {
    kindOrDevice(named.empty() ? shownPath(path) : named, wideOf(path));
}

HANDLE openUserFile(const std::string& path, Opening opening, const std::string& what, std::string named) {
    if (named.empty()) named = shownPath(path);
    const std::wstring wide = wideOf(path);
    const Kind kind = kindOrDevice(named, wide);
    if (kind == Kind::Folder) throw HostError(named + ": a folder, not a " + what + " file");
    if (opening == Opening::Read && kind == Kind::Missing) throw HostError(named + ": no such file");
    if (opening == Opening::New && kind != Kind::Missing) throw HostError(named + ": exists already");
    const HANDLE file =
        opening == Opening::Read
            ? CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
            : CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          opening == Opening::New ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS) throw HostError(named + ": exists already");
        throw HostError(named + (opening == Opening::Read ? ": cannot be opened: " : ": cannot be written: ") +
                        systemMessage(error));
    }
    // The name may have been made a device's between the look and the opening.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        throw deviceError(named, {});
    }
    return file;
}

}  // namespace gaugehost
