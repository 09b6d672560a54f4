/*
 * Painting and state changes for the built-in controls: shapes, plain and rich text, memos, edits,
 * combo boxes, check and radio boxes, buttons, images, track bars, tabs, progress indicators,
 * lines, popup menus and native views. Each paint method sets the canvas fill, stroke or font it
 * needs right before drawing and scales every draw by absoluteOpacity(). The value setters of
 * TimeEdit, DateEdit, ComboBox, CheckBox, RadioButton, TrackBar and TabControl ignore an unchanged
 * value, then store it, repaint and fire onChange. Typed edits snapshot their text at the first
 * keystroke, so commit() fires onChange only when the text really differs. Drop-downs, popup menus
 * and native view requests are passed to optional hooks on App::instance().
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/MyLog.h"
#include "ui/App.h"
#include "ui/Control.h"

namespace ui {

namespace {

// Counts UTF-16 code units in UTF-8 text by counting lead bytes. For example, "a", a two-byte
// letter and a four-byte emoji give 1 + 1 + 2 = 4.
std::size_t utf16Count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Continuation bytes (10xxxxxx) belong to the character already counted.
        if ((c & 0xC0) == 0x80) continue;
        // A lead byte of 0xF0 or above starts a four-byte sequence, which needs a surrogate pair
        // in UTF-16.
        n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

// Days since 1899-12-30 -> year, month, day (proleptic Gregorian).
void civilFromDays(long long z, int& y, int& m, int& d) {
    z += 693899;  // day 0 (1899-12-30) to days since 0000-03-01
    // Floor division, so negative day counts fall into the earlier 400-year era of 146097 days.
    // Trace for z = 0: z becomes 693899, era 4, doe 109511, yoe 299, doy 304, mp 9, which gives
    // day 30, month 12 and year 1899.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long yy = yoe + era * 400;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Years are counted from March, so mp 10 and 11 are January and February, and the next line
    // moves those months into the following calendar year.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2 ? 1 : 0));
}

// Formats YYYY, MM, DD, hh, mm, ss of a date-time value.
std::string formatDateTime(TDateTime v, const std::string& format) {
    // Floor rather than truncation, so a negative value still leaves a time-of-day fraction in [0,
    // 1).
    const double days = std::floor(v);
    long long ms = std::llround((v - days) * 86400000.0);
    // Rounding a fraction just below 1 can reach a full day; clamping keeps the time at 23:59:59
    // instead of letting h become 24.
    if (ms >= 86400000) ms = 86399999;
    int y, mo, d;
    civilFromDays(static_cast<long long>(days), y, mo, d);
    const int h = static_cast<int>(ms / 3600000), mi = static_cast<int>(ms / 60000 % 60),
              s = static_cast<int>(ms / 1000 % 60);
    std::string out;
    char buf[8];
    // Each position either matches one token, which is replaced by its zero-padded value, or
    // copies one character.
    for (std::size_t i = 0; i < format.size();) {
        auto take = [&](const char* token, int value, int width) {
            const std::size_t n = std::char_traits<char>::length(token);
            if (format.compare(i, n, token) != 0) return false;
            std::snprintf(buf, sizeof buf, "%0*d", width, value);
            out += buf;
            i += n;
            return true;
        };
        // The tokens are case-sensitive and tried in this order, so "MM" is the month and "mm" the
        // minute. Example: value 0.5 with "YYYY-MM-DD hh:mm" gives "1899-12-30 12:00".
        if (take("YYYY", y, 4) || take("MM", mo, 2) || take("DD", d, 2) || take("hh", h, 2) || take("mm", mi, 2) ||
            take("ss", s, 2))
            continue;
        out += format[i++];
    }
    return out;
}

// Sets the canvas font and a solid fill in the text color, then draws. Callers therefore need no
// setup of their own.
void paintText(Canvas& canvas, const RectF& r, const std::string& text, const Font& font, Color color,
               const TextDrawOptions& options, float opacity) {
    // Empty text draws nothing and leaves the canvas font and fill as they were.
    if (text.empty()) return;
    canvas.font = font;
    canvas.fill = Fill{BrushKind::Solid, color, color, false};
    canvas.fillText(r, text, options, opacity);
}

}  // namespace

// ---- Shapes

RectF Shape::shapeRect() const {
    RectF r = localRect();
    // Insets by half the stroke thickness on every side, so a stroke centred on the edge stays
    // within the local rect. For example, thickness 2 insets by 1.
    if (stroke.visible()) r = r.inflated(-stroke.thickness / 2, -stroke.thickness / 2);
    return r;
}

void Shape::paint(Canvas& canvas) {
    canvas.fill = fill;
    canvas.stroke = stroke;
    const float o = absoluteOpacity();
    // The fill is drawn before the stroke, so the outline lies on top.
    if (fill.kind != BrushKind::None) canvas.fillRect(shapeRect(), 0, 0, kAllCorners, o);
    if (stroke.visible()) canvas.drawRect(shapeRect(), 0, 0, kAllCorners, o);
}

void Rectangle::paint(Canvas& canvas) {
    canvas.fill = fill;
    canvas.stroke = stroke;
    const float o = absoluteOpacity();
    const RectF r = shapeRect();
    if (fill.kind != BrushKind::None) canvas.fillRect(r, xRadius, yRadius, corners, o);
    if (!stroke.visible()) return;
    // With only some sides selected, plain lines are drawn along those edges, and the corner radii
    // then apply only to the fill.
    if (sides == kAllSides) {
        canvas.drawRect(r, xRadius, yRadius, corners, o);
    } else {
        if (sides & SideTop) canvas.drawLine({r.left, r.top}, {r.right, r.top}, o);
        if (sides & SideBottom) canvas.drawLine({r.left, r.bottom}, {r.right, r.bottom}, o);
        if (sides & SideLeft) canvas.drawLine({r.left, r.top}, {r.left, r.bottom}, o);
        if (sides & SideRight) canvas.drawLine({r.right, r.top}, {r.right, r.bottom}, o);
    }
}

void Ellipse::paint(Canvas& canvas) {
    canvas.fill = fill;
    canvas.stroke = stroke;
    const float o = absoluteOpacity();
    if (fill.kind != BrushKind::None) canvas.fillEllipse(shapeRect(), o);
    if (stroke.visible()) canvas.drawEllipse(shapeRect(), o);
}

// ---- Text controls

void TextControl::setText(std::string newText) {
    text = std::move(newText);
    // Resizes before repainting, so the repaint already uses the new bounds.
    applyAutoSize();
    repaint();
}

// Starts from textSettings.font. The style's "text" element overrides only the parts enabled in
// styledSettings, and its family is used only when it is non-empty.
Font TextControl::effectiveFont() const {
    Font f = textSettings.font;
    const Style* s = appliedStyle();
    const StyleElement* e = s ? s->find("text") : nullptr;
    if (e && e->font) {
        if ((styledSettings & StyledFamily) && !e->font->family.empty()) f.family = e->font->family;
        if (styledSettings & StyledSize) f.size = e->font->size;
        if (styledSettings & StyledStyle) {
            f.bold = e->font->bold;
            f.italic = e->font->italic;
        }
    }
    return f;
}

// The style's font color wins only when the StyledFontColor bit is set and the style's "text"
// element defines a color. Otherwise settings.fontColor is used.
Color styledFontColor(const Control& control, const TextSettings& settings, unsigned styledSettings) {
    const Style* s = control.appliedStyle();
    const StyleElement* e = s ? s->find("text") : nullptr;
    if ((styledSettings & StyledFontColor) && e && e->fontColor) return *e->fontColor;
    return settings.fontColor;
}

Color TextControl::effectiveFontColor() const { return styledFontColor(*this, textSettings, styledSettings); }

SizeF TextControl::textSize() const {
    const TextMetrics& m = TextMetrics::current();
    const Font f = effectiveFont();
    // Wrapping applies only with a positive width. The size is then the widest wrapped line by the
    // number of lines times the line height.
    if (textSettings.wordWrap && width > 0) {
        float w = 0;
        const auto lines = m.wrapLines(text, f, width);
        for (const auto& l : lines) w = std::max(w, m.textWidth(l, f));
        return {w, static_cast<float>(lines.size()) * m.lineHeight(f)};
    }
    return {m.blockWidth(text, f), m.textHeight(text, f)};
}

void TextControl::applyAutoSize() {
    // TabItems are skipped; their local rect comes from their TabControl's content rect instead.
    if (!autoSize || kind() == Kind::TabItem) return;
    const SizeF s = textSize();
    // With word wrap the current width is kept, since the wrapping depends on it, and only the
    // height follows the text.
    if (textSettings.wordWrap) setSize(width, s.height);
    else setSize(s.width, s.height);
}

// The frame and fill of the edit's style background (a plain frame without one), then
// its text, masked for a password, or its prompt while empty.
static void paintEdit(Canvas& canvas, const Edit& edit) {
    const float o = edit.absoluteOpacity();
    const StyleElement* bg = edit.appliedStyle() ? edit.appliedStyle()->find("background") : nullptr;
    // The half-pixel inset keeps the 1-wide frame stroke inside the control's bounds.
    const RectF frame = edit.localRect().inflated(-0.5f, -0.5f);
    if (bg) {
        // The background is inset by the style element's margins; the brace form takes left, top,
        // right, bottom.
        const RectF r{frame.left + bg->margins.left, frame.top + bg->margins.top, frame.right - bg->margins.right,
                      frame.bottom - bg->margins.bottom};
        canvas.fill = bg->fill;
        canvas.stroke = bg->stroke;
        // The style element's own opacity multiplies the control's absolute opacity.
        if (bg->fill.kind != BrushKind::None) canvas.fillRect(r, bg->xRadius, bg->yRadius, bg->corners, o * bg->opacity);
        if (bg->stroke.visible()) canvas.drawRect(r, bg->xRadius, bg->yRadius, bg->corners, o * bg->opacity);
    } else {
        canvas.stroke = Stroke{BrushKind::Solid, 0xFF808080, 1, DashStyle::Solid};
        canvas.drawRect(frame, 2, 2, kAllCorners, o);
    }
    std::string shown = edit.text;
    Color color = edit.effectiveFontColor();
    // The password check comes first, so an empty password field shows neither bullets nor the
    // prompt.
    if (edit.password) {
        shown.clear();
        // One bullet per UTF-16 unit, so a four-byte character shows as two bullets.
        for (std::size_t i = 0; i < utf16Count(edit.text); ++i) shown += "\u2022";
    } else if (edit.text.empty() && !edit.textPrompt.empty()) {
        shown = edit.textPrompt;
        color = 0xFF808080;
    }
    const TextAlign h = edit.textSettings.hAlign;
    paintText(canvas, edit.localRect().inflated(-4, 0), shown, edit.effectiveFont(), color,
              {h, edit.textSettings.vAlign, false}, o);
}

void TextControl::paint(Canvas& canvas) {
    // Relies on kind() matching the real type to make the downcast valid.
    if (kind() == Kind::Edit) {
        paintEdit(canvas, static_cast<const Edit&>(*this));
        return;
    }
    paintText(canvas, textRect(), text, effectiveFont(), effectiveFontColor(),
              {textSettings.hAlign, textSettings.vAlign, textSettings.wordWrap}, absoluteOpacity());
}

// ---- Rich label

namespace {

// Decodes only the six entities in the table. Any other '&' is copied as is, and decoding is a
// single pass, so "&amp;lt;" becomes "&lt;", not "<".
std::string decodeEntities(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            static const std::pair<const char*, const char*> kEntities[] = {
                {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}, {"&#39;", "'"}};
            bool done = false;
            for (const auto& [ent, rep] : kEntities) {
                const std::size_t n = std::char_traits<char>::length(ent);
                if (s.compare(i, n, ent) == 0) {
                    out += rep;
                    // Lands on the entity's last character, because the loop's ++i then steps past
                    // it.
                    i += n - 1;
                    done = true;
                    break;
                }
            }
            if (done) continue;
        }
        out += s[i];
    }
    return out;
}

std::string lower(std::string s) {
    // The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Value of attribute `attr` in a tag body (quoted with " or ').
std::string attribute(const std::string& tag, const std::string& attr) {
    // Matching is case-insensitive on a lowered copy. tolower keeps the length, so positions found
    // in l index the original tag, and the value keeps its case.
    const std::string l = lower(tag);
    std::size_t p = l.find(attr + "=");
    if (p == std::string::npos) return {};
    p += attr.size() + 1;
    if (p >= tag.size()) return {};
    const char q = tag[p];
    // A quoted value runs to the matching quote, or to the end of the tag if that quote is
    // missing. Example: "font color='red'" gives "red".
    if (q == '"' || q == '\'') {
        const std::size_t e = tag.find(q, p + 1);
        return tag.substr(p + 1, e == std::string::npos ? std::string::npos : e - p - 1);
    }
    // An unquoted value stops at the first space or '>'.
    const std::size_t e = tag.find_first_of(" >", p);
    return tag.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

}  // namespace

// Splits the HTML-like text into runs with uniform formatting. Tags change the current run state,
// and the text between tags is collected in pending.
std::vector<RichLabel::Run> RichLabel::runs() const {
    std::vector<Run> out;
    Run cur;
    cur.color = effectiveFontColor();
    cur.bold = effectiveFont().bold;
    std::vector<Color> colors;
    std::string pending;
    // A run is emitted for pending text, or for a line break even when no text precedes it, so
    // consecutive <br> tags each give an empty line.
    auto flush = [&](bool lineBreak) {
        if (!pending.empty() || lineBreak) {
            Run r = cur;
            r.text = decodeEntities(pending);
            r.lineBreak = lineBreak;
            out.push_back(std::move(r));
            pending.clear();
        }
    };
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            const std::size_t e = text.find('>', i);
            // An unclosed '<' and everything after it are kept as literal text.
            if (e == std::string::npos) {
                pending += text.substr(i);
                break;
            }
            const std::string tag = text.substr(i + 1, e - i - 1);
            std::string tname = lower(tag.substr(0, tag.find(' ')));
            // Only the word before the first space names the tag, and a trailing '/' is dropped,
            // so "<br/>" and "<br />" both read as "br".
            if (!tname.empty() && tname.back() == '/') tname.pop_back();
            // Flushing before the tag is applied keeps the earlier text in the earlier formatting.
            // Unknown tags still split runs but change nothing else.
            flush(tname == "br");
            // A closing </b> restores the control's own boldness rather than false.
            if (tname == "b") cur.bold = true;
            else if (tname == "/b") cur.bold = effectiveFont().bold;
            else if (tname == "i") cur.italic = true;
            else if (tname == "/i") cur.italic = false;
            else if (tname == "u") cur.underline = true;
            else if (tname == "/u") cur.underline = false;
            else if (tname == "font") {
                // The previous color is pushed even when the color attribute fails to parse, so
                // the matching </font> still pops the right entry.
                colors.push_back(cur.color);
                if (auto c = parseColor(attribute(tag, "color"))) cur.color = *c;
            } else if (tname == "/font") {
                // An unmatched </font> leaves the color unchanged.
                if (!colors.empty()) {
                    cur.color = colors.back();
                    colors.pop_back();
                }
            } else if (tname == "a") {
                cur.link = attribute(tag, "href");
            } else if (tname == "/a") {
                cur.link.clear();
            }
            i = e + 1;
        } else {
            pending += text[i++];
        }
    }
    // Emits any text after the last tag.
    flush(false);
    return out;
}

std::string RichLabel::plainText() const {
    std::string s;
    for (const auto& r : runs()) {
        s += r.text;
        // Each line break becomes CRLF after its run's text.
        if (r.lineBreak) s += "\r\n";
    }
    return s;
}

// Draws the runs left to right on one line each, without wrapping. Each run is measured with its
// own bold, italic and underline, and a run with a link uses linkColor.
void RichLabel::paint(Canvas& canvas) {
    const TextMetrics& m = TextMetrics::current();
    Font f = effectiveFont();
    float px = 0, py = 0;
    const float o = absoluteOpacity();
    for (const auto& r : runs()) {
        f.bold = r.bold;
        f.italic = r.italic;
        f.underline = r.underline;
        const float w = m.textWidth(r.text, f);
        paintText(canvas, RectF::fromXYWH(px, py, w, m.lineHeight(f)), r.text, f,
                  r.link.empty() ? r.color : linkColor, {TextAlign::Leading, TextAlign::Leading, false}, o);
        px += w;
        if (r.lineBreak) {
            px = 0;
            // The next line starts one line height of the breaking run's font lower.
            py += m.lineHeight(f);
        }
    }
}

// ---- Memo

std::string Memo::text() const {
    // Joins the lines with CRLF, with none after the last line; no lines give "".
    std::string s;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) s += "\r\n";
        s += lines[i];
    }
    return s;
}

void Memo::setText(std::string_view newText) {
    // Empty text gives no lines at all, not one empty line.
    if (newText.empty()) lines.clear();
    else lines = splitTextLines(newText);
    repaint();
    fire(onChange);
}

// Unlike setText, adding a line fires no onChange.
void Memo::addLine(std::string line) {
    lines.push_back(std::move(line));
    repaint();
}

// Also resets scrolling, but fires no onChange.
void Memo::clear() {
    lines.clear();
    scrollY = 0;
    repaint();
}

float Memo::contentHeight() const {
    const TextMetrics& m = TextMetrics::current();
    float h = 0;
    // Sums the height of each line, wrapped to the control's width when wordWrap is on.
    for (const auto& l : lines) h += wordWrap ? m.wrappedHeight(l, textSettings.font, width) : m.lineHeight(textSettings.font);
    return h;
}

void Memo::scrollToEnd() {
    // Scrolls so the last line meets the bottom edge, or to 0 when everything fits. Example:
    // content 300 high in a memo 100 high gives scrollY 200.
    scrollY = std::max(0.0f, contentHeight() - height);
    repaint();
}

void Memo::paint(Canvas& canvas) {
    const TextMetrics& m = TextMetrics::current();
    const float lh = m.lineHeight(textSettings.font);
    // Lines are laid out from -scrollY, so scrolled-off lines still advance py without being
    // drawn.
    float py = -scrollY;
    const float o = absoluteOpacity();
    const Color color = styledFontColor(*this, textSettings, styledSettings);
    // The style's background, behind the text.
    if (const StyleElement* bg = appliedStyle() ? appliedStyle()->find("background") : nullptr) {
        const RectF r{bg->margins.left, bg->margins.top, width - bg->margins.right, height - bg->margins.bottom};
        canvas.fill = bg->fill;
        canvas.stroke = bg->stroke;
        if (bg->fill.kind != BrushKind::None) canvas.fillRect(r, bg->xRadius, bg->yRadius, bg->corners, o * bg->opacity);
        if (bg->stroke.visible()) canvas.drawRect(r, bg->xRadius, bg->yRadius, bg->corners, o * bg->opacity);
    }
    // The background is drawn before the clip; the clip confines only the text to the control.
    canvas.save();
    canvas.clipRect(localRect());
    for (const auto& l : lines) {
        const auto wrapped = wordWrap ? m.wrapLines(l, textSettings.font, width) : std::vector<std::string>{l};
        for (const auto& part : wrapped) {
            // Draws only parts that overlap the visible band [0, height).
            if (py + lh > 0 && py < height)
                paintText(canvas, RectF::fromXYWH(0, py, width, lh), part, textSettings.font, color,
                          {TextAlign::Leading, TextAlign::Leading, false}, o);
            py += lh;
        }
    }
    canvas.restore();
}

// ---- Edits

Edit::Edit(std::string controlName, Kind kind) : TextControl(std::move(controlName), kind) { canFocus = true; }

void Edit::userTyped(std::string newText) {
    if (readOnly) return;
    // A maxLength of 0 or less means no limit. Otherwise text longer than maxLength UTF-16 units
    // is rejected whole and the old text stays.
    if (maxLength > 0 && utf16Count(newText) > static_cast<std::size_t>(maxLength)) return;
    // Only the first keystroke since the last commit stores the text to compare against.
    if (!typed_) {
        before_ = text;
        typed_ = true;
    }
    text = std::move(newText);
    repaint();
    // Fires on every accepted keystroke; onChange waits for commit().
    fire(onChangeTracking);
}

void Edit::commit() {
    if (!typed_) return;
    typed_ = false;
    // Typing back to the original text ends the edit with no onChange.
    if (text != before_) fire(onChange);
}

void TimeEdit::setTime(TDateTime value) {
    if (value == time_) return;
    time_ = value;
    repaint();
    fire(onChange);
}

void TimeEdit::paint(Canvas& canvas) {
    paintText(canvas, localRect(), formatDateTime(time_, format), textSettings.font,
              styledFontColor(*this, textSettings, styledSettings),
              {TextAlign::Leading, TextAlign::Center, false}, absoluteOpacity());
}

void DateEdit::setDate(TDateTime value) {
    if (value == date_) return;
    date_ = value;
    repaint();
    fire(onChange);
}

void DateEdit::paint(Canvas& canvas) {
    // The field's frame, as the edits and combos draw it; a date of 0 or less is no date:
    // the field stays empty inside.
    canvas.stroke = Stroke{BrushKind::Solid, 0xFF808080, 1, DashStyle::Solid};
    canvas.drawRect(localRect().inflated(-0.5f, -0.5f), 2, 2, kAllCorners, absoluteOpacity());
    if (date_ <= 0) return;
    paintText(canvas, localRect(), formatDateTime(date_, format), textSettings.font,
              styledFontColor(*this, textSettings, styledSettings),
              {TextAlign::Leading, TextAlign::Center, false}, absoluteOpacity());
}

// ---- Combo boxes

ComboBox::ComboBox(std::string controlName, Kind kind) : Control(std::move(controlName), kind) { canFocus = true; }

void ComboBox::setItemIndex(int index) {
    // Any index outside [-1, count) becomes -1 (no selection). For example, 5 on a three-item list
    // clears the selection and fires onChange if one was set.
    if (index < -1 || index >= count()) index = -1;
    if (index == itemIndex_) return;
    itemIndex_ = index;
    repaint();
    fire(onChange);
}

void ComboBox::addItem(std::string itemText, std::any object) {
    // Adding an item does not repaint or change the selection.
    items.push_back(ListItem{std::move(itemText), std::move(object), 0});
}

void ComboBox::clear() {
    // Resets the selection without firing onChange.
    items.clear();
    itemIndex_ = -1;
    repaint();
}

std::string ComboBox::selectedText() const {
    return itemIndex_ >= 0 && itemIndex_ < count() ? items[itemIndex_].text : std::string();
}

int ComboBox::indexOf(std::string_view itemText) const {
    for (int i = 0; i < count(); ++i)
        if (items[i].text == itemText) return i;
    return -1;
}

void ComboBox::dropDown() {
    // A disabled combo does nothing; otherwise onPopup fires before the app's drop-down hook runs.
    if (!isEnabledEffective()) return;
    fire(onPopup);
    if (auto& hook = App::instance().hooks.dropDown) hook(*this);
}

void ComboBox::paint(Canvas& canvas) {
    canvas.stroke = Stroke{BrushKind::Solid, 0xFF808080, 1, DashStyle::Solid};
    canvas.drawRect(localRect().inflated(-0.5f, -0.5f), 2, 2, kAllCorners, absoluteOpacity());
    paintText(canvas, localRect().inflated(-4, 0), selectedText(), textSettings.font,
              styledFontColor(*this, textSettings, styledSettings),
              {TextAlign::Leading, TextAlign::Center, false}, absoluteOpacity());
}

void ComboEdit::selectItem(int index) {
    // An invalid index leaves the text as it is but still clears the selection.
    if (index >= 0 && index < count()) text = items[index].text;
    setItemIndex(index);
}

// Unlike Edit::userTyped, this has no readOnly or maxLength check.
void ComboEdit::userTyped(std::string newText) {
    if (!typed_) {
        before_ = text;
        typed_ = true;
    }
    text = std::move(newText);
    repaint();
    fire(onChangeTracking);
}

void ComboEdit::commit() {
    if (!typed_) return;
    typed_ = false;
    if (text != before_) fire(onChange);
}

void ComboEdit::paint(Canvas& canvas) {
    canvas.stroke = Stroke{BrushKind::Solid, 0xFF808080, 1, DashStyle::Solid};
    canvas.drawRect(localRect().inflated(-0.5f, -0.5f), 2, 2, kAllCorners, absoluteOpacity());
    paintText(canvas, localRect().inflated(-4, 0), text, textSettings.font,
              styledFontColor(*this, textSettings, styledSettings),
              {TextAlign::Leading, TextAlign::Center, false}, absoluteOpacity());
}

// ---- Check and radio boxes

void CheckBox::setChecked(bool value) {
    if (value == checked_) return;
    checked_ = value;
    repaint();
    fire(onChange);
}

void CheckBox::click() {
    if (!isEnabledEffective()) return;
    // onChange, fired by setChecked, comes before onClick.
    setChecked(!checked_);
    fire(onClick);
}

namespace {
void paintBox(Canvas& canvas, TextControl& c, bool checked, bool round) {
    const float o = c.absoluteOpacity();
    // The box is at most 16 wide and is centred vertically. Example: height 24 gives s 16 and a 15
    // x 15 box at y 4.5.
    const float s = std::min(16.0f, c.height);
    const RectF box = RectF::fromXYWH(0.5f, (c.height - s) / 2 + 0.5f, s - 1, s - 1);
    canvas.stroke = Stroke{BrushKind::Solid, c.effectiveFontColor(), 1, DashStyle::Solid};
    if (round) canvas.drawEllipse(box, o);
    else canvas.drawRect(box, 2, 2, kAllCorners, o);
    if (checked) {
        canvas.fill = Fill{BrushKind::Solid, 0xFFDF2D8E, 0xFFDF2D8E, false};
        // The check mark is the box inset by 3 on each side, filled with a fixed accent color.
        const RectF inner = box.inflated(-3, -3);
        if (round) canvas.fillEllipse(inner, o);
        else canvas.fillRect(inner, 1, 1, kAllCorners, o);
    }
    // The caption starts 4 past the box and ends at the control's right edge; the brace form takes
    // left, top, right, bottom.
    paintText(canvas, RectF{s + 4, 0, c.width, c.height}, c.text, c.effectiveFont(), c.effectiveFontColor(),
              {TextAlign::Leading, TextAlign::Center, c.textSettings.wordWrap}, o);
}
}  // namespace

void CheckBox::paint(Canvas& canvas) { paintBox(canvas, *this, checked_, false); }

// Checking a button first unchecks the others of its group; unchecking touches no one else.
void RadioButton::setChecked(bool value) {
    if (value == checked_) return;
    if (value) {
        // Uncheck the others of the group first.
        std::vector<RadioButton*> group;
        // Collects radio buttons with the same groupName among the children of c, leaving out this
        // one.
        std::function<void(Control*)> collect = [&](Control* c) {
            for (Control* ch : c->children()) {
                if (ch->kind() == Kind::RadioButton && ch != this) {
                    auto* rb = static_cast<RadioButton*>(ch);
                    if (rb->groupName == groupName) group.push_back(rb);
                }
                // Named groups are searched through every level; unnamed groups only among direct
                // siblings.
                if (!groupName.empty()) collect(ch);
            }
        };
        if (groupName.empty()) {
            if (parent()) collect(parent());
        } else {
            // A named group spans the whole tree under root().
            collect(root());
        }
        // Each unchecked button fires its own onChange before this button's onChange.
        for (RadioButton* rb : group) rb->setChecked(false);
    }
    checked_ = value;
    repaint();
    fire(onChange);
}

void RadioButton::click() {
    if (!isEnabledEffective()) return;
    // Clicking an already checked button changes nothing, but onClick still fires.
    setChecked(true);
    fire(onClick);
}

void RadioButton::paint(Canvas& canvas) { paintBox(canvas, *this, checked_, true); }

// ---- Buttons

Button::Button(std::string controlName, Kind kind) : TextControl(std::move(controlName), kind) {
    canFocus = true;
    textSettings.hAlign = TextAlign::Center;
}

void Button::setBitmapName(const std::string& imageName) {
    bitmapName = imageName;
    // The lookup may find nothing; paint then skips the picture.
    bitmap = ImageBook::shared().find(imageName);
    repaint();
}

void Button::click() {
    if (!isEnabledEffective()) return;
    // Only staysPressed buttons toggle isDown on a click.
    if (staysPressed) isDown = !isDown;
    fire(onClick);
}

void Button::paint(Canvas& canvas) {
    const float o = absoluteOpacity();
    if (const StyleElement* bg = appliedStyle() ? appliedStyle()->find("background") : nullptr) {
        const RectF r{bg->margins.left, bg->margins.top, width - bg->margins.right, height - bg->margins.bottom};
        float rx = bg->xRadius;
        float ry = bg->yRadius;
        // A CornerButton's own radii, when set, replace the style's.
        if (kind() == Kind::CornerButton) {
            const auto* corner = static_cast<const CornerButton*>(this);
            rx = corner->xRadius.value_or(rx);
            ry = corner->yRadius.value_or(ry);
        }
        canvas.fill = bg->fill;
        canvas.stroke = bg->stroke;
        if (bg->fill.kind != BrushKind::None) canvas.fillRect(r, rx, ry, bg->corners, o * bg->opacity);
        if (bg->stroke.visible()) canvas.drawRect(r, rx, ry, bg->corners, o * bg->opacity);
    }
    if (bitmap && !bitmap->isEmpty()) {
        // Beside a caption (or caption labels inside) the picture stands at the left edge, so
        // that the two never overlap.
        const bool captioned = !text.empty() || !children().empty();
        // With a caption the picture fits the height less 8; without one it fits the smaller side
        // and is centred horizontally.
        const float room = captioned ? std::max(0.0f, height - 8) : std::min(width, height);
        // The picture is only ever scaled down. Example: a 32 x 32 bitmap on a captioned button 24
        // high gives s 16, scale 0.5, drawn 16 x 16 at (6, 4).
        const float s = std::min(room, static_cast<float>(bitmap->width()));
        const float scale = s / static_cast<float>(bitmap->width());
        const float bh = bitmap->height() * scale;
        const float left = captioned ? 6 : (width - s) / 2;
        canvas.drawBitmap(*bitmap, RectF::fromXYWH(0, 0, bitmap->width(), bitmap->height()),
                          RectF::fromXYWH(left, (height - bh) / 2, s, bh), o);
    }
    // The caption is drawn last, on top of the background and picture.
    TextControl::paint(canvas);
}

// ---- Images

const char* imageStateSuffix(ImageState state) {
    // The letter is appended to stateImageBase to name a per-state image.
    switch (state) {
        case ImageState::Active: return "A";
        case ImageState::Disabled: return "D";
        case ImageState::Hover: return "H";
        case ImageState::Pressed: return "F";
        case ImageState::Greyed: return "G";
    }
    // Reached only for a value outside the listed enumerators.
    return "A";
}

void Image::setBitmapName(const std::string& imageName) {
    bitmapName = imageName;
    bitmap = ImageBook::shared().find(imageName);
    repaint();
}

// Example: base "btn" with Hover loads "btnH".
void Image::setImageState(ImageState state) { setBitmapName(stateImageBase + imageStateSuffix(state)); }

// Where the bitmap is drawn, by wrapMode. Without a non-empty bitmap it returns an empty rect.
RectF Image::imageRect() const {
    if (!bitmap || bitmap->isEmpty()) return {};
    const float bw = static_cast<float>(bitmap->width()), bh = static_cast<float>(bitmap->height());
    switch (wrapMode) {
        case WrapMode::Original: return RectF::fromXYWH(0, 0, bw, bh);
        case WrapMode::Stretch:
        case WrapMode::Tile: return localRect();
        case WrapMode::Center: return RectF::fromXYWH((width - bw) / 2, (height - bh) / 2, bw, bh);
        case WrapMode::Fit: {
            // Fit scales up or down by the smaller ratio and centres. Example: a 20 x 20 bitmap in
            // 100 x 50 gives scale 2.5, 50 x 50 at (25, 0).
            const float s = std::min(width / bw, height / bh);
            return RectF::fromXYWH((width - bw * s) / 2, (height - bh * s) / 2, bw * s, bh * s);
        }
    }
    return localRect();
}

void Image::paint(Canvas& canvas) {
    if (!bitmap || bitmap->isEmpty()) return;
    canvas.drawBitmap(*bitmap, RectF::fromXYWH(0, 0, bitmap->width(), bitmap->height()), imageRect(),
                      absoluteOpacity());
}

// ---- Track bar

float TrackBar::constrain(float v) const {
    // Clamps to [min_, max_] and, when frequency_ is positive, snaps to the nearest step counted
    // from min_.
    v = std::clamp(v, min_, max_);
    if (frequency_ > 0) {
        v = min_ + std::round((v - min_) / frequency_) * frequency_;
        // Snapping can overshoot: min 0, max 10, step 4 rounds 10 to 12, which is clamped back to
        // 10.
        v = std::clamp(v, min_, max_);
    }
    return v;
}

void TrackBar::setMin(float v) {
    min_ = v;
    // Raising min_ past max_ drags max_ along, so min_ <= max_ always holds.
    if (max_ < min_) max_ = min_;
    // Constrains the stored value to the new range; this may fire onChange.
    setValue(value_);
}

void TrackBar::setMax(float v) {
    max_ = v;
    if (min_ > max_) min_ = max_;
    setValue(value_);
}

void TrackBar::setFrequency(float v) {
    frequency_ = std::max(0.0f, v);
    setValue(value_);
}

void TrackBar::setValue(float v) {
    v = constrain(v);
    // No event when the constrained value equals the current one.
    if (v == value_) return;
    value_ = v;
    repaint();
    fire(onChange);
}

// Maps a position along the bar linearly onto the range. Example: width 200, position 50, range 0
// to 100 gives 25.
void TrackBar::userMoved(float localPos) {
    if (!isEnabledEffective()) return;
    const float len = orientation == Orientation::Horizontal ? width : height;
    if (len <= 0) return;
    const float f = std::clamp(localPos / len, 0.0f, 1.0f);
    const float before = value_;
    setValue(min_ + f * (max_ - min_));
    // onTracking fires after onChange, and only if the value moved.
    if (value_ != before) fire(onTracking);
}

void TrackBar::paint(Canvas& canvas) {
    const float o = absoluteOpacity();
    // An empty range draws the thumb at the start.
    const float f = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0;
    canvas.stroke = Stroke{BrushKind::Solid, 0xFF808080, 4, DashStyle::Solid};
    if (orientation == Orientation::Horizontal) {
        canvas.drawLine({0, height / 2}, {width, height / 2}, o);
        canvas.fill = Fill{BrushKind::Solid, 0xFFDF2D8E, 0xFFDF2D8E, false};
        // A 16 x 16 thumb centred on the value's position along the line.
        canvas.fillEllipse(RectF::fromXYWH(f * width - 8, height / 2 - 8, 16, 16), o);
    } else {
        canvas.drawLine({width / 2, 0}, {width / 2, height}, o);
        canvas.fill = Fill{BrushKind::Solid, 0xFFDF2D8E, 0xFFDF2D8E, false};
        // Vertical bars put min_ at the top and grow downward.
        canvas.fillEllipse(RectF::fromXYWH(width / 2 - 8, f * height - 8, 16, 16), o);
    }
}

// ---- Tabs

TabItem::~TabItem() {
    // Clears the control's pointer to this tab so it never points to a destroyed item.
    if (TabControl* tc = tabControl(); tc && tc->active_ == this) tc->active_ = nullptr;
}

TabControl* TabItem::tabControl() const {
    Control* p = parent();
    // Only a direct TabControl parent counts.
    return p && p->kind() == Kind::TabControl ? static_cast<TabControl*>(p) : nullptr;
}

bool TabItem::isActive() const {
    TabControl* tc = tabControl();
    return tc && tc->activeTab() == this;
}

// Inside a TabControl every tab has the size of the content rect, and localOrigin places it at the
// content rect's corner, so all tabs share one area.
RectF TabItem::localRect() const {
    TabControl* tc = tabControl();
    if (!tc) return {0, 0, width, height};
    const RectF c = tc->contentRect();
    return {0, 0, c.width(), c.height()};
}

PointF TabItem::localOrigin() const {
    TabControl* tc = tabControl();
    return tc ? tc->contentRect().topLeft() : PointF{x, y};
}

void TabItem::click() {
    if (!isEnabledEffective()) return;
    if (TabControl* tc = tabControl()) tc->setActiveTab(this);
    fire(onClick);
}

float TabItem::headerWidth() const {
    if (!autoSize) return width;
    // The auto width is the caption's width plus 24 of padding.
    return TextMetrics::current().textWidth(text, effectiveFont()) + 24;
}

int TabControl::tabCount() const {
    int n = 0;
    for (Control* c : children())
        if (c->kind() == Kind::TabItem) ++n;
    return n;
}

// Indexes count TabItem children only; a negative or too-large index gives nullptr.
TabItem* TabControl::tab(int index) const {
    int n = 0;
    for (Control* c : children()) {
        if (c->kind() != Kind::TabItem) continue;
        if (n++ == index) return static_cast<TabItem*>(c);
    }
    return nullptr;
}

TabItem* TabControl::activeTab() const {
    // active_ is returned only while it is still a child, so a tab moved elsewhere no longer
    // counts as active.
    if (!active_) return nullptr;
    for (Control* c : children())
        if (c == active_) return active_;
    return nullptr;
}

int TabControl::tabIndex() const {
    TabItem* a = activeTab();
    if (!a) return -1;
    for (int i = 0, n = tabCount(); i < n; ++i)
        if (tab(i) == a) return i;
    return -1;
}

// An invalid index leaves no tab active.
void TabControl::setTabIndex(int index) { setActiveTab(tab(index)); }

void TabControl::setActiveTab(TabItem* item) {
    // Tabs of another control are ignored; nullptr clears the active tab.
    if (item && item->parent() != this) return;
    if (item == activeTab()) return;
    active_ = item;
    repaint();
    fire(onChange);
}

float TabControl::headerHeight() const {
    // Only top and bottom placements reserve a header strip.
    return tabPosition == TabPosition::Top || tabPosition == TabPosition::Bottom ? tabHeight : 0;
}

RectF TabControl::contentRect() const {
    const float th = headerHeight();
    // The brace form takes left, top, right, bottom; max keeps bottom at least th, so the height
    // never goes negative.
    if (tabPosition == TabPosition::Top) return {0, th, width, std::max(th, height)};
    if (tabPosition == TabPosition::Bottom) return {0, 0, width, std::max(0.0f, height - th)};
    return localRect();
}

// Headers are laid left to right in tab order. Hidden tabs take no room and get an empty rect.
// Example: visible widths 60 and 80 put tab 1 at x 60.
RectF TabControl::headerRect(int index) const {
    if (headerHeight() <= 0) return {};
    float px = 0;
    const float top = tabPosition == TabPosition::Top ? 0 : height - tabHeight;
    for (int i = 0, n = tabCount(); i < n; ++i) {
        TabItem* t = tab(i);
        if (!t->visible) {
            if (i == index) return {};
            continue;
        }
        const float w = t->headerWidth();
        if (i == index) return RectF::fromXYWH(px, top, w, tabHeight);
        px += w;
    }
    return {};
}

Control* TabControl::tabHeaderAt(PointF local) const {
    for (int i = 0, n = tabCount(); i < n; ++i) {
        TabItem* t = tab(i);
        // The first visible, hit-testable header containing the point wins.
        if (t->visible && t->hitTest && headerRect(i).contains(local)) return t;
    }
    return nullptr;
}

void TabControl::paint(Canvas& canvas) {
    const float o = absoluteOpacity();
    for (int i = 0, n = tabCount(); i < n; ++i) {
        TabItem* t = tab(i);
        const RectF r = headerRect(i);
        if (r.isEmpty()) continue;
        // A tab's "background" style resource replaces the default underline that marks the active
        // tab.
        if (const StyleElement* bg = t->findStyleResource("background")) {
            canvas.fill = bg->fill;
            canvas.stroke = bg->stroke;
            if (bg->fill.kind != BrushKind::None) canvas.fillRect(r, bg->xRadius, bg->yRadius, bg->corners, o);
            if (bg->stroke.visible()) canvas.drawRect(r, bg->xRadius, bg->yRadius, bg->corners, o);
        } else if (t->isActive()) {
            canvas.stroke = Stroke{BrushKind::Solid, 0xFFDF2D8E, 2, DashStyle::Solid};
            canvas.drawLine({r.left, r.bottom - 1}, {r.right, r.bottom - 1}, o);
        }
        // The caption also takes the tab's own opacity.
        paintText(canvas, r, t->text, t->effectiveFont(), t->effectiveFontColor(),
                  {TextAlign::Center, TextAlign::Center, false}, o * t->opacity);
    }
}

// ---- Progress

float ProgressRing::sweep() const {
    // A NaN endAngle means the full circle. Otherwise the sweep is wrapped into (0, 360], so equal
    // angles also give 360. Example: start 90, end 0 gives 270.
    if (std::isnan(endAngle)) return 360;
    float d = std::fmod(endAngle - startAngle, 360.0f);
    if (d <= 0) d += 360;
    return d;
}

float ProgressRing::fraction() const {
    // An empty or inverted range gives 0; values outside the range clamp to 0 or 1.
    return max > min ? std::clamp((value - min) / (max - min), 0.0f, 1.0f) : 0.0f;
}

void ProgressRing::paint(Canvas& canvas) {
    const float o = absoluteOpacity();
    const PointF c{width / 2, height / 2};
    const float r = std::min(width, height) / 2 - margin;
    canvas.stroke = Stroke{BrushKind::Solid, unfinishedColor, unfinishedThickness, DashStyle::Solid};
    // Each ring is stroked on a circle inset by half its thickness, so its outer edge stays at r.
    const float ru = r - unfinishedThickness / 2;
    if (ru > 0 && unfinishedThickness > 0) canvas.drawArc(c, {ru, ru}, 0, 360, o);
    const float rf = r - thickness / 2;
    if (rf > 0 && thickness > 0 && fraction() > 0) {
        canvas.stroke = Stroke{BrushKind::Solid, color, thickness, DashStyle::Solid};
        // The arc covers the fraction of the sweep; for example 0.5 of 270 draws 135 degrees from
        // startAngle.
        canvas.drawArc(c, {rf, rf}, startAngle, fraction() * sweep(), o);
    }
}

float ProgressBar::fraction() const {
    return max > min ? std::clamp((value - min) / (max - min), 0.0f, 1.0f) : 0.0f;
}

void ProgressBar::paint(Canvas& canvas) {
    const float o = absoluteOpacity();
    canvas.fill = Fill{BrushKind::Solid, backgroundColor, backgroundColor, false};
    canvas.fillRect(localRect(), 0, 0, kAllCorners, o);
    canvas.fill = Fill{BrushKind::Solid, color, color, false};
    // Vertical bars fill from the bottom up.
    const RectF v = orientation == Orientation::Horizontal ? RectF{0, 0, width * fraction(), height}
                                                           : RectF{0, height * (1 - fraction()), width, height};
    // A zero fraction gives an empty rect and draws nothing over the background.
    if (!v.isEmpty()) canvas.fillRect(v, 0, 0, kAllCorners, o);
}

void Line::paint(Canvas& canvas) {
    if (!stroke.visible()) return;
    canvas.stroke = stroke;
    const float o = absoluteOpacity();
    switch (lineType) {
        case LineType::Diagonal: canvas.drawLine({0, 0}, {width, height}, o); break;
        case LineType::Top: canvas.drawLine({0, 0}, {width, 0}, o); break;
        case LineType::Bottom: canvas.drawLine({0, height}, {width, height}, o); break;
        case LineType::Left: canvas.drawLine({0, 0}, {0, height}, o); break;
        case LineType::Right: canvas.drawLine({width, 0}, {width, height}, o); break;
    }
}

// ---- Popup menu and native views

void PopupMenu::popup(float formX, float formY) {
    // Coordinates are relative to the form; with no hook, nothing happens.
    if (auto& hook = App::instance().hooks.popupMenu) hook(*this, {formX, formY});
}

// Follows path through the nested item lists, one index per level. Any out-of-range index, or a
// hidden or disabled item on the way, gives false.
bool PopupMenu::clickItem(const std::vector<int>& path) {
    std::vector<MenuItem>* list = &items;
    MenuItem* item = nullptr;
    for (int idx : path) {
        if (idx < 0 || static_cast<std::size_t>(idx) >= list->size()) return false;
        item = &(*list)[idx];
        if (!item->visible || !item->enabled) return false;
        list = &item->items;
    }
    // An empty path selects no item.
    if (!item) return false;
    if (item->onClick) {
        // Handler exceptions are logged and not propagated, and the click still counts as done.
        try {
            item->onClick(this);
        } catch (const std::exception& e) {
            mlog::exception("Menu item " + item->name, e);
        }
    }
    // True even when the item has no handler.
    return true;
}

namespace {
// Depth-first: an item is checked before its subitems, and the first match wins.
MenuItem* findIn(std::vector<MenuItem>& list, std::string_view itemName) {
    for (auto& i : list) {
        if (i.name == itemName) return &i;
        if (MenuItem* r = findIn(i.items, itemName)) return r;
    }
    return nullptr;
}
}  // namespace

MenuItem* PopupMenu::findItem(std::string_view itemName) { return findIn(items, itemName); }

void NativeView::request(const std::string& command, const std::string& argument) {
    // Only "navigate" records the URL; the hook still receives every command.
    if (command == "navigate") url = argument;
    if (auto& hook = App::instance().hooks.viewRequest) hook(*this, command, argument);
}

}  // namespace ui
