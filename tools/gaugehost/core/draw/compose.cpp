#include "core/draw/compose.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/base/host_error.h"

namespace gaugehost {

using namespace panel;

namespace {

int floorOf(double value) { return int(std::floor(value)); }

int wrap(int value, int size) { return ((value % size) + size) % size; }

// How far into the image the window looks along one axis of a moving image.
int travelled(double value, double first, double last, int imageSize, int windowSize) {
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
            break;
        }
    }
    return at;
}

panel::Box Scene::drawnBox(std::size_t index, const Placement& at) const {
    const Picture& shown = pictures_[index].hasWindow ? pictures_[index].window : pictures_[index].image;
    return {at.x, at.y, shown.width, shown.height};
}

void drawOver(Frame& frame, const Picture& picture, int x, int y, Coverage* coverage, std::size_t element) {
    // In 64 bits: a module may place an element anywhere a 32-bit word can say.
    using Wide = std::int64_t;
    const int left = int(std::clamp<Wide>(-Wide(x), 0, picture.width)), top = int(std::clamp<Wide>(-Wide(y), 0, picture.height));
    const int right = int(std::clamp<Wide>(Wide(frame.width) - x, 0, picture.width));
    const int bottom = int(std::clamp<Wide>(Wide(frame.height) - y, 0, picture.height));
    for (int row = top; row < bottom; ++row)
        for (int column = left; column < right; ++column) {
            const Rgba& pixel = picture.at(column, row);
            if (!pixel.a) continue;
            frame.at(x + column, y + row) = pixel;
            if (coverage) coverage->mark(x + column, y + row, element);
        }
}

Frame Scene::compose(const std::vector<AxisValues>& values, Coverage* coverage) const {
    Frame frame(width(), height(), Rgba{0, 0, 0, 0});
    if (coverage) *coverage = Coverage(width(), height());
    for (std::size_t index = 0; index < elements_.size(); ++index) {
        const Placement at = place(index, values[index]);
        const Picture& image = pictures_[index].image;
        if (!pictures_[index].hasWindow) {
            drawOver(frame, image, at.x, at.y, coverage, index);
            continue;
        }
        const Picture& window = pictures_[index].window;
        drawOver(frame, window, at.x, at.y, coverage, index);
        const bool wraps = elements_[index]->kind == ElementKind::Sprite;
        for (int row = 0; row < window.height; ++row) {
            const int frameRow = at.y + row;
            if (frameRow < 0 || frameRow >= frame.height) continue;
            for (int column = 0; column < window.width; ++column) {
                const int frameColumn = at.x + column;
                if (frameColumn < 0 || frameColumn >= frame.width) continue;
                int imageColumn = at.imageLeft + column, imageRow = at.imageTop + row;
                if (wraps) {
                    imageColumn = wrap(imageColumn, image.width);
                    imageRow = wrap(imageRow, image.height);
                } else if (imageColumn >= image.width || imageRow >= image.height) {
                    continue;
                }
                const Rgba& pixel = image.at(imageColumn, imageRow);
                if (!pixel.a) continue;
                frame.at(frameColumn, frameRow) = pixel;
                if (coverage) coverage->mark(frameColumn, frameRow, index);
            }
        }
    }
    return frame;
}

}  // namespace gaugehost
