/*
 * Reads a file into memory up to a size limit, taking its path as UTF-8 and reporting each failure
 * as a HostError that starts with that path.
 */
#include "whole_file.h"

#include <fstream>

#include "core/host_error.h"

namespace gaugehost {

std::filesystem::path pathOf(const std::string& utf8) {
    // A char8_t string is taken as UTF-8; a plain one would be read in the system's code page on
    // Windows.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string sizeInWords(std::size_t bytes) {
    // Only exact multiples are shortened: 3145728 gives "3 MB", but 1536 stays "1536 bytes".
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

std::string readWholeFile(const std::string& path, std::size_t limit, const std::string& what) {
    const std::filesystem::path file = pathOf(path);
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) throw HostError(path + ": a folder, not a " + what + " file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw HostError(path + ": cannot be opened");
    std::string bytes;
    char chunk[1 << 16];
    while (in && bytes.size() <= limit) {
        // Reads at most one byte beyond the limit, which is enough to tell a file that is too
        // large from one that just fits.
        in.read(chunk, std::streamsize(std::min(sizeof chunk, limit + 1 - bytes.size())));
        bytes.append(chunk, std::size_t(in.gcount()));
    }
    if (bytes.size() > limit)
        throw HostError(path + ": larger than a " + what + " file may be (" + sizeInWords(limit) + ")");
    if (in.bad()) throw HostError(path + ": cannot be read");
    return bytes;
}

}  // namespace gaugehost
