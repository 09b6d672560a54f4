/*
 * Reads XML through pugixml into a shared document and wraps elements in TMyXMLNode. hasNode,
 * findNode and findNodes match element names case-insensitively for ASCII, while the property and
 * TXMLUtils getters use pugixml's exact child lookup and turn child text into numbers, dates or
 * booleans through core parsers. Loading from a file, a stream or a text first rewrites numeric
 * character references that name no valid character into &#xFFFD;, then parses. takeDocument turns
 * a parse failure or a missing root into EXMLLoadError. Element text with an element child throws
 * EXMLTextError: findString/Int/Double/DatetimeProperty turn this into their default, while
 * findBooleanProperty and the TXMLUtils getters let it escape.
 */
#include "core/XMLUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include "core/Numbers.h"

namespace {

// Character data that comes first in an element is kept as the element's value
// (about half the nodes of a file of leaf elements).
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;

bool sameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        // Only ASCII letters are folded (A to Z plus 32); bytes of multi-byte characters must
        // match exactly.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool matches(const pugi::xml_node& child, std::string_view nodeName) {
    // An empty name matches every element child; text and comment children never match.
    return child.type() == pugi::node_element && (nodeName.empty() || sameTextAscii(child.name(), nodeName));
}

std::string elementText(const pugi::xml_node& element) {
    // The embedded first text starts the result, and the remaining text and CDATA children follow
    // in order.
    std::string text = element.value();
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        switch (child.type()) {
            case pugi::node_element:
                throw EXMLTextError(std::string("Element ") + element.name() + " has child elements");
            case pugi::node_pcdata:
            case pugi::node_cdata:
                text += child.value();
                break;
            default:
                break;
        }
    }
    return text;
}

// "1" and "true" in any case are true; everything else, the empty text included, is false.
bool isTrueText(const std::string& text) { return text == "1" || sameTextAscii(text, "true"); }

// Text of the child `name` when present and readable.
std::optional<std::string> propertyText(const pugi::xml_node& element, const std::string& name) {
    pugi::xml_node child = element.child(name.c_str());
    if (!child) return std::nullopt;
    try {
        return elementText(child);
    } catch (const EXMLTextError&) {
        return std::nullopt;
    }
}

// Decimal text rounded to four decimal places, halves to even. The text is
// checked by strToFloat first; exponent forms go through the double.
double toCurrency(const std::string& text, const TFormatSettings& fs) {
    double asDouble = core::strToFloat(text, fs);
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // Exponent forms and magnitudes of 9e14 or more use the rounded double instead: 9e14 scaled by
    // 10000 is 9e18, near the int64 limit of about 9.22e18.
    if (s.find_first_of("eE") != std::string_view::npos || std::fabs(asDouble) >= 9e14)
        return static_cast<double>(core::roundHalfEven(asDouble * 10000.0)) / 10000.0;
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::string whole, fraction;
    // An empty separator makes the whole text the integer part.
    size_t sep = fs.decimalSeparator.empty() ? std::string_view::npos : s.find(fs.decimalSeparator);
    whole = std::string(s.substr(0, sep));
    if (sep != std::string_view::npos) fraction = std::string(s.substr(sep + fs.decimalSeparator.size()));
    std::int64_t scaled = 0;
    // "12.34567" with "." gives whole 12; the first four fraction digits make scaled 123456, and
    // the rest "7" rounds it up to 123457, which is 12.3457.
    for (char c : whole) scaled = scaled * 10 + (c - '0');
    for (size_t i = 0; i < 4; ++i) scaled = scaled * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    if (fraction.size() > 4) {
        std::string rest = fraction.substr(4);
        bool aboveHalf =
            rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
        bool exactlyHalf = rest[0] == '5' && !aboveHalf;
        // Halves go to even: 0.00005 scales to 0 and stays 0, while 0.00015 scales to 1 and
        // becomes 2, which is 0.0002.
        if (aboveHalf || (exactlyHalf && scaled % 2 != 0)) ++scaled;
    }
    double value = static_cast<double>(scaled) / 10000.0;
    // The sign is applied after rounding, so -0.00015 gives -0.0002.
    return negative ? -value : value;
}

}  // namespace

// ---- TMyXMLNode -------------------------------------------------------------

std::string TMyXMLNode::getName() const { return node.name(); }

std::string TMyXMLNode::getText() const { return elementText(node); }

bool TMyXMLNode::hasNode(std::string_view nodeName) const {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && sameTextAscii(child.name(), nodeName)) return true;
    return false;
}

TMyXMLNodeList TMyXMLNode::findNodes(std::string_view nodeName) const {
    TMyXMLNodeList list;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (matches(child, nodeName)) list.emplace_back(document_, child);
    return list;
}

std::optional<TMyXMLNode> TMyXMLNode::findNode(std::string_view nodeName) const {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (matches(child, nodeName)) return TMyXMLNode(document_, child);
    return std::nullopt;
}

std::string TMyXMLNode::findStringProperty(const std::string& name, const std::string& defaultValue) const {
    return propertyText(node, name).value_or(defaultValue);
}

std::int32_t TMyXMLNode::findIntProperty(const std::string& name, std::int32_t defaultValue) const {
    auto text = propertyText(node, name);
    // An existing child is parsed even when its text is empty; unlike TXMLUtils::getInt, an empty
    // text does not give the default here.
    return text ? core::strToInt(*text) : defaultValue;
}

double TMyXMLNode::findDoubleProperty(const std::string& name, double defaultValue,
                                      const TFormatSettings& myFormatSettings) const {
    auto text = propertyText(node, name);
    return text ? core::strToFloat(*text, myFormatSettings) : defaultValue;
}

TDateTime TMyXMLNode::findDatetimeProperty(const std::string& name, TDateTime defaultValue,
                                           const TFormatSettings& myFormatSettings) const {
    auto text = propertyText(node, name);
    return text ? core::strToDateTime(*text, myFormatSettings) : defaultValue;
}

bool TMyXMLNode::findBooleanProperty(const std::string& name, bool defaultValue) const {
    pugi::xml_node child = node.child(name.c_str());
    if (!child) return defaultValue;
    // A child that exists but is empty gives false, not the default.
    return isTrueText(elementText(child));
}

std::int32_t TMyXMLNode::findIntAttr(const std::string& attrName, std::int32_t defaultVal) const {
    pugi::xml_attribute attr = node.attribute(attrName.c_str());
    return attr ? core::strToInt(attr.value()) : defaultVal;
}

double TMyXMLNode::findDoubleAttr(const std::string& attrName, double defaultVal,
                                  const TFormatSettings& myFormatSettings) const {
    pugi::xml_attribute attr = node.attribute(attrName.c_str());
    return attr ? core::strToFloat(attr.value(), myFormatSettings) : defaultVal;
}

std::string TMyXMLNode::findStringAttr(const std::string& attrName, const std::string& defaultVal) const {
    pugi::xml_attribute attr = node.attribute(attrName.c_str());
    return attr ? std::string(attr.value()) : defaultVal;
}

bool TMyXMLNode::hasAttribute(const std::string& attrName) const {
    return static_cast<bool>(node.attribute(attrName.c_str()));
}

// ---- TXMLUtils --------------------------------------------------------------

void TXMLUtils::takeDocument(std::shared_ptr<pugi::xml_document> document,
                             const pugi::xml_parse_result& result, const std::string& source) {
    // The message names the source, pugixml's description and the byte offset in the parsed
    // buffer.
    if (!result)
        throw EXMLLoadError(source + ": " + result.description() + " at offset " +
                            std::to_string(result.offset));
    pugi::xml_node root = document->document_element();
    if (!root) throw EXMLLoadError(source + ": no document element");
    // Both members are set only after the checks, so a failed load keeps the previous document.
    documentElement = std::make_unique<TMyXMLNode>(document, root);
    xml = std::move(document);
}

namespace {

constexpr std::string_view kReplacementReference = "&#xFFFD;";

// End (after the ";") of the numeric character reference at `at` when the
// parser would turn it into no valid character: 0, a surrogate, a value beyond
// U+10FFFF (also one whose digits would wrap around). npos for anything else,
// which the parser decodes or leaves alone as it always did.
std::size_t invalidReferenceEnd(std::string_view s, std::size_t at) {
    // Skips the "&#"; a lowercase "x" selects hexadecimal digits.
    std::size_t i = at + 2;
    const bool hex = i < s.size() && s[i] == 'x';
    if (hex) ++i;
    const std::size_t firstDigit = i;
    std::uint64_t value = 0;  // held at 0x110000 once beyond the last code point
    for (; i < s.size(); ++i) {
        const char c = s[i];
        // Or-ing with 0x20 folds A to F to lower case for the hexadecimal test.
        const char lower = static_cast<char>(c | 0x20);
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (hex && lower >= 'a' && lower <= 'f') digit = static_cast<unsigned>(lower - 'a' + 10);
        else break;
        // The cap keeps long digit runs from wrapping: "&#99999999999999999999;" stays at 0x110000
        // and is invalid.
        value = std::min<std::uint64_t>(value * (hex ? 16 : 10) + digit, 0x110000);
    }
    // No digits, no closing ";", or a run to the end of the text: nothing here is replaced.
    if (i == firstDigit || i >= s.size() || s[i] != ';') return std::string_view::npos;
    const bool valid = value != 0 && value < 0x110000 && (value < 0xD800 || value > 0xDFFF);
    // "&#0;" and "&#xD800;" give the offset after the ";"; "&#65;" gives npos.
    return valid ? std::string_view::npos : i + 1;
}

// The parser's own buffer (it frees it with the document).
struct ParserBuffer {
    char* data = nullptr;
    std::size_t size = 0;
    ~ParserBuffer() {
        // Frees with the parser's deallocator, which matches its allocator; release() hands the
        // buffer over instead, and the destructor then skips it.
        if (data) pugi::get_memory_deallocation_function()(data);
    }
    char* release() { return std::exchange(data, nullptr); }
};

// The file's bytes in a buffer of the parser's allocator; false when the file
// cannot be opened or read (the parser then reports why).
bool readIntoParserBuffer(const std::string& fileName, ParserBuffer& buffer) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    // At least one byte is requested, so an empty file still gets a buffer.
    buffer.data = static_cast<char*>(pugi::get_memory_allocation_function()(size > 0 ? size : 1));
    if (!buffer.data) {
        ::close(fd);
        return false;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer.data + done, size - done);
        // An interrupted read is retried; an error or the end of the file stops the loop, and the
        // bytes read so far are kept.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Records the bytes actually read, which can be fewer than the size stat gave.
    buffer.size = done;
    return true;
}

bool hasInvalidReference(std::string_view text) {
    for (std::size_t at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 2))
        if (invalidReferenceEnd(text, at) != std::string_view::npos) return true;
    return false;
}

}  // namespace

bool TXMLUtils::replaceInvalidCharacterReferences(std::string& text) {
    // A first scan returns false without copying when nothing needs replacing.
    if (!hasInvalidReference(text)) return false;
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t at = text.find("&#"); at != std::string::npos;) {
        const std::size_t end = invalidReferenceEnd(text, at);
        if (end == std::string_view::npos) {
            at = text.find("&#", at + 2);
            continue;
        }
        // Copies the text since the last replacement, then the replacement; copied then points
        // past the ";".
        out.append(text, copied, at - copied);
        out += kReplacementReference;
        copied = end;
        at = text.find("&#", end);
    }
    out.append(text, copied);
    text = std::move(out);
    return true;
}

void TXMLUtils::loadFromFile(const std::string& fileName) {
    // Only regular files: the reader would take a folder's or a device's size
    // for the length of the text.
    struct stat st {};
    // A failed stat is not an error here; the reader and the parser then report the missing file.
    if (::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw EXMLLoadError(fileName +
                            (S_ISDIR(st.st_mode) ? ": is a folder, not a file" : ": is not a regular file"));
    auto document = std::make_shared<pugi::xml_document>();
    ParserBuffer buffer;
    pugi::xml_parse_result result;
    if (!readIntoParserBuffer(fileName, buffer)) {
        // When the file cannot be read into a buffer, pugixml opens it itself so that its result
        // gives the reason.
        result = document->load_file(fileName.c_str(), kParseOptions);
    } else if (hasInvalidReference(std::string_view(buffer.data, buffer.size))) {
        // Rewriting works on a copy; ParserBuffer's destructor frees the original buffer.
        std::string text(buffer.data, buffer.size);
        replaceInvalidCharacterReferences(text);
        result = document->load_buffer(text.data(), text.size(), kParseOptions);
    } else {
        const std::size_t size = buffer.size;
        // The parser takes ownership of the buffer and parses it in place, so no copy is made.
        result = document->load_buffer_inplace_own(buffer.release(), size, kParseOptions);
    }
    takeDocument(std::move(document), result, fileName);
}

void TXMLUtils::loadFromStream(std::istream& stream) {
    // The whole stream is read into memory before parsing.
    std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    replaceInvalidCharacterReferences(text);
    auto document = std::make_shared<pugi::xml_document>();
    pugi::xml_parse_result result = document->load_buffer(text.data(), text.size(), kParseOptions);
    takeDocument(std::move(document), result, "stream");
}

void TXMLUtils::loadFromText(std::string text) {
    replaceInvalidCharacterReferences(text);
    auto document = std::make_shared<pugi::xml_document>();
    pugi::xml_parse_result result =
        document->load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
    takeDocument(std::move(document), result, "text");
}

namespace {

// Text of the child when it exists and is not empty.
std::optional<std::string> nonEmptyChildText(const TMyXMLNode& node, const std::string& nodeName) {
    pugi::xml_node child = node.node.child(nodeName.c_str());
    if (!child) return std::nullopt;
    std::string text = elementText(child);
    // An empty child counts as missing, so the getters below give their default both for "<n/>"
    // and for no child.
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

std::int32_t TXMLUtils::getInt(const TMyXMLNode& node, const std::string& nodeName,
                               std::int32_t defaultValue) {
    auto text = nonEmptyChildText(node, nodeName);
    return text ? core::strToInt(*text) : defaultValue;
}

TDateTime TXMLUtils::getDate(const TMyXMLNode& node, const std::string& nodeName,
                             const TFormatSettings& formatSettings, TDateTime defaultValue) {
    auto text = nonEmptyChildText(node, nodeName);
    return text ? core::strToDate(*text, formatSettings) : defaultValue;
}

TDateTime TXMLUtils::getDateTime(const TMyXMLNode& node, const std::string& nodeName,
                                 const TFormatSettings& formatSettings, TDateTime defaultValue) {
    auto text = nonEmptyChildText(node, nodeName);
    return text ? core::strToDateTime(*text, formatSettings) : defaultValue;
}

double TXMLUtils::getCurr(const TMyXMLNode& node, const std::string& nodeName,
                          const TFormatSettings& formatSettings, double defaultValue) {
    auto text = nonEmptyChildText(node, nodeName);
    // Currency values go through toCurrency and are rounded to four decimal places.
    return text ? toCurrency(*text, formatSettings) : defaultValue;
}

std::string TXMLUtils::getTextForNode(const TMyXMLNode& node, const std::string& name) {
    pugi::xml_node child = node.node.child(name.c_str());
    // A missing child gives the same empty text as an empty one.
    return child ? elementText(child) : std::string();
}

std::string TXMLUtils::getTextSub(const TMyXMLNode& node, const std::string& name, const std::string& sub) {
    pugi::xml_node child = node.node.child(name.c_str());
    if (!child) return {};
    pugi::xml_node inner = child.child(sub.c_str());
    // Only the first child named `name` is searched for `sub`.
    return inner ? elementText(inner) : std::string();
}
