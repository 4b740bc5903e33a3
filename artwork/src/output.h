// Writing a module's bitmaps into the output folder.
#pragma once

#include <filesystem>

#include "artwork/sheet.h"

namespace artwork {

// Writes <id>.bmp for every bitmap and bitmaps.rc, which files each one under
// its id by absolute path. A file whose content is already right is left
// untouched, so nothing that depends on it is rebuilt. Throws std::runtime_error.
void writeSheet(const Sheet& sheet, const std::filesystem::path& folder);

}  // namespace artwork
