// A colour of the artwork, as red, green and blue levels.
#pragma once

#include <cstdint>

namespace artwork {

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The colour a fraction `t` (0..1) of the way from `from` to `to`, each level rounded.
Rgb mix(Rgb from, Rgb to, double t);

}  // namespace artwork
