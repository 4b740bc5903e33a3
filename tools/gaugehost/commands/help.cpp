// The help of each command: its usage, what it does, and every option with
// its default and its limits.
#include "usage.h"

namespace gaugehost {

namespace {

const OptionHelp setOption{"--set VAR=VALUE",
                           "variable VAR (a number, 0x hex allowed) reads VALUE; the others read 0; repeatable"};
const OptionHelp scaleOption{"--scale N", "each gauge pixel drawn as N x N pixels, 1..32 (default 1); the picture "
                                          "may hold at most 64 M pixels (8192 x 8192), and a larger one is refused"};
const OptionHelp hotspotsOption{"--hotspots", "outline each mouse area, numbered as inspect and click number them; a flap box also names the detent it sends"};
const OptionHelp flightOption{"--flight F.csv --at T",
                              "set each variable the flight plays to its value at T seconds of the flight's own time "
                              "(clamped to its span), before --set"};
const OptionHelp outputOption{"-o, --output FILE.png", "the picture to write (required); - writes the PNG to stdout"};

}  // namespace

const std::vector<CommandHelp>& commandHelps() {
    static const std::vector<CommandHelp> helps = {
        {"check", "MODULE.gau... [--json] [--timeout S] [--rules ID,...] | --list-rules",
         "      Validates each module against the host interface, each in a child\n"
         "      process: a module that crashes, or whose call does not return in\n"
         "      time, is reported and the check goes on. One line per finding, then\n"
         "      a summary. Each finding has a rule id and is a fault or a note (a note\n"
         "      leaves the module clean); exit 0 when no module has a fault, 1\n"
         "      otherwise.\n",
         {{"--json", "the report as one JSON object, its layout named by \"schema\", carrying the tool's version"},
          {"--timeout S", "seconds each call of a module may take, above 0 and at most 600 (default 2)"},
          {"--rules ID,...", "keep only the findings of the rules named (default: every rule)"},
          {"--list-rules", "list every rule: its id, severity and what it checks"}}},
        {"inspect", "MODULE.gau",
         "      The module as a data sheet: linkage, gauge header, element tree with\n"
         "      every non-zero field, mouse table as installed, resources, version block.\n",
         {}},
        {"render",
         "(MODULE.gau | --layout PANEL.json) [--flight F.csv --at T] [--set VAR=VALUE]... [--scale N] "
         "[--hotspots] -o FILE.png",
         "      Runs onQuery, onInstall, onInitialize and onUpdate, then draws a frame:\n"
         "      each binding whose token VAR names reads VALUE, each axis's callback is\n"
         "      called (no callback: the value as fetched).\n",
         {{"--layout PANEL.json",
           "the whole panel of a layout in one frame, at the layout's zoom unless --scale is given; a gauge "
           "whose module is missing or broken is drawn as a crossed box with a warning line, the PNG is still "
           "written and the exit status is 1; a layout file is at most 1 MB"},
          flightOption, setOption, scaleOption, hotspotsOption, outputOption}},
        {"click", "MODULE.gau X Y [--flags F] [--flight F.csv --at T] [--set VAR=VALUE]...",
         "      Hit-tests the registered mouse table at gauge pixel (X, Y), counted from\n"
         "      the gauge's top-left corner, and calls the handler of the area hit; prints\n"
         "      each service the handler asked for, or that no mouse area lies there.\n",
         {{"--flags F", "the flags word passed to the handler, 0..0xFFFFFFFF (default: the area's own)"},
          flightOption, setOption}},
        {"sweep",
         "MODULE.gau --var N (--from A --to B --frames K | --values A,B,...) [--flight F.csv --at T] "
         "[--set VAR=VALUE]... "
         "[--scale N] [--columns C] [--hotspots] -o FILE.png",
         "      A contact sheet of renders across variable N, each cell labelled with\n"
         "      the variable and its value, in its unit where gaugehost knows it (from\n"
         "      1e9 up and below 0.0005 in exponent form: 1e+80). The sheet holds at\n"
         "      most 64 M pixels: 400 cells of the speed tape fit up to --scale 11.\n",
         {{"--var N", "the variable swept (required)"},
          {"--from A --to B --frames K", "K values evenly from A to B, K 1..400"},
          {"--values A,B,...", "the values themselves, at most 400 (instead of --from, --to and --frames)"},
          {"--columns C", "cells a row, 1..400 (default 8)"},
          flightOption, setOption, scaleOption, hotspotsOption, outputOption}},
        {"bench", "MODULE.gau [--calls N] [--set VAR=VALUE]... [--json]",
         "      Cost per call of each lifecycle routine, value callback (one row per\n"
         "      axis) and mouse handler beside an empty stdcall call of the same form\n"
         "      (the baseline), as a ratio; the services answer at once. \"own\" takes\n"
         "      one baseline off for each service the call made: a rough figure for the\n"
         "      module's own work. Then frames composed per second at 1x.\n",
         {{"--calls N", "calls a timing run, best of 7 runs, 1000..100000000 (default 2000000)"},
          setOption,
          {"--json", "the timings as one JSON object"}}},
        {"serve", "(MODULE.gau... | --layout PANEL.json) [--flight F.csv] [--port N] [--rate HZ] [--link EVENT=VAR]... "
                  "[--set VAR=VALUE]... [--timeout S] [--variables FILE]... [--report-on-exit FILE] [--feed udp:PORT] "
                  "[--record FILE.csv]",
         "      The live panel in a browser: prints the page's address\n"
         "      (http://127.0.0.1:PORT/?token=...), then drives every module, each in a\n"
         "      child process, as the host drives it. Ctrl-C or the page's Stop ends\n"
         "      every gauge with onKill. A module whose file is rewritten is reloaded\n"
         "      from a private copy once the file settles, keeping the variables.\n"
         "      Limits: a request must arrive within 5 s; beyond 64 open connections\n"
         "      or 16 connected pages the engine answers 503; a page that takes no\n"
         "      message for 10 s while some wait for it (or lets 8 MB of them wait)\n"
         "      is closed and told why.\n",
         {{"--layout PANEL.json",
           "the gauges of a layout at their places and zoom, instead of modules on the command line; the page's "
           "Save writes the places back to this file (without --layout, Save downloads the layout); at most 1 MB"},
          {"--flight F.csv",
           "a flight the page plays through the variables it names, by the flight's own time; a variable also "
           "given by --set is held by hand at that value"},
          {"--port N", "the port on 127.0.0.1, 0..65535 (default 0: a free one)"},
          {"--rate HZ", "frames a second, 1..240 (default 30)"},
          {"--link EVENT=VAR", "the stand-in simulator stores event EVENT's parameter in variable VAR; repeatable"},
          setOption,
          {"--timeout S", "seconds each call of a module may take, above 0 and at most 600 (default 2)"},
          {"--variables FILE", "more variables for the page, one a line: TOKEN LOW HIGH UNIT NAME (UNIT - for "
                               "none), UTF-8 text of at most 1 MB; repeatable"},
          {"--report-on-exit FILE", "at the end, writes the page's Report (modules with SHA-256, layout, "
                                    "variables, activity log, timing) to FILE as JSON"},
          {"--feed udp:PORT",
           "the variables follow a live stream of lines sent to 127.0.0.1:PORT (1..65535), one a packet, each a "
           "flight CSV's row in the columns of Protocol\\gaugehost.xml beside the program (FlightGear's generic "
           "protocol, also in dist/); the newest line is applied once a frame; a packet from another address, "
           "garbled, of the wrong column count, not finite, over 1024 bytes or beyond 1000 lines a second (a "
           "burst of 100, then one a millisecond) is "
           "dropped and counted on the page; a variable also given by --set is held by hand at that value"},
          {"--record FILE.csv",
           "writes what the gauges are given (fed, played and hand-set values) as a flight CSV that --flight plays "
           "back, one row a frame when a value changed, on the feed's time column (without a feed, seconds since "
           "the start); FILE must not exist yet; it stops, saying so in the log, at 16 MB"}}},
    };
    return helps;
}

const CommandHelp* commandHelp(const std::string& name) {
    for (const CommandHelp& help : commandHelps())
        if (name == help.name) return &help;
    return nullptr;
}

std::string usageLine(const CommandHelp& help) {
    return std::string("usage: gaugehost ") + help.name + " " + help.synopsis;
}

std::string commandPage(const CommandHelp& help) {
    // Each option's text in a column of its own, wrapped at 79 characters.
    constexpr std::size_t column = 30, width = 79;
    std::string page = usageLine(help) + "\n" + help.summary;
    for (const OptionHelp& option : help.options) {
        std::string line = std::string("  ") + option.form;
        line.resize(std::max(line.size() + 2, column), ' ');
        std::size_t start = 0;
        const std::string text = option.text;
        while (start < text.size()) {
            std::size_t end = text.size();
            if (line.size() + end - start > width) {
                end = text.rfind(' ', start + width - line.size());
                if (end == std::string::npos || end <= start) end = text.find(' ', start);
                if (end == std::string::npos) end = text.size();
            }
            page += line + text.substr(start, end - start) + "\n";
            line.assign(column, ' ');
            start = end + 1;
        }
    }
    return page;
}

}  // namespace gaugehost
