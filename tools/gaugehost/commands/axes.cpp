#include "axes.h"

#include <cstdio>
#include <set>

namespace gaugehost {

using namespace panel;

namespace {

template <class Axis>
void add(std::vector<ElementAxis>& axes, const ElementHeader* element, const char* name, Axis& axis) {
    axes.push_back({.element = element, .name = name, .binding = &axis.binding, .callback = axis.callback});
}

}  // namespace

std::vector<ElementAxis> axesOf(const ElementTree& tree) {
    std::vector<ElementAxis> axes;
    for (const Element& element : tree.elements) {
        ElementHeader* h = element.header;
        if (h->kind == ElementKind::Slider) {
            auto* e = reinterpret_cast<SliderElement*>(h);
            add(axes, h, "x", e->x);
            add(axes, h, "y", e->y);
        } else if (h->kind == ElementKind::MovingImage) {
            auto* e = reinterpret_cast<MovingImageElement*>(h);
            add(axes, h, "x", e->x);
            add(axes, h, "y", e->y);
        } else if (h->kind == ElementKind::Sprite) {
            auto* e = reinterpret_cast<SpriteElement*>(h);
            add(axes, h, "x", e->x);
            add(axes, h, "y", e->y);
            add(axes, h, "third", e->third);
        }
    }
    return axes;
}

void warnUnread(GaugeSession& session, const std::vector<u32>& tokens) {
    session.evaluate();
    std::set<u32> read;
    for (const ElementAxis& axis : axesOf(session.tree())) read.insert(axis.binding->token);
    for (const ServiceCall& call : session.services().calls) {
        const auto* binding = reinterpret_cast<const VariableBinding*>(call.args.empty() ? 0 : call.args[0]);
        if (call.slot == RefreshVariable && session.module().inImage(binding, sizeof *binding))
            read.insert(binding->token);
    }
    std::set<u32> warned;
    for (u32 token : tokens)
        if (!read.count(token) && warned.insert(token).second)
            std::fprintf(stderr, "gaugehost: no element of %s reads variable %lu\n",
                         session.module().path().c_str(), static_cast<unsigned long>(token));
}

std::vector<u32> settingTokens(const Arguments& arguments) {
    std::vector<u32> tokens;
    for (const std::string& setting : arguments.values("--set")) tokens.push_back(parseSetting(setting).first);
    return tokens;
}

}  // namespace gaugehost
