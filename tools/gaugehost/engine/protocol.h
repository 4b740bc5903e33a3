// Every message of `gaugehost serve`, on its two wires. Each is one JSON
// object whose first field names it: "do" for a request, "is" for a report.
// The enums below name each wire's messages, and a gauge's statuses, in one
// table each; `message` makes a child's or a request to it, `encode` writes
// a page's, `decodeChild` reads a child's and Request (request.h) a page's. page/protocol.js mirrors the names the page uses.
//
// Engine <-> module child: messages on the child's channel (core/run/child_channel.h,
// two pipes of its own, not its standard output), and its section
// (core/run/child_section.h, a file mapping): the child's frames in three
// pixel slots, and the variables on a board. The child reads the board at
// each frame (what every binding and refreshVariable reads from then on) and
// draws no frame before the engine has first written it; it publishes a frame
// (RGBA at 1x, row by row) whenever its pixels change, and the engine takes
// the newest on its clock. What the module writes on its output is logged.
//
// Engine -> module child:
//   {"do":"click", "x":X, "y":Y, "flags":F|null}     hit-test and call the area's handler
//                                                    (null: the area's own flags word)
//   {"do":"inspect", "on":BOOL}                      start or stop the "elements" reports
//   {"do":"kill"}                                    onKill, then the child ends
//
// Module child -> engine. The child draws its frames at the host's rate on a
// clock of its own and says only what is new.
//   {"is":"ready", "name", "width", "height", "frames":HANDLE, "areas":[AREA...], "calls":[CALL...]}
//        after onQuery, onInstall, onInitialize and onUpdate; HANDLE is the
//        section's handle in the child, which the engine takes a handle of its
//        own to; CALL is {"text":"sendEvent 0x100A2 8189", "slot":N, "args":[...]};
//        AREA is {"index", "box":[x,y,w,h], "cursor", "cursorName":"pointer", "flags",
//        "flagNames":["click"...], "sends":"RET"|null, "handler":"0x..."}: the cursor
//        and flags in words as inspect gives them, and the flap detent the
//        area's handler selects, found by calling it once at the start
//   {"is":"frame", "calls":[CALL...], "report":REPORT|absent}
//        when a call was made that is not made every frame, or twice a second for REPORT:
//        {"frames", "counts":{"SERVICE":N...} (the element services and
//        refreshVariable, made every frame, over all frames), "reads":{"TOKEN":N...}
//        (in the last frame), "readsTotal":{"TOKEN":N...}, "timing":TIMING,
//        "worstSpacingMs"}; TIMING is {"STEP":{"calls","meanUs","worstUs"}...},
//        "compose" among them
//   {"is":"elements", "width", "height", "elements":[ELEMENT...], "owners":[RUN...]|null}
//        while inspected: after the first frame, then when it changes, four a
//        second at most. ELEMENT is {"index", "depth", "name":"element 0x2000 (Slider)",
//        "at":"module+0x225C", "kind", "id", "position":[x,y], "imageFlags",
//        "bitmap":{"id","width","height"}, "window":{"id","width","height"}|null
//        (the bitmap at id + 3 of a moving image or sprite), "box":[x,y,w,h]
//        (what its picture, or its window, covers this frame), "axes":[{"axis":"x"|"y"|"third",
//        "token", "value" (the binding's, as stored), "callback":"module+0x1180"|null,
//        "returned":VALUE|null}...]}, numbers that are not finite as "inf", "-inf"
//        or "nan"; RUN is element index (-1: no element, the pixel transparent)
//        then count, row by row, the counts adding up to width x height: the
//        element that drew each pixel, the topmost; null beyond
//        ElementReport::mostRuns runs
//   {"is":"clicked", "x", "y", "area":INDEX|-1, "flags"?:F, "error"?, "calls":[CALL...], "areas":[AREA...]}
//        "flags": the word the handler was given, when one was called; "error": why
//        the area's handler was not called
//   {"is":"killed", "calls":[CALL...]}
//   {"is":"failed", "error":"..."}     the module could not be loaded or started
//   {"is":"crashed", "error":"onUpdate crashed: access violation (0xC0000005) at ..."}
//   {"is":"hung", "error":"onDraw did not return within 2 s"}
//   {"is":"refused", "request", "error"}     a request the child cannot take
//
// Page -> engine (WebSocket text; a binary message closes the socket with 1003,
// and a page that falls behind is closed with 1013, the reason in the close message):
//   {"do":"set", "token":T, "value":V}         {"do":"pin", "token":T, "pinned":BOOL}
//   {"do":"click", "gauge":G, "x":X, "y":Y, "flags":F|null}
//   {"do":"link", "event":E, "token":T}        {"do":"unlink", "event":E}
//   {"do":"restart", "gauge":G}    a fresh start: the variables it read go back to their starting values
//   {"do":"reload", "gauge":G}     onKill, then started again from its file, the variables kept
//   {"do":"stop"}
//   {"do":"inspect", "gauge":G, "on":BOOL}    the gauge's element reports on or off (for
//        the children it is started in later too); the last page to ask decides
//   {"do":"watch", "token":T, "watched":BOOL}   the variable is among those the pages are given
//        whether or not a gauge reads it (one the engine does not know counts among
//        variablesMadeByPage); token 0 is refused
//   {"do":"playback", "playing"?:BOOL, "position"?:SECONDS, "speed"?:0.25..8, "loop"?:BOOL}
//        any of the fields: play or pause, move to a flight time (clamped to
//        the flight's span), the speed, looping; refused without a flight
//   {"do":"take", "token":T, "taken":BOOL}     hold a played or fed variable by hand, or give
//        it back to the flight or feed ("set" on a played or fed variable takes it too)
//   {"do":"save", "zoom":1..8, "places":[{"x","y"}...]}   one place per gauge, 0..4096 (the
//        hello's "limits"): written
//        over the --layout file; refused without one (the page downloads the layout itself)
//
// Engine -> page (WebSocket text, and binary frames):
//   {"is":"hello", "rate", "known":[{"token","name","unit","low","high","marks":[{"value","name"}...]}...],
//        "gauges":[GAUGE...], "variables":[VARIABLE...], "links":[LINK...],
//        "log":[{"ms", "gauge", "text"}...], "limits":{"zoom":{"low","high"}, "place", "gap"}}
//        on connecting; "log": the newest 500 entries already sent, oldest first, as the
//        report holds them, so that a page opened late or reloaded shows the same history;
//        "limits" are what "save" is checked against (zoom, the largest x or y) and the
//        board's gap between gauges side by side when no layout places them
//   {"is":"gauge", GAUGE}     a gauge's status changed; GAUGE is {"index", "module",
//        "status", "error", "name", "width", "height", "areas":[AREA...], "path", "hostPath"};
//        "path" is the module as one sh word relative to serve's working folder
//        (dist/dorn.gau, quoted only when it must be), for commands pasted there;
//        "hostPath" the module absolute in the host's own form, for a layout
//        downloaded to any folder; "status" is
//        "starting", "running", "reloading", "stopped", or why it does not run: "not found"
//        (no module file), "not loaded" ("error": the loader's words, as check gives them),
//        "hung" (a call did not return in time), "crashed" (module code faulted, or the
//        child ended without a word); "error" is empty unless it does not run
//   {"is":"variables", "variables":[VARIABLE...]}   the records that changed since the
//        last (the hello has them all); VARIABLE is {"token", "value",
//        "pinned", "watched", "readers":{"G":READS_PER_FRAME...}, "reads":TOTAL}
//   Every number in these is finite: a request whose number is not, or
//        whose token, event or flags lie outside 0..0xFFFFFFFF, or a field of the
//        wrong kind, is refused whole and the refusal logged (beyond 50 in half a
//        second, counted in one line). The page may make
//        VariableStore::variablesMadeByPage variables (by "set", "watch" and "link") beyond those
//        the gauges read, the flight plays, --set gives and --variables names.
//   {"is":"links", "links":[{"event","token"}...]}
//   {"is":"log", "entries":[{"ms", "gauge":G|-1, "text"}...]}
//   {"is":"timing", "gauges":[{"index", "frames", "counts", "timing", "worstSpacingMs"}...]}
//        each gauge's newest REPORT, twice a second
//   {"is":"playback", "file":PATH|null, "path", "start", "end", "position", "playing", "speed",
//        "loop", "played":[T...], "fed":[T...], "taken":[T...]}    on connecting and whenever
//        it moves; "path": the file as GAUGE's "path" gives a module; "fed": the tokens the feed gives (--feed); file null (with "fed" and
//        "taken" only): no flight
//   {"is":"feed", "source":"udp:PORT", "columns":[T...], "lines":N, "linesPerSecond",
//        "ageSeconds":S|null, "stale":BOOL, "time":SECONDS|null, "dropped":{"address",
//        "garbled", "columns", "notFinite", "oversized", "flood", "unread":N|null}}    with
//        --feed only, on connecting and twice a second: the good lines taken, the age of the
//        last, the feed's time of the line the gauges were last given, the packets dropped by
//        reason; "unread": those the system dropped before the feed read them, null where
//        the system does not count them
//   {"is":"curves", "times":[S...], "tracks":{"TOKEN":[V...]...}}    with --flight, on
//        connecting: each played variable at evenly spaced flight times, for the
//        page's plot of the flight (at most flightCurveValues numbers)
//   {"is":"layout", "file":PATH|null, "path"?, "zoom":Z|null, "places":[{"x","y"}...]}
//        on connecting and after a save: the layout as opened or last saved; "path"
//        (with a file) as GAUGE's "path" gives a module
//   {"is":"elements", "gauge":G, ...}   the child's element report, while the gauge is inspected
//   {"is":"stopped"}                           the engine is ending
//   binary: one or more frames, each u8 gauge, u8 0, u16 width, u16 height
//        (little-endian), u16 0, then width x height RGBA pixels: the gauge's
//        newest frame; every gauge's new frame together, once a frame at most
//
// Page -> engine (HTTP GET, beside the page's files):
//   report.json    the shareable report (Engine::shareableReport), as a download
#pragma once

#include <array>
#include <boost/json.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/inputs/layout.h"
#include "core/run/module_child.h"
#include "framework/host_types.h"

namespace gaugehost::protocol {

inline constexpr const char* childCommand = "__serve-module";

// The child of `program` that runs `module` for the engine.
inline ChildCommand gaugeChild(const std::string& program, const std::string& module, double timeout, double rate) {
    return {program, childCommand, {module, std::to_string(timeout), std::to_string(rate)}};
}

// The messages of each wire, named as the table above names them.
enum class ChildRequest { click, kill, inspect };
enum class ChildReport { ready, frame, clicked, killed, failed, crashed, hung, refused, elements };
enum class PageRequest { set, pin, click, link, unlink, restart, reload, stop, playback, take, save, inspect, watch };
enum class PageReport { hello, gauge, variables, links, log, timing, playback, feed, layout, stopped, elements, curves };
// A gauge's status, as GAUGE's "status" words it.
enum class GaugeStatus { starting, running, reloading, notFound, notLoaded, hung, crashed, stopped };

// Each kind's words, in the order of its enum.
template <class Kind>
struct Names;
template <>
struct Names<ChildRequest> {
    static constexpr std::array<std::string_view, 3> words{"click", "kill", "inspect"};
};
template <>
struct Names<ChildReport> {
    static constexpr std::array<std::string_view, 9> words{"ready",   "frame", "clicked", "killed",  "failed",
                                                            "crashed", "hung",  "refused", "elements"};
};
template <>
struct Names<PageRequest> {
    static constexpr std::array<std::string_view, 13> words{"set",     "pin",     "click", "link",
                                                             "unlink",  "restart", "reload", "stop",
                                                             "playback", "take",   "save",  "inspect", "watch"};
};
template <>
struct Names<PageReport> {
    static constexpr std::array<std::string_view, 12> words{"hello", "gauge",    "variables", "links", "log",
                                                             "timing", "playback", "feed",      "layout", "stopped",
                                                             "elements", "curves"};
};
template <>
struct Names<GaugeStatus> {
    static constexpr std::array<std::string_view, 8> words{"starting",   "running", "reloading", "not found",
                                                            "not loaded", "hung",    "crashed",   "stopped"};
};

template <class Kind>
constexpr std::string_view name(Kind kind) {
    return Names<Kind>::words[std::size_t(kind)];
}

// The kind a word names; none for a word that names none.
template <class Kind>
constexpr std::optional<Kind> named(std::string_view word) {
    for (std::size_t i = 0; i < Names<Kind>::words.size(); ++i)
        if (Names<Kind>::words[i] == word) return Kind(i);
    return std::nullopt;
}

// What the page shares with the engine's checks: the zoom a layout may
// give, the largest place, and the gap the board leaves between gauges
// side by side when no layout places them.
struct Limits {
    static constexpr int zoomLow = smallestZoom, zoomHigh = largestZoom;
    static constexpr int place = largestPlace;
    static constexpr int gap = 4;
};
boost::json::object limitsRecord();

// One message, its kind's field first: "do" for a request, "is" for a report.
boost::json::object message(ChildRequest kind, const boost::json::object& fields = {});
boost::json::object message(ChildReport kind, const boost::json::object& fields = {});
std::string encode(PageReport kind, const boost::json::object& fields = {});

// A call a module made, as a child reports it.
struct Call {
    std::string text;
    int slot = 0;
    std::vector<panel::u32> args;
};

// A child's message, its fields checked for their kinds; only those of its kind are set.
struct ChildMessage {
    ChildReport kind;
    std::vector<Call> calls;                    // ready, frame, clicked, killed
    std::string name;                           // ready
    int width = 0, height = 0;                  // ready
    boost::json::array areas;                   // ready, clicked
    panel::u32 section = 0;                     // ready: the section's handle in the child
    std::optional<boost::json::object> report;  // frame: REPORT, twice a second
    std::map<panel::u32, long long> reads, readsTotal;  // frame: REPORT's, by token
    int x = 0, y = 0, area = -1;                // clicked
    std::optional<panel::u32> flags;            // clicked: the word its handler was given
    std::string error;                          // failed, crashed, hung, refused; clicked (when its handler was not called)
    std::string request;                        // refused: the request, as it came
    boost::json::object elements;               // elements: the report whole, as the pages are given it
};

// None when the message is not one the table above names, or a field of it is not what it says.
std::optional<ChildMessage> decodeChild(const boost::json::object& message);

// Whether a child's message may wait for the engine's clock: a frame's, which
// comes with the clock's frames anyway.
bool mayWait(const boost::json::object& message);

}  // namespace gaugehost::protocol
