#pragma once
// The lines of a window scenario: read and checked before the window starts.

#include <cstddef>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace windowscenario {

struct Step {
    std::size_t lineNo = 0;
    std::string text;                // the line as written, without comment and outer blanks
    std::vector<std::string> words;  // the command and its arguments, quotes removed
};

// "line N: <line>: <what>".
class SyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Splits a line into words; double quotes hold blanks, \" and \\ inside them. "#" outside
// quotes starts a comment.
std::vector<std::string> splitWords(const std::string& line, std::size_t lineNo);

// Reads every line; throws SyntaxError on the first line that is not a known command
// with fitting arguments.
std::vector<Step> readScenario(std::istream& in);

}  // namespace windowscenario
