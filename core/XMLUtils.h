#pragma once
// Reading XML: TXMLUtils holds one loaded document, TMyXMLNode wraps one element
// with typed readers of its child elements and attributes.
//
// Navigation (hasNode, findNodes, findNode) compares element names ignoring
// case; the typed readers of child elements and attributes use the exact name.
// Conversion failures raise EConvertError (core/Numbers.h).

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"

// A document that cannot be read or is not well-formed XML.
class EXMLLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reading the text of an element that has child elements.
class EXMLTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TMyXMLNode;
using TMyXMLNodeList = std::vector<TMyXMLNode>;

class TMyXMLNode {
public:
    // The document stays alive as long as a node refers to it.
    TMyXMLNode(std::shared_ptr<const pugi::xml_document> document, pugi::xml_node pnode)
        : node(pnode), document_(std::move(document)) {}

    std::string getName() const;
    // The element's text; empty without content. Raises EXMLTextError for an
    // element with child elements.
    std::string getText() const;

    bool hasNode(std::string_view nodeName) const;
    // Every child whose name equals nodeName ignoring case (every child for an
    // empty name), in document order.
    TMyXMLNodeList findNodes(std::string_view nodeName) const;
    std::optional<TMyXMLNode> findNode(std::string_view nodeName) const;

    // Text of the child element named exactly `name`; the default when there is
    // none or its text cannot be read.
    std::string findStringProperty(const std::string& name, const std::string& defaultValue) const;
    // The default when the child is missing; a present child whose text does not
    // convert (the empty text included) raises.
    std::int32_t findIntProperty(const std::string& name, std::int32_t defaultValue) const;
    double findDoubleProperty(const std::string& name, double defaultValue,
                              const TFormatSettings& myFormatSettings) const;
    TDateTime findDatetimeProperty(const std::string& name, TDateTime defaultValue,
                                   const TFormatSettings& myFormatSettings) const;
    // True for "1" and "true" in any letter case; the default when the child is
    // missing. Raises EXMLTextError for a child with child elements.
    bool findBooleanProperty(const std::string& name, bool defaultValue) const;

    std::int32_t findIntAttr(const std::string& attrName, std::int32_t defaultVal) const;
    double findDoubleAttr(const std::string& attrName, double defaultVal,
                          const TFormatSettings& myFormatSettings) const;
    std::string findStringAttr(const std::string& attrName, const std::string& defaultVal) const;
    bool hasAttribute(const std::string& attrName) const;

    pugi::xml_node node;

private:
    std::shared_ptr<const pugi::xml_document> document_;
};

class TXMLUtils {
public:
    // Load a new document; on failure raise EXMLLoadError and keep the previous
    // document and documentElement.
    void loadFromFile(const std::string& fileName);
    // Reads from the stream's current position.
    void loadFromStream(std::istream& stream);
    // Text already decoded to UTF-8: read as UTF-8 whatever its declaration says.
    void loadFromText(std::string text);

    // Numeric character references that stand for no character (0, a surrogate,
    // beyond U+10FFFF, or so long that they would wrap) become a reference to
    // U+FFFD, as every load does before parsing. True when the text changed.
    static bool replaceInvalidCharacterReferences(std::string& text);

    // Child element `nodeName` (exact name) converted; the default when it is
    // missing or its text is empty.
    static std::int32_t getInt(const TMyXMLNode& node, const std::string& nodeName,
                               std::int32_t defaultValue);
    static TDateTime getDate(const TMyXMLNode& node, const std::string& nodeName,
                             const TFormatSettings& formatSettings, TDateTime defaultValue);
    static TDateTime getDateTime(const TMyXMLNode& node, const std::string& nodeName,
                                 const TFormatSettings& formatSettings, TDateTime defaultValue);
    // A fixed-point value rounded to four decimal places (halves to even).
    static double getCurr(const TMyXMLNode& node, const std::string& nodeName,
                          const TFormatSettings& formatSettings, double defaultValue);

    // Text of the child element `name`, or the empty text when there is none.
    static std::string getTextForNode(const TMyXMLNode& node, const std::string& name);
    // Text of the element `sub` inside the child `name`; empty when either is missing.
    static std::string getTextSub(const TMyXMLNode& node, const std::string& name, const std::string& sub);

    std::shared_ptr<const pugi::xml_document> xml;
    // The root element; none until a load succeeds.
    std::unique_ptr<TMyXMLNode> documentElement;

private:
    void takeDocument(std::shared_ptr<pugi::xml_document> document, const pugi::xml_parse_result& result,
                      const std::string& source);
};
