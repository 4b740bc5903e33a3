// What each shipped module must be, as far as the rules shared by all of them
// go: the facts the module-wide tests check every module against.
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
    std::string gaugeName;
    panel::u32 gaugeSize;
    bool mouseAreas;                // installs, registers and unregisters a mouse table
    bool initializeEvent;           // sends 0x100E0 with 7 after initializeElements
};

inline const std::vector<ModuleFacts>& shippedModules() {
    static const std::vector<ModuleFacts> modules = {
        {"velmira", 1033, 0x00000009, 0x00000000, "0.9.0", "velmira", "velmira", 57, false, false},
        {"tornsey", 1033, 0x00000009, 0x00000000, "0.9.0", "tornsey", "tornsey", 57, false, false},
        {"VE3q3.MORLA", 1036, 0x00010001, 0x00000000, "1.1.0", "VE3q3.MORLA", "VE3q3.MORLA", 140, true, true},
        {"dorn", 1033, 0x0006000A, 0x00000000, "6.10.0", "dorn", "tavrimosgandy", 158, true, false},
        {"dorn2", 1033, 0x0006000A, 0x00000000, "6.10.0", "dorn2", "tavrimosgandy", 158, true, false},
    };
    return modules;
}

// gtest parameter names allow only letters, digits and underscores.
inline std::string testName(const ModuleFacts& facts) {
    std::string name = facts.module;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace gauge_test
