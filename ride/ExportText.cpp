/*
 * Makes number texts read from course files fit for XML output: plain number texts pass unchanged,
 * other numeric texts are reformatted, and the rest is stripped of control characters and escaped.
 */
#include "ride/ExportText.h"

#include <cmath>

#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsText.h"

namespace ride {

bool isPlainNumberText(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text) {
        // Only the characters are checked, not their order, so "1-2" also counts as plain.
        const bool ok = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
        if (!ok) return false;
    }
    return true;
}

std::string courseNumberText(const std::string& text) {
    if (isPlainNumberText(text)) return text;
    // Built once, on the first call that needs it.
    static const TFormatSettings fs = core::fileFormatSettings();
    double value = 0;
    if (core::tryStrToFloat(text, value, fs) && std::isfinite(value))
        return TStringUtils::formatShortDoubleLatLon(value, fs);
    // Control characters have no place in XML 1.0, not even as references.
    std::string printable;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') printable += c;
    }
    return TStringUtils::replaceSpecialCharactersForXML(printable);
}

}  // namespace ride
