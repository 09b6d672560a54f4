/*
 * Derives file names from a source name: endsWithIgnoringCase folds ASCII capitals on both sides
 * before comparing the tail, and replaceTrailingExtension uses it to cut a matching ending off a
 * copy before appending the replacement.
 */
#include "ride/OutputNames.h"

namespace ride {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool endsWithIgnoringCase(std::string_view text, std::string_view ending) {
    // An empty ending never matches, so an empty extension only appends the replacement.
    if (ending.empty() || text.size() < ending.size()) return false;
    const std::string_view tail = text.substr(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        if (lowerAscii(tail[i]) != lowerAscii(ending[i])) return false;
    }
    return true;
}

std::string replaceTrailingExtension(const std::string& filename, std::string_view extension,
                                     std::string_view replacement) {
    std::string out = filename;
    if (endsWithIgnoringCase(filename, extension)) out.resize(filename.size() - extension.size());
    out += replacement;
    return out;
}

}  // namespace ride
