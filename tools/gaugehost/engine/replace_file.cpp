#include "replace_file.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdio>
#include <vector>

#include "core/base/host_error.h"
#include "core/base/user_file.h"
#include "core/base/user_text.h"
#include "core/base/whole_file.h"

namespace gaugehost {

namespace {

// ".NAME.0123456789abcdef.saving" beside the file: 64 random bits.
std::wstring temporaryName(const std::filesystem::path& path) {
    unsigned char bytes[8];
    if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        throw HostError("no random numbers for a temporary file's name");
    wchar_t suffix[20];
    // Each byte becomes two digits, so 0x0a gives "0a". The count of 3 leaves room for the
    // terminator, which the next byte's digits overwrite; the last one ends the 16 digits.
    for (int i = 0; i < 8; ++i) std::swprintf(suffix + 2 * i, 3, L"%02x", bytes[i]);
    // The same folder means the same volume, which the rename needs: MoveFileExW is not given
    // leave to copy across volumes.
    return (path.parent_path() / (L"." + path.filename().wstring() + L"." + suffix + L".saving")).wstring();
}

// The permissions of `target`, to give the file that replaces it: its
// access list without the right to run it (under Wine the list tells no
// mode's execute bits, and a layout or report is no program). Empty when
// `target` does not exist yet.
std::vector<char> permissionsOf(const std::filesystem::path& target) {
    constexpr SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    GetFileSecurityW(target.c_str(), parts, nullptr, 0, &size);
    std::vector<char> descriptor(size);
    BOOL present = FALSE, defaulted = FALSE;
    PACL list = nullptr;
    if (!size || !GetFileSecurityW(target.c_str(), parts, descriptor.data(), size, &size) ||
        !GetSecurityDescriptorDacl(descriptor.data(), &present, &list, &defaulted))
        return {};
    for (DWORD i = 0; present && list && i < list->AceCount; ++i) {
        void* entry = nullptr;
        if (GetAce(list, i, &entry) && static_cast<ACE_HEADER*>(entry)->AceType == ACCESS_ALLOWED_ACE_TYPE)
            static_cast<ACCESS_ALLOWED_ACE*>(entry)->Mask &= ~DWORD(FILE_EXECUTE);
    }
    return descriptor;
}

// A new file of a random name beside `target`, created only if nothing of
// that name exists yet, with the permissions `target` has. A target that
// is a device, a folder or read-only is refused.
HANDLE createBeside(const std::filesystem::path& target, const std::wstring& temporary, const std::string& path,
                    const std::string& named) {
    refuseDevice(path, named);
    std::error_code error;
    if (std::filesystem::is_directory(target, error)) throw HostError(named + ": a folder, not a file");
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        throw HostError(named + ": read-only; it is left as it is");
    std::vector<char> permissions = permissionsOf(target);
    SECURITY_ATTRIBUTES security{sizeof security, permissions.data(), FALSE};
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, permissions.empty() ? nullptr : &security,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw HostError(named + ": cannot be written: " + systemMessage(GetLastError()));
    return file;
}

}  // namespace

void checkReplaceable(const std::string& path, const std::string& what) {
    const std::filesystem::path target = pathOf(path);
    const std::wstring temporary = temporaryName(target);
    CloseHandle(createBeside(target, temporary, path, what + " " + userText(path)));
    DeleteFileW(temporary.c_str());
}

void replaceFile(const std::string& path, const std::string& text, const std::string& what) {
    const std::string named = what + " " + userText(path);
    const std::filesystem::path target = pathOf(path);
    const std::wstring temporary = temporaryName(target);
    const HANDLE file = createBeside(target, temporary, path, named);
    DWORD written = 0;
    const bool whole = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size() &&
                       FlushFileBuffers(file);
    const DWORD writeError = GetLastError();
    CloseHandle(file);
    if (!whole) {
        DeleteFileW(temporary.c_str());
        throw HostError(named + ": cannot be written: " + systemMessage(writeError));
    }
    if (!MoveFileExW(temporary.c_str(), target.wstring().c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD moveError = GetLastError();
        DeleteFileW(temporary.c_str());
        throw HostError(named + ": cannot be written: " + systemMessage(moveError));
    }
}

}  // namespace gaugehost
