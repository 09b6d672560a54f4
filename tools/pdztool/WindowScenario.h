#pragma once
// The lines of a window scenario: a registry of line kinds that any file of the tool can add
// to (registerLine from a static initialiser), the reader that checks a whole scenario before
// the window starts, `${NAME}` values and the path rules.

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace windowscenario {

class Head;
class Run;
struct Line;

struct Step {
    std::size_t lineNo = 0;
    std::string text;                // the line as written, without comment and outer blanks
    std::vector<std::string> words;  // the command and its arguments, quotes removed
    const Line* line = nullptr;      // its kind
    bool head = false;               // runs before the window starts
};

// "line N: <line>: <what>".
class SyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a line's check or run found wrong: the <what> of "line N: <line>: <what>".
class LineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folders a scenario's paths are taken from.
struct Paths {
    std::string home;         // the run's home, absolute, without a trailing "/"
    std::string scenarioDir;  // the scenario file's folder, absolute

    // "~/..." in the home; another relative path from the scenario's folder; an absolute one
    // as it stands. Lexically normalised.
    std::string resolve(const std::string& word) const;
    // resolve(), which must lie in the home (LineError otherwise); a trailing "/" is kept.
    std::string inHome(const std::string& word) const;
    // A glob taken from the home ("~/" and a path in the home allowed), relative to it.
    std::string homeGlob(const std::string& word) const;
    bool isInHome(const std::string& absolutePath) const;
};

// `${NAME}` values: the lookup answers a name or nothing.
using ValueLookup = std::function<std::optional<std::string>(const std::string& name)>;
// Replaces every ${NAME} through lookup; "$${" writes "${". LineError for an unknown name.
std::string expandValues(const std::string& word, const ValueLookup& lookup);
// A step with its words' values replaced.
Step expanded(const Step& step, const ValueLookup& lookup);

enum class Place { Head, Step, Both };

// One kind of line.
struct Line {
    // The words that pick the kind: literal words, or "*" for any word. The most specific
    // pattern wins (a literal word earlier in the line first, then the longer pattern).
    std::vector<std::string> pattern;
    // When set, only lines of exactly this many words (command included) are of this kind.
    std::size_t words = 0;
    Place place = Place::Step;
    // "wait MS": named in the error of a line that fits no kind.
    std::string usage;
    // Run again while the program's threads catch up when it fails (expectations).
    bool retried = false;
    // Head line that comes before every other head line.
    bool first = false;
    // Closes the window: only a line that opens it again may follow.
    bool closes = false;
    bool opens = false;
    // Ends the run: no line may follow.
    bool ends = false;
    // Word 1 names a value (`${NAME}`) for the lines after this one.
    bool namesValue = false;
    // Throws LineError when the words do not fit; gets them with their values replaced as far
    // as they are known before the run (a server's port is not).
    std::function<void(const Step& step, const Paths& paths)> check;
    // Head lines: run before the window starts, in the order written.
    std::function<void(Head& head, const Step& step)> runHead;
    // Step lines: run on the UI thread; a LineError fails the step.
    std::function<void(Run& run, const Step& step)> run;
};

// Adds a kind; returns true so that a file can register with a static initialiser.
bool registerLine(Line line);
// The kind of a line's words, nullptr when none fits.
const Line* findLine(const std::vector<std::string>& words);

// Splits a line into words; double quotes hold blanks, \" and \\ inside them. "#" outside
// quotes starts a comment.
std::vector<std::string> splitWords(const std::string& line, std::size_t lineNo);

// Reads every line; throws SyntaxError on the first line that fits no kind, has arguments
// that do not fit, stands in the wrong place or names an unknown value. `values` answers the
// names known before the run (the home, the environment).
std::vector<Step> readScenario(std::istream& in, const Paths& paths, const ValueLookup& values);

// ---- Helpers for checks

// LineError "expected <usage>" unless ok.
void need(bool ok, const std::string& usage);
bool isCount(const std::string& word);
bool isInteger(const std::string& word);
bool isNumber(const std::string& word);
// "N%" with 0 <= N <= 100.
bool isPercent(const std::string& word);
double percentOf(const std::string& word);
bool isOneOf(const std::string& word, std::initializer_list<const char*> options);
// LineError when pattern is no regular expression.
void checkRegex(const std::string& pattern);
// "WxH" within 320x200 and 7680x4320.
bool parseSize(const std::string& text, int& width, int& height);
// "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS", local time.
bool parseStart(const std::string& text, double& dateTime);

}  // namespace windowscenario
