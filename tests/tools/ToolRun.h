#pragma once
// Runs the built pdztool with arguments and collects what it prints.

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>
#include "BuildPaths.h"

namespace tooltest {

struct RunResult {
    int exitCode = -1;
    std::string out;
};

inline std::string shellQuoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Standard output, and with `withErrors` the error output after it.
inline RunResult runTool(const std::vector<std::string>& args, bool withErrors = false) {
    std::string command = shellQuoted(PEDALZON_PDZTOOL);
    for (const auto& a : args) command += " " + shellQuoted(a);
    command += withErrors ? " 2>&1" : " 2>/dev/null";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) result.out.append(buf, n);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The lines, each ended by "\n".
inline std::string joinedLines(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& l : list) out += l + "\n";
    return out;
}

// A run's printed events: lines that begin with their second, the rest of the line as text.
struct Event {
    double second = 0;
    std::string text;
};

inline std::vector<Event> events(const std::string& out) {
    std::vector<Event> list;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Event e;
        if (!(words >> e.second)) continue;
        std::getline(words >> std::ws, e.text);
        list.push_back(e);
    }
    return list;
}

}  // namespace tooltest
