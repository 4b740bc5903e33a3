// Which element drew each pixel of a composed frame: the topmost element
// whose picture is not transparent there, by its index in the tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gaugehost {

struct Coverage {
    // Where every element left the pixel transparent.
    static constexpr std::uint16_t uncovered = 0xFFFF;

    int width = 0, height = 0;
    std::vector<std::uint16_t> owners;     // row by row, an element index or `uncovered`

    Coverage() = default;
    Coverage(int w, int h) : width(w), height(h), owners(std::size_t(w) * h, uncovered) {}
    // The owner of a pixel, and of those after it in its row.
    std::uint16_t* at(int column, int row) { return &owners[std::size_t(row) * width + column]; }
};

// The owners as runs, row by row from the top-left: element, count, element,
// count... with -1 for `uncovered`; the counts add up to width x height.
std::vector<std::int64_t> runsOf(const Coverage& coverage);

}  // namespace gaugehost
