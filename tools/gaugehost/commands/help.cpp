// The help of each command, read from the command table: its usage, what it
// does, and every option with its default and its limits.
#include "help.h"

#include <algorithm>
#include <cstdio>

#include "commands.h"
#include "core/base/version.h"

namespace gaugehost {

namespace {

// What the full page says after the commands.
const char* const pageEnd = R"(Flights:
  --flight F.csv --at T sets each variable the flight plays to its value at
  T seconds of the flight's own time (clamped to its span); --set overrides
  them. A flight is a CSV file: a header row time,VAR,VAR,..., then rows of
  seconds and values; values change linearly between rows, and an empty cell
  leaves the value to the rows around it. A flight file is at most 16 MB.

How frames are composed:
  Elements are drawn in tree order, the root first, then each children list
  in order. Pure black (0, 0, 0) is transparent in every element; in the PNG
  the background's pure black is transparent too. A moving image's or
  sprite's window bitmap (id + 3) is drawn at its position, the image seen
  through it over it.
  Fractional pixels are floored: a slider lies at position + floor(value x
  scale); a moving image maps its value from first (image top on window top)
  to last (image bottom on window bottom), clamped to the travel, and shows
  its image from row floor(t x travel).
  A sprite's window shows, at value 0, texture pixel (W/2 + ceil(w/2), H/2)
  at its top-left corner (W x H the texture, w the window's width); the x
  and y values x scale move the texture by whole pixels (floored), and the
  texture wraps. With these, the height readout's pointer row shows the
  middle rows of its 000 and 00 labels at 0 ft.
  A sprite's third axis turns its texture: value x scale degrees, clockwise
  (a third value that is not finite turns nothing); textureScale stretches
  the texture along its own x and y first (2: each texture pixel over 2
  gauge pixels; negative: mirrored; 0 or not finite: no texture drawn).
  Both hold still the centre of the texturePoint pixel, seen where the
  window first shows it counting right and down from its top-left corner as
  the texture repeats. Each window pixel shows the texture pixel nearest
  where its centre comes from (of two as near, the one right of or below
  the other in the texture); the texture still wraps, and shows only within
  the window. A texture as wide as its window
  and twice as tall shows its lower half at value 0: draw a needle there,
  pointing up from its texturePoint. The host interface leaves all this to
  the host: it is gaugehost's own reading, as the floored pixels are.

Exit status: 0 done (check: no module has a fault), 1 check found faults
or render --layout left gauges undrawn, 2 bad input (a missing file, a
folder, no PE file, a module the host could not load or drive), 3 module
code crashed or did not return, 4 gaugehost itself failed (out of memory,
or a defect of the tool: a fault outside module code, reported as
"gaugehost defect" with its address).
)";

// "-o, --output FILE.png"
std::string optionForm(const Option& option) {
    std::string form = option.name;
    if (option.alias) form += std::string(", ") + option.alias;
    if (option.takes != Takes::Nothing) form += std::string(" ") + option.value;
    return form;
}

// What the option does, with its limits and default in words where "{limits}" stands.
std::string optionText(const Option& option) {
    std::string text = option.help;
    const std::string limits = limitsInWords(option);
    const std::size_t place = text.find("{limits}");
    // 8 is the length of "{limits}". A text without the mark gets the words after a comma, and
    // when there are no words the mark is simply removed.
    if (place != std::string::npos)
        text.replace(place, 8, limits);
    else if (!limits.empty())
        text += ", " + limits;
    return option.repeatable ? text + "; repeatable" : text;
}

// One option's line: its form in a column of its own, its text wrapped at 79 characters.
std::string optionLines(const std::string& form, const std::string& text) {
    constexpr std::size_t column = 30, width = 79;
    std::string lines, line = "  " + form;
    // At least two spaces part the form from its text. "  --hotspots" is 12 characters and is
    // padded to 30; a form that reaches past column 28 pushes its first line of text right, while
    // the lines after it still start at column 30.
    line.resize(std::max(line.size() + 2, column), ' ');
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.size();
        // After a margin of 30, 49 characters of text fit. The search for a space starts at the
        // 50th, because a space there ends a piece of exactly 49.
        if (line.size() + end - start > width) {
            end = text.rfind(' ', start + width - line.size());
            // No space within the room means one long word: it is kept whole, up to the next space
            // or the end, and the line runs over the width.
            if (end == std::string::npos || end <= start) end = text.find(' ', start);
            if (end == std::string::npos) end = text.size();
        }
        lines += line + text.substr(start, end - start) + "\n";
        line.assign(column, ' ');
        // Steps over the space the line was broken at. After the last piece this lies past the end
        // of the text, which ends the loop.
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::string usageLine(const Command& command) {
    // Tests the first character of the synopsis, so that version, whose synopsis is empty, gets no
    // trailing space.
    return std::string("usage: gaugehost ") + command.name + (*command.synopsis ? " " : "") + command.synopsis;
}

std::string commandPage(const Command& command) {
    std::string page = usageLine(command) + "\n" + command.summary, form;
    // An option without help of its own shares the next one's line: "--flight F.csv --at T".
    for (const Option& option : command.options) {
        form += (form.empty() ? "" : " ") + optionForm(option);
        // The form is kept for the next round. In sweep, --from and --to have no help, so the line
        // of --frames opens with "--from A --to B --frames K". A list must therefore end with an
        // option that has help, or its last forms would not be printed.
        if (option.help.empty()) continue;
        page += optionLines(form, optionText(option));
        form.clear();
    }
    return page;
}

std::string shortUsage() {
    std::string names;
    for (const std::string& name : commandNames()) names += (names.empty() ? "" : ", ") + name;
    return "usage: gaugehost COMMAND MODULE.gau [OPTIONS]\n"
           "  commands: " + names + "\n"
           "  gaugehost help            the full page\n"
           "  gaugehost help COMMAND    one command's usage and options (or COMMAND --help)\n";
}

// "help" and "help COMMAND".
int runHelp(const Arguments& arguments) {
    // UsageError rather than a plain HostError, since the number of words is wrong, not one of
    // them.
    if (arguments.positional.size() > 1) throw UsageError("help takes at most one command");
    if (arguments.positional.empty()) {
        std::printf("usage: gaugehost COMMAND ...\n       gaugehost help [COMMAND] | --version\n\n");
        for (const Command& command : commandTable())
            if (!command.hidden) std::printf("%s\n", commandPage(command).c_str());
        std::fputs(pageEnd, stdout);
        return 0;
    }
    // Other names work here too: "help --version" shows the page of version.
    const Command* command = commandNamed(arguments.positional.front());
    if (!command || command->hidden) throw unknownCommand(arguments.positional.front());
    // Written with fputs because the page is text, not a format: a percent sign in a help text
    // would mislead printf.
    std::fputs(commandPage(*command).c_str(), stdout);
    return 0;
}

int runVersion(const Arguments& arguments) {
    if (!arguments.positional.empty()) throw UsageError("version takes no arguments");
    std::printf("gaugehost %s\n", toolVersion);
    return 0;
}

}  // namespace gaugehost
