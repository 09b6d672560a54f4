/*
 * Reads a window scenario and keeps the registry of its line kinds. Each line is split into words
 * and matched to the most specific registered pattern. It is then checked for where it stands:
 * seeds first, then head lines, then steps, with nothing after a line that ends the run. Finally
 * the kind's own check runs on the words with their ${NAME} values filled in. The path helpers
 * resolve words against the home or the scenario's folder, and the check helpers are shared by the
 * files that register lines.
 */
#include "tools/pdztool/WindowScenario.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <regex>

#include "core/FormatSettings.h"
#include "core/Numbers.h"

namespace fs = std::filesystem;

namespace windowscenario {

namespace {

// A deque: steps keep pointers to their kinds.
std::deque<Line>& registry() {
    // push_back on a deque keeps every existing element where it is. Being a function-local
    // static, the registry is built on first use, whatever order the files' static initialisers
    // run in.
    static std::deque<Line> lines;
    return lines;
}

// Strips spaces, tabs and carriage returns from both ends; a line made only of them gives an empty
// string.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool matches(const Line& line, const std::vector<std::string>& words) {
    // A line needs at least as many words as the pattern. An empty line never matches, even for an
    // empty pattern.
    if (words.size() < line.pattern.size() || words.empty()) return false;
    if (line.words != 0 && words.size() != line.words) return false;
    for (std::size_t i = 0; i < line.pattern.size(); ++i)
        if (line.pattern[i] != "*" && line.pattern[i] != words[i]) return false;
    return true;
}

// True when a is more specific than b.
bool moreSpecific(const Line& a, const Line& b) {
    // Compares position by position: the first place where only one pattern has a literal word
    // decides. For example, {"expect","remote"} beats {"expect","*","ride"} at position 1.
    const std::size_t n = std::max(a.pattern.size(), b.pattern.size());
    for (std::size_t i = 0; i < n; ++i) {
        const bool la = i < a.pattern.size() && a.pattern[i] != "*";
        const bool lb = i < b.pattern.size() && b.pattern[i] != "*";
        if (la != lb) return la;
    }
    if (a.pattern.size() != b.pattern.size()) return a.pattern.size() > b.pattern.size();
    // With equal literals and equal lengths, a kind bound to an exact word count beats one
    // without.
    return a.words != 0 && b.words == 0;
}

// Only letters, digits and "_" form a name; any other name is reported as unknown without asking
// the lookup.
bool isValueName(const std::string& name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

}  // namespace

// ---- Registry

bool registerLine(Line line) {
    registry().push_back(std::move(line));
    return true;
}

const Line* findLine(const std::vector<std::string>& words) {
    const Line* best = nullptr;
    for (const Line& line : registry())
        if (matches(line, words) && (!best || moreSpecific(line, *best))) best = &line;
    return best;
}

// ---- Values and paths

std::string expandValues(const std::string& word, const ValueLookup& lookup) {
    std::string out;
    for (std::size_t i = 0; i < word.size();) {
        // "$${" is an escape: "$${A}" becomes the literal text "${A}" and is not looked up.
        if (word.compare(i, 3, "$${") == 0) {
            out += "${";
            i += 3;
        } else if (word.compare(i, 2, "${") == 0) {
            // The name ends at the first "}", so "${A}B}" looks up A and keeps "B}" as text.
            const auto close = word.find('}', i + 2);
            if (close == std::string::npos) throw LineError("unclosed ${ in " + word);
            const std::string name = word.substr(i + 2, close - i - 2);
            std::optional<std::string> value;
            if (isValueName(name) && lookup) value = lookup(name);
            if (!value) throw LineError("unknown value ${" + name + "}");
            out += *value;
            i = close + 1;
        } else {
            out += word[i++];
        }
    }
    return out;
}

Step expanded(const Step& step, const ValueLookup& lookup) {
    Step out = step;
    for (std::string& w : out.words) w = expandValues(w, lookup);
    return out;
}

std::string Paths::resolve(const std::string& word) const {
    fs::path p;
    // "~" gives home/"" and "~/x" gives home/"x". The "~" case depends on substr(min(2, 1)) being
    // empty.
    if (word == "~" || word.rfind("~/", 0) == 0) p = fs::path(home) / word.substr(std::min<std::size_t>(2, word.size()));
    else if (fs::path(word).is_absolute()) p = word;
    else p = fs::path(scenarioDir) / word;
    // Normalising is purely lexical: ".." is resolved on the text, and links on disk are not
    // followed.
    std::string out = p.lexically_normal().string();
    // A folder named with its "/" keeps it; "~" alone is the home itself.
    if (out.size() > 1 && out.back() == '/' && !(word.size() > 0 && word.back() == '/')) out.pop_back();
    return out;
}

bool Paths::isInHome(const std::string& absolutePath) const {
    std::string p = fs::path(absolutePath).lexically_normal().string();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // Comparing with home plus "/" keeps a sibling such as "/x/home2" from counting as inside
    // "/x/home".
    return p == home || p.rfind(home + "/", 0) == 0;
}

std::string Paths::inHome(const std::string& word) const {
    const std::string p = resolve(word);
    if (!isInHome(p)) throw LineError(word + " is outside the home");
    return p;
}

std::string Paths::homeGlob(const std::string& word) const {
    std::string rel = word;
    // A relative word without "~/" is taken as already relative to the home here, not to the
    // scenario's folder as in resolve.
    if (rel.rfind("~/", 0) == 0) {
        rel = rel.substr(2);
    } else if (fs::path(rel).is_absolute()) {
        if (!isInHome(rel)) throw LineError(word + " is outside the home");
        rel = fs::path(rel).lexically_normal().lexically_relative(home).string();
    }
    const std::string normal = fs::path(rel).lexically_normal().string();
    // The check runs after normalising, so "a/../../x" becomes "../x" and is refused.
    if (normal == ".." || normal.rfind("../", 0) == 0) throw LineError(word + " is outside the home");
    return normal;
}

// ---- Checks

void need(bool ok, const std::string& usage) {
    if (!ok) throw LineError("expected " + usage);
}

bool isCount(const std::string& word) {
    std::int32_t v = 0;
    // Zero counts; negative numbers and text that is not an integer do not.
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

bool isPercent(const std::string& word) {
    if (word.size() < 2 || word.back() != '%') return false;
    double v = 0;
    return core::tryStrToFloat(word.substr(0, word.size() - 1), v, core::fileFormatSettings()) && v >= 0 && v <= 100;
}

// Meant for a word that isPercent accepted; the parse result is not checked here.
double percentOf(const std::string& word) {
    double v = 0;
    core::tryStrToFloat(word.substr(0, word.size() - 1), v, core::fileFormatSettings());
    return v;
}

bool isOneOf(const std::string& word, std::initializer_list<const char*> options) {
    return std::any_of(options.begin(), options.end(), [&](const char* o) { return word == o; });
}

void checkRegex(const std::string& pattern) {
    try {
        // The regex is built only to see whether construction throws.
        std::regex re(pattern);
    } catch (const std::regex_error& e) {
        throw LineError(std::string("not a regular expression: ") + e.what());
    }
}

// Splits at the first "x", e.g. "1920x1080" gives 1920 and 1080. On false, width and height are
// left unchanged.
bool parseSize(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    std::int32_t a = 0, b = 0;
    if (!core::tryStrToInt(text.substr(0, x), a) || !core::tryStrToInt(text.substr(x + 1), b)) return false;
    if (a < 320 || b < 200 || a > 7680 || b > 4320) return false;
    width = a;
    height = b;
    return true;
}

bool parseStart(const std::string& text, double& dateTime) {
    // Seconds are optional; n gives 0 for a group that did not match, so "2024-01-02 07:30"
    // encodes 07:30:00.
    static const std::regex form(R"((\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2})(?::(\d{2}))?)");
    std::smatch m;
    if (!std::regex_match(text, m, form)) return false;
    const auto n = [&](int i) { return m[i].matched ? std::stoi(m[i].str()) : 0; };
    TDateTime date = 0, time = 0;
    // A date or time that the encoders refuse makes the whole text invalid.
    if (!core::tryEncodeDate(n(1), n(2), n(3), date) || !core::tryEncodeTime(n(4), n(5), n(6), 0, time)) return false;
    dateTime = date + time;
    return true;
}

// ---- Reading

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
            // An opening quote starts a word even if nothing follows, so "" gives an empty word,
            // and ab"c d" gives one word, abc d.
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
    // An unclosed quote is a syntax error of the whole line, so a later line never sees its
    // partial word.
    if (quoted) throw SyntaxError("line " + std::to_string(lineNo) + ": " + trimmed(line) + ": unclosed quote");
    if (inWord) words.push_back(word);
    return words;
}

std::vector<Step> readScenario(std::istream& in, const Paths& paths, const ValueLookup& values) {
    std::vector<Step> steps;
    std::set<std::string> named;
    bool stepSeen = false;
    bool headSeen = false;  // a head line other than the seeds
    const Line* previous = nullptr;
    // While checking, a named value (a server's address) stands in with a port not yet known.
    const ValueLookup known = [&](const std::string& name) -> std::optional<std::string> {
        // A name that an earlier line declared checks as a dummy address, since the server's port
        // is known only once the run starts.
        if (named.count(name)) return std::string("http://127.0.0.1:0");
        return values ? values(name) : std::nullopt;
    };
    std::size_t lineNo = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++lineNo;
        Step step;
        step.lineNo = lineNo;
        step.words = splitWords(raw, lineNo);
        // Blank lines and lines made only of a comment are skipped but still counted in lineNo.
        if (step.words.empty()) continue;
        // The line as written, up to a comment outside quotes.
        std::string text;
        // This scan toggles on every quote and knows no escapes, so it only decides where the
        // comment begins in the stored text.
        bool quoted = false;
        for (char ch : raw) {
            if (ch == '"') quoted = !quoted;
            if (ch == '#' && !quoted) break;
            text += ch;
        }
        step.text = trimmed(text);
        const auto fail = [&](const std::string& what) {
            throw SyntaxError("line " + std::to_string(lineNo) + ": " + step.text + ": " + what);
        };
        step.line = findLine(step.words);
        if (!step.line) {
            // When no kind fits, the error lists the distinct usages of all kinds sharing the
            // first word. Only when there are none is the command called unknown.
            std::vector<std::string> usages;
            for (const Line& l : registry())
                if (!l.pattern.empty() && l.pattern[0] == step.words[0] &&
                    std::find(usages.begin(), usages.end(), l.usage) == usages.end())
                    usages.push_back(l.usage);
            if (usages.empty()) fail("unknown command " + step.words[0]);
            std::string joined;
            for (const std::string& u : usages) joined += (joined.empty() ? "" : " or ") + u;
            fail("expected " + joined);
        }
        const Line& line = *step.line;
        if (previous && previous->ends) fail("no line may follow " + previous->pattern[0]);
        // After a closing line, only a line that opens the window again is allowed.
        if (previous && previous->closes && !line.opens) fail("the window was closed before (only a restart may follow)");
        if (line.place == Place::Head && stepSeen) fail("a head line after the first step");
        // A Both line counts as a head line until the first step has been seen, and as a step from
        // then on.
        step.head = line.place == Place::Head || (line.place == Place::Both && !stepSeen);
        // Seeds come first; several are copied one over the other in their order.
        if (line.first && headSeen) fail("must come before the other head lines");
        if (!step.head) stepSeen = true;
        else if (!line.first) headSeen = true;
        // The kind must have the runner that its place calls for.
        if (step.head ? !line.runHead : !line.run) fail(step.head ? "runs only after the start" : "runs only before the start");
        try {
            // The check sees expanded words, and its LineError becomes a SyntaxError carrying the
            // line number and text.
            const Step checked = expanded(step, known);
            if (line.check) line.check(checked, paths);
        } catch (const LineError& e) {
            fail(e.what());
        }
        // The name becomes known only after this line's own check, so the line cannot refer to
        // itself, while later lines can.
        if (line.namesValue && step.words.size() > 1) named.insert(step.words[1]);
        previous = &line;
        steps.push_back(std::move(step));
    }
    return steps;
}

}  // namespace windowscenario
