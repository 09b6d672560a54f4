// Loads the input as an XML document, from memory and from a file, and walks
// its elements with every typed reader of child elements and attributes.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "core/XMLUtils.h"
#include "fuzz/FuzzFile.h"

namespace {

// Elements looked at per document, and children of an element read through
// its typed readers (each a search among the children): the walk stays about
// linear in the input.
constexpr std::size_t kMaxElements = 4000;
constexpr std::size_t kMaxChildrenRead = 32;

// Runs one reader and swallows only conversion and XML text errors; any other exception still
// leaves the fuzz run, which reports it as a crash.
template <class Fn>
void tolerant(Fn&& fn) {
    try {
        fn();
    } catch (const EConvertError&) {
    } catch (const EXMLTextError&) {
    }
}

void readElement(const TMyXMLNode& node, const TFormatSettings& fs) {
    node.getName();
    // Reading an element's text can throw on bad content, so it is tolerated like the typed
    // readers.
    tolerant([&] { node.getText(); });
    std::size_t read = 0;
    // The same child list the walk below pushes onto its stack.
    for (const TMyXMLNode& child : node.findNodes("")) {
        // The count goes up before the check, so the 33rd child ends the loop and at most 32 are
        // read.
        if (++read > kMaxChildrenRead) break;
        const std::string name = child.getName();
        // Every reader is called on the parent with the child's name, so each is a search among
        // all of the parent's children.
        node.hasNode(name);
        node.findNode(name);
        node.findStringProperty(name, "");
        tolerant([&] { node.findIntProperty(name, 0); });
        tolerant([&] { node.findDoubleProperty(name, 0, fs); });
        tolerant([&] { node.findDatetimeProperty(name, 0, fs); });
        tolerant([&] { node.findBooleanProperty(name, false); });
        tolerant([&] { TXMLUtils::getInt(node, name, 0); });
        tolerant([&] { TXMLUtils::getDate(node, name, fs, 0); });
        tolerant([&] { TXMLUtils::getDateTime(node, name, fs, 0); });
        tolerant([&] { TXMLUtils::getCurr(node, name, fs, 0); });
        tolerant([&] { TXMLUtils::getTextForNode(node, name); });
        // The loop stops after its first step: only the first grandchild's name is handed to
        // getTextSub.
        for (const TMyXMLNode& grandChild : child.findNodes("")) {
            tolerant([&] { TXMLUtils::getTextSub(node, name, grandChild.getName()); });
            break;
        }
    }
    // Every attribute is read, with no bound on how many, straight through the node's pugixml
    // handle.
    for (pugi::xml_attribute attr = node.node.first_attribute(); attr; attr = attr.next_attribute()) {
        const std::string name = attr.name();
        node.hasAttribute(name);
        node.findStringAttr(name, "");
        tolerant([&] { node.findIntAttr(name, 0); });
        tolerant([&] { node.findDoubleAttr(name, 0, fs); });
    }
}

void walk(const TXMLUtils& xml, const TFormatSettings& fs) {
    // An explicit stack stands in for recursion, so deeply nested input cannot overflow the call
    // stack; the order is depth-first.
    std::vector<TMyXMLNode> pending{*xml.documentElement};
    std::size_t seen = 0;
    // After 4000 elements the walk stops, and whatever is still pending is dropped without being
    // read.
    while (!pending.empty() && seen < kMaxElements) {
        // The node is copied before pop_back, which would destroy an element that a reference
        // still pointed to.
        const TMyXMLNode node = pending.back();
        pending.pop_back();
        ++seen;
        readElement(node, fs);
        for (const TMyXMLNode& child : node.findNodes("")) pending.push_back(child);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TFormatSettings fs = core::fileFormatSettings();
    TXMLUtils xml;
    {
        std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
        try {
            xml.loadFromStream(stream);
        } catch (const EXMLLoadError&) {
        }
    }
    // The walk starts from the root element, so without one nothing is read from the stream
    // document.
    if (xml.documentElement) walk(xml, fs);

    TXMLUtils fromFile;
    try {
        // The same bytes are written to a file and loaded again, to run the file loader as well;
        // if that load fails, the input ends here.
        fromFile.loadFromFile(fuzz::writeInput(data, size, "document.xml"));
    } catch (const EXMLLoadError&) {
        return 0;
    }
    walk(fromFile, fs);
    return 0;
}
