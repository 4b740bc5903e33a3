#include "core/check/check_rules.h"

namespace gaugehost {

namespace {

using enum Severity;
using enum RuleId;

// In the enum's order, so that a rule's entry is found by its id.
constexpr Rule rules[] = {
    {File, "file", Fault, "the file is a 32-bit DLL whose headers, sections, exports and resources can be read, and "
                          "that imports nothing and has no thread-local storage"},
    {Load, "load", Fault, "the Windows loader maps the module, and its DllMain answers TRUE for every reason, at load and after"},
    {Exports, "exports", Fault, "ImportTable and Linkage are exported by name, as ordinals 1 and 2, within the module"},
    {ExportName, "export-name", Fault, "the export directory names the module as its file does, letter for letter"},
    {Imports, "imports", Fault, "ImportTable asks for the panel services (0x0F) and ends in a zero pair within its section, "
                                "in writable memory, every services word zero at load"},
    {ImportService, "import-service", Fault, "every ImportTable entry before the zero pair asks for the panel services, once"},
    {Linkage, "linkage", Fault, "Linkage has moduleId 0x13 and lists one gauge header, then a zero word"},
    {Header, "header", Fault, "each gauge header has version 610 and a name that is a string of the module"},
    {Routines, "routines", Fault, "every routine, value callback and handler lies in the module's code"},
    {Memory, "memory", Fault, "every record the host writes lies in writable memory"},
    {Tree, "tree", Fault, "the element tree is walkable within the module, each element reached once"},
    {Fields, "fields", Fault, "the fields the host fills or reads as flags hold what it expects at load: the root is bitmap "
                              "0x1000 at (0, 0), every element's imageFlags has bit 0 set, the zero fields are zero"},
    {Bitmap, "bitmap", Fault, "each element's bitmaps exist, as the conventions want them (8 bpp, 256 colours, uncompressed, "
                              "image size stride x height, nothing after the rows, palette entries ending in 0), inside the "
                              "background, every resource under one language"},
    {Version, "version", Fault, "a version block lies under resource id 1, can be read, and holds what every module's does: "
                                "its fixed part, the 040904b0 strings, file version equal to product version"},
    {Stamps, "stamps", Fault, "the file is the same from build to build: no link time stamp in its headers, export or "
                              "resource directories, no debug directory, and the checksum of its own bytes"},
    {Mouse, "mouse", Fault, "the mouse table is Parent, Child entries, End, each box inside the background"},
    {MouseOverlap, "mouse-overlap", Note, "no two Child boxes overlap (the first one hit wins)"},
    {Lifecycle, "lifecycle", Fault, "each routine, callback and handler calls the services the host expects, in order"},
    {Callbacks, "callbacks", Fault, "each value callback returns a finite value"},
    {Convention, "convention", Fault, "each routine pops its arguments and keeps ebx, esi, edi and ebp"},
    {Crash, "crash", Fault, "no module code crashes"},
    {Hang, "hang", Fault, "every call into the module returns within the timeout"},
    {Defect, "defect", Fault, "gaugehost itself did not fail while checking (a fault of the tool)"},
};

// Compares each entry's id with its position, then the table's length with Defect's value plus
// one. Defect is 20, so 21 entries are needed. A rule added to the enum must therefore go before
// Defect and get its entry at the same place here.
constexpr bool inEnumOrder() {
    for (std::size_t i = 0; i < std::size(rules); ++i)
        if (rules[i].id != RuleId(i)) return false;
    return std::size(rules) == std::size_t(Defect) + 1;
}
static_assert(inEnumOrder(), "every rule has one entry, in the enum's order");

}  // namespace

std::span<const Rule> checkRules() { return rules; }

// The id is not range-checked, so it must be one of the enumerators.
const Rule& ruleOf(RuleId id) { return rules[std::size_t(id)]; }

const char* ruleName(RuleId id) { return ruleOf(id).name; }

// The match is exact, including case. The pointer leads into the static table, so it stays valid
// for the whole run and the caller must not free it.
const Rule* ruleNamed(std::string_view name) {
    for (const Rule& rule : rules)
        if (name == rule.name) return &rule;
    return nullptr;
}

const char* severityName(Severity severity) { return severity == Severity::Fault ? "fault" : "note"; }

}  // namespace gaugehost
