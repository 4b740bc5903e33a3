// inspect: the module as a data sheet, every field that is not zero.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.h"
#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/draw/bitmap.h"
#include "core/host/mouse_words.h"
#include "core/image/version_block.h"
#include "core/session/gauge_session.h"
#include "core/session/hotspots.h"
#include "decimal.h"
#include "options.h"

namespace gaugehost {

using namespace panel;

namespace {

// One line of "name value" pairs, leaving out the zero ones.
class Fields {
public:
    explicit Fields(const LoadedModule& module) : module_(module) {}
    Fields& number(const char* name, long long value) { return add(name, value, std::to_string(value)); }
    Fields& code(const char* name, u32 value) { return add(name, value, hex(value)); }
    Fields& real(const char* name, double value) { return add(name, value != 0, shortestDecimal(value)); }
    // A number with its meaning: "cursor 5 (pointer)".
    Fields& described(const char* name, long long value, const std::string& text) {
        return add(name, value, text);
    }
    // A null pointer counts as zero and is left out; any other is printed the way the module
    // describes it, not as a bare number.
    Fields& address(const char* name, const void* value) { return add(name, value != nullptr, module_.describe(value)); }
    Fields& point(const char* name, const Point& p) {
        // One nonzero coordinate is enough to show both, so (0, 5) is printed whole.
        return add(name, p.x || p.y, "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
    }
    // Taking the array by reference lets n be deduced from the field. One nonzero word brings out
    // the whole array, zeros included, so each word's position can still be read.
    template <std::size_t n>
    Fields& words(const char* name, const u32 (&values)[n]) {
        std::string text;
        bool any = false;
        for (u32 value : values) {
            text += (text.empty() ? "" : " ") + hex(value);
            any = any || value;
        }
        return add(name, any, "[" + text + "]");
    }
    // `lead`, then the fields, as one line; nothing at all when both are empty.
    // A lead ending in ':' names a record whose fields follow: "(all zero)" when none does.
    void line(const std::string& lead) {
        // An empty lead counts as indentation too, since find_first_not_of gives npos for it. Such
        // a line vanishes when no field was added.
        const bool indentOnly = lead.find_first_not_of(' ') == std::string::npos;
        if (indentOnly && text_.empty()) return;
        const bool named = !lead.empty() && lead.back() == ':';
        // The gap depends on the lead and on whether a field was added. "x axis:" with token 5
        // gives "x axis: token 5", and with no field "x axis: (all zero)". A lead such as "box (0,
        // 0, 9, 9)" gets two spaces before its fields and nothing after it when there are none.
        const char* gap = indentOnly ? "" : !text_.empty() ? (named ? " " : "  ") : named ? " (all zero)" : "";
        std::printf("%s%s%s\n", lead.c_str(), gap, text_.c_str());
        // Emptying the text lets one Fields object print several lines in turn, as printElement
        // does; without this each line would repeat the fields of the one before.
        text_.clear();
    }

private:
    Fields& add(const char* name, bool nonZero, const std::string& value) {
        // The separator depends on what is already in the text, not on the position in the chain,
        // so a skipped zero field leaves no double gap.
        if (nonZero) text_ += (text_.empty() ? "" : "  ") + std::string(name) + " " + value;
        return *this;
    }
    // Held by reference, so the module has to outlive this object.
    const LoadedModule& module_;
    std::string text_;
};

// Prints one axis of an element on one line. Axis types differ in their members, so the function
// is a template and works out the layout from the type it is given.
template <class Axis>
void printAxis(Fields& fields, const char* name, const Axis& axis) {
    fields.number("token", axis.binding.token).code("hostData", axis.binding.hostData).code("valueType", axis.binding.valueType)
        .real("value", axis.binding.value).real("previousValue", axis.binding.previousValue)
        .address("callback", reinterpret_cast<const void*>(axis.callback));
    // The choice is made at compile time from the members the type has. A branch not taken is
    // discarded, so it may name members this Axis lacks. The test for `first` comes before the one
    // for `reserved` because its branch prints `reserved` as well; the other way round, a type
    // with both would lose its first and last values.
    if constexpr (requires { axis.first; })
        fields.real("first", axis.first).real("last", axis.last).code("reserved", axis.reserved);
    else if constexpr (requires { axis.reserved; })
        fields.real("scale", axis.scale).code("reserved", axis.reserved);
    else
        fields.real("scale", axis.scale);
    fields.line(std::string("      ") + name + " axis:");
}

// Prints the fields every element shares, then those of its kind. The one Fields object is flushed
// by line() after each group, so the groups must stay in this order and each must end with line().
void printElement(const LoadedModule& module, const Element& element) {
    const ElementHeader& h = *element.header;
    Fields fields(module);
    // The width argument pads an empty string to two spaces per level: an element at depth 3
    // starts after six spaces plus the two fixed ones.
    std::printf("  %*s%s at %s\n", element.depth * 2, "", nameOf(h).c_str(), module.describe(&h).c_str());
    fields.point("position", h.position).point("previousPosition", h.previousPosition).point("offset", h.offset)
        .address("gauge", h.gauge).address("previousElement", h.previousElement).address("children", h.children)
        .code("imageFlags", h.imageFlags).code("instrumentFlags", h.instrumentFlags).code("reserved", h.reserved);
    fields.line("      ");
    if (h.children) std::printf("      children: %zu, then NULL\n", element.childCount);
    if (h.failures) {
        // The count leaves out the closing all-zero entry. With a count of 0 the line reads "none,
        // only the all-zero entry"; with 2 it lists two pairs, "then the all-zero entry".
        std::printf("      failures at %s:%s", module.describe(h.failures).c_str(), element.failureCount ? "" : " none,");
        // The string built for a nonzero reserved word is a temporary that lives until the printf
        // call ends, so its c_str() may be passed here but not stored.
        for (std::size_t i = 0; i < element.failureCount; ++i)
            std::printf(" {key %u, action %u%s}", h.failures[i].key, h.failures[i].action,
                        h.failures[i].reserved ? (", reserved " + hex(h.failures[i].reserved)).c_str() : "");
        std::printf(" %sthe all-zero entry\n", element.failureCount ? "then " : "only ");
    }
    // The header is the common start of the element structures, and its kind decides which
    // structure the memory is read as. Each cast holds only under its own case label.
    switch (h.kind) {
        case ElementKind::StaticImage:
            fields.words("hostSlots", reinterpret_cast<const StaticImageElement&>(h).hostSlots).line("      ");
            break;
        case ElementKind::Slider: {
            auto& e = reinterpret_cast<const SliderElement&>(h);
            printAxis(fields, "x", e.x);
            printAxis(fields, "y", e.y);
            fields.words("hostArea", e.hostArea).line("      ");
            break;
        }
        case ElementKind::MovingImage: {
            auto& e = reinterpret_cast<const MovingImageElement&>(h);
            printAxis(fields, "x", e.x);
            printAxis(fields, "y", e.y);
            fields.words("hostArea", e.hostArea).line("      ");
            break;
        }
        case ElementKind::Sprite: {
            auto& e = reinterpret_cast<const SpriteElement&>(h);
            printAxis(fields, "x", e.x);
            printAxis(fields, "y", e.y);
            printAxis(fields, "third", e.third);
            // The texture scale is part of the lead rather than a field, so this line appears even
            // when the scale, the point and the host words are all zero.
            fields.point("texturePoint", e.texturePoint).words("hostArea", e.hostArea)
                .line("      textureScale (" + shortestDecimal(e.textureScale.x) + ", " + shortestDecimal(e.textureScale.y) + ")");
            break;
        }
    }
}

// What the handler of each Child area sends when its box is clicked in the
// middle, found by calling it under the stand-in host: which label a box
// answers for is the module's own business, and this shows it.
std::string sends(GaugeSession& session, const MouseArea& area) {
    // An empty result means the handler was not called, because it is null or does not point to
    // executable memory; the caller then prints no line. A handler that was called but sent
    // nothing gives "nothing" instead. The test has to come before probe(), which runs the
    // handler.
    if (!area.rect->handler || !session.module().executable(reinterpret_cast<const void*>(area.rect->handler)))
        return "";
    std::string text;
    for (const ServiceCall& call : session.probe(area)) {
        text += (text.empty() ? "" : ", ") + describe(call);
        if (const std::string mark = markOf(call); !mark.empty()) text += " (" + mark + ")";
    }
    return text.empty() ? "nothing" : text;
}

// ImportTable entry by entry up to its zero pair, as the words read now: the
// first panel services entry holds the host's table, bound by the session.
void printImportTable(const LoadedModule& module) {
    // Limits the entries printed, not those counted: a table of 10 shows eight and then "and 2
    // more". The closing pair is printed either way.
    constexpr std::size_t shown = 8;
    const ImportWalk walk = module.imports();
    std::printf("ImportTable at %s:", module.describe(walk.entries).c_str());
    for (std::size_t index = 0; index < std::min(walk.count, shown); ++index) {
        const ImportEntry& entry = walk.entries[index];
        // The host's entry is recognised by its own address, not by its service id, so another
        // entry with the same id still shows the pointer it holds.
        std::printf(" {serviceId %s, services %s}", hex(entry.serviceId).c_str(),
                    &entry == walk.services ? "(the host's)" : module.describe(entry.services).c_str());
    }
    if (walk.count > shown) std::printf(" and %s more", std::to_string(walk.count - shown).c_str());
    std::printf(" then {%s, %s} at %s\n", hex(walk.end->serviceId).c_str(), module.describe(walk.end->services).c_str(),
                module.describe(walk.end).c_str());
}

// Lists the raw entries first, then calls the handlers area by area. The table is the one the
// services recorded during onInstall, so that callback must have run before; a null table means
// none was installed.
void printMouseTable(GaugeSession& session, const MouseRect* table) {
    const LoadedModule& module = session.module();
    if (!table) {
        std::printf("mouse table: none installed\n");
        return;
    }
    // The walk finds where the table stops. The loop below indexes the module's memory directly
    // and relies on this count as its bound.
    const MouseTable walk = walkMouseTable(module, table);
    std::printf("mouse table at %s, as onInstall installed it: %zu entries\n", module.describe(table).c_str(), walk.entries);
    static const char* const kinds[] = {"?", "Parent", "Child", "End"};
    for (std::size_t i = 0; i < walk.entries; ++i) {
        const MouseRect& r = table[i];
        // The kind is read from the module's memory and may be any number. As an unsigned word it
        // needs only the test against 3 before it indexes kinds; a kind of 7 prints "?".
        const u32 kind = u32(r.kind);
        Fields fields(module);
        // The number decides whether the field appears, not the text, so cursor 0 and flags 0 are
        // left out although they have a description.
        fields.described("cursor", r.cursor, std::to_string(r.cursor) + " (" + cursorName(r.cursor) + ")")
            .code("textId", r.textId).described("flags", r.flags, describeFlags(r.flags)).code("eventId", r.eventId)
            .address("handler", reinterpret_cast<const void*>(r.handler)).code("hostData", r.hostData);
        // Room for the longest lead: a 20-digit index, a six-letter kind and four numbers of 11
        // characters make 86 characters with the punctuation, plus the terminator.
        char lead[96];
        std::snprintf(lead, sizeof lead, "  %zu %-6s box (%d, %d, %d, %d)", i, kind <= 3 ? kinds[kind] : "?", r.box.x,
                      r.box.y, r.box.width, r.box.height);
        fields.line(lead);
    }
    for (const std::string& problem : walk.problems) std::printf("  (%s)\n", problem.c_str());
    for (const MouseArea& area : walk.areas) {
        const std::string sent = sends(session, area);
        if (!sent.empty())
            std::printf("  area %zu box (%d, %d, %d, %d) sends %s\n", area.entry, area.box.x, area.box.y, area.box.width,
                        area.box.height, sent.c_str());
    }
}

// The cases are the Windows RT_ resource types written as integers. The RT_ macros expand to
// pointers, which cannot be case labels; for the same reason the comparisons elsewhere cast them
// to uintptr_t.
std::string typeName(u32 type) {
    switch (type) {
        case 2: return "bitmap";
        case 6: return "string table";
        case 10: return "data";
        case 16: return "version";
        case 24: return "manifest";
        default: return "type " + std::to_string(type);
    }
}

void printResources(const LoadedModule& module) {
    std::printf("resources:\n");
    for (const ResourceEntry& entry : module.file().resources()) {
        std::printf("  %-8s %-15s language %s, %u bytes", typeName(entry.type).c_str(),
                    (entry.named ? "\"" + entry.name + "\"" : resourceIdText(entry.id)).c_str(), hex(entry.language).c_str(),
                    entry.size);
        // Bitmaps are looked up by integer id, so a named one gets only its size. The size test
        // comes before the header is read, as a resource shorter than BITMAPINFOHEADER would be
        // read past its end.
        if (entry.type == std::uintptr_t(RT_BITMAP) && !entry.named)
            if (auto bitmap = findBitmap(module, int(entry.id)); bitmap && bitmap->size >= sizeof(BITMAPINFOHEADER)) {
                // These are the stored values: a negative height marks rows kept top-down, and 0
                // colours stands for the full palette of the bit depth.
                const BITMAPINFOHEADER& info = bitmap->info();
                std::printf(": %ld x %ld, %u bpp, compression %lu, %lu colours", info.biWidth, info.biHeight, info.biBitCount,
                            info.biCompression, info.biClrUsed);
            }
        std::printf("\n");
    }
}

void printVersionBlock(const LoadedModule& module) {
    const PeFile& file = module.file();
    const ResourceEntry* entry = file.findResource(std::uintptr_t(RT_VERSION), 1);
    if (!entry) {
        std::printf("version block: none under resource id 1\n");
        return;
    }
    const VersionBlock block = readVersionBlock(file.resourceBytes(*entry));
    // The fixed part is optional. Without it a bare heading is printed, so that the strings,
    // translations and problems below still have one.
    if (block.hasFixedInfo) {
        const VersionBlock::FixedInfo& fixed = block.fixed;
        auto version = [](DWORD ms, DWORD ls) {
            return std::to_string(HIWORD(ms)) + "." + std::to_string(LOWORD(ms)) + "." + std::to_string(HIWORD(ls)) + "." +
                   std::to_string(LOWORD(ls));
        };
        std::printf("version block: file %s, product %s, flags %s of mask %s, os %s, type %s, subtype %s\n",
                    version(fixed.fileVersionHigh, fixed.fileVersionLow).c_str(),
                    version(fixed.productVersionHigh, fixed.productVersionLow).c_str(), hex(fixed.flags).c_str(),
                    hex(fixed.flagsMask).c_str(), hex(fixed.os).c_str(), hex(fixed.type).c_str(), hex(fixed.subtype).c_str());
    } else {
        std::printf("version block:\n");
    }
    for (const VersionBlock::StringTable& table : block.tables) {
        std::printf("  strings %s:\n", table.key.c_str());
        for (const auto& [name, value] : table.strings) std::printf("    %-16s \"%s\"\n", name.c_str(), value.c_str());
        // The strings' language is the key's first four hex digits.
        const u32 language = u32(std::strtoul(table.key.substr(0, 4).c_str(), nullptr, 16));
        // The break keeps the note to one per string table, however many bitmaps differ. A key of
        // 040904B0 gives language 0x409, so the first bitmap in 0x407 brings the note and ends the
        // search.
        for (const ResourceEntry& resource : file.resources())
            if (resource.type == std::uintptr_t(RT_BITMAP) && resource.language != language) {
                std::printf("    (note: these strings are in language %s, the bitmaps in %s)\n", hex(language).c_str(),
                            hex(resource.language).c_str());
                break;
            }
    }
    // The low word is the language and the high word the code page: 0x04B00409 is language 0x409
    // with code page 1200.
    for (std::uint32_t translation : block.translations)
        std::printf("  translation: language %s, code page %u\n", hex(translation & 0xFFFF).c_str(), translation >> 16);
    for (const std::string& problem : block.problems) std::printf("  (%s)\n", problem.c_str());
}

}  // namespace

int runInspect(const Arguments& arguments) {
    GaugeSession session(modulePath(arguments));
    LoadedModule& module = session.module();
    const Linkage& linkage = *module.linkage();
    const GaugeHeader& gauge = session.gauge();

    std::printf("module %s\n", shownPath(module.path()).c_str());
    std::printf("Linkage at %s: moduleId %s  onModuleInit %s  onModuleDeinit %s", module.describe(&linkage).c_str(),
                hex(linkage.moduleId).c_str(), module.describe(reinterpret_cast<const void*>(linkage.onModuleInit)).c_str(),
                module.describe(reinterpret_cast<const void*>(linkage.onModuleDeinit)).c_str());
    std::string gauges = "  gauges";
    for (GaugeHeader* listed : listGauges(module).gauges) gauges += " " + module.describe(listed);
    Fields(module).words("reserved", linkage.reserved).line(gauges + ", then 0");
    printImportTable(module);

    std::string name;
    std::printf("GaugeHeader at %s: %s\n", module.describe(&gauge).c_str(),
                module.string(gauge.name, longestGaugeName, &name) ? ("\"" + printable(name) + "\"").c_str()
                                                      : ("name " + module.describe(gauge.name) + ", not a string of the module").c_str());
    Fields header(module);
    header.number("version", gauge.version).address("elementList", gauge.elementList).code("reserved", gauge.reserved)
        .number("gaugeSize", gauge.gaugeSize).words("hostWords", gauge.hostWords).line("  ");
    const GaugeRoutines& r = gauge.routines;
    Fields routines(module);
    routines.address("onQuery", (const void*)r.onQuery).address("onInstall", (const void*)r.onInstall)
        .address("onInitialize", (const void*)r.onInitialize).address("onUpdate", (const void*)r.onUpdate)
        .address("onGenerate", (const void*)r.onGenerate).address("onDraw", (const void*)r.onDraw)
        .address("onKill", (const void*)r.onKill).line("  ");

    std::printf("elements, in drawing order:\n");
    for (const Element& element : session.tree().elements) printElement(module, element);

    guarded("onQuery", r.onQuery);
    guarded("onInstall", r.onInstall, 0);
    printMouseTable(session, session.services().installedTable);

    printResources(module);
    printVersionBlock(module);
    return 0;
}

}  // namespace gaugehost
