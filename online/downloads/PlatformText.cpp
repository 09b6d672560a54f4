#include "online/downloads/PlatformText.h"

#include <cstdio>
#include <stdexcept>

#include "core/FormatSettings.h"
#include "core/Numbers.h"

namespace online::downloads {

std::string textAfter(const std::string& entry, const std::string& key) {
    const std::size_t at = entry.find(key);
    if (at == std::string::npos) return {};
    const std::size_t start = at + key.size();
    const std::size_t end = entry.find('"', start);
    return entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TDateTime plannedDate(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char sep = 0;
    TDateTime day = 0;
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &y, &mo, &d, &sep, &h, &mi, &s);
    if (n < 3 || !core::tryEncodeDate(y, mo, d, day)) throw std::runtime_error("'" + text + "' is not a valid date");
    if (n == 3) return day;
    if ((sep != ' ' && sep != 'T') || n < 6 || h > 23 || mi > 59 || s > 59)
        throw std::runtime_error("'" + text + "' is not a valid date");
    return day + (h * 3600 + mi * 60 + s) / 86400.0;
}

std::string isoDay(TDateTime day) { return core::formatDateTime("yyyy-mm-dd", day, core::fileFormatSettings()); }

}  // namespace online::downloads
