#pragma once
// Small text helpers of the workout readers.

#include <string>
#include <string_view>

namespace workoutimport {

// Without leading and trailing characters up to the blank (TAB, CR, LF included).
inline std::string trimmed(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

inline std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The text starts with the key, ASCII letter case ignored.
inline bool startsTextCI(std::string_view text, std::string_view key) {
    if (text.size() < key.size()) return false;
    return lowerAscii(text.substr(0, key.size())) == lowerAscii(key);
}

}  // namespace workoutimport
