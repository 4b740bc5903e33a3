// The rules of the host interface a module can break, as the errors and
// findings that report a breach carry them. check_rules.cpp gives each its
// name, severity and summary.
#pragma once

namespace gaugehost {

enum class RuleId {
    File, Load, Exports, ExportName, Imports, ImportService, Linkage, Header, Routines, Memory, Tree, Fields, Bitmap,
    Version, Stamps, Mouse, MouseOverlap, Lifecycle, Callbacks, Convention, Crash, Hang, Defect,
};

}  // namespace gaugehost
