// pdztool: diagnostic command-line tool over the program's libraries.

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "tools/pdztool/Command.h"

namespace pdztool {

namespace {
std::vector<Command>& registry() {
    // A function-local static exists before first use, so registrations from other files' static
    // initialisers work in any order.
    static std::vector<Command> list;
    return list;
}
}  // namespace

bool registerCommand(Command command) {
    registry().push_back(std::move(command));
    // It returns true so that it can initialise a namespace-scope constant.
    return true;
}

const std::vector<Command>& commands() { return registry(); }

}  // namespace pdztool

namespace {

void printUsage(std::ostream& out) {
    out << "usage: pdztool COMMAND [ARGS...]\n";
    // A sorted copy is listed; the registry keeps its registration order.
    std::vector<pdztool::Command> sorted = pdztool::commands();
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& c : sorted) out << "  pdztool " << c.usage << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // With no arguments, usage goes to stderr with kUsage; an explicit help request prints to
    // stdout and returns kOk.
    if (args.empty() || args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
        printUsage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? pdztool::kUsage : pdztool::kOk;
    }
    // A name of two words ("ride replay") takes the first two arguments.
    const std::string twoWords = args.size() > 1 ? args[0] + " " + args[1] : std::string();
    // Two-word names are tried first, so "workout library" never reaches "workout".
    for (const bool two : {true, false}) {
        for (const auto& c : pdztool::commands()) {
            if (two ? twoWords.empty() || c.name != twoWords : c.name != args[0]) continue;
            try {
                // The command only receives the arguments after its name words.
                const auto first = args.begin() + (two ? 2 : 1);
                return c.run(std::vector<std::string>(first, args.end()), std::cout, std::cerr);
            } catch (const std::exception& e) {
                std::cerr << "pdztool " << c.name << ": " << e.what() << "\n";
                return pdztool::kFailed;
            }
        }
    }
    std::cerr << "pdztool: unknown command " << args[0] << "\n";
    printUsage(std::cerr);
    return pdztool::kUsage;
}
