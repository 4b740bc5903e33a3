// The records and entry points every module carries: the two exports, the
// empty module-level routines and the library entry notification.
#include "module_records.h"

namespace panel {

namespace {

void __stdcall onModuleInit() {}
void __stdcall onModuleDeinit() {}

}  // namespace

extern "C" {

constinit ImportTable importTable = {
    .panel = {.serviceId = panelServicesId, .services = nullptr},
    .end = {.serviceId = 0, .services = nullptr},
};

constinit Linkage linkage = {
    .moduleId = moduleIdentifier,
    .onModuleInit = onModuleInit,
    .onModuleDeinit = onModuleDeinit,
    .reserved = {0, 0, 0},
    .gauges = {&gaugeHeader, nullptr},
};

// A module needs no set-up when it is loaded or unloaded: every reason code
// is answered with success.
int __stdcall DllMain(void*, u32, void*) { return 1; }

}  // extern "C"

}  // namespace panel
