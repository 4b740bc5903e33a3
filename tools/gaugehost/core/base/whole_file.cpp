#include "core/base/whole_file.h"

#include <windows.h>

#include <algorithm>

#include "core/base/host_error.h"
#include "core/base/user_file.h"
#include "core/base/user_text.h"

namespace gaugehost {

std::filesystem::path pathOf(const std::string& utf8) {
    return std::filesystem::path(wideOf(utf8));
}

bool nextLine(std::string_view text, std::size_t& at, std::string_view& line) {
    if (at >= text.size()) return false;
    // Without a line end the search gives npos, and the clamp to the text's size keeps the compare
    // below in range. In "a\r\nb" the first call moves at from 0 to 3, the second to 5, past the
    // end, which the test above accepts.
    const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    line = text.substr(at, end - at);
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    return true;
}

std::size_t textStart(std::string_view text) { return text.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

std::wstring wideOf(const std::string& utf8) {
    // The first call only measures; the second fills a string of exactly that length.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

std::string utf8Of(const std::wstring& wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string sizeInWords(std::size_t bytes) {
    // Only exact multiples are shortened: 65536 is "64 KB", but 1536 stays "1536 bytes".
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

namespace {

// At most `limit` + 1 bytes from `handle`, to its end; `name` and `what` for the errors.
std::string readAll(HANDLE handle, std::size_t limit, const std::string& name, const std::string& what) {
    std::string bytes;
    char chunk[1 << 16];
    DWORD count = 0;
    bool read = true;
    while (bytes.size() <= limit &&
           (read = ReadFile(handle, chunk, DWORD(std::min(sizeof chunk, limit + 1 - bytes.size())), &count, nullptr)) && count)
        bytes.append(chunk, count);
    // A pipe's writer closing it is its end.
    if (!read && GetLastError() == ERROR_BROKEN_PIPE) read = true;
    if (bytes.size() > limit) throw HostError(name + ": larger than a " + what + " file may be (" + sizeInWords(limit) + ")");
    if (!read) throw HostError(name + ": cannot be read");
    return bytes;
}

}  // namespace

std::string readWholeFile(const std::string& path, std::size_t limit, const std::string& what) {
    const HANDLE file = openUserFile(path, Opening::Read, what);
    const struct Closed {
        HANDLE handle;
        ~Closed() { CloseHandle(handle); }
    } closed{file};
    return readAll(file, limit, shownPath(path), what);
}

std::string readStandardInput(std::size_t limit, const std::string& what) {
    return readAll(GetStdHandle(STD_INPUT_HANDLE), limit, "standard input", what);
}

}  // namespace gaugehost
