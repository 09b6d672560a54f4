#pragma once
// The user's language as the environment gives it.

#include <string>

namespace platform {

class Locale {
public:
    // ISO 639 code of the first set variable of LC_ALL, LC_MESSAGES and LANG, in lower case
    // ("de" for "de_AT.UTF-8"); "en" for "C", "POSIX" and when none is set.
    static std::string language();
    // The same for one locale name.
    static std::string languageOf(const std::string& localeName);
};

}  // namespace platform
