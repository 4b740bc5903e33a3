#include "command_table.h"

#include "commands.h"
#include "core/base/user_text.h"
#include "check_run.h"
#include "engine/protocol.h"
#include "engine/server.h"

namespace gaugehost {

namespace {

// The options several commands take.
const Option setOption{.name = "--set", .takes = Takes::Text, .value = "VAR=VALUE", .repeatable = true,
                       .help = "variable VAR (a number, 0x hex allowed) reads VALUE; the others read 0"};
const Option scaleOption{.name = "--scale", .takes = Takes::Integer, .value = "N", .limits = Limits{1, 32}, .initial = 1,
                         .help = "each gauge pixel drawn as N x N pixels, {limits}; the picture may hold at most 64 M "
                                 "pixels (8192 x 8192), and a larger one is refused"};
const Option hotspotsOption{.name = "--hotspots",
                            .help = "outline each mouse area, numbered as inspect and click number them; a flap box "
                                    "also names the detent it sends"};
// --flight F.csv --at T: the variables at one moment of a flight, on one line of the help.
const Option flightOption{.name = "--flight", .takes = Takes::Text, .value = "F.csv"};
const Option atOption{.name = "--at", .takes = Takes::Real, .value = "T",
                      .help = "set each variable the flight plays to its value at T seconds of the flight's own time "
                              "(clamped to its span), before --set"};
const Option outputOption{.name = "-o", .takes = Takes::Text, .value = "FILE.png", .alias = "--output", .required = true,
                          .help = "the picture to write {limits}; - writes the PNG to stdout"};
const Option variablesOption{.name = "--variables", .takes = Takes::Text, .value = "FILE", .repeatable = true,
                             .help = "names, units and slider ranges of more variables, one a line: TOKEN LOW HIGH "
                                     "UNIT NAME (UNIT - for none), UTF-8 text of at most 1 MB; labels, warnings and "
                                     "serve's page name them"};
// What a peer of serve's may hold, one option each; the defaults are the server's own.
const ServerLimits serverLimits;
Option secondsOption(const char* name, double initial, std::string help) {
    return {.name = name, .takes = Takes::Real, .value = "S", .limits = Limits{0, 600, true}, .initial = initial,
            .help = std::move(help)};
}

// Shared by check and serve, the two commands that run each module in a child of its own. The
// value is a real number, so half a second can be given as 0.5; without the option it is 2
// seconds. In check this bounds a call, while a child's start has its own allowance in
// check_run.cpp.
const Option timeoutOption{.name = "--timeout", .takes = Takes::Real, .value = "S", .limits = Limits{0, 600, true},
                           .initial = 2, .help = "seconds each call of a module may take, {limits}"};

}  // namespace

const std::vector<Command>& commandTable() {
    static const std::vector<Command> table = {
        {.name = "check",
         .synopsis = "MODULE.gau... [--json] [--timeout S] [--rules ID,...] | --list-rules",
         .summary = "      Validates each module against the host interface, each in a child\n"
                    "      process: a module that crashes, or whose call does not return in\n"
                    "      time, is reported and the check goes on. One line per finding, then\n"
                    "      a summary. Each finding has a rule id and is a fault or a note (a note\n"
                    "      leaves the module clean); exit 0 when no module has a fault, 1\n"
                    "      otherwise.\n",
         .options = {{.name = "--json",
                      .help = "the report as one JSON object, its layout named by \"schema\", carrying the tool's version"},
                     timeoutOption,
                     {.name = "--rules", .takes = Takes::Text, .value = "ID,...", .initialMeans = "every rule",
                      .help = "keep only the findings of the rules named {limits}"},
                     {.name = "--list-rules", .help = "list every rule: its id, severity and what it checks"}},
         .run = runCheck,
         .runs = Runs::ChildPerModule},
        {.name = "inspect",
         .synopsis = "MODULE.gau",
         .summary = "      The module as a data sheet: linkage, gauge header, element tree with\n"
                    "      every non-zero field, mouse table as installed, resources, version block.\n",
         .run = runInspect},
        {.name = "render",
         .synopsis = "(MODULE.gau | --layout PANEL.json) [--flight F.csv --at T] [--set VAR=VALUE]... "
                     "[--variables FILE]... [--scale N] [--hotspots] -o FILE.png",
         .summary = "      Runs onQuery, onInstall, onInitialize and onUpdate, then draws a frame:\n"
                    "      each binding whose token VAR names reads VALUE, each axis's callback is\n"
                    "      called (no callback: the value as fetched).\n",
         .options = {{.name = "--layout", .takes = Takes::Text, .value = "PANEL.json",
                      .help = "the whole panel of a layout in one frame, at the layout's zoom unless --scale is given; "
                              "a gauge whose module is missing or broken is drawn as a crossed box with a warning "
                              "line, the PNG is still written and the exit status is 1; a layout file is at most 1 MB; "
                              "--layout - reads it from standard input, its modules named from the working folder"},
                     flightOption, atOption, setOption, variablesOption, scaleOption, hotspotsOption, outputOption},
         .run = runRender},
        {.name = "click",
         .synopsis = "MODULE.gau X Y [--flags F] [--flight F.csv --at T] [--set VAR=VALUE]... [--variables FILE]...",
         .summary = "      Hit-tests the registered mouse table at gauge pixel (X, Y), counted from\n"
                    "      the gauge's top-left corner, and calls the handler of the area hit; prints\n"
                    "      each service the handler asked for, or that no mouse area lies there.\n",
         .options = {{.name = "--flags", .takes = Takes::Word, .value = "F", .initialMeans = "the area's own",
                      .help = "the flags word passed to the handler, {limits}"},
                     flightOption, atOption, setOption, variablesOption},
         .run = runClick},
        {.name = "sweep",
         .synopsis = "MODULE.gau --var N (--from A --to B --frames K | --values A,B,...) [--flight F.csv --at T] "
                     "[--set VAR=VALUE]... [--variables FILE]... [--scale N] [--columns C] [--hotspots] -o FILE.png",
         .summary = "      A contact sheet of renders across variable N, each cell labelled with\n"
                    "      the variable and its value, in its unit where gaugehost knows it or a\n"
                    "      --variables file gives it (from 1e9 up and below 0.0005 in exponent\n"
                    "      form: 1e+80). The sheet holds at most 64 M pixels: 400 cells of the\n"
                    "      speed tape fit up to --scale 11.\n",
         .options = {{.name = "--var", .takes = Takes::Word, .value = "N", .required = true,
                      .help = "the variable swept, {limits}"},
                     {.name = "--from", .takes = Takes::Real, .value = "A"},
                     {.name = "--to", .takes = Takes::Real, .value = "B"},
                     {.name = "--frames", .takes = Takes::Integer, .value = "K",
                      .limits = Limits{1, double(largestSweep)}, .help = "K values evenly from A to B, K {limits}"},
                     {.name = "--values", .takes = Takes::Text, .value = "A,B,...",
                      .help = "the values themselves, at most " + std::to_string(largestSweep) +
                              " (instead of --from, --to and --frames)"},
                     {.name = "--columns", .takes = Takes::Integer, .value = "C",
                      .limits = Limits{1, double(largestSweep)}, .initial = 8, .help = "cells a row, {limits}"},
                     flightOption, atOption, setOption, variablesOption, scaleOption, hotspotsOption, outputOption},
         .run = runSweep},
        {.name = "bench",
         .synopsis = "MODULE.gau [--calls N] [--set VAR=VALUE]... [--variables FILE]... [--json]",
         .summary = "      Cost per call of each lifecycle routine, value callback (one row per\n"
                    "      axis) and mouse handler beside an empty stdcall call of the same form\n"
                    "      (the baseline), as a ratio; the services answer at once. \"own\" takes\n"
                    "      one baseline off for each service the call made: a rough figure for the\n"
                    "      module's own work. Then frames composed per second at 1x.\n",
         .options = {{.name = "--calls", .takes = Takes::Integer, .value = "N", .limits = Limits{1000, 100000000},
                      .initial = 2000000,
                      .help = "calls a timing run, best of " + std::to_string(benchRuns) + " runs, {limits}"},
                     setOption, variablesOption,
                     {.name = "--json", .help = "the timings as one JSON object"}},
         .run = runBench},
        {.name = "serve",
         .synopsis = "(MODULE.gau... | --layout PANEL.json) [--flight F.csv] [--port N] [--rate HZ] [--link EVENT=VAR]... "
                     "[--set VAR=VALUE]... [--timeout S] [--variables FILE]... [--report-on-exit FILE] "
                     "[--feed udp:PORT] [--record FILE.csv] [--token-time S] [--request-time S] [--behind-time S] "
                     "[--page-queue MB] [--close-time S]",
         .summary = "      The live panel in a browser: prints the page's address\n"
                    "      (http://127.0.0.1:PORT/?token=...), then drives every module, each in a\n"
                    "      child process, as the host drives it. Ctrl-C or the page's Stop ends\n"
                    "      every gauge with onKill. A module whose file is rewritten is reloaded\n"
                    "      from a private copy once the file settles, keeping the variables.\n"
                    "      Limits (the last five options): a new connection must show the page's\n"
                    "      token in time, and then each request arrive in time; beyond 64\n"
                    "      connections that have shown it or 16 connected pages the engine answers\n"
                    "      503, and beyond 64 yet to show it the oldest of those is closed. A page\n"
                    "      that takes no message for a time while some wait for it, or lets too\n"
                    "      many wait, is closed and told why, and its place is free at once.\n",
         .options =
             {{.name = "--layout", .takes = Takes::Text, .value = "PANEL.json",
               .help = "the gauges of a layout at their places and zoom, instead of modules on the command line; the "
                       "page's Save writes the places back to this file (without --layout, Save downloads the "
                       "layout); at most 1 MB"},
              {.name = "--flight", .takes = Takes::Text, .value = "F.csv",
               .help = "a flight the page plays through the variables it names, by the flight's own time; a variable "
                       "also given by --set is held by hand at that value"},
              {.name = "--port", .takes = Takes::Integer, .value = "N", .limits = Limits{0, 65535}, .initial = 0,
               .initialMeans = "a free one", .help = "the port on 127.0.0.1, {limits}"},
              {.name = "--rate", .takes = Takes::Real, .value = "HZ", .limits = Limits{1, 240}, .initial = 30,
               .help = "frames a second, {limits}"},
              {.name = "--link", .takes = Takes::Text, .value = "EVENT=VAR", .repeatable = true,
               .help = "the stand-in simulator stores event EVENT's parameter in variable VAR"},
              setOption,
              timeoutOption,
              variablesOption,
              {.name = "--report-on-exit", .takes = Takes::Text, .value = "FILE",
               .help = "at the end, writes the page's Report (modules with SHA-256, layout, variables, activity "
                       "log, timing) to FILE as JSON"},
              {.name = "--feed", .takes = Takes::Text, .value = "udp:PORT",
               .help = "the variables follow a live stream of lines sent to 127.0.0.1:PORT (1..65535), one a "
                       "packet, each a flight CSV's row in the columns of Protocol\\gaugehost.xml beside the "
                       "program (FlightGear's generic protocol, also in dist/); the newest line is applied once a "
                       "frame; a packet from another address, garbled, of the wrong column count, not finite, over "
                       "1024 bytes or beyond 1000 lines a second (a burst of 100, then one a millisecond) is "
                       "dropped and counted on the page, and so are the packets the system dropped before the feed "
                       "read them, where the system counts them; a variable also given by --set is held by hand at "
                       "that value"},
              {.name = "--record", .takes = Takes::Text, .value = "FILE.csv",
               .help = "writes what the gauges are given (fed, played and hand-set values) as a flight CSV that "
                       "--flight plays back, one row a frame when a value changed, on the feed's time column "
                       "(without a feed, seconds since the start); FILE must not exist yet; it stops, saying so in "
                       "the log, at 16 MB"},
              secondsOption("--token-time", serverLimits.tokenSeconds,
                            "seconds a new connection has to show the page's token, {limits}"),
              secondsOption("--request-time", serverLimits.requestSeconds,
                            "seconds each request after that has to arrive, {limits}"),
              secondsOption("--behind-time", serverLimits.behindSeconds,
                            "seconds a page may take no message while some wait for it, {limits}"),
              {.name = "--page-queue", .takes = Takes::Real, .value = "MB", .limits = Limits{0, 1024, true},
               .initial = double(serverLimits.queueBytes) / (1 << 20),
               .help = "megabytes of messages that may wait for a page (frames aside: a newer one replaces the one "
                       "waiting), {limits}"},
              secondsOption("--close-time", serverLimits.closeSeconds,
                            "seconds a page being closed has to take the rest of the message under way and the close "
                            "message with the reason, {limits}")},
         .run = runServe,
         .runs = Runs::ChildPerModule},
        {.name = "help",
         .synopsis = "[COMMAND]",
         .summary = "      The full page, or one command's usage and options, as COMMAND --help\n"
                    "      and COMMAND -h show them too.\n",
         .run = runHelp,
         .runs = Runs::Here,
         .otherNames = {"--help", "-h"}},
        {.name = "version",
         .synopsis = "",
         .summary = "      The tool's version, as --version prints it too.\n",
         .run = runVersion,
         .runs = Runs::Here,
         .otherNames = {"--version"}},
        {.name = checkChildCommand, .synopsis = "CHANNEL MODULE.gau", .summary = "", .run = runCheckChild, .runs = Runs::Here,
         .hidden = true},
        {.name = protocol::childCommand, .synopsis = "CHANNEL MODULE.gau TIMEOUT RATE", .summary = "", .run = runServeChild,
         .runs = Runs::Here, .hidden = true},
    };
    return table;
}

// Compares whole names with case, row by row, and the first match wins, so a name used twice would
// reach only the earlier row. "--version" equals no row's own name and is found among the other
// names of version; "Check" finds nothing. Callers that must not show hidden commands have to test
// the flag themselves, as runHelp does.
const Command* commandNamed(const std::string& name) {
    for (const Command& command : commandTable()) {
        if (name == command.name) return &command;
        // Most rows have no other names, and for them this loop does nothing. Only help and
        // version carry any.
        for (const std::string& other : command.otherNames)
            if (name == other) return &command;
    }
    // The caller has to test for null before using the row; runHelp turns it into the error of
    // unknownCommand.
    return nullptr;
}

// Gives each visible command once, by its main name: "--help", "-h" and "--version" are left out
// along with the hidden rows. Of the eleven rows nine remain, from check to version. The short
// usage text prints this list, and unknownCommand searches it.
std::vector<std::string> commandNames() {
    std::vector<std::string> names;
    for (const Command& command : commandTable())
        if (!command.hidden) names.push_back(command.name);
    return names;
}

// Builds the error and returns it, so the throw stands at the caller, as in runHelp. The same
// error serves a hidden command asked for by name, which thus looks like one that does not exist.
HostError unknownCommand(const std::string& name) {
    // An empty string means there is no name to suggest; the message then points to the full help
    // instead.
    const std::string suggestion = closest(name, commandNames());
    // The brackets around the choice are needed: + binds tighter than ?:, so without them the
    // joined text would become the condition.
    return HostError("unknown command " + userText(name) +
                     (suggestion.empty() ? " (gaugehost help lists them)" : "; did you mean " + suggestion + "?"));
}

}  // namespace gaugehost
