// Display element records: the tree the host walks to draw a gauge, the
// variable bindings it fills and the value callbacks it calls.
#pragma once

#include <cstddef>

#include "host_types.h"

#pragma pack(push, 4)

namespace panel {

struct GaugeHeader;

// A simulator variable tied to one axis. The module sets `token`; the host
// stores the variable's current value in `value` before it calls the axis's
// callback, and whenever `refreshVariable` is given the binding.
struct VariableBinding {
    u32 token;
    u32 hostData;
    u32 valueType;
    double value;
    double previousValue;
};
static_assert(sizeof(VariableBinding) == 28);
static_assert(offsetof(VariableBinding, token) == 0);
static_assert(offsetof(VariableBinding, value) == 12);
static_assert(offsetof(VariableBinding, previousValue) == 20);

// Turns an axis's fetched value into the value the host draws by. Called with
// the binding that opens the axis block; the result comes back in ST(0).
using ValueCallback = double(__stdcall*)(VariableBinding* binding);

// The callback of axes that take their variable as it is: returns `value`.
extern "C" double __stdcall identityValue(VariableBinding* binding);

// One failure condition and the host's action for it; a list of these ends
// with an all-zero entry.
struct FailureEntry {
    u32 key;
    u32 action;
    u32 reserved;
};
static_assert(sizeof(FailureEntry) == 12);

enum class ElementKind : u32 {
    StaticImage = 0,
    Slider = 3,
    MovingImage = 5,
    Sprite = 6,
};

// Opens every element record.
struct ElementHeader {
    ElementKind kind;
    u32 resourceId;                 // bitmap resource in the same module
    Point position;                 // (0, 0) for every root
    Point previousPosition;
    Point offset;
    GaugeHeader* gauge;             // the gauge whose tree holds the element
    ElementHeader* previousElement;
    ElementHeader** children;       // NULL-terminated list, or NULL
    FailureEntry* failures;         // zero-terminated list, or NULL
    u32 imageFlags;
    u32 instrumentFlags;
    u32 reserved;
};
static_assert(sizeof(ElementHeader) == 60);
static_assert(offsetof(ElementHeader, resourceId) == 4);
static_assert(offsetof(ElementHeader, position) == 8);
static_assert(offsetof(ElementHeader, previousPosition) == 16);
static_assert(offsetof(ElementHeader, offset) == 24);
static_assert(offsetof(ElementHeader, gauge) == 32);
static_assert(offsetof(ElementHeader, previousElement) == 36);
static_assert(offsetof(ElementHeader, children) == 40);
static_assert(offsetof(ElementHeader, failures) == 44);
static_assert(offsetof(ElementHeader, imageFlags) == 48);
static_assert(offsetof(ElementHeader, instrumentFlags) == 52);
static_assert(offsetof(ElementHeader, reserved) == 56);

// Axis blocks: a binding, its callback (or NULL: the value as fetched), and
// the numbers that map the value to pixels.
struct SliderAxis {
    VariableBinding binding;
    ValueCallback callback;
    double scale;                   // pixels per unit of value
    u32 reserved;
};
static_assert(sizeof(SliderAxis) == 44);
static_assert(offsetof(SliderAxis, callback) == 28);
static_assert(offsetof(SliderAxis, scale) == 32);
static_assert(offsetof(SliderAxis, reserved) == 40);

struct MovingImageAxis {
    VariableBinding binding;
    ValueCallback callback;
    double first;                   // value that puts the image's first row on the window's
    double last;                    // value that puts the image's last row on the window's
    u32 reserved;
};
static_assert(sizeof(MovingImageAxis) == 52);
static_assert(offsetof(MovingImageAxis, callback) == 28);
static_assert(offsetof(MovingImageAxis, first) == 32);
static_assert(offsetof(MovingImageAxis, last) == 40);
static_assert(offsetof(MovingImageAxis, reserved) == 48);

struct SpriteAxis {
    VariableBinding binding;
    ValueCallback callback;
    double scale;                   // image pixels per unit of value
};
static_assert(sizeof(SpriteAxis) == 40);
static_assert(offsetof(SpriteAxis, callback) == 28);
static_assert(offsetof(SpriteAxis, scale) == 32);

// The whole bitmap at `position`. Every gauge's root is one: during
// `installElements` the host writes the address of its image record into the
// root's first host slot.
struct StaticImageElement {
    ElementHeader header;
    u32 hostSlots[5];
};
static_assert(sizeof(StaticImageElement) == 80);
static_assert(offsetof(StaticImageElement, hostSlots) == 60);

// The whole bitmap, moved from `position` by value x scale along each axis.
struct SliderElement {
    ElementHeader header;
    SliderAxis x;
    SliderAxis y;
    u32 hostArea[5];
};
static_assert(sizeof(SliderElement) == 168);
static_assert(offsetof(SliderElement, x) == 60);
static_assert(offsetof(SliderElement, x.binding.value) == 72);
static_assert(offsetof(SliderElement, x.callback) == 88);
static_assert(offsetof(SliderElement, x.scale) == 92);
static_assert(offsetof(SliderElement, x.reserved) == 100);
static_assert(offsetof(SliderElement, y) == 104);
static_assert(offsetof(SliderElement, y.binding.value) == 116);
static_assert(offsetof(SliderElement, y.callback) == 132);
static_assert(offsetof(SliderElement, y.scale) == 136);
static_assert(offsetof(SliderElement, y.reserved) == 144);
static_assert(offsetof(SliderElement, hostArea) == 148);

// A tall image seen through the window bitmap at resourceId + 3, moved from
// `first` to `last` over its travel.
struct MovingImageElement {
    ElementHeader header;
    MovingImageAxis x;
    MovingImageAxis y;
    u32 hostArea[21];
};
static_assert(sizeof(MovingImageElement) == 248);
static_assert(offsetof(MovingImageElement, x) == 60);
static_assert(offsetof(MovingImageElement, x.binding.value) == 72);
static_assert(offsetof(MovingImageElement, x.callback) == 88);
static_assert(offsetof(MovingImageElement, x.first) == 92);
static_assert(offsetof(MovingImageElement, x.last) == 100);
static_assert(offsetof(MovingImageElement, x.reserved) == 108);
static_assert(offsetof(MovingImageElement, y) == 112);
static_assert(offsetof(MovingImageElement, y.binding.value) == 124);
static_assert(offsetof(MovingImageElement, y.callback) == 140);
static_assert(offsetof(MovingImageElement, y.first) == 144);
static_assert(offsetof(MovingImageElement, y.last) == 152);
static_assert(offsetof(MovingImageElement, y.reserved) == 160);
static_assert(offsetof(MovingImageElement, hostArea) == 164);

struct TextureScale {
    float x;
    float y;
};
static_assert(sizeof(TextureScale) == 8);

// A repeating texture seen through the window bitmap at resourceId + 3,
// shifted by the y value x scale.
struct SpriteElement {
    ElementHeader header;
    SpriteAxis x;
    SpriteAxis y;
    SpriteAxis third;
    TextureScale textureScale;
    Point texturePoint;
    u32 hostArea[31];
};
static_assert(sizeof(SpriteElement) == 320);
static_assert(offsetof(SpriteElement, x) == 60);
static_assert(offsetof(SpriteElement, x.binding.value) == 72);
static_assert(offsetof(SpriteElement, x.callback) == 88);
static_assert(offsetof(SpriteElement, x.scale) == 92);
static_assert(offsetof(SpriteElement, y) == 100);
static_assert(offsetof(SpriteElement, y.binding.value) == 112);
static_assert(offsetof(SpriteElement, y.callback) == 128);
static_assert(offsetof(SpriteElement, y.scale) == 132);
static_assert(offsetof(SpriteElement, third) == 140);
static_assert(offsetof(SpriteElement, third.binding.value) == 152);
static_assert(offsetof(SpriteElement, third.callback) == 168);
static_assert(offsetof(SpriteElement, third.scale) == 172);
static_assert(offsetof(SpriteElement, textureScale) == 180);
static_assert(offsetof(SpriteElement, texturePoint) == 188);
static_assert(offsetof(SpriteElement, hostArea) == 196);

// Bitmap of a moving image's or sprite's window: its own id plus this.
inline constexpr u32 windowBitmapOffset = 3;

}  // namespace panel

#pragma pack(pop)
