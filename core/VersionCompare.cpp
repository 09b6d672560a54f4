/*
 * Compares dotted version texts part by part. splitAtDots keeps empty parts. digitsOf gathers the
 * digits of each part, so "048b" compares as 48. compareNumbers orders digit strings by length and
 * then by text, so numbers of any length compare without overflow. hasNewerOrEqualVersionX strips
 * the version tags and blanks first and counts equal texts as newer or equal before it calls
 * isNewerVersion.
 */
#include "core/VersionCompare.h"

#include <vector>

namespace core {

namespace {

std::vector<std::string> splitAtDots(const std::string& text) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type dot = text.find('.', start);
        // "2..3" gives "2", "" and "3"; a text without a dot gives one part.
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) return parts;
        start = dot + 1;
    }
}

// All digits of the part joined, without leading zeros ("0" for zeros only); empty when
// the part has no digit.
std::string digitsOf(const std::string& part) {
    std::string digits;
    bool any = false;
    for (char c : part) {
        if (c < '0' || c > '9') continue;
        any = true;
        if (digits.empty() && c == '0') continue;
        digits += c;
    }
    // assign(1, '0'), not = "0": GCC 12 warns falsely (-Wrestrict) on the inlined copy.
    if (any && digits.empty()) digits.assign(1, '0');
    return digits;
}

// -1, 0, 1 for two digit strings without leading zeros (any length).
int compareNumbers(const std::string& a, const std::string& b) {
    // With no leading zeros, the longer digit string is the larger number: "100" beats "99".
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void removeFirst(std::string& text, const std::string& part) {
    const std::string::size_type at = text.find(part);
    if (at != std::string::npos) text.erase(at, part.size());
}

std::string trimmed(const std::string& text) {
    const std::string::size_type first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const std::string::size_type last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

bool isNewerVersion(const std::string& older, const std::string& newer, bool compareBuildCharacter) {
    const std::vector<std::string> a = splitAtDots(older);
    const std::vector<std::string> b = splitAtDots(newer);
    const std::size_t pairs = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < pairs; ++i) {
        const std::string na = digitsOf(a[i]);
        const std::string nb = digitsOf(b[i]);
        if (!na.empty() && !nb.empty()) {
            const int c = compareNumbers(na, nb);
            if (c != 0) return c < 0;
            // With equal numbers the raw parts decide as text: "48" < "48b" makes newer win. When
            // the older part is the larger text, the next pair is compared.
            if (compareBuildCharacter && a[i] < b[i]) return true;
        } else if (compareBuildCharacter && a[i] < b[i]) {
            return true;
        }
    }
    // Parts beyond the shorter text are never looked at: "2.3" and "2.3.1" give false in both
    // orders.
    return false;
}

bool hasNewerOrEqualVersionX(const std::string& filename1Version, const std::string& filename2Version,
                             bool compareBuildCharacter) {
    std::string v1 = filename1Version;
    std::string v2 = filename2Version;
    for (std::string* v : {&v1, &v2}) {
        removeFirst(*v, "<programVersion>");
        removeFirst(*v, "</programVersion>");
        *v = trimmed(*v);
    }
    // Needed because isNewerVersion returns false for equal texts.
    if (v1 == v2) return true;
    return isNewerVersion(v1, v2, compareBuildCharacter);
}

}  // namespace core
