/*
 * Keeps one text per language in an owning list, with the base entry under an empty code. setText
 * and getText search the list in order after mapping "EN" to that code. writeText and readXML move
 * the variants to and from XML elements named nodeName and nodeName.<language>.
 */
#include "model/TranslationList.h"

#include "core/StringUtils.h"
#include "core/XMLUtils.h"

namespace {

// The result is a reference, so the empty code is a static that outlives the call.
const std::string& baseCode(const std::string& language) {
    static const std::string empty;
    return language == "EN" ? empty : language;
}

}  // namespace

void TTranslationList::setText(const std::string& text, const std::string& language) {
    const std::string& code = baseCode(language);
    for (TTranslationEntry* entry : *this) {
        if (entry->language == code) {
            entry->translation = text;
            return;
        }
    }
    add(new TTranslationEntry(code, text));
}

std::string TTranslationList::getText(const std::string& language) const {
    const std::string& code = baseCode(language);
    for (const TTranslationEntry* entry : *this) {
        if (entry->language == code) return entry->translation;
    }
    return {};
}

std::unique_ptr<TTranslationList> TTranslationList::deepCopy() const {
    auto copy = std::make_unique<TTranslationList>();
    for (const TTranslationEntry* entry : *this) {
        copy->add(new TTranslationEntry(entry->language, entry->translation));
    }
    return copy;
}

void TTranslationList::writeText(std::vector<std::string>& list, const std::string& prefix,
                                 const std::string& nodeName, const std::string& curValue) const {
    // With more than one entry, the first is written under nodeName as the base and every other
    // entry under nodeName.<language>. With one entry or none, only curValue is written, and
    // nothing at all when it is empty.
    if (count() > 1) {
        list.push_back(prefix + "<" + nodeName + ">" +
                       TStringUtils::replaceSpecialCharactersForXML(first()->translation) + "</" + nodeName +
                       ">");
        for (int i = 1; i < count(); ++i) {
            const TTranslationEntry* entry = items(i);
            const std::string element = nodeName + "." + entry->language;
            list.push_back(prefix + "<" + element + ">" +
                           TStringUtils::replaceSpecialCharactersForXML(entry->translation) + "</" + element +
                           ">");
        }
        return;
    }
    if (!curValue.empty()) {
        list.push_back(prefix + "<" + nodeName + ">" +
                       TStringUtils::replaceSpecialCharactersForXML(curValue) + "</" + nodeName + ">");
    }
}

std::string TTranslationList::readXML(const TMyXMLNode& node, const std::string& nodeName,
                                      const std::string& defLanguage) {
    const std::string base =
        TStringUtils::replaceSpecialCharactersFromXML(node.findStringProperty(nodeName, ""));
    // The base entry is appended even when the element is absent. A German entry is added only
    // when its text is non-empty. Both are appended after any entries already in the list.
    add(new TTranslationEntry("", base));
    std::string result = base;
    const std::string de =
        TStringUtils::replaceSpecialCharactersFromXML(node.findStringProperty(nodeName + ".DE", ""));
    if (!de.empty()) {
        add(new TTranslationEntry("DE", de));
        if (defLanguage == "DE") result = de;
    }
    return result;
}
