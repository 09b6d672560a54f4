// `keep NAME CONTROL REGEX`: the part of a control's text that the regular expression's first
// group (else the whole match) finds becomes ${NAME} for the lines after it, e.g. a code the
// window drew at random.

#include <map>
#include <mutex>
#include <regex>
#include <string>

#include "tools/pdztool/WindowRun.h"

namespace windowscenario {

namespace {

std::mutex gKeptMutex;
std::map<std::string, std::string>& kept() {
    static std::map<std::string, std::string> values;
    return values;
}

void runKeep(Run& run, const Step& s) {
    const std::string text = controlText(run.find(s.words[2]));
    const std::regex pattern(s.words[3]);
    std::smatch m;
    if (!std::regex_search(text, m, pattern))
        throw LineError(s.words[2] + " holds " + quoted(text) + ", nothing that matches");
    const std::string value = m.size() > 1 && m[1].matched ? m[1].str() : m[0].str();
    {
        std::lock_guard lock(gKeptMutex);
        kept()[s.words[1]] = value;
    }
    run.say(s.words[1] + " = " + value);
}

Line keepLine() {
    Line line;
    line.pattern = {"keep"};
    line.words = 4;
    line.usage = "keep NAME CONTROL REGEX";
    line.namesValue = true;
    line.retried = true;
    line.check = [](const Step& s, const Paths&) {
        need(s.words.size() == 4 && !s.words[1].empty(), "keep NAME CONTROL REGEX");
        checkRegex(s.words[3]);
    };
    line.run = runKeep;
    return line;
}

const bool registered = registerLine(keepLine());

}  // namespace

std::optional<std::string> keptValue(const std::string& name) {
    std::lock_guard lock(gKeptMutex);
    const auto it = kept().find(name);
    if (it == kept().end()) return std::nullopt;
    return it->second;
}

}  // namespace windowscenario
