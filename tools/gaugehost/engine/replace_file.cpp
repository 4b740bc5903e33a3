/*
 * Builds the complete new content in a temporary file beside the target and puts it in place with
 * one rename. replaceFile() goes through temporaryName(), createBeside(), write, flush, close and
 * rename in that order, and removes the temporary file when a step after its creation fails.
 * checkReplaceable() rehearses only the creation, then deletes the empty file.
 */
#include "replace_file.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdio>

#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/base/whole_file.h"

namespace gaugehost {

namespace {

// The Windows message for `code`, on one line.
std::string systemMessage(DWORD code) {
    // Windows allocates this buffer itself, which is why the address of the pointer is passed and
    // LocalFree releases it. Inserts are ignored because no arguments are given for them.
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

// A new file of a random name beside `target`, created only if nothing of
// that name exists yet.
HANDLE createBeside(const std::filesystem::path& target, const std::wstring& temporary, const std::string& named) {
    std::error_code error;
    // The error_code form does not throw, so a target that does not exist yet simply counts as no
    // folder.
    if (std::filesystem::is_directory(target, error)) throw HostError(named + ": a folder, not a file");
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw HostError(named + ": cannot be written: " + systemMessage(GetLastError()));
    return file;
}

}  // namespace

void checkReplaceable(const std::string& path, const std::string& what) {
    const std::filesystem::path target = pathOf(path);
    const std::wstring temporary = temporaryName(target);
    // The handle is closed before the delete, because the file was opened without sharing and
    // could not be deleted while open.
    CloseHandle(createBeside(target, temporary, what + " " + userText(path)));
    DeleteFileW(temporary.c_str());
}

void replaceFile(const std::string& path, const std::string& text, const std::string& what) {
    const std::string named = what + " " + userText(path);
    const std::filesystem::path target = pathOf(path);
    const std::wstring temporary = temporaryName(target);
    const HANDLE file = createBeside(target, temporary, named);
    DWORD written = 0;
    const bool whole = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size() &&
                       FlushFileBuffers(file);
    // Read before CloseHandle and DeleteFileW, either of which may change the thread's last error.
    const DWORD writeError = GetLastError();
    // Closed on both paths: an unshared open handle would block the delete below as well as the
    // rename.
    CloseHandle(file);
    if (!whole) {
        DeleteFileW(temporary.c_str());
        throw HostError(named + ": cannot be written: " + systemMessage(writeError));
    }
    // Until this call succeeds the old file is untouched, so a failure costs only the temporary
    // one.
    if (!MoveFileExW(temporary.c_str(), target.wstring().c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD moveError = GetLastError();
        DeleteFileW(temporary.c_str());
        throw HostError(named + ": cannot be written: " + systemMessage(moveError));
    }
}

}  // namespace gaugehost
