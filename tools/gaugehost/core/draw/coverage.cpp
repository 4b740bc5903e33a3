/*
 * Packs pixel owners into element and count pairs. Runs carry on across row ends: two rows of
 * three owned 0 0 0 and 0 1 1 give 0, 4, 1, 2.
 */
#include "core/draw/coverage.h"

namespace gaugehost {

std::vector<std::int64_t> runsOf(const Coverage& coverage) {
    std::vector<std::int64_t> runs;
    for (std::size_t i = 0; i < coverage.owners.size();) {
        const std::uint16_t owner = coverage.owners[i];
        std::size_t end = i + 1;
        while (end < coverage.owners.size() && coverage.owners[end] == owner) ++end;
        runs.push_back(owner == Coverage::uncovered ? -1 : std::int64_t(owner));
        runs.push_back(std::int64_t(end - i));
        i = end;
    }
    return runs;
}

}  // namespace gaugehost
