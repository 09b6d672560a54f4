#pragma once
// Subcommands of pdztool. Each subcommand registers itself from its own file.

#include <ostream>
#include <string>
#include <vector>

namespace pdztool {

// Exit codes.
inline constexpr int kOk = 0;
inline constexpr int kNotFound = 1;
inline constexpr int kFailed = 2;
inline constexpr int kUsage = 64;

// args: the words after the subcommand's name.
using CommandFn = int (*)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

struct Command {
    std::string name;  // one word, or two ("ride replay") for a family of subcommands
    std::string usage;  // one or more lines, each starting with the subcommand's name
    CommandFn run;
};

// Returns true so that a file can register with a static initialiser.
bool registerCommand(Command command);
const std::vector<Command>& commands();

}  // namespace pdztool
