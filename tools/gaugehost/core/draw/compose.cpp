#include "core/draw/compose.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/base/host_error.h"

namespace gaugehost {

using namespace panel;

namespace {

// A plain cast would round towards zero: -0.5 must give -1, not 0, or movement would stall for an
// extra pixel around zero.
int floorOf(double value) { return int(std::floor(value)); }

// The remainder of a negative value is negative in C++, hence the second step: for size 10, -1
// becomes -1, then 9. `size` must be positive, which bitmapProblem ensures for picture sizes.
int wrap(int value, int size) { return ((value % size) + size) % size; }

// The same for any 64-bit count, and for a whole number held as a double,
// however large.
int wrapWide(std::int64_t value, int size) { return int(((value % size) + size) % size); }
int wrapWhole(double value, int size) {
    if (std::fabs(value) < 0x40000000) return wrap(int(value), size);
    const double left = std::fmod(value, double(size));
    return left < 0 ? int(left + size) % size : int(left);
}

// How far into the image the window looks along one axis of a moving image.
int travelled(double value, double first, double last, int imageSize, int windowSize) {
    // With a 300-pixel image, a 100-pixel window and a range of 0 to 10, the travel is 200 and the
    // value 5 gives 100. A range may run downwards: from 100 to 0, the value 75 gives t = 0.25.
    // The clamp keeps the result between 0 and the travel, so drawThroughWindow never starts left
    // of or above the image. A value that is not finite shows the image's start, since NaN would
    // pass through the clamp.
    const int travel = imageSize - windowSize;
    if (travel <= 0 || first == last || !std::isfinite(value)) return 0;
    const double t = std::clamp((value - first) / (last - first), 0.0, 1.0);
    return floorOf(t * travel);
}

Picture pictureOf(const LoadedModule& module, u32 id, const char* role, const ElementHeader& element) {
    auto bitmap = findBitmap(module, int(id));
    if (!bitmap) throw HostError(nameOf(element) + " has no " + role + " bitmap " + resourceIdText(id));
    return decode(*bitmap);
}

}  // namespace

// elements_ and pictures_ run in parallel, so one index serves both and is also the index Coverage
// records. The headers are kept as pointers, so whatever holds them must outlive the scene. The
// first element's image sets the frame's size.
Scene::Scene(const LoadedModule& module, const ElementTree& tree) {
    for (const Element& element : tree.elements) {
        const ElementHeader& header = *element.header;
        Pictures pictures;
        pictures.image = pictureOf(module, header.resourceId, "image", header);
        if (header.kind == ElementKind::MovingImage || header.kind == ElementKind::Sprite) {
            pictures.window = pictureOf(module, header.resourceId + windowBitmapOffset, "window", header);
            pictures.hasWindow = true;
        }
        elements_.push_back(&header);
        pictures_.push_back(std::move(pictures));
    }
}

Placement Scene::place(std::size_t index, const AxisValues& values) const {
    const ElementHeader& header = *elements_[index];
    const Picture& image = pictures_[index].image;
    Placement at{header.position.x, header.position.y};
    switch (header.kind) {
        case ElementKind::StaticImage:
            break;
        case ElementKind::Slider: {
            auto& slider = reinterpret_cast<const SliderElement&>(header);
            at.x += floorOf(values.x * slider.x.scale);
            at.y += floorOf(values.y * slider.y.scale);
            break;
        }
        case ElementKind::MovingImage: {
            auto& moving = reinterpret_cast<const MovingImageElement&>(header);
            const Picture& window = pictures_[index].window;
            at.imageLeft = travelled(values.x, moving.x.first, moving.x.last, image.width, window.width);
            at.imageTop = travelled(values.y, moving.y.first, moving.y.last, image.height, window.height);
            break;
        }
        case ElementKind::Sprite: {
            auto& sprite = reinterpret_cast<const SpriteElement&>(header);
            const Picture& window = pictures_[index].window;
            at.imageLeft = wrap(image.width / 2 + (window.width + 1) / 2 + floorOf(values.x * sprite.x.scale), image.width);
            at.imageTop = wrap(image.height / 2 + floorOf(values.y * sprite.y.scale), image.height);
            at.wraps = true;
            at.turn = {turnDegrees(values.third, sprite.third.scale), sprite.textureScale.x, sprite.textureScale.y};
            // One form for a texture drawn not at all, so that a NaN scale compares equal from frame to frame.
            if (at.turn.empty()) at.turn = {0, 0, 0};
            at.pivotX = wrapWide(std::int64_t(sprite.texturePoint.x) - at.imageLeft, image.width);
            at.pivotY = wrapWide(std::int64_t(sprite.texturePoint.y) - at.imageTop, image.height);
            break;
        }
    }
    return at;
}

panel::Box Scene::drawnBox(std::size_t index, const Placement& at) const {
    const Picture& shown = pictures_[index].hasWindow ? pictures_[index].window : pictures_[index].image;
    return {at.x, at.y, shown.width, shown.height};
}

namespace {

// Copies `count` pixels from `from` over `to`, leaving out the transparent
// ones; with `owners`, marks each pixel copied as `element`'s. A frame is
// drawn row by row through here, so that nothing but the copy is done per
// pixel.
void copyOpaque(const Rgba* from, Rgba* to, int count, std::uint16_t* owners, std::uint16_t element) {
    if (owners) {
        for (int i = 0; i < count; ++i)
            if (from[i].a) {
                to[i] = from[i];
                owners[i] = element;
            }
    } else {
        for (int i = 0; i < count; ++i)
            if (from[i].a) to[i] = from[i];
    }
}

std::uint16_t* ownersAt(Coverage* coverage, int column, int row) {
    // A null result tells copyOpaque to leave ownership alone.
    return coverage ? coverage->at(column, row) : nullptr;
}

// The part of [0, size) that, placed at `at`, falls inside [0, limit): 64-bit,
// since a module may place an element anywhere a 32-bit word can say.
struct Span {
    int first, end;
};
Span clipped(int at, int size, int limit) {
    using Wide = std::int64_t;
    // For size 20 and limit 100, a position of -5 gives 5 to 20 and 90 gives 0 to 10. A part
    // wholly outside comes out with both ends equal, so the loops over it do nothing.
    return {int(std::clamp<Wide>(-Wide(at), 0, size)), int(std::clamp<Wide>(Wide(limit) - at, 0, size))};
}

}  // namespace

void drawOver(Frame& frame, const Picture& picture, int x, int y, Coverage* coverage, std::size_t element) {
    const Span columns = clipped(x, picture.width, frame.width), rows = clipped(y, picture.height, frame.height);
    // Needed because the row loop takes pixel addresses even when there is nothing to copy: for a
    // picture wholly left of the frame, the first column would equal its width and lie past its
    // last row's end.
    if (columns.first >= columns.end) return;
    for (int row = rows.first; row < rows.end; ++row)
        copyOpaque(&picture.at(columns.first, row), &frame.at(x + columns.first, y + row), columns.end - columns.first,
                   ownersAt(coverage, x + columns.first, y + row), std::uint16_t(element));
}

// The image of a moving image or sprite, seen through its window drawn at
// `at`: a sprite's image wraps; a moving image's ends where it ends.
void Scene::drawThroughWindow(Frame& frame, std::size_t index, const Placement& at, Coverage* coverage) const {
    const Picture& image = pictures_[index].image;
    const Picture& window = pictures_[index].window;
    // Clipping goes by the window's rectangle alone. Its transparent pixels do not mask the image,
    // and where the image is transparent the window bitmap stays visible.
    const Span columns = clipped(at.x, window.width, frame.width), rows = clipped(at.y, window.height, frame.height);
    for (int row = rows.first; row < rows.end; ++row) {
        int imageRow = at.imageTop + row;
        if (at.wraps)
            imageRow = wrap(imageRow, image.height);
        else if (imageRow >= image.height)
            break;
        // Runs of columns that lie side by side in the image: one, or more
        // where a sprite's image wraps.
        for (int column = columns.first; column < columns.end;) {
            int imageColumn = at.imageLeft + column;
            if (at.wraps)
                imageColumn = wrap(imageColumn, image.width);
            else if (imageColumn >= image.width)
                break;
            // The run stops at the image's right edge. From column 90 of a 100-wide texture, an
            // 80-wide window takes 10 pixels, then 70 from column 0; a texture narrower than the
            // window simply repeats. The count is at least 1 here, so the loop always advances.
            const int count = std::min(columns.end - column, image.width - imageColumn);
            const int frameColumn = at.x + column, frameRow = at.y + row;
            copyOpaque(&image.at(imageColumn, imageRow), &frame.at(frameColumn, frameRow), count,
                       ownersAt(coverage, frameColumn, frameRow), std::uint16_t(index));
            column += count;
        }
    }
}

// A sprite's image turned and stretched about its pivot: each window pixel
// the texture pixel nearest where it comes from (core/draw/turn.h).
void Scene::drawTurned(Frame& frame, std::size_t index, const Placement& at, Coverage* coverage) const {
    if (at.turn.empty()) return;
    const Picture& image = pictures_[index].image;
    const Picture& window = pictures_[index].window;
    const TurnMap map(at.turn);
    const Span columns = clipped(at.x, window.width, frame.width), rows = clipped(at.y, window.height, frame.height);
    for (int row = rows.first; row < rows.end; ++row) {
        const int frameRow = at.y + row;
        for (int column = columns.first; column < columns.end; ++column) {
            double fromColumn, fromRow;
            map.source(column - at.pivotX, row - at.pivotY, fromColumn, fromRow);
            const Rgba& pixel = image.at(wrapWhole(at.imageLeft + at.pivotX + fromColumn, image.width),
                                         wrapWhole(at.imageTop + at.pivotY + fromRow, image.height));
            if (!pixel.a) continue;
            const int frameColumn = at.x + column;
            frame.at(frameColumn, frameRow) = pixel;
            if (coverage) *coverage->at(frameColumn, frameRow) = std::uint16_t(index);
        }
    }
}

std::vector<Placement> Scene::placements(const std::vector<AxisValues>& values) const {
    std::vector<Placement> placed;
    placed.reserve(elements_.size());
    // `values` needs an entry for every element in tree order, static images included, though
    // theirs are not used.
    for (std::size_t index = 0; index < elements_.size(); ++index) placed.push_back(place(index, values[index]));
    return placed;
}

Frame Scene::compose(const std::vector<Placement>& placed, Coverage* coverage) const {
    Frame frame(width(), height(), Rgba{0, 0, 0, 0});
    if (coverage) *coverage = Coverage(width(), height());
    for (std::size_t index = 0; index < elements_.size(); ++index) {
        const Placement& at = placed[index];
        if (!pictures_[index].hasWindow) {
            drawOver(frame, pictures_[index].image, at.x, at.y, coverage, index);
            continue;
        }
        drawOver(frame, pictures_[index].window, at.x, at.y, coverage, index);
        if (at.turn.none())
            drawThroughWindow(frame, index, at, coverage);
        else
            drawTurned(frame, index, at, coverage);
    }
    return frame;
}

}  // namespace gaugehost
