// What gaugehost says about itself, read from the command table: the short
// usage, one command's page, and the full page.
#pragma once

#include <string>

#include "command_table.h"

namespace gaugehost {

// "usage: gaugehost click MODULE.gau X Y [--flags F] [--set VAR=VALUE]..."
std::string usageLine(const Command& command);
// The usage line, the summary and every option with its limits and default.
std::string commandPage(const Command& command);
// What a command line without a command is told, on stderr.
std::string shortUsage();

}  // namespace gaugehost
