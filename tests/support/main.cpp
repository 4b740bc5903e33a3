// Entry point of every test program: takes --dist=<folder of the built
// modules> and puts the x87 unit at the host's 53-bit precision before any
// value callback runs.
#include <float.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gauge_module.h"

int main(int argc, char** argv) {
    _controlfp(_PC_53, _MCW_PC);
    testing::InitGoogleTest(&argc, argv);
    const std::string prefix = "--dist=";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind(prefix, 0) == 0) gauge_test::setDistFolder(arg.substr(prefix.size()));
    }
    if (gauge_test::distFolder().empty()) {
        std::fprintf(stderr, "usage: %s --dist=<folder of the built modules>\n", argv[0]);
        return 2;
    }
    return RUN_ALL_TESTS();
}
