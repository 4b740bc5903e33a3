// The one way the tool reads a whole file a user named: bounded, as bytes,
// by a UTF-8 path.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace gaugehost {

// A UTF-8 path as the file system takes it, so that names outside ASCII
// are found whatever the system's code page.
std::filesystem::path pathOf(const std::string& utf8);

// The bytes of the file at `path`. Throws HostError, naming the path and
// `what` the file is (a "flight", a "layout"), when it cannot be opened,
// is a folder or a device, or holds more than `limit` bytes (the message names the
// limit); reads no more than `limit` + 1 bytes whatever the file is. The
// file stays free for others to write, replace or delete meanwhile.
std::string readWholeFile(const std::string& path, std::size_t limit, const std::string& what);
// The same for the bytes on standard input, to its end.
std::string readStandardInput(std::size_t limit, const std::string& what);

// The next line of a text file from `at`, without its end, moving `at` past
// it; false at the end of the text. CR LF, LF and a lone CR each end a line;
// a last line without an end is kept.
bool nextLine(std::string_view text, std::size_t& at, std::string_view& line);
// Where a text file's text starts: past the UTF-8 byte order mark that
// some editors and spreadsheets write first, if there is one.
std::size_t textStart(std::string_view text);

// The same path or text in the UTF-16 that Windows' own calls take, and back.
std::wstring wideOf(const std::string& utf8);
std::string utf8Of(const std::wstring& wide);

// "16 MB", "64 KB", "512 bytes": a limit as a message names it.
std::string sizeInWords(std::size_t bytes);

}  // namespace gaugehost
