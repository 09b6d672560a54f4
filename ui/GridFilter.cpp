/*
 * Evaluates text filters on cell text. matches splits a condition at '|' and then '&' outside
 * double quotes, and passes each operand to atom. atom handles negation, empty, quoted, numeric
 * and wildcard forms. valueOf turns cell text or a limit into a number for the comparisons,
 * accepting colon-separated parts and a comma as the decimal point. No function keeps state.
 */
#include "ui/GridFilter.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <string>

namespace ui::GridFilter {

namespace {

bool sameChar(char a, char b, bool caseSensitive) {
    return caseSensitive ? a == b
                         : std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool equalText(std::string_view a, std::string_view b, bool caseSensitive) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameChar(a[i], b[i], caseSensitive)) return false;
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Splits at the first separator outside double quotes; npos when none.
std::size_t findOutsideQuotes(std::string_view text, char separator) {
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each quote toggles the state and there is no escape, so the bar in "a|b" written inside
        // quotes does not split.
        if (text[i] == '"') quoted = !quoted;
        else if (!quoted && text[i] == separator) return i;
    }
    return std::string_view::npos;
}

bool atom(std::string_view cell, std::string_view c, bool caseSensitive) {
    // Spaces around the joins belong to no operand.
    c = trimmed(c);
    // Forms are tried in order: a leading '!' negates the rest, "=" alone matches an empty cell,
    // and a quoted operand must equal the text inside the quotes (so * and ? are literal there).
    // Then "<=" and ">" compare numbers, then wildcards apply, then whole-text equality. Any other
    // leading operator, such as "<", is part of the compared text.
    if (!c.empty() && c.front() == '!') return !atom(cell, c.substr(1), caseSensitive);
    if (c == "=") return cell.empty();
    if (c.size() >= 2 && c.front() == '"' && c.back() == '"') return equalText(cell, c.substr(1, c.size() - 2), caseSensitive);
    const bool atMost = c.substr(0, 2) == "<=";
    if (atMost || (!c.empty() && c.front() == '>')) {
        const auto limit = valueOf(c.substr(atMost ? 2 : 1));
        const auto value = valueOf(cell);
        // If either side is not a number the comparison is false, so ">5" never matches text like
        // "abc".
        if (!limit || !value) return false;
        return atMost ? *value <= *limit : *value > *limit;
    }
    if (c.find_first_of("*?") != std::string_view::npos) return wildcardMatch(cell, c, caseSensitive);
    return equalText(cell, c, caseSensitive);
}

}  // namespace

std::optional<double> valueOf(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) return std::nullopt;
    // The colon form reads integer parts as base-60 digits: "1:30" gives 90 and "1:02:03" gives
    // 3723. An empty part, as in "1:", fails the whole value.
    if (text.find(':') != std::string_view::npos) {
        double total = 0;
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t colon = text.find(':', start);
            const std::string_view part = text.substr(start, colon == std::string_view::npos ? text.npos : colon - start);
            int v = 0;
            const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
            if (part.empty() || ec != std::errc() || ptr != part.data() + part.size()) return std::nullopt;
            total = total * 60 + v;
            if (colon == std::string_view::npos) break;
            start = colon + 1;
        }
        return total;
    }
    // Only digits, a sign or a point start a number (a text is never tried, which is slow).
    if (std::string_view("+-.,0123456789").find(text.front()) == std::string_view::npos) return std::nullopt;
    std::string number(text);
    // A comma reads as a decimal point, and stod must consume the whole string. "3,5" gives 3.5,
    // while "1.000,5" becomes "1.000.5" and fails.
    for (char& c : number)
        if (c == ',') c = '.';
    try {
        std::size_t used = 0;
        const double v = std::stod(number, &used);
        if (used != number.size()) return std::nullopt;
        return v;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}


bool wildcardMatch(std::string_view text, std::string_view pattern, bool caseSensitive) {
    // '?' matches any one character. On a mismatch after a '*', the star takes one more text
    // character and matching resumes just after the star; mark records how far the star reaches.
    // Empty text matches only patterns made entirely of stars.
    std::size_t t = 0, p = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || sameChar(pattern[p], text[t], caseSensitive))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool matches(std::string_view cell, std::string_view condition, bool caseSensitive) {
    // '|' is split before '&', so '&' binds tighter: "a&b|c" means (a and b) or c. Each split is
    // at the first separator, and the right side recurses.
    if (const std::size_t bar = findOutsideQuotes(condition, '|'); bar != std::string_view::npos)
        return matches(cell, condition.substr(0, bar), caseSensitive) ||
               matches(cell, condition.substr(bar + 1), caseSensitive);
    if (const std::size_t amp = findOutsideQuotes(condition, '&'); amp != std::string_view::npos)
        return matches(cell, condition.substr(0, amp), caseSensitive) &&
               matches(cell, condition.substr(amp + 1), caseSensitive);
    return atom(cell, condition, caseSensitive);
}

}  // namespace ui::GridFilter
