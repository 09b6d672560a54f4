/*
 * Text helpers shared by the platform readers. They look up a value up to the next quote, parse
 * and format dates, and cut an answer's array into object texts.
 */
#include "online/downloads/PlatformText.h"

#include <algorithm>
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

// A date alone gives midnight. With a time, the separator must be a space or "T" and all three
// time fields must be present; a time of 12:00:00 adds 0.5 day.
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

std::vector<std::string> arrayObjects(const std::string& text, const std::string& first) {
    std::vector<std::size_t> starts;
    for (const std::string& cut : {"[" + first, "," + first})
        for (std::size_t at = text.find(cut); at != std::string::npos; at = text.find(cut, at + 1))
            starts.push_back(at + 1);
    std::sort(starts.begin(), starts.end());
    std::vector<std::string> objects;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // Each object ends before the separator of the next one, and the last ends before the
        // final "]". In [{"a":1},{"a":2}] with first {"a": the texts are {"a":1} and {"a":2}.
        std::size_t end = i + 1 < starts.size() ? starts[i + 1] - 1 : text.rfind(']');
        if (end == std::string::npos || end < starts[i]) end = text.size();
        objects.push_back(text.substr(starts[i], end - starts[i]));
    }
    return objects;
}

}  // namespace online::downloads
