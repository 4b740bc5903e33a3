// The commands of gaugehost, each in one row: its name, usage and help, the
// options it takes with their defaults and limits, and its runner. The help,
// the hints for a mistyped name and the argument parser all read this table.
#pragma once

#include <string>
#include <vector>

#include "core/base/host_error.h"
#include "core/inputs/arguments.h"

namespace gaugehost {

// What watches the module code a command runs.
enum class Runs {
    Here,               // no module code, or a child that sets up its own watch
    Supervised,         // module code in this process: the step guard and a parent process watch it
    ChildPerModule,     // each module in a child of its own; this process runs no module code
};

struct Command {
    const char* name;
    const char* synopsis;                   // the words after the name in the usage line
    const char* summary;                    // what it does: a paragraph, lines indented by six spaces
    std::vector<Option> options;
    // Answers the process's exit status; throws HostError on bad input.
    int (*run)(const Arguments& arguments);
    Runs runs = Runs::Supervised;
    std::vector<std::string> otherNames;    // "--help" and "-h" for help
    // A command gaugehost starts in its own children: left out of the help
    // and the hints, and its words are all positional.
    bool hidden = false;
};

// The commands in the order the help lists them.
const std::vector<Command>& commandTable();
// The command of that name or other name, hidden ones included; null when none.
const Command* commandNamed(const std::string& name);
// The names of the commands a user may give, in the table's order.
std::vector<std::string> commandNames();

// "unknown command "rendr"; did you mean render?"
HostError unknownCommand(const std::string& name);

// Bad input in the shape of a command line (a wrong number of arguments):
// reported with the command's usage line.
class UsageError : public HostError {
public:
    using HostError::HostError;
};

}  // namespace gaugehost
