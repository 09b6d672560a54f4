#pragma once
// XML/JSON text utilities and small text helpers of TStringUtils.
//
// Text is UTF-8; positions returned to callers count UTF-16 code units
// (see core/Utf16.h). A string list is a std::vector<std::string>.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The system clipboard as the text helpers use it; the UI layer installs one.
class ClipboardService {
public:
    virtual ~ClipboardService() = default;
    virtual std::string getText() = 0;
    virtual void setText(const std::string& text) = 0;
};

// Installs the clipboard (not owned); nullptr: none, the clipboard helpers do nothing.
void setClipboardService(ClipboardService* service);
ClipboardService* clipboardService();

}  // namespace core

namespace TStringUtils {

// ------------------------------------------------------------ XML and JSON text

// Replaces "&", "'", "<", ">", the quotation mark, "`" and a fixed set of
// accented letters by decimal character references.
std::string replaceSpecialCharactersForXML(std::string_view str);

// Decodes "&#...;" references and &amp; &apos; &gt; &lt; &quot;.
std::string replaceSpecialCharactersFromXML(std::string_view str);

// Turns German letters read as Windows-1252 UTF-8 pairs back into the letters.
std::string fixXMLContent(std::string_view content);

// Value of the attribute `attr` (preceded by a blank) in one line, or "null".
std::string getXMLAttr(std::string_view line, std::string_view attr);

// Value of the attribute named by the language code, else "en", else "de"; or "null".
std::string getXMLLangAttr(std::string_view line, std::string_view lang);

// Text between the first ">" and the next "<", or "null".
std::string getXMLValue(std::string_view line);

// Splits the whole XML text in the list's only line into one element per line.
void prettyXML(std::vector<std::string>& lineList);

// As prettyXML, then indents nested lines by two blanks per level.
void prettyXMLFull(std::vector<std::string>& lineList);

// Makes a text safe inside a JSON string value: "\" becomes "/", a quotation
// mark is escaped, brackets and braces become parentheses, control characters
// are escaped.
std::string replaceSpecialCharactersForJson(std::string_view value);

// Normalises a workout text so that two versions of it can be compared.
std::string prepareForPdzxCompare(std::string_view value);

// ------------------------------------------------------------------ String lists

// True when an item equals `code`.
bool listContains(const std::vector<std::string>& list, std::string_view code);

// True when a non-empty item occurs inside `code`.
bool listContainsKey(const std::vector<std::string>& list, std::string_view code);

// True when a non-empty `code` occurs inside an item.
bool listContainsString(const std::vector<std::string>& list, std::string_view code);

// Index of the first item containing a non-empty `subString`; -1 when none.
int indexOfSubstring(const std::vector<std::string>& list, std::string_view subString);

// Index of the first item that is empty while `value` is empty, or that occurs
// inside `value`, or inside which `value` occurs; -1 when none or no list.
int unsortedListIndex(const std::vector<std::string>* list, std::string_view value);
int unsortedListIndex(const std::vector<std::string>& list, std::string_view value);

// Appends `value` unless unsortedListIndex finds an item; returns that index, or
// -1 when the value was added.
int addNew(std::vector<std::string>& list, std::string_view value);

// addNew for each part of `value` split at `sep`; returns how many parts were
// already present.
int addAllNew(std::vector<std::string>& list, std::string_view value, std::string_view sep);

// The items joined with `separator`; empty for no list.
std::string listToString(const std::vector<std::string>& list, std::string_view separator);
std::string listToString(const std::vector<std::string>* list, std::string_view separator);

// The parts of `value` split at every `sep`, empty parts kept; none for an empty value.
std::vector<std::string> getTStringList(std::string_view value, std::string_view sep);
std::vector<std::string> getTStringList(std::string_view value, char sep);

// ------------------------------------------------------------- Small helpers

// The ","-separated list text without one item equal to `part`.
std::string removePart(std::string_view value, std::string_view part);

// The "/"-separated list text with the item at `replacePos` (0-based) set to `value`.
std::string replaceItem(std::string_view allItems, std::string_view value, int replacePos);

// 1-based position (UTF-16 units) of the last occurrence of `substr` in `str`; 0 when absent.
int rPos(std::string_view substr, std::string_view str);

// Each byte as two upper-case hexadecimal digits, separated by blanks.
std::string BytesToString(std::span<const std::uint8_t> B);

// The bytes as Base64 text.
std::string byteDynArrayToString(std::span<const std::uint8_t> B);

// Puts the text on the clipboard as a new line after its current text (alone when `clear`).
void strToClipboard(const std::string& help, bool clear);

// The same with all lines of a list.
void toClipboard(const std::vector<std::string>& list, bool clear);

}  // namespace TStringUtils
