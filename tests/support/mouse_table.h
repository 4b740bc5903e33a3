// A gauge's mouse table as the host receives it: the address that onInstall
// hands to installMouseRects, read entry by entry up to its End entry.
#pragma once

#include <gtest/gtest.h>

#include <span>

#include "gauge_module.h"
#include "recording_services.h"

namespace gauge_test {

// Runs onInstall against `services` with a host that fills the root's first
// host slot during installElements, and answers the table the gauge handed to
// installMouseRects, or null. Leaves the slot zero and the calls cleared.
inline panel::MouseRect* installedMouseTable(const GaugeModule& module, RecordingServices& services) {
    module.bind(&services.table);
    services.during = [&](const ServiceCall& call) {
        if (call.slot == InstallElements) module.root().hostSlots[0] = 0x00400000;
    };
    module.header().routines.onInstall(0);
    services.during = nullptr;
    module.root().hostSlots[0] = 0;
    panel::MouseRect* table = nullptr;
    for (const ServiceCall& call : services.calls)
        if (call.slot == InstallMouseRects) table = reinterpret_cast<panel::MouseRect*>(call.args.at(0));
    services.clear();
    return table;
}

// The entries from the first up to and including the first End entry, as the
// host walks them; gives up after `limit` entries when no End comes.
inline std::span<panel::MouseRect> mouseTableEntries(panel::MouseRect* table, std::size_t limit = 32) {
    std::size_t count = 0;
    while (count < limit && table[count++].kind != panel::MouseRectKind::End) {
    }
    return {table, count};
}

// The host may write into a registered table, so it must lie in writable memory.
inline bool writableTable(std::span<const panel::MouseRect> table) { return writable(table.data(), table.size_bytes()); }

// An entry as every table of the system has it: Parent and End entries with
// cursor -1, no flags and no handler; Child entries with cursor 5, flags
// 0x20000000 and a handler; textId, eventId and hostData zero throughout.
inline void expectMouseRect(const panel::MouseRect& entry, panel::MouseRectKind kind, panel::Box box) {
    const bool child = kind == panel::MouseRectKind::Child;
    EXPECT_EQ(entry.kind, kind);
    EXPECT_EQ(entry.box.x, box.x);
    EXPECT_EQ(entry.box.y, box.y);
    EXPECT_EQ(entry.box.width, box.width);
    EXPECT_EQ(entry.box.height, box.height);
    EXPECT_EQ(entry.cursor, child ? 5 : -1);
    EXPECT_EQ(entry.flags, child ? 0x20000000u : 0u);
    EXPECT_EQ(entry.handler != nullptr, child);
    EXPECT_EQ(entry.textId, 0u);
    EXPECT_EQ(entry.eventId, 0u);
    EXPECT_EQ(entry.hostData, 0u);
}

}  // namespace gauge_test
