#pragma once
// Translations: texts by numeric id from the language file "Pedalzon.lang.<code>"
// in the program's docs folder, with the caller's English default as fallback.
// Lookups may run on any thread; init replaces the whole table at once.

#include <cstddef>
#include <cstdint>
#include <string>

class translation {
public:
    // Loads the language file (full path). A name containing "lang.XX" switches
    // the id mode on (every lookup gives the id) and reads nothing. A missing file
    // gives an empty table. Read errors other than a missing file are thrown.
    static void init(const std::string& filename);

    // Text of the first line "<id>=..." of the file; defaultStr when there is
    // none or its text is empty.
    static std::string get(std::int32_t id, const std::string& defaultStr);
    // get with every "|" turned into CR LF.
    static std::string getX(std::int32_t id, const std::string& defaultStr);
    // Metric or imperial unit label of one of the unit captions; "UNK" for others.
    static std::string getUnit(std::int32_t id, bool metricSystem);

    static bool idMode();
    // Number of lines of the current table (0 in id mode).
    static std::size_t lineCount();

    // Start-up language choice: "DE" when the OS language name contains "de",
    // else "EN" (also for an empty name, i.e. a failed query).
    static std::string defaultLanguageCode(const std::string& osLanguageName);
    // The stored setting wins when it is "DE" or "EN"; otherwise the default code.
    static std::string chooseLanguageCode(const std::string& storedLanguage, const std::string& defaultCode);
    // appPath (ending in a separator) + "docs/Pedalzon.lang." + code.
    static std::string languageFileName(const std::string& appPath, const std::string& code);
};
