/*
 * Keeps the list of workout codes with the names they belong to, reads and writes it as a
 * name|code file, and draws new random codes that are unique in the list. getCode and
 * getCouponCode first ask checkFreeCode whether any code of the wanted shape is still free, so
 * that their drawing loops can end. They then draw until a code is neither reserved nor listed,
 * and append it. TExercise::checkForCode ties these together: it reads the file, gets a
 * four-character code, saves the workout and writes the list back.
 */
#include "model/ExerciseCodes.h"

#include <cstdint>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "core/FileUtils.h"
#include "core/MergeSort.h"
#include "core/MyLog.h"
#include "core/StringUtils.h"
#include "core/Utf16.h"
#include "model/Exercises.h"

namespace {

// Only A to Z are changed, so codes compare equal whatever case the file held them in; other
// bytes, UTF-8 included, pass unchanged.
std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return text;
}

bool isReservedStart(char c) { return c == 'q' || c == 'x' || c == 'y'; }

bool isAlphabet(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

// Number of different texts of `drawn` characters, with `firstChoices` choices
// for the first one and 36 for each further one; capped well above any list size.
std::uint64_t codeSpace(std::size_t drawn, std::uint64_t firstChoices) {
    // Multiplication stops once the count reaches 2^40, which keeps it within 64 bits. Example: 4
    // drawn characters with 33 first choices give 33 * 36^3 = 1,539,648.
    constexpr std::uint64_t kCap = std::uint64_t{1} << 40;
    if (drawn == 0) return 1;
    std::uint64_t space = firstChoices;
    for (std::size_t i = 1; i < drawn && space < kCap; ++i) space *= 36;
    return space;
}

// Raises when every code a draw can give is already listed, so that drawing
// again could never end.
void checkFreeCode(const TMyCodeList& list, const std::string& prefix, std::size_t drawn,
                   bool reservedStarts) {
    std::unordered_set<std::string> taken;
    for (const TMyCode* entry : list) {
        const std::string& code = entry->code;
        // Only codes of exactly the drawn shape are counted: the given prefix, then drawn
        // characters from digits and lowercase letters, and with reservedStarts no reserved first
        // character.
        if (code.size() != prefix.size() + drawn || code.compare(0, prefix.size(), prefix) != 0) continue;
        bool fits = true;
        for (std::size_t i = prefix.size(); i < code.size(); ++i) fits = fits && isAlphabet(code[i]);
        if (reservedStarts && !code.empty() && isReservedStart(code[0])) fits = false;
        if (fits) taken.insert(code);
    }
    // 33 is the 36 characters less the three reserved first ones.
    std::uint64_t space = codeSpace(drawn, reservedStarts ? 33 : 36);
    if (taken.size() >= space)
        throw std::runtime_error("no free code of length " + std::to_string(prefix.size() + drawn));
}

bool isListed(const TMyCodeList& list, const std::string& code) {
    for (const TMyCode* entry : list)
        if (entry->code == code) return true;
    return false;
}

}  // namespace

TMyCodeList::TMyCodeList(bool ownObjects) : core::ObjectList<TMyCode>(ownObjects), Comparer(&compareByName) {}

int TMyCodeList::compareByName(const TMyCode* a, const TMyCode* b) {
    return core::utf16Compare(a->name, b->name);
}

void TMyCodeList::readList(const std::string& filename) {
    for (const std::string& line : TFileUtils::readFileUTF8(filename)) {
        // The name ends at the first '|'; the rest of the line, lowered, is the code.
        std::size_t bar = line.find('|');
        if (bar == std::string::npos) continue;
        add(new TMyCode(line.substr(0, bar), lowerAscii(line.substr(bar + 1))));
    }
}

void TMyCodeList::writeList(const std::string& filename) {
    // Sorting first keeps the file in name order whatever order the entries were added in.
    core::mergeSort(*this, Comparer);
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count()));
    for (const TMyCode* entry : *this) lines.push_back(entry->name + "|" + lowerAscii(entry->code));
    TFileUtils::writeFile2(filename, lines);
}

std::string TMyCodeList::codeName(const std::string& filename) {
    struct Folder {
        const char* word;
        std::size_t skip;  // the word and one path separator
    };
    // Each skip is the word's length plus one separator, so C:\x\freeMedia\bike\a.pdzx gives
    // bike\a.pdzx. The words are tried in this order, and a path with none of them is used whole.
    static const Folder kFolders[] = {
        {"freeAudio", 10}, {"freeVideo", 10}, {"freeMedia", 10}, {"noMedia", 8}};
    for (const Folder& folder : kFolders) {
        std::size_t at = core::utf16Find(filename, folder.word);
        if (at != core::npos16) return core::utf16Substr(filename, at + folder.skip);
    }
    return filename;
}

std::string TMyCodeList::getCode(const std::string& filename, int codeLen) {
    if (codeLen < 1) throw std::invalid_argument("code length below 1");
    const std::string name = codeName(filename);
    // A known name returns its stored code before any check, so a full list still answers for
    // workouts already in it.
    for (const TMyCode* entry : *this)
        if (entry->name == name) return entry->code;

    checkFreeCode(*this, "", static_cast<std::size_t>(codeLen), true);
    std::string code;
    // Redrawn while the first character is q, x or y or the code is already listed; checkFreeCode
    // above makes sure at least one free code exists.
    do {
        code = TStringUtils::getRandomString(codeLen);
    } while (isReservedStart(code[0]) || isListed(*this, code));
    add(new TMyCode(name, code));
    return code;
}

std::string TMyCodeList::getCouponCode(const std::string& firstChar, const std::string& name, int codeLen) {
    if (codeLen < 1) throw std::invalid_argument("code length below 1");
    // The first character is fixed, so one character fewer is drawn; with codeLen 1 the code is
    // firstChar alone and can be handed out only once.
    const std::size_t drawn = static_cast<std::size_t>(codeLen - 1);
    checkFreeCode(*this, firstChar, drawn, false);
    std::string code;
    do {
        code = firstChar + TStringUtils::getRandomString(static_cast<int>(drawn));
    } while (isListed(*this, code));
    add(new TMyCode(name, code));
    return code;
}

std::string TExercise::checkForCode(const std::string& codeFilename, const std::string& appPath,
                                    const std::string& programData, const std::string& externalDevice1,
                                    const std::string& externalDevice2) {
    // A workout that already has a code keeps it, and nothing is read or written.
    if (!code.empty()) return code;
    TMyCodeList list(true);
    try {
        list.readList(codeFilename);
        // code is set on the workout before saveAs writes it; any exception from here on is logged
        // and an empty text is returned.
        code = list.getCode(filename, 4);
        saveAs(appPath, programData, externalDevice1, externalDevice2);
        list.writeList(codeFilename);
        return code;
    } catch (const std::exception& e) {
        mlog::info(std::string("Error in TExercise.checkForCode: ") + e.what());
        return {};
    }
}
