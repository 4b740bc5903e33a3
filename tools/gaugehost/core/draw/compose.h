// Composing a frame as the host draws a gauge: each element's bitmap placed
// by its axis values, in tree order, pure black left transparent.
//
// Placement, where the host interface leaves it open:
//  - fractional pixels are floored: a slider lies at position + floor(value x
//    scale), a moving image shows its image from row floor(t x travel);
//  - a moving image's value is mapped from `first` (image top on the window's
//    top) to `last` (image bottom on the window's bottom), clamped to the
//    travel; first == last, or no travel, leaves the image at its top;
//  - a moving image's or sprite's window bitmap (id + 3) is drawn first, at
//    `position`, and the image over it, seen through the window;
//  - a sprite's window shows, at x and y value 0, texture pixel
//    (W/2 + ceil(w/2), H/2) at its top-left corner (W x H the texture, w the
//    window's width); the x and y values x scale move the texture by floored
//    pixels, and the texture wraps;
//  - a sprite's texture then turns by its third value and stretches by its
//    textureScale about texturePoint (core/draw/turn.h), seen where the
//    window first shows that point, counted right and down from its
//    top-left corner as the texture repeats; the image stays in its window.
#pragma once

#include <vector>

#include "core/draw/bitmap.h"
#include "core/draw/coverage.h"
#include "core/draw/turn.h"
#include "core/host/element_tree.h"

namespace gaugehost {

struct Frame {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;
    Frame() = default;
    Frame(int w, int h, Rgba fill) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
    Rgba& at(int column, int row) { return pixels[std::size_t(row) * width + column]; }
    const Rgba& at(int column, int row) const { return pixels[std::size_t(row) * width + column]; }
};

// The value each moving axis draws by: its callback's result, or the binding's
// value; a sprite's third axis turns its texture.
struct AxisValues {
    double x = 0, y = 0, third = 0;
};

// Where an element is drawn: its picture's top-left corner on the frame
// (the window's, for moving images and sprites) and the image pixel seen at
// the window's top-left corner.
struct Placement {
    int x = 0, y = 0;
    int imageLeft = 0, imageTop = 0;
    bool wraps = false;     // the image wraps in its window, as a sprite's does
    // A sprite's turn, and where in its window the texture point it turns
    // about lies.
    Turn turn;
    int pivotX = 0, pivotY = 0;
    bool operator==(const Placement&) const = default;
};

// The decoded pictures of a gauge's elements; decoding throws HostError
// naming a bitmap the host could not draw.
class Scene {
public:
    Scene(const LoadedModule& module, const ElementTree& tree);

    int width() const { return background().width; }
    int height() const { return background().height; }

    Placement place(std::size_t element, const AxisValues& values) const;
    // The rectangle the element's picture occupies at `at`: its image's,
    // or its window's for moving images and sprites.
    panel::Box drawnBox(std::size_t element, const Placement& at) const;
    const Picture& image(std::size_t element) const { return pictures_[element].image; }
    // The window bitmap of a moving image or sprite; null for the other kinds.
    const Picture* window(std::size_t element) const {
        return pictures_[element].hasWindow ? &pictures_[element].window : nullptr;
    }
    // Every element's placement: the frame they compose depends on nothing else.
    std::vector<Placement> placements(const std::vector<AxisValues>& values) const;
    // With `coverage`, also which element drew each pixel (sized to the frame here).
    Frame compose(const std::vector<Placement>& placed, Coverage* coverage = nullptr) const;
    Frame compose(const std::vector<AxisValues>& values, Coverage* coverage = nullptr) const {
        return compose(placements(values), coverage);
    }

private:
    struct Pictures {
        Picture image;
        Picture window;
        bool hasWindow = false;
    };
    const Picture& background() const { return pictures_.front().image; }
    void drawThroughWindow(Frame& frame, std::size_t element, const Placement& at, Coverage* coverage) const;
    void drawTurned(Frame& frame, std::size_t element, const Placement& at, Coverage* coverage) const;

    std::vector<const panel::ElementHeader*> elements_;
    std::vector<Pictures> pictures_;
};

// Draws `picture` with its top-left corner at (x, y): pixels that are not
// transparent replace the frame's, clipped to the frame; with `coverage`,
// each pixel drawn is marked as `element`'s.
void drawOver(Frame& frame, const Picture& picture, int x, int y, Coverage* coverage = nullptr, std::size_t element = 0);

}  // namespace gaugehost
