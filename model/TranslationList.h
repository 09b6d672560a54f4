#pragma once
// Per-language variants of one text of the workout model. The first entry is
// the base entry (empty language, the English text); "EN" always maps to it.

#include <memory>
#include <string>
#include <vector>

#include "core/StringLists.h"

class TMyXMLNode;

class TTranslationEntry {
public:
    TTranslationEntry() = default;
    TTranslationEntry(std::string planguage, std::string ptranslation)
        : language(std::move(planguage)), translation(std::move(ptranslation)) {}

    std::string language;
    std::string translation;
};

class TTranslationList : public core::ObjectList<TTranslationEntry> {
public:
    TTranslationList() : core::ObjectList<TTranslationEntry>(true) {}

    // Sets the text of `language` ("EN" is the base entry), appending an entry
    // when the language has none yet.
    void setText(const std::string& text, const std::string& language);
    // The text of `language`; empty when there is none. Languages compare exactly.
    std::string getText(const std::string& language) const;
    // A new owning list with a copy of every entry.
    std::unique_ptr<TTranslationList> deepCopy() const;

    // Appends the XML lines of the variants to `list` (see the .cpp).
    void writeText(std::vector<std::string>& list, const std::string& prefix, const std::string& nodeName,
                   const std::string& curValue) const;
    // Appends the base and the German variant found under `node`; returns the
    // text to show for `defLanguage`.
    std::string readXML(const TMyXMLNode& node, const std::string& nodeName, const std::string& defLanguage);
};
