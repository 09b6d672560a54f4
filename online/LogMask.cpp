/*
 * Masks secret values in log text. Each fixed key is searched for twice, once in JSON form and
 * once as key=value, and each value found is replaced in place with the result of
 * core::maskSecret.
 */
#include "online/LogMask.h"

#include <array>
#include <cctype>
#include <string_view>

#include "core/Crypt.h"

namespace online {

namespace {

// Keys match with exact case, which is why both the underscore and the camel-case spellings are
// listed.
constexpr std::array<std::string_view, 8> kSecretKeys = {"access_token",  "refresh_token", "id_token",
                                                         "accessToken",   "refreshToken",  "code",
                                                         "client_secret", "password"};

// Used to skip matches inside longer keys. "code=" inside "zipcode=", "auth_code=" or "x-code=" is
// preceded by a key character and is not masked.
bool keyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// Masks the JSON text values of the key.
void maskJson(std::string& text, std::string_view key) {
    const std::string marker = "\"" + std::string(key) + "\"";
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        std::size_t p = at + marker.size();
        while (p < text.size() && text[p] == ' ') ++p;
        if (p >= text.size() || text[p] != ':') continue;
        ++p;
        while (p < text.size() && text[p] == ' ') ++p;
        // Only quoted string values are masked; numbers, null and objects after the colon are
        // skipped.
        if (p >= text.size() || text[p] != '"') continue;
        const std::size_t start = p + 1;
        const std::size_t end = text.find('"', start);
        if (end == std::string::npos) continue;
        const std::string masked = core::maskSecret(text.substr(start, end - start));
        text.replace(start, end - start, masked);
        // The next search starts after the masked text, never inside it.
        at = start + masked.size();
    }
}

// Masks key=value pairs of query and form texts.
void maskPairs(std::string& text, std::string_view key) {
    const std::string marker = std::string(key) + "=";
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        if (at > 0 && keyChar(text[at - 1])) continue;
        const std::size_t start = at + marker.size();
        std::size_t end = start;
        // A value ends at "&", a blank, a quote, CR, LF or the end of the text.
        while (end < text.size() && text[end] != '&' && text[end] != ' ' && text[end] != '"' &&
               text[end] != '\r' && text[end] != '\n')
            ++end;
        // An empty value is left as it is.
        if (end == start) continue;
        const std::string masked = core::maskSecret(text.substr(start, end - start));
        text.replace(start, end - start, masked);
        at = start + masked.size();
    }
}

}  // namespace

std::string maskSecrets(const std::string& text) {
    std::string out = text;
    for (std::string_view key : kSecretKeys) {
        maskJson(out, key);
        maskPairs(out, key);
    }
    return out;
}

}  // namespace online
