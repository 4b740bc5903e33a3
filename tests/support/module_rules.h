// Rules the module-wide tests hold every module to, as predicates that name
// what a module breaks, so that the tests of gaugehost check can show that
// the tests refuse what check refuses, on the same broken modules.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "bitmap_resource.h"
#include "framework/linkage.h"

namespace gauge_test {

// What a bitmap breaks of the resource conventions: a 40-byte information
// header, positive width and height, 1 plane, 8 bits, no compression, image
// size stride x height, 256 or 0 colours used and important, nothing after
// the rows, and palette entries whose fourth byte is 0.
inline std::vector<std::string> bitmapBreaches(const BitmapResource& bitmap) {
    const BITMAPINFOHEADER& info = bitmap.info();
    std::vector<std::string> breaches;
    auto expect = [&](bool holds, const char* rule) {
        if (!holds) breaches.push_back(rule);
    };
    expect(info.biSize == 40, "information header of 40 bytes");
    expect(info.biWidth > 0 && info.biHeight > 0, "positive width and height");
    expect(info.biPlanes == 1, "1 plane");
    expect(info.biBitCount == 8, "8 bits per pixel");
    expect(info.biCompression == BI_RGB, "no compression");
    expect(info.biSizeImage == DWORD((info.biWidth + 3) / 4 * 4 * info.biHeight), "image size stride x height");
    expect(info.biClrUsed == 256 || info.biClrUsed == 0, "256 or 0 colours used");
    expect(info.biClrImportant == 256 || info.biClrImportant == 0, "256 or 0 important colours");
    expect(bitmap.bytes().size() == 40 + 256 * 4 + info.biSizeImage, "palette and rows, nothing after them");
    bool zeroes = true;
    for (int i = 0; i < 256; ++i) zeroes = zeroes && bitmap.palette()[i].rgbReserved == 0;
    expect(zeroes, "palette entries ending in 0");
    return breaches;
}

// The reasons for which the module's DllMain does not answer TRUE: process
// detach and attach, thread attach and detach, and two that Windows never sends.
inline std::vector<DWORD> reasonsRefused(HMODULE module) {
    auto* base = reinterpret_cast<const BYTE*>(module);
    const auto& nt = *reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    using Entry = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
    auto entry = reinterpret_cast<Entry>(const_cast<BYTE*>(base) + nt.OptionalHeader.AddressOfEntryPoint);
    std::vector<DWORD> refused;
    for (DWORD reason : {DWORD(DLL_PROCESS_DETACH), DWORD(DLL_PROCESS_ATTACH), DWORD(DLL_THREAD_ATTACH),
                         DWORD(DLL_THREAD_DETACH), DWORD(7), DWORD(0xFFFFFFFF)})
        if (entry(module, reason, nullptr) != TRUE) refused.push_back(reason);
    return refused;
}

// A module carries one gauge: Linkage lists one header, then a zero word.
inline bool listsOneGauge(const panel::Linkage& linkage) { return linkage.gauges[0] && !linkage.gauges[1]; }

}  // namespace gauge_test
