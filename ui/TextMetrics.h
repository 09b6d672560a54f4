#pragma once
// Text measurement. The backend registers the real measurer; tests use the
// deterministic fake.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct Font {
    std::string family;  // empty: the program's default family
    float size = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    friend bool operator==(const Font&, const Font&) = default;
};

class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // Width of one line of text (no line breaks honoured).
    virtual float textWidth(std::string_view text, const Font& font) const = 0;
    // Height of one line of text in that font.
    virtual float lineHeight(const Font& font) const = 0;

    // Height of the text: its lines (CR LF, LF or CR break lines) times the line height.
    float textHeight(std::string_view text, const Font& font) const;
    // Width of the widest line.
    float blockWidth(std::string_view text, const Font& font) const;
    // Lines after breaking at line breaks and, when maxWidth > 0, wrapping at blanks so that
    // no line is wider than maxWidth (a single word wider than that stands on its own line).
    std::vector<std::string> wrapLines(std::string_view text, const Font& font, float maxWidth) const;
    // Height of the wrapped text.
    float wrappedHeight(std::string_view text, const Font& font, float maxWidth) const;

    // The measurer in use (the fake until a backend registers one).
    static const TextMetrics& current();
    static void setCurrent(std::shared_ptr<const TextMetrics> metrics);
};

// Deterministic measurer: every UTF-16 code unit is 0.5 x size wide (0.55 x size bold),
// a line is 1.25 x size high.
class FakeTextMetrics : public TextMetrics {
public:
    float textWidth(std::string_view text, const Font& font) const override;
    float lineHeight(const Font& font) const override;
};

// Splits text at CR LF, LF or CR.
std::vector<std::string> splitTextLines(std::string_view text);

}  // namespace ui
