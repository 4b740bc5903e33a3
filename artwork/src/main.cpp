// The command line every gauge's artwork program shares: <module>-artwork OUTDIR.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "artwork/sheet.h"
#include "output.h"

int main(int argc, char** argv) {
    // argc can be 0, in which case argv[0] names no program.
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "artwork";
    if (argc != 2) {
        std::cerr << "usage: " << program << " OUTDIR\n";
        return 1;
    }
    // Writing starts only after drawing has finished, so an exception while drawing leaves the
    // output folder untouched. Either failure ends in one line and exit status 1.
    try {
        artwork::Sheet sheet;
        drawArtwork(sheet);
        artwork::writeSheet(sheet, argv[1]);
    } catch (const std::exception& error) {
        std::cerr << program << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
