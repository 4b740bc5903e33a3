#include "core/host/element_tree.h"

#include <set>

#include "core/base/host_error.h"

namespace gaugehost {

using namespace panel;

std::size_t recordSize(ElementKind kind) {
    switch (kind) {
        case ElementKind::StaticImage: return sizeof(StaticImageElement);
        case ElementKind::Slider: return sizeof(SliderElement);
        case ElementKind::MovingImage: return sizeof(MovingImageElement);
        case ElementKind::Sprite: return sizeof(SpriteElement);
    }
    return 0;
}

const char* kindName(ElementKind kind) {
    switch (kind) {
        case ElementKind::StaticImage: return "StaticImage";
        case ElementKind::Slider: return "Slider";
        case ElementKind::MovingImage: return "MovingImage";
        case ElementKind::Sprite: return "Sprite";
    }
    return "unknown kind";
}

std::string nameOf(const ElementHeader& header) {
    return "element " + hex(header.resourceId) + " (" + kindName(header.kind) + ")";
}

GaugeList listGauges(const LoadedModule& module) {
    GaugeList list;
    GaugeHeader** entry = module.linkage()->gauges;
    for (;; ++entry) {
        if (!module.inImage(entry, sizeof *entry)) {
            list.problems.push_back("Linkage's gauge list has no zero word within its section");
            break;
        }
        if (!*entry) break;
        if (!module.inImage(*entry, sizeof(GaugeHeader))) {
            list.problems.push_back("Linkage lists a gauge header at " + module.describe(*entry) +
                                    ", outside the module's image");
            break;
        }
        list.gauges.push_back(*entry);
    }
    if (list.gauges.empty() && list.problems.empty()) list.problems.push_back("Linkage lists no gauge");
    return list;
}

StaticImageElement* rootOf(const LoadedModule& module, const GaugeHeader& gauge, std::string* problem) {
    if (!module.inImage(gauge.elementList, sizeof(ElementList))) {
        *problem = "the gauge header's element list " + module.describe(gauge.elementList) +
                   " lies outside the module's image";
        return nullptr;
    }
    StaticImageElement* root = *gauge.elementList;
    if (!module.inImage(root, sizeof(ElementHeader))) {
        *problem = "the element list holds " + module.describe(root) + ", not an element of the module";
        return nullptr;
    }
    if (root->header.kind != ElementKind::StaticImage) {
        *problem = "the root is " + nameOf(root->header) + "; the host expects a StaticImage";
        return nullptr;
    }
    return root;
}

namespace {

template <class Axis>
void add(std::vector<ElementAxis>& axes, std::size_t index, const ElementHeader* element, const char* name, Axis& axis) {
    axes.push_back({.element = element, .index = index, .name = name, .binding = &axis.binding, .callback = axis.callback});
}

}  // namespace

std::string ElementAxis::step() const { return "value callback of " + nameOf(*element) + ", " + name + " axis"; }

std::vector<ElementAxis> axesOf(const ElementTree& tree) {
    std::vector<ElementAxis> axes;
    for (std::size_t i = 0; i < tree.elements.size(); ++i) {
        ElementHeader* h = tree.elements[i].header;
        if (h->kind == ElementKind::Slider) {
            auto* e = reinterpret_cast<SliderElement*>(h);
            add(axes, i, h, "x", e->x);
            add(axes, i, h, "y", e->y);
        } else if (h->kind == ElementKind::MovingImage) {
            auto* e = reinterpret_cast<MovingImageElement*>(h);
            add(axes, i, h, "x", e->x);
            add(axes, i, h, "y", e->y);
        } else if (h->kind == ElementKind::Sprite) {
            auto* e = reinterpret_cast<SpriteElement*>(h);
            add(axes, i, h, "x", e->x);
            add(axes, i, h, "y", e->y);
            add(axes, i, h, "third", e->third);
        }
    }
    return axes;
}

namespace {

// A failure list walked to its all-zero entry must end before the next
// record: one whose zero entry was lost runs on through the records after
// it until some twelve zero bytes, which the host would read as failures.
void checkFailureLists(ElementTree& tree) {
    struct Span {
        const BYTE *begin, *end;
        std::string what;
        bool failureList;
    };
    const auto span = [](const void* at, std::size_t size, std::string what, bool failureList = false) {
        return Span{static_cast<const BYTE*>(at), static_cast<const BYTE*>(at) + size, std::move(what), failureList};
    };
    std::vector<Span> records, lists;
    for (const Element& element : tree.elements) {
        const ElementHeader& header = *element.header;
        records.push_back(span(&header, element.size, nameOf(header)));
        if (header.children)
            records.push_back(span(header.children, (element.childCount + 1) * sizeof(ElementHeader*),
                                   "the children list of " + nameOf(header)));
        // A list that ran past its bound was told of already.
        if (header.failures && element.failureCount < mostFailures) {
            lists.push_back(span(header.failures, (element.failureCount + 1) * sizeof(FailureEntry),
                                 "the failure list of " + nameOf(header), true));
            records.push_back(lists.back());
        }
    }
    for (const Span& list : lists)
        for (const Span& record : records) {
            // Elements may share one list.
            if (record.failureList && record.begin == list.begin) continue;
            if (record.begin < list.end && list.begin < record.end) {
                tree.problems.push_back(list.what.substr(4) + " runs into " + record.what + " before its all-zero entry");
                break;
            }
        }
}

}  // namespace

ElementTree walkTree(const LoadedModule& module, const GaugeHeader& gauge) {
    ElementTree tree;
    std::string problem;
    StaticImageElement* root = rootOf(module, gauge, &problem);
    if (!root) {
        tree.problems.push_back(problem);
        return tree;
    }

    std::set<const ElementHeader*> seen;
    // Depth-first, each element before its children, children in list order.
    std::vector<std::pair<ElementHeader*, int>> pending = {{&root->header, 0}};
    while (!pending.empty()) {
        auto [header, depth] = pending.back();
        pending.pop_back();
        if (tree.elements.size() == mostElements) {
            tree.problems.push_back("the element tree holds more than " + std::to_string(mostElements) + " elements");
            break;
        }
        const std::size_t size = recordSize(header->kind);
        if (!size) {
            tree.problems.push_back("element at " + module.describe(header) + " has unknown kind " +
                                    std::to_string(u32(header->kind)));
            continue;
        }
        if (!module.inImage(header, size)) {
            tree.problems.push_back(nameOf(*header) + " at " + module.describe(header) + ": its " +
                                    std::to_string(size) + "-byte record runs past the end of its section");
            continue;
        }
        if (!seen.insert(header).second) {
            tree.problems.push_back(nameOf(*header) + " is reached twice in the tree");
            continue;
        }
        Element element{header, depth, size, 0, 0};

        if (header->failures) {
            const FailureEntry* entry = header->failures;
            const Section* section = module.sectionOf(entry, sizeof *entry);
            for (;; ++entry) {
                if (!section || module.sectionOf(entry, sizeof *entry) != section) {
                    tree.problems.push_back("failure list of " + nameOf(*header) +
                                            " has no all-zero entry within its section");
                    break;
                }
                if (!(entry->key | entry->action | entry->reserved)) break;
                if (element.failureCount == mostFailures) {
                    tree.problems.push_back("failure list of " + nameOf(*header) + " has no all-zero entry within " +
                                            std::to_string(mostFailures) + " entries");
                    break;
                }
                ++element.failureCount;
            }
        }

        std::vector<ElementHeader*> children;
        if (header->children) {
            for (ElementHeader** entry = header->children;; ++entry) {
                if (!module.inImage(entry, sizeof *entry)) {
                    tree.problems.push_back("children list of " + nameOf(*header) +
                                            " has no terminator within its section");
                    break;
                }
                if (!*entry) break;
                if (children.size() == mostElements) {
                    tree.problems.push_back("children list of " + nameOf(*header) + " has no terminator within " +
                                            std::to_string(mostElements) + " entries");
                    break;
                }
                if (!module.inImage(*entry, sizeof(ElementHeader))) {
                    tree.problems.push_back("children list of " + nameOf(*header) + " holds " +
                                            module.describe(*entry) + ", not an element of the module");
                    break;
                }
                children.push_back(*entry);
            }
        }
        element.childCount = children.size();
        tree.elements.push_back(element);
        for (auto child = children.rbegin(); child != children.rend(); ++child) pending.push_back({*child, depth + 1});
    }
    checkFailureLists(tree);
    return tree;
}

}  // namespace gaugehost
