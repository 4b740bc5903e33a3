// What each module must be, as far as the rules shared by all of them go:
// the facts the module-wide tests check every module against, which the
// build gathers from each module's folder (cmake/module_facts.cmake) into
// module_facts_list.h.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "framework/host_types.h"

namespace gauge_test {

struct ModuleFacts {
    std::string module;
    WORD language;                  // of every resource, the version block included
    DWORD versionMS, versionLS;     // file and product version
    std::string versionText;
    std::string productName;
    std::string companyName;
    std::string legalCopyright;
    std::string gaugeName;
    panel::u32 gaugeSize;
    bool mouseAreas;                // installs, registers and unregisters a mouse table
    bool initializeEvent;           // sends 0x100E0 with 7 after initializeElements
    DWORD imageBase;                // linked to load there, from the module's name
};

// The name the module-wide tests' instances carry: Shipped for the modules of
// gauges/, another for a set the build makes for tests alone.
#ifndef GAUGE_MODULE_SET
#define GAUGE_MODULE_SET Shipped
#endif

// The modules built, with their facts (module_facts.cpp).
const std::vector<ModuleFacts>& builtModules();

// gtest parameter names allow only letters, digits and underscores.
inline std::string testName(const ModuleFacts& facts) {
    std::string name = facts.module;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace gauge_test
