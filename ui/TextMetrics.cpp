/*
 * Measures text through one replaceable measurer kept in a process-wide slot. The base-class
 * helpers split text with splitTextLines and then call the virtual textWidth and lineHeight of
 * whatever measurer is installed. FakeTextMetrics derives widths from UTF-16 unit counts.
 * current() and setCurrent() share one mutex-guarded slot, which starts out holding a
 * FakeTextMetrics. Replaced measurers are kept alive so that references handed out earlier remain
 * usable.
 */
#include "ui/TextMetrics.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace ui {

namespace {

// UTF-16 code units of UTF-8 text (a 4-byte sequence counts 2; stray bytes count 1).
std::size_t utf16Units(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // A lead byte F0–F7 opens a 4-byte sequence, otherwise E0 and up a 3-byte one, C0 and up a
        // 2-byte one. A sequence counts only when it fits in the text and all its continuation
        // bytes are 10xxxxxx; otherwise the lead byte counts alone. Example: "a€😀" is 1+3+4 bytes
        // and gives 1+1+2 = 4 units.
        std::size_t len = 1;
        if (c >= 0xF0 && c < 0xF8) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        if (len > 1 && i + len <= s.size()) {
            bool ok = true;
            for (std::size_t k = 1; k < len; ++k)
                if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) ok = false;
            if (ok) {
                n += len == 4 ? 2 : 1;
                i += len;
                continue;
            }
        }
        ++n;
        ++i;
    }
    return n;
}

std::mutex& metricsMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<const TextMetrics>& metricsSlot() {
    static std::shared_ptr<const TextMetrics> slot = std::make_shared<FakeTextMetrics>();
    return slot;
}

}  // namespace

// Each break ends a line, and the text after the last break always forms one more line. So ""
// gives one empty line (textHeight of "" is one line height), and "a\r\nb\n" gives "a", "b", "".
std::vector<std::string> splitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(cur));
            cur.clear();
            // CR LF is consumed as a single break, not two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur.push_back(c);
        }
    }
    lines.push_back(std::move(cur));
    return lines;
}

float TextMetrics::textHeight(std::string_view text, const Font& font) const {
    return static_cast<float>(splitTextLines(text).size()) * lineHeight(font);
}

float TextMetrics::blockWidth(std::string_view text, const Font& font) const {
    float w = 0;
    for (const auto& line : splitTextLines(text)) w = std::max(w, textWidth(line, font));
    return w;
}

std::vector<std::string> TextMetrics::wrapLines(std::string_view text, const Font& font, float maxWidth) const {
    std::vector<std::string> out;
    for (const auto& line : splitTextLines(text)) {
        if (maxWidth <= 0 || textWidth(line, font) <= maxWidth) {
            out.push_back(line);
            continue;
        }
        // Example with the fake measurer at size 10 (5 per unit) and maxWidth 30: "aa bb cc" is 40
        // wide. "aa" starts the line, "aa bb" (25) fits, "aa bb cc" (40) does not, so "aa bb" is
        // emitted and "cc" starts the next line.
        std::string cur;
        std::size_t i = 0;
        // Using <= lets the last word, after the final blank or the whole line when there is none,
        // be taken with sp set to the line's end.
        while (i <= line.size()) {
            std::size_t sp = line.find(' ', i);
            if (sp == std::string::npos) sp = line.size();
            std::string word = line.substr(i, sp - i);
            std::string candidate = cur.empty() ? word : cur + " " + word;
            // The !cur.empty() test keeps a too-wide first word on its own line instead of
            // emitting an empty line before it.
            if (!cur.empty() && textWidth(candidate, font) > maxWidth) {
                out.push_back(cur);
                cur = word;
            } else {
                cur = std::move(candidate);
            }
            i = sp + 1;
        }
        out.push_back(cur);
    }
    return out;
}

float TextMetrics::wrappedHeight(std::string_view text, const Font& font, float maxWidth) const {
    return static_cast<float>(wrapLines(text, font, maxWidth).size()) * lineHeight(font);
}

const TextMetrics& TextMetrics::current() {
    std::lock_guard lock(metricsMutex());
    return *metricsSlot();
}

void TextMetrics::setCurrent(std::shared_ptr<const TextMetrics> metrics) {
    std::lock_guard lock(metricsMutex());
    // References handed out earlier stay valid: replaced measurers are kept.
    static std::vector<std::shared_ptr<const TextMetrics>> retired;
    // The old pointer is stored before it is overwritten, and retired is never emptied, so each
    // replaced measurer lives to program end. A null argument installs a fresh fake.
    retired.push_back(metricsSlot());
    metricsSlot() = metrics ? std::move(metrics) : std::make_shared<FakeTextMetrics>();
}

float FakeTextMetrics::textWidth(std::string_view text, const Font& font) const {
    // Example: "Hi" at size 12 is 2 × 12 × 0.5 = 12 wide, or 13.2 when bold; lineHeight for that
    // font gives 15.
    return static_cast<float>(utf16Units(text)) * font.size * (font.bold ? 0.55f : 0.5f);
}

float FakeTextMetrics::lineHeight(const Font& font) const { return font.size * 1.25f; }

}  // namespace ui
