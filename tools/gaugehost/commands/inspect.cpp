// inspect: the module as a data sheet, every field that is not zero.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.h"
#include "core/bitmap.h"
#include "core/gauge_session.h"
#include "core/host_error.h"
#include "options.h"

namespace gaugehost {

using namespace panel;

namespace {

// The shortest decimal that reads back as the same double.
std::string exact(double value) {
    char text[32];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

// One line of "name value" pairs, leaving out the zero ones.
class Fields {
public:
    explicit Fields(const LoadedModule& module) : module_(module) {}
    Fields& number(const char* name, long long value) { return add(name, value, std::to_string(value)); }
    Fields& code(const char* name, u32 value) { return add(name, value, hex(value)); }
    Fields& real(const char* name, double value) { return add(name, value != 0, exact(value)); }
    Fields& address(const char* name, const void* value) { return add(name, value != nullptr, module_.describe(value)); }
    Fields& point(const char* name, const Point& p) {
        return add(name, p.x || p.y, "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
    }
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
        const bool indentOnly = lead.find_first_not_of(' ') == std::string::npos;
        if (indentOnly && text_.empty()) return;
        const bool named = !lead.empty() && lead.back() == ':';
        const char* gap = indentOnly ? "" : !text_.empty() ? (named ? " " : "  ") : named ? " (all zero)" : "";
        std::printf("%s%s%s\n", lead.c_str(), gap, text_.c_str());
        text_.clear();
    }

private:
    Fields& add(const char* name, bool nonZero, const std::string& value) {
        if (nonZero) text_ += (text_.empty() ? "" : "  ") + std::string(name) + " " + value;
        return *this;
    }
    const LoadedModule& module_;
    std::string text_;
};

template <class Axis>
void printAxis(Fields& fields, const char* name, const Axis& axis) {
    fields.number("token", axis.binding.token).code("hostData", axis.binding.hostData).code("valueType", axis.binding.valueType)
        .real("value", axis.binding.value).real("previousValue", axis.binding.previousValue)
        .address("callback", reinterpret_cast<const void*>(axis.callback));
    if constexpr (requires { axis.first; })
        fields.real("first", axis.first).real("last", axis.last).code("reserved", axis.reserved);
    else if constexpr (requires { axis.reserved; })
        fields.real("scale", axis.scale).code("reserved", axis.reserved);
    else
        fields.real("scale", axis.scale);
    fields.line(std::string("      ") + name + " axis:");
}

void printElement(const LoadedModule& module, const Element& element) {
    const ElementHeader& h = *element.header;
    Fields fields(module);
    std::printf("  %*s%s at %s\n", element.depth * 2, "", nameOf(h).c_str(), module.describe(&h).c_str());
    fields.point("position", h.position).point("previousPosition", h.previousPosition).point("offset", h.offset)
        .address("gauge", h.gauge).address("previousElement", h.previousElement).address("children", h.children)
        .code("imageFlags", h.imageFlags).code("instrumentFlags", h.instrumentFlags).code("reserved", h.reserved);
    fields.line("      ");
    if (h.children) std::printf("      children: %zu, then NULL\n", element.childCount);
    if (h.failures) {
        std::printf("      failures at %s:", module.describe(h.failures).c_str());
        for (std::size_t i = 0; i < element.failureCount; ++i)
            std::printf(" {key %u, action %u%s}", h.failures[i].key, h.failures[i].action,
                        h.failures[i].reserved ? (", reserved " + hex(h.failures[i].reserved)).c_str() : "");
        std::printf(" then the all-zero entry\n");
    }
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
            fields.point("texturePoint", e.texturePoint).words("hostArea", e.hostArea)
                .line("      textureScale (" + exact(e.textureScale.x) + ", " + exact(e.textureScale.y) + ")");
            break;
        }
    }
}

void printMouseTable(const LoadedModule& module, const MouseRect* table) {
    if (!table) {
        std::printf("mouse table: none installed\n");
        return;
    }
    const MouseTable walk = walkMouseTable(module, table);
    std::printf("mouse table at %s, as onInstall installed it: %zu entries\n", module.describe(table).c_str(), walk.entries);
    static const char* const kinds[] = {"?", "Parent", "Child", "End"};
    for (std::size_t i = 0; i < walk.entries; ++i) {
        const MouseRect& r = table[i];
        const u32 kind = u32(r.kind);
        Fields fields(module);
        fields.number("cursor", r.cursor).code("textId", r.textId).code("flags", r.flags).code("eventId", r.eventId)
            .address("handler", reinterpret_cast<const void*>(r.handler)).code("hostData", r.hostData);
        char lead[96];
        std::snprintf(lead, sizeof lead, "  %zu %-6s box (%d, %d, %d, %d)", i, kind <= 3 ? kinds[kind] : "?", r.box.x,
                      r.box.y, r.box.width, r.box.height);
        fields.line(lead);
    }
    for (const std::string& problem : walk.problems) std::printf("  (%s)\n", problem.c_str());
}

std::string resourceName(LPCSTR name) {
    return IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<std::uintptr_t>(name)) : std::string(name);
}

std::string typeName(LPCSTR type) {
    if (!IS_INTRESOURCE(type)) return type;
    switch (reinterpret_cast<std::uintptr_t>(type)) {
        case 2: return "bitmap";
        case 6: return "string table";
        case 10: return "data";
        case 16: return "version";
        case 24: return "manifest";
        default: return "type " + std::to_string(reinterpret_cast<std::uintptr_t>(type));
    }
}

BOOL CALLBACK printLanguage(HMODULE module, LPCSTR type, LPCSTR name, WORD language, LONG_PTR) {
    HRSRC found = FindResourceExA(module, type, name, language);
    const DWORD size = found ? SizeofResource(module, found) : 0;
    std::printf("  %-8s %-6s language %u, %lu bytes", typeName(type).c_str(), resourceName(name).c_str(), language, size);
    if (type == RT_BITMAP && IS_INTRESOURCE(name))
        if (auto bitmap = findBitmap(module, int(reinterpret_cast<std::uintptr_t>(name)));
            bitmap && bitmap->size >= sizeof(BITMAPINFOHEADER)) {
            const BITMAPINFOHEADER& info = bitmap->info();
            std::printf(": %ld x %ld, %u bpp, compression %lu, %lu colours", info.biWidth, info.biHeight, info.biBitCount,
                        info.biCompression, info.biClrUsed);
        }
    std::printf("\n");
    return TRUE;
}

BOOL CALLBACK printName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR) {
    EnumResourceLanguagesA(module, type, name, printLanguage, 0);
    return TRUE;
}

BOOL CALLBACK printType(HMODULE module, LPSTR type, LONG_PTR) {
    EnumResourceNamesA(module, type, printName, 0);
    return TRUE;
}

void printVersionBlock(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    std::vector<char> block(size);
    if (!size || !GetFileVersionInfoA(path.c_str(), 0, size, block.data())) {
        std::printf("version block: none\n");
        return;
    }
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueA(block.data(), "\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        auto version = [](DWORD ms, DWORD ls) {
            return std::to_string(HIWORD(ms)) + "." + std::to_string(LOWORD(ms)) + "." + std::to_string(HIWORD(ls)) + "." +
                   std::to_string(LOWORD(ls));
        };
        std::printf("version block: file %s, product %s, flags %s of mask %s, os %s, type %lu, subtype %lu\n",
                    version(fixed->dwFileVersionMS, fixed->dwFileVersionLS).c_str(),
                    version(fixed->dwProductVersionMS, fixed->dwProductVersionLS).c_str(), hex(fixed->dwFileFlags).c_str(),
                    hex(fixed->dwFileFlagsMask).c_str(), hex(fixed->dwFileOS).c_str(), fixed->dwFileType, fixed->dwFileSubtype);
    }
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length)) return;
    auto* words = static_cast<const WORD*>(value);
    for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2) {
        char table[16];
        std::snprintf(table, sizeof table, "%04x%04x", words[i], words[i + 1]);
        std::printf("  strings %s:\n", table);
        for (const char* name : {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
                                 "OriginalFilename", "ProductName", "ProductVersion", "Comments"}) {
            const std::string query = std::string("\\StringFileInfo\\") + table + "\\" + name;
            if (VerQueryValueA(block.data(), query.c_str(), &value, &length) && value && length)
                std::printf("    %-16s \"%s\"\n", name, static_cast<const char*>(value));
        }
    }
}

}  // namespace

int runInspect(const Words& words) {
    Arguments arguments(words, {}, {});
    GaugeSession session(modulePath(arguments));
    LoadedModule& module = session.module();
    const Linkage& linkage = *module.linkage();
    const GaugeHeader& gauge = session.gauge();

    std::printf("module %s\n", module.path().c_str());
    std::printf("Linkage at %s: moduleId %s  onModuleInit %s  onModuleDeinit %s", module.describe(&linkage).c_str(),
                hex(linkage.moduleId).c_str(), module.describe(reinterpret_cast<const void*>(linkage.onModuleInit)).c_str(),
                module.describe(reinterpret_cast<const void*>(linkage.onModuleDeinit)).c_str());
    std::string gauges = "  gauges";
    for (GaugeHeader* listed : listGauges(module).gauges) gauges += " " + module.describe(listed);
    Fields(module).words("reserved", linkage.reserved).line(gauges + ", then 0");
    std::printf("ImportTable at %s:", module.describe(module.importTable()).c_str());
    for (const ImportEntry* entry = &module.importTable()->panel; entry->serviceId || entry->services; ++entry)
        std::printf(" {serviceId %s, services %s}", hex(entry->serviceId).c_str(),
                    entry == &module.importTable()->panel ? "(the host's)" : module.describe(entry->services).c_str());
    std::printf(" then {0, 0}\n");

    std::printf("GaugeHeader at %s: \"%s\"\n", module.describe(&gauge).c_str(), gauge.name);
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
    guarded("onInstall", [&] { return r.onInstall(0); });
    printMouseTable(module, session.services().installedTable);

    std::printf("resources:\n");
    EnumResourceTypesA(module.handle(), printType, 0);
    printVersionBlock(module.path());
    return 0;
}

}  // namespace gaugehost
