/*
 * Turns locale names from the environment into lower-case language codes.
 */
#include "platform/Locale.h"

#include <cstdlib>

namespace platform {

std::string Locale::languageOf(const std::string& localeName) {
    // "de_AT.UTF-8" is cut at "_" and gives "de"; a name with no separator is kept whole.
    const std::string::size_type end = localeName.find_first_of("_.@");
    std::string code = localeName.substr(0, end);
    if (code.empty() || code == "C" || code == "POSIX") return "en";
    for (char& c : code) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return code;
}

std::string Locale::language() {
    // Checked in this order; an empty value counts as unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return languageOf(value);
    }
    return "en";
}

}  // namespace platform
