#include "tools/pdztool/WindowScenario.h"

#include <algorithm>
#include <cstdint>
#include <regex>

#include "core/FormatSettings.h"
#include "core/Numbers.h"

namespace windowscenario {

namespace {

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

[[noreturn]] void fail(const Step& step, const std::string& what) {
    throw SyntaxError("line " + std::to_string(step.lineNo) + ": " + step.text + ": " + what);
}

bool isCount(const std::string& word) {
    std::int32_t v = 0;
    return core::tryStrToInt(word, v) && v >= 0;
}

bool isInteger(const std::string& word) {
    std::int32_t v = 0;
    return core::tryStrToInt(word, v);
}

bool isNumber(const std::string& word) {
    double v = 0;
    return core::tryStrToFloat(word, v, core::fileFormatSettings());
}

bool isOneOf(const std::string& word, std::initializer_list<const char*> options) {
    return std::any_of(options.begin(), options.end(), [&](const char* o) { return word == o; });
}

void checkRegex(const Step& step, const std::string& pattern) {
    try {
        std::regex re(pattern);
    } catch (const std::regex_error& e) {
        fail(step, std::string("not a regular expression: ") + e.what());
    }
}

void checkStep(const Step& step) {
    const std::vector<std::string>& w = step.words;
    const std::string& c = w[0];
    const std::size_t n = w.size() - 1;
    const auto need = [&](bool ok, const std::string& usage) {
        if (!ok) fail(step, "expected " + usage);
    };
    if (c == "wait") {
        need(n == 1 && isCount(w[1]), "wait MS");
    } else if (c == "click" || c == "dblclick" || c == "rclick") {
        need(n == 1 || (n == 3 && isCount(w[2]) && isCount(w[3])), c + " NAME [COLUMN ROW]");
    } else if (c == "type") {
        need(n == 2, "type NAME TEXT");
    } else if (c == "key") {
        need(n == 2, "key NAME KEY");
    } else if (c == "select") {
        need(n == 2, "select NAME INDEX|TEXT");
    } else if (c == "check") {
        need(n == 2 && isOneOf(w[2], {"on", "off"}), "check NAME on|off");
    } else if (c == "drag") {
        need(n == 3 && isInteger(w[2]) && isInteger(w[3]), "drag NAME DX DY");
    } else if (c == "answer") {
        need(n == 1 && isOneOf(w[1], {"yes", "no", "ok"}), "answer yes|no|ok");
    } else if (c == "file") {
        // Any number of paths; none: the dialog is cancelled.
    } else if (c == "sim") {
        if (n == 2) {
            need(isOneOf(w[2], {"drop", "return"}), "sim DEVICE watt|rpm|bpm|speed VALUE or sim DEVICE drop|return");
        } else {
            need(n == 3 && isOneOf(w[2], {"watt", "rpm", "bpm", "speed"}) && isNumber(w[3]),
                 "sim DEVICE watt|rpm|bpm|speed VALUE or sim DEVICE drop|return");
        }
    } else if (c == "expect") {
        need(n >= 2, "expect NAME WHAT");
        if (w[1] == "sim") {
            need(n == 4 && isOneOf(w[3], {"target", "slope"}) && isNumber(w[4]), "expect sim DEVICE target|slope VALUE");
        } else if (w[1] == "log") {
            need(n == 2, "expect log REGEX");
            checkRegex(step, w[2]);
        } else if (w[1] == "file") {
            need(n == 2, "expect file GLOB");
        } else if (w[2] == "text") {
            need(n == 3, "expect NAME text TEXT");
        } else if (w[2] == "rows") {
            need(n == 3 && isCount(w[3]), "expect NAME rows COUNT");
        } else if (w[2] == "cell") {
            need(n == 5 && isCount(w[3]) && isCount(w[4]), "expect NAME cell COLUMN ROW TEXT");
        } else if (w[2] == "text~") {
            need(n == 3, "expect NAME text~ REGEX");
            checkRegex(step, w[3]);
        } else {
            need(n == 2 && isOneOf(w[2], {"visible", "hidden", "enabled", "disabled", "checked", "unchecked"}),
                 "expect NAME visible|hidden|enabled|disabled|checked|unchecked|text|text~");
        }
    } else if (c == "shot") {
        need((n == 1 || n == 2) && w[1].size() > 4 && w[1].compare(w[1].size() - 4, 4, ".png") == 0 &&
                 w[1].find('/') == std::string::npos,
             "shot NAME.png [CONTROL]");
    } else if (c == "dump") {
        need(n == 1, "dump NAME");
    } else if (c == "quit") {
        need(n == 0, "quit");
    } else if (c == "kill") {
        need(n == 0, "kill");
    } else {
        fail(step, "unknown command " + c);
    }
}

}  // namespace

std::vector<std::string> splitWords(const std::string& line, std::size_t lineNo) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (quoted) {
            if (ch == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                word += line[++i];
            } else if (ch == '"') {
                quoted = false;
            } else {
                word += ch;
            }
        } else if (ch == '"') {
            quoted = true;
            inWord = true;
        } else if (ch == '#') {
            break;
        } else if (ch == ' ' || ch == '\t' || ch == '\r') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += ch;
            inWord = true;
        }
    }
    if (quoted) throw SyntaxError("line " + std::to_string(lineNo) + ": " + trimmed(line) + ": unclosed quote");
    if (inWord) words.push_back(word);
    return words;
}

std::vector<Step> readScenario(std::istream& in) {
    std::vector<Step> steps;
    std::size_t lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        Step step;
        step.lineNo = lineNo;
        step.words = splitWords(line, lineNo);
        if (step.words.empty()) continue;
        // The line as written, up to a comment outside quotes.
        std::string text;
        bool quoted = false;
        for (char ch : line) {
            if (ch == '"') quoted = !quoted;
            if (ch == '#' && !quoted) break;
            text += ch;
        }
        step.text = trimmed(text);
        checkStep(step);
        steps.push_back(std::move(step));
    }
    return steps;
}

}  // namespace windowscenario
