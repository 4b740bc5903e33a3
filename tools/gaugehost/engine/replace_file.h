// The one way the engine writes a file a user named (the layout it saves,
// the report it leaves): never through a link planted where it writes, and
// never half, even when the engine is killed while writing.
#pragma once

#include <string>

namespace gaugehost {

// Writes `text` to a new file of a random name in `path`'s folder, one
// that must not exist yet (so a link or file planted there is refused, not
// followed), flushes it to the disk, then renames it over `path` (which
// replaces a link at `path` itself, not its target); the new file has the
// old one's permissions. Throws HostError naming `what` and the path when
// it cannot, or when `path` is a device or a read-only file; the old file
// is then kept.
void replaceFile(const std::string& path, const std::string& text, const std::string& what);

// Throws HostError, as replaceFile would, when `path` could not be replaced
// now (its folder missing or not writable, `path` a folder, a device or
// read-only); touches neither `path` nor what a link there points to.
void checkReplaceable(const std::string& path, const std::string& what);

}  // namespace gaugehost
