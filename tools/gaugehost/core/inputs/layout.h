// A panel layout: which gauges make up the panel and where each lies, kept
// in a small JSON file of ours:
//   {"gauges": [{"module": "velmira.gau", "x": 0, "y": 0}, ...], "zoom": 3}
// Module files are named relative to the layout file; places are in gauge
// pixels from the panel's top-left corner; zoom is the enlargement the panel
// is shown at, 1 to 8.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace gaugehost {

struct PlacedModule {
    std::string module;
    int x = 0, y = 0;

    bool operator==(const PlacedModule&) const = default;
};

struct Layout {
    std::vector<PlacedModule> gauges;
    int zoom = 1;

    bool operator==(const Layout&) const = default;
};

// The largest x or y a layout may give, and its zoom's range.
inline constexpr int largestPlace = 4096;
inline constexpr int smallestZoom = 1, largestZoom = 8;
// The largest layout file read, and the longest module name it may give.
inline constexpr std::size_t largestLayoutFile = 1u << 20;
inline constexpr std::size_t longestModuleName = 1024;

// "-" reads the layout from standard input. Throws HostError naming the
// file and line of the first fault: JSON that does not parse, an unknown key, a value of the wrong kind or out of range,
// a gauge without a module, a module name holding a control byte.
Layout readLayout(const std::string& path);
// How a message names the layout read from `path`: "standard input" for "-".
std::string layoutName(const std::string& path);
Layout parseLayout(const std::string& text, const std::string& name);

// The layout as the file holds it, one gauge a line; parseLayout reads it back.
std::string layoutText(const Layout& layout);

// Where a layout's module file is, named from the working folder as the
// layout's own path is: `module` taken from the layout file's folder unless
// it is absolute, with forward slashes (dist/velmira.gau for dist/panel.json,
// /panels/velmira.gau for /panels/panel.json). A layout read from standard
// input ("-") names its modules from the working folder.
std::string moduleNamedFrom(const std::string& layoutPath, const std::string& module);

// The same module file as an absolute path, in the host's own form.
std::string modulePathIn(const std::string& layoutPath, const std::string& module);

}  // namespace gaugehost
