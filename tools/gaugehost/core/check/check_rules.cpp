#include "core/check/check_rules.h"

namespace gaugehost {

const std::vector<Rule>& checkRules() {
    using enum Severity;
    static const std::vector<Rule> rules = {
        {"file", Fault, "the file is a 32-bit DLL whose headers, sections, exports and resources can be read"},
        {"load", Fault, "the Windows loader maps the module and its DllMain succeeds"},
        {"exports", Fault, "ImportTable and Linkage are exported by name, as ordinals 1 and 2, within the module"},
        {"export-name", Note, "the export directory names the module as its file does"},
        {"imports", Fault, "ImportTable asks for the panel services (0x0F) and ends in a zero pair within its section, "
                           "in writable memory, every services word zero at load"},
        {"import-service", Note, "every ImportTable entry before the zero pair asks for the panel services, once"},
        {"linkage", Fault, "Linkage has moduleId 0x13 and lists gauge headers up to a zero word"},
        {"header", Fault, "each gauge header has version 610 and a name that is a string of the module"},
        {"routines", Fault, "every routine, value callback and handler lies in the module's code"},
        {"memory", Fault, "every record the host writes lies in writable memory"},
        {"tree", Fault, "the element tree is walkable within the module, each element reached once"},
        {"bitmap", Fault, "each element's bitmaps exist, 8 bpp, 256 colours, uncompressed, inside the background"},
        {"version", Fault, "the version block lies under resource id 1 and can be read"},
        {"mouse", Fault, "the mouse table is Parent, Child entries, End, each box inside the background"},
        {"mouse-overlap", Note, "no two Child boxes overlap (the first one hit wins)"},
        {"lifecycle", Fault, "each routine, callback and handler calls the services the host expects, in order"},
        {"callbacks", Fault, "each value callback returns a finite value"},
        {"convention", Fault, "each routine pops its arguments and keeps ebx, esi, edi and ebp"},
        {"crash", Fault, "no module code crashes"},
        {"hang", Fault, "every call into the module returns within the timeout"},
        {"defect", Fault, "gaugehost itself did not fail while checking (a fault of the tool)"},
    };
    return rules;
}

const Rule* findRule(const std::string& id) {
    for (const Rule& rule : checkRules())
        if (id == rule.id) return &rule;
    return nullptr;
}

const char* severityName(Severity severity) { return severity == Severity::Fault ? "fault" : "note"; }

}  // namespace gaugehost
