/*
 * Text helpers of TStringUtils: XML escaping and decoding, splitting and indenting one-line XML,
 * JSON escaping, normalizing texts before they are compared, searching and editing string lists,
 * and writing to the clipboard. setClipboardService registers a process-wide clipboard service
 * pointer, and toClipboard reads it; toClipboard does nothing until a service is set. Most public
 * functions work on a copy with the private replaceAll, trim and splitLines helpers and return new
 * text. prettyXML and prettyXMLFull instead rewrite the given line vector in place, and
 * prettyXMLFull runs prettyXML first.
 */
#include "core/StringUtilsText.h"

#include <atomic>
#include <exception>
#include <utility>

#include "core/Codecs.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/Utf16.h"

namespace core {

namespace {
// Nothing here deletes the service, so the registered object must stay alive until it is replaced
// or set back to null. The atomic lets registration and use happen on different threads.
std::atomic<ClipboardService*> gClipboard{nullptr};
}

void setClipboardService(ClipboardService* service) { gClipboard.store(service); }

ClipboardService* clipboardService() { return gClipboard.load(); }

}  // namespace core

namespace TStringUtils {

namespace {

constexpr auto npos = std::string_view::npos;

// Replaces every non-overlapping occurrence of `from`, found from the left.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    // An empty pattern would match at every position without moving start forward, so the loop
    // below would never end.
    if (from.empty()) return;
    std::size_t pos = s.find(from);
    if (pos == std::string::npos) return;
    // Builds a new string instead of replacing in place, so each character is copied once: "aXbXc"
    // with "X" -> "--" gives "a--b--c".
    std::string out;
    out.reserve(s.size());
    std::size_t start = 0;
    while (pos != std::string::npos) {
        out.append(s, start, pos - start);
        out.append(to);
        start = pos + from.size();
        pos = s.find(from, start);
    }
    out.append(s, start, std::string::npos);
    s = std::move(out);
}

void replaceFirst(std::string& s, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    const std::size_t pos = s.find(from);
    if (pos != std::string::npos) s.replace(pos, from.size(), to);
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Trims blanks and control characters at both ends.
std::string trim(std::string_view s) {
    // Every byte up to 0x20 counts as blank, so tabs, CR, LF and NUL are trimmed too; bytes of
    // 0x80 and above are kept.
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

// Splits at "\r\n", "\n" or "\r"; a final line break adds no empty line.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // A CR directly followed by LF counts as one break: "a\r\nb\n" gives "a","b", while
            // "a\n\nb" gives "a","","b".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

// The escape table, in the order the replacements run ("&" first).
constexpr std::pair<std::string_view, std::string_view> kXmlEscapes[] = {
    {"&", "&#38;"},  {"'", "&#39;"},  {"<", "&#60;"},  {">", "&#62;"},  {"\"", "&#34;"}, {"·", "&#183;"},
    {"´", "&#180;"}, {"ä", "&#228;"}, {"ö", "&#246;"}, {"ü", "&#252;"}, {"Ä", "&#196;"}, {"Ö", "&#214;"},
    {"Ü", "&#220;"}, {"ß", "&#223;"}, {"²", "&#178;"}, {"³", "&#179;"}, {"À", "&#192;"}, {"Á", "&#193;"},
    {"Â", "&#194;"}, {"à", "&#224;"}, {"á", "&#225;"}, {"â", "&#226;"}, {"È", "&#200;"}, {"É", "&#201;"},
    {"Ê", "&#202;"}, {"è", "&#232;"}, {"é", "&#233;"}, {"ê", "&#234;"}, {"`", "&#96;"},
};

// Names that may follow "&" and that decodeXml turns back into characters. Each name includes its
// ";" and is compared case-sensitively.
constexpr std::pair<std::string_view, std::string_view> kNamedEntities[] = {
    {"amp;", "&"}, {"apos;", "'"}, {"gt;", ">"}, {"lt;", "<"}, {"quot;", "\""},
};

// Bounds of the UTF-16 surrogate halves. The decoder combines a high half with a directly
// following low half into one code point.
bool isHighSurrogate(std::int64_t v) { return v >= 0xD800 && v <= 0xDBFF; }
bool isLowSurrogate(std::int64_t v) { return v >= 0xDC00 && v <= 0xDFFF; }

// Reads the "&#...;" reference starting at `amp`. On success gives its value
// and the position after the ";". `semiCache` remembers the last ";" found so
// that the scan stays linear.
bool readCharRef(std::string_view s, std::size_t amp, std::size_t& semiCache, std::int64_t& value,
                 std::size_t& after) {
    // Needs "&#" at amp; the digits start two bytes further on.
    if (amp + 1 >= s.size() || s[amp + 1] != '#') return false;
    const std::size_t digits = amp + 2;
    // The cached ";" is reused while it lies at or after the digits, because it is still the first
    // one from there; otherwise a new search runs. Once no ";" is left, npos stays cached and
    // every later reference fails at once.
    if (semiCache != npos && semiCache < digits) semiCache = s.find(';', digits);
    if (semiCache == npos) return false;
    // The whole text between "&#" and ";" must parse with core::tryStrToInt64; otherwise the "&"
    // is left as written.
    if (!core::tryStrToInt64(s.substr(digits, semiCache - digits), value)) return false;
    after = semiCache + 1;
    return true;
}

// Decodes numeric and named references in one left-to-right pass and copies every other byte
// unchanged.
std::string decodeXml(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t semiCache = 0;  // below every start: searched on first use
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c != '&') {
            out += c;
            ++i;
            continue;
        }
        std::int64_t v = 0;
        std::size_t after = 0;
        if (readCharRef(s, i, semiCache, v, after)) {
            if (isHighSurrogate(v)) {
                std::int64_t low = 0;
                std::size_t afterLow = 0;
                // A copy, so a failed lookahead for the low half leaves semiCache untouched.
                std::size_t lowCache = semiCache;
                if (after < s.size() && s[after] == '&' && readCharRef(s, after, lowCache, low, afterLow) &&
                    isLowSurrogate(low)) {
                    // Example: "&#55357;&#56832;" gives v 0xD83D and low 0xDE00, so 0x10000 +
                    // (0x3D << 10) + 0x200 = 0x1F600, written as one UTF-8 sequence.
                    out += core::codePointToUtf8(
                        static_cast<char32_t>(0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00)));
                    semiCache = lowCache;
                    i = afterLow;
                    continue;
                }
            } else if (v >= 1 && v <= 0x10FFFF && !isLowSurrogate(v)) {
                // Accepts code points 1 to 0x10FFFF outside the surrogate range: "&#65;" gives
                // "A".
                out += core::codePointToUtf8(static_cast<char32_t>(v));
                i = after;
                continue;
            }
            // A lone surrogate, 0, a negative or too large value stays as written.
            out += '&';
            ++i;
            continue;
        }
        bool named = false;
        for (const auto& [entity, text] : kNamedEntities) {
            // Named entities are tried only after the numeric form fails. "&amp;lt;" decodes once,
            // to "&lt;", because i moves past the consumed entity.
            if (s.compare(i + 1, entity.size(), entity) == 0) {
                out += text;
                i += 1 + entity.size();
                named = true;
                break;
            }
        }
        // Any other "&" is copied, and scanning goes on with the next byte.
        if (!named) {
            out += '&';
            ++i;
        }
    }
    return out;
}

// Cuts the content between `open` and `close`: keeps everything up to and
// including the "<" of the first `open`, then everything from the first `close`.
void cutElement(std::string& s, std::string_view open, std::string_view close) {
    // open and close are each searched from the start of s; both must occur, or s stays unchanged.
    // Example: "x<version>1</version>y" keeps "x<" and "</version>y", giving "x<</version>y".
    const std::size_t o = s.find(open);
    const std::size_t c = s.find(close);
    if (o == std::string::npos || c == std::string::npos) return;
    s = s.substr(0, o + 1) + s.substr(c);
}

}  // namespace

// ------------------------------------------------------------ XML and JSON text

std::string replaceSpecialCharactersForXML(std::string_view str) {
    std::string s(str);
    // "&" is replaced first, so the "&" of each later replacement is not escaped again; if "<" ran
    // first, "&#60;" would then become "&#38;#60;". Example: "a<b" becomes "a&#60;b".
    for (const auto& [from, to] : kXmlEscapes) replaceAll(s, from, to);
    return s;
}

std::string replaceSpecialCharactersFromXML(std::string_view str) {
    // If decoding throws a std::exception, the input is logged and returned unchanged instead of a
    // partial result.
    try {
        return decodeXml(str);
    } catch (const std::exception& e) {
        mlog::error("Invalid html " + std::string(str));
        return std::string(str);
    }
}

std::string fixXMLContent(std::string_view content) {
    static constexpr std::pair<std::string_view, std::string_view> kPairs[] = {
        {"Ã¤", "ä"}, {"Ã¶", "ö"}, {"Ã¼", "ü"}, {"Ã„", "Ä"}, {"Ã–", "Ö"}, {"Ãœ", "Ü"}, {"ÃŸ", "ß"},
    };
    std::string s(content);
    // Replaces each listed two-character sequence with its letter, in table order, over the whole
    // text.
    for (const auto& [from, to] : kPairs) replaceAll(s, from, to);
    return s;
}

std::string getXMLAttr(std::string_view line, std::string_view attr) {
    // The key starts with a blank and ends with '="', so attr must follow a blank and be followed
    // directly by '="'. Example: line '<t id="5">' with attr "id" gives "5". Only the first match
    // counts, and a missing attribute or closing quote gives the text "null", not the empty text.
    const std::string key = " " + std::string(attr) + "=\"";
    const std::size_t pos = line.find(key);
    if (pos == npos) return "null";
    const std::size_t start = pos + key.size();
    const std::size_t end = line.find('"', start);
    if (end == npos) return "null";
    return std::string(line.substr(start, end - start));
}

std::string getXMLLangAttr(std::string_view line, std::string_view lang) {
    std::string code(lang);
    // Only ASCII A-Z is lowered, so "DE" looks for ' de="'.
    for (char& c : code) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // Tries the requested language, then "en", then "de"; the first one present supplies the
    // value, even when that value is empty.
    for (const std::string& candidate : {code, std::string("en"), std::string("de")}) {
        if (line.find(" " + candidate + "=\"") != npos) return getXMLAttr(line, candidate);
    }
    return "null";
}

std::string getXMLValue(std::string_view line) {
    // Returns the text between the first '>' and the next '<': '<a x="1">hi</a>' gives "hi".
    // Either mark missing gives "null".
    const std::size_t gt = line.find('>');
    if (gt == npos) return "null";
    const std::size_t lt = line.find('<', gt + 1);
    if (lt == npos) return "null";
    return std::string(line.substr(gt + 1, lt - gt - 1));
}

void prettyXML(std::vector<std::string>& lineList) {
    // Only lineList[0] is split. Any other lines stay where they are, and the new pieces are
    // appended after them.
    if (lineList.empty()) return;
    std::string s = lineList[0];
    // The appended blank gives the search for the end of a tag name a space to stop at. After the
    // last tag, p lands on that blank and the loop ends.
    if (s.empty() || s.back() != ' ') s += ' ';
    const std::size_t len = s.size();

    std::vector<std::string> pieces;
    std::size_t closeCache = 0;  // last "/>" found; npos once there is none further on
    bool closeSearched = false;
    std::size_t p = 0;
    // Example: "<a><b>x</b></a>" gives "<a>", "<b>x</b>", "</a>". "<a>" is followed by "<b>", not
    // "</a>", so it becomes its own line; "<b>" is directly followed by "</b>", so that element
    // stays whole.
    while (p + 1 < len) {
        // The "/>" is searched again only once p has passed it, which keeps the scan linear; once
        // none is left, npos is kept.
        if (!closeSearched || (closeCache != std::string::npos && closeCache < p)) {
            closeCache = s.find("/>", p);
            closeSearched = true;
        }
        const std::size_t close = closeCache;
        const std::size_t next = s.find('<', p + 1);
        // A "/>" before the next "<" ends the current element. When no "<" follows, this branch is
        // skipped and the piece ends at the next ">" instead.
        if (close != std::string::npos && next != std::string::npos && close < next) {
            // Self-closing element.
            pieces.push_back(s.substr(p, close + 2 - p));
            p = close + 2;
            continue;
        }
        const std::size_t gt = s.find('>', p + 1);
        if (s.compare(p, 2, "</") == 0) {
            if (gt == std::string::npos) break;
            pieces.push_back(s.substr(p, gt + 1 - p));
            p = gt + 1;
            continue;
        }
        const std::size_t sp = s.find(' ', p + 1);
        // The tag name ends at the first ">" or blank, whichever comes first.
        const std::size_t nameEnd = (gt != std::string::npos && gt < sp) ? gt : sp;
        const std::string name =
            s.substr(p + 1, nameEnd == std::string::npos ? std::string::npos : nameEnd - p - 1);
        const std::string closing = "</" + name + ">";
        if (next != std::string::npos && s.compare(next, closing.size(), closing) == 0) {
            // Only text inside: the element stays on one line.
            const std::size_t end = next + closing.size();
            pieces.push_back(s.substr(p, end - p));
            p = end;
        } else if (gt != std::string::npos) {
            pieces.push_back(s.substr(p, gt + 1 - p));
            p = gt + 1;
        } else {
            // With no '>' after p, the rest is kept by the tail step below.
            break;
        }
    }
    // A malformed tail (no further ">") is kept as one last line.
    if (p + 1 < len) {
        std::string tail = trim(std::string_view(s).substr(p));
        if (!tail.empty()) pieces.push_back(std::move(tail));
    }
    if (!pieces.empty()) {
        // The first piece replaces the original one-line text.
        lineList[0] = std::move(pieces[0]);
        for (std::size_t k = 1; k < pieces.size(); ++k) lineList.push_back(std::move(pieces[k]));
    }

    // Join an opening tag with a closing tag that follows it directly.
    std::vector<std::string> merged;
    merged.reserve(lineList.size());
    std::size_t k = 0;
    while (k < lineList.size()) {
        if (k + 1 < lineList.size()) {
            // The line's first "<" becomes "</", so "<c>" gives "</c>"; when the next line
            // contains that text, the two are joined, and "<c>" plus "</c>" gives "<c></c>". A
            // line is joined with at most one follower, because k then moves on by two.
            std::string closingForm = lineList[k];
            const std::size_t lt = closingForm.find('<');
            if (lt != std::string::npos) closingForm.replace(lt, 1, "</");
            closingForm = trim(closingForm);
            if (!closingForm.empty() && lineList[k + 1].find(closingForm) != std::string::npos) {
                merged.push_back(lineList[k] + trim(lineList[k + 1]));
                k += 2;
                continue;
            }
        }
        merged.push_back(std::move(lineList[k]));
        ++k;
    }
    lineList = std::move(merged);
}

void prettyXMLFull(std::vector<std::string>& lineList) {
    prettyXML(lineList);
    std::string indent;
    bool prevIsOpening = false;
    // The first line is never indented. The indent grows by two blanks after a line with neither
    // "</" nor "/>", and shrinks by two, never below zero, on a line that starts with "</".
    // Continuing the prettyXML example gives "<a>", "  <b>x</b>", "</a>".
    for (std::size_t i = 0; i < lineList.size(); ++i) {
        const std::string& line = lineList[i];
        const bool isClosing = startsWith(line, "</");
        if (i > 0) {
            if (!isClosing && prevIsOpening) {
                indent += "  ";
            } else if (isClosing) {
                indent.resize(indent.size() >= 2 ? indent.size() - 2 : 0);
            }
        }
        prevIsOpening = line.find("</") == std::string::npos && line.find("/>") == std::string::npos;
        if (i > 0) lineList[i] = indent + line;
    }
}

std::string replaceSpecialCharactersForJson(std::string_view value) {
    // Backslashes in the input become '/', and [ { ] } become parentheses; quotes and common
    // control characters get their JSON escapes.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
            case '\\':
                out += '/';
                break;
            case '"':
                out += "\\\"";
                break;
            case '[':
            case '{':
                out += '(';
                break;
            case ']':
            case '}':
                out += ')';
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0x0F];
                    out += kHex[c & 0x0F];
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string prepareForPdzxCompare(std::string_view value) {
    static constexpr std::string_view kEmptyElements[] = {
        "<plan/>",
        "<plan></plan>",
        "<code/>",
        "<code></code>",
        "<comment/>",
        "<comment></comment>",
        "<description/>",
        "<description></description>",
        "<playlist></playlist>",
        "<playlist/>",
        "<startImage></startImage>",
        "<startImage/>",
        "<author></author>",
        "<author/>",
        "<position></position>",
        "<position/>",
    };
    std::string s(value);
    // Order matters here. Empty elements are removed while they still have their exact spelling,
    // so "<plan />" written with a blank survives this step. Only afterwards are all blanks
    // dropped and every ";" turned into ",".
    for (const std::string_view element : kEmptyElements) replaceAll(s, element, "");
    replaceFirst(s, ">&|#13,", ">");
    replaceAll(s, " ", "");
    replaceAll(s, ";", ",");
    // Cuts the contents of the first version, lastUpdate and image elements after the blanks are
    // gone. "<lastUpdate" and "<image" carry no ">", so their attributes are cut as well.
    cutElement(s, "<version>", "</version>");
    cutElement(s, "<lastUpdate", "</lastUpdate>");
    cutElement(s, "<image", "</image>");
    return s;
}

// ------------------------------------------------------------------ String lists

bool listContains(const std::vector<std::string>& list, std::string_view code) {
    for (const std::string& item : list) {
        if (item == code) return true;
    }
    return false;
}

bool listContainsKey(const std::vector<std::string>& list, std::string_view code) {
    for (const std::string& item : list) {
        // True when some non-empty item occurs inside code; empty items never match.
        if (!item.empty() && code.find(item) != npos) return true;
    }
    return false;
}

bool listContainsString(const std::vector<std::string>& list, std::string_view code) {
    // The reverse of listContainsKey: code must occur inside an item, and an empty code never
    // matches.
    if (code.empty()) return false;
    for (const std::string& item : list) {
        if (item.find(code) != std::string::npos) return true;
    }
    return false;
}

int indexOfSubstring(const std::vector<std::string>& list, std::string_view subString) {
    // Gives the index of the first item that contains subString, or -1 for an empty subString or
    // when nothing matches.
    if (subString.empty()) return -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].find(subString) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
}

int unsortedListIndex(const std::vector<std::string>* list, std::string_view value) {
    if (list == nullptr) return -1;
    return unsortedListIndex(*list, value);
}

int unsortedListIndex(const std::vector<std::string>& list, std::string_view value) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& item = list[i];
        const bool bothEmpty = item.empty() && value.empty();
        const bool itemInValue = !item.empty() && value.find(item) != npos;
        const bool valueInItem = !value.empty() && item.find(value) != std::string::npos;
        // An item matches when either text contains the other, or when both are empty. Example:
        // item "abc" matches the values "b" and "xabcx" but not "abd", and an empty item matches
        // only an empty value.
        if (bothEmpty || itemInValue || valueInItem) return static_cast<int>(i);
    }
    return -1;
}

int addNew(std::vector<std::string>& list, std::string_view value) {
    // Uses the loose match above, so a value is not added when an item contains it or when it
    // contains an item. The result is that item's index, or -1 after the value was appended, so -1
    // means added.
    const int index = unsortedListIndex(list, value);
    if (index >= 0) return index;
    list.emplace_back(value);
    return -1;
}

int addAllNew(std::vector<std::string>& list, std::string_view value, std::string_view sep) {
    int present = 0;
    for (const std::string& part : getTStringList(value, sep)) {
        // Counts the parts that already matched, including parts appended earlier in this call:
        // "a,a" into an empty list appends "a" once and returns 1.
        if (addNew(list, part) >= 0) ++present;
    }
    return present;
}

std::string listToString(const std::vector<std::string>& list, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += separator;
        out += list[i];
    }
    return out;
}

std::string listToString(const std::vector<std::string>* list, std::string_view separator) {
    return list == nullptr ? std::string() : listToString(*list, separator);
}

std::vector<std::string> getTStringList(std::string_view value, std::string_view sep) {
    std::vector<std::string> parts;
    // An empty value gives no parts; otherwise empty parts are kept, so "a,,b" gives "a","","b"
    // and "a," gives "a","".
    if (value.empty()) return parts;
    if (sep.empty()) {
        parts.emplace_back(value);
        return parts;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t pos = value.find(sep, start);
        if (pos == npos) {
            parts.emplace_back(value.substr(start));
            break;
        }
        parts.emplace_back(value.substr(start, pos - start));
        start = pos + sep.size();
    }
    return parts;
}

std::vector<std::string> getTStringList(std::string_view value, char sep) {
    return getTStringList(value, std::string_view(&sep, 1));
}

// ------------------------------------------------------------- Small helpers

std::string removePart(std::string_view value, std::string_view part) {
    // Removes one occurrence of part as a whole comma-separated item, trying the middle first,
    // then the start, then the end. "a,b,c" minus "b" gives "a,c", and "a,b" minus "a" gives "b";
    // text without part comes back unchanged.
    if (value == part) return "";
    const std::string middle = "," + std::string(part) + ",";
    const std::size_t pos = value.find(middle);
    if (pos != npos) {
        return std::string(value.substr(0, pos)) + "," + std::string(value.substr(pos + middle.size()));
    }
    if (startsWith(value, std::string(part) + ",")) return std::string(value.substr(value.find(',') + 1));
    if (endsWith(value, "," + std::string(part))) return std::string(value.substr(0, value.rfind(',')));
    return std::string(value);
}

std::string replaceItem(std::string_view allItems, std::string_view value, int replacePos) {
    // An empty list gives value alone, whatever replacePos is; otherwise a negative position
    // leaves the list unchanged.
    if (allItems.empty()) return std::string(value);
    if (replacePos < 0) return std::string(allItems);
    // Missing items are added as empty ones: "a/b" with "x" at position 3 gives "a/b//x".
    std::vector<std::string> items = getTStringList(allItems, '/');
    while (items.size() <= static_cast<std::size_t>(replacePos)) items.emplace_back();
    items[static_cast<std::size_t>(replacePos)] = std::string(value);
    return listToString(items, "/");
}

int rPos(std::string_view substr, std::string_view str) {
    // Gives the 1-based position of the last occurrence as core::utf16RFind counts it, or 0 when
    // there is none.
    const std::size_t pos = core::utf16RFind(str, substr);
    return pos == core::npos16 ? 0 : static_cast<int>(pos) + 1;
}

std::string BytesToString(std::span<const std::uint8_t> B) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(B.size() * 3);
    // Writes upper-case hex pairs separated by blanks: bytes 0x0A and 0xFF give "0A FF", and an
    // empty span gives the empty text.
    for (std::size_t i = 0; i < B.size(); ++i) {
        if (i > 0) out += ' ';
        out += kHex[B[i] >> 4];
        out += kHex[B[i] & 0x0F];
    }
    return out;
}

std::string byteDynArrayToString(std::span<const std::uint8_t> B) { return core::base64Encode(B); }

void toClipboard(const std::vector<std::string>& list, bool clear) {
    core::ClipboardService* clipboard = core::clipboardService();
    // With no registered service, nothing happens.
    if (clipboard == nullptr) return;
    try {
        std::vector<std::string> lines;
        // Unless clear is set, the current clipboard lines come first. splitLines drops a final
        // line break, so no empty line appears between old and new lines. The joined result uses
        // "\n" and has no final line break.
        if (!clear) lines = splitLines(clipboard->getText());
        lines.insert(lines.end(), list.begin(), list.end());
        clipboard->setText(listToString(lines, "\n"));
    } catch (const std::exception& e) {
        // Exceptions from the service are logged and not passed on to the caller.
        mlog::exception("toClipboard", e);
    }
}

void strToClipboard(const std::string& help, bool clear) {
    toClipboard(std::vector<std::string>{help}, clear);
}

}  // namespace TStringUtils
