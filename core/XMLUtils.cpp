#include "core/XMLUtils.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <string>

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
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool matches(const pugi::xml_node& child, std::string_view nodeName) {
    return child.type() == pugi::node_element && (nodeName.empty() || sameTextAscii(child.name(), nodeName));
}

std::string elementText(const pugi::xml_node& element) {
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
    if (s.find_first_of("eE") != std::string_view::npos || std::fabs(asDouble) >= 9e14)
        return static_cast<double>(core::roundHalfEven(asDouble * 10000.0)) / 10000.0;
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::string whole, fraction;
    size_t sep = fs.decimalSeparator.empty() ? std::string_view::npos : s.find(fs.decimalSeparator);
    whole = std::string(s.substr(0, sep));
    if (sep != std::string_view::npos) fraction = std::string(s.substr(sep + fs.decimalSeparator.size()));
    std::int64_t scaled = 0;
    for (char c : whole) scaled = scaled * 10 + (c - '0');
    for (size_t i = 0; i < 4; ++i) scaled = scaled * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    if (fraction.size() > 4) {
        std::string rest = fraction.substr(4);
        bool aboveHalf =
            rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
        bool exactlyHalf = rest[0] == '5' && !aboveHalf;
        if (aboveHalf || (exactlyHalf && scaled % 2 != 0)) ++scaled;
    }
    double value = static_cast<double>(scaled) / 10000.0;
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
    if (!result)
        throw EXMLLoadError(source + ": " + result.description() + " at offset " +
                            std::to_string(result.offset));
    pugi::xml_node root = document->document_element();
    if (!root) throw EXMLLoadError(source + ": no document element");
    documentElement = std::make_unique<TMyXMLNode>(document, root);
    xml = std::move(document);
}

void TXMLUtils::loadFromFile(const std::string& fileName) {
    // Only regular files: the reader would take a folder's or a device's size
    // for the length of the text.
    struct stat st {};
    if (::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw EXMLLoadError(fileName +
                            (S_ISDIR(st.st_mode) ? ": is a folder, not a file" : ": is not a regular file"));
    auto document = std::make_shared<pugi::xml_document>();
    pugi::xml_parse_result result = document->load_file(fileName.c_str(), kParseOptions);
    takeDocument(std::move(document), result, fileName);
}

void TXMLUtils::loadFromStream(std::istream& stream) {
    auto document = std::make_shared<pugi::xml_document>();
    pugi::xml_parse_result result = document->load(stream, kParseOptions);
    takeDocument(std::move(document), result, "stream");
}

namespace {

// Text of the child when it exists and is not empty.
std::optional<std::string> nonEmptyChildText(const TMyXMLNode& node, const std::string& nodeName) {
    pugi::xml_node child = node.node.child(nodeName.c_str());
    if (!child) return std::nullopt;
    std::string text = elementText(child);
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
    return text ? toCurrency(*text, formatSettings) : defaultValue;
}

std::string TXMLUtils::getTextForNode(const TMyXMLNode& node, const std::string& name) {
    pugi::xml_node child = node.node.child(name.c_str());
    return child ? elementText(child) : std::string();
}

std::string TXMLUtils::getTextSub(const TMyXMLNode& node, const std::string& name, const std::string& sub) {
    pugi::xml_node child = node.node.child(name.c_str());
    if (!child) return {};
    pugi::xml_node inner = child.child(sub.c_str());
    return inner ? elementText(inner) : std::string();
}
