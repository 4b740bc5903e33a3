/*
 * Turns a finished sheet into files: the folder is made ready first, then each bitmap is written
 * in id order while its script line is collected, and the script goes last. It has to be last
 * because whether any bitmap was written decides if it is forced out. Failures surface as
 * exceptions.
 */
#include "output.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace artwork {

namespace {

namespace fs = std::filesystem;

// Answers whether it wrote: an unchanged file keeps its time, so nothing rebuilds.
bool writeIfChanged(const fs::path& path, std::string_view content, bool force = false) {
    // A file that cannot be opened for reading, such as one not there yet, counts as changed.
    if (std::ifstream existing{path, std::ios::binary}; existing && !force) {
        const std::string old{std::istreambuf_iterator<char>(existing), {}};
        if (old == content) return false;
    }
    std::ofstream out{path, std::ios::binary | std::ios::trunc};
    out.write(content.data(), std::streamsize(content.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in the check below.
    out.close();
    if (!out) throw std::runtime_error("cannot write \"" + path.string() + "\": " + std::strerror(errno));
    return true;
}

}  // namespace

void writeSheet(const Sheet& sheet, const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder))
        throw std::runtime_error("cannot use output folder \"" + folder.string() + "\": " +
                                 (error ? error.message() : "not a folder"));
    // Absolute paths keep the script's lines valid from whichever directory it is compiled.
    const fs::path absolute = fs::absolute(folder).lexically_normal();

    // The module's resources are rebuilt when bitmaps.rc is newer, so it is
    // rewritten whenever any bitmap changed.
    std::string script;
    bool bitmapChanged = false;
    for (const auto& [id, file] : sheet.files()) {
        const fs::path path = absolute / (std::to_string(id) + ".bmp");
        // |= evaluates its right side even once the flag is true, so later bitmaps are still
        // written.
        bitmapChanged |= writeIfChanged(path, {reinterpret_cast<const char*>(file.data()), file.size()});
        script += std::to_string(id) + " BITMAP \"" + path.string() + "\"\n";
    }
    writeIfChanged(absolute / "bitmaps.rc", script, bitmapChanged);
}

}  // namespace artwork
