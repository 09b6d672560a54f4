// The step lines of a window scenario that work the controls as a user would and check what
// the window shows, the log, the home's files and the servers' requests.

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "mainform/shell/PedalzonF.h"
#include "tools/pdztool/WindowRun.h"
#include "ui/App.h"

namespace fs = std::filesystem;

namespace windowscenario {

namespace {

// Reads a 32-bit integer; the result of tryStrToInt is ignored because the callers' checks require
// a count or an integer here.
int toInt(const std::string& word) {
    std::int32_t v = 0;
    core::tryStrToInt(word, v);
    return v;
}

// Turns two percent words into fractions of the control, so 50% and 25% become 0.5 and 0.25; the
// optional is always filled.
std::optional<ui::PointF> percentPoint(const std::string& x, const std::string& y) {
    return ui::PointF{static_cast<float>(percentOf(x) / 100.0), static_cast<float>(percentOf(y) / 100.0)};
}

// ---- Clicks

void checkClick(const Step& s, const Paths&) {
    // n counts the words after the command: 1 is NAME alone, 3 is a cell or a point, and 5 is a
    // cell plus a point, as in "click G 2 3 50% 50%".
    const std::size_t n = s.words.size() - 1;
    // The n >= 3 test keeps words[2] and words[3] from being read on a one-word line.
    const bool cell = n >= 3 && isCount(s.words[2]) && isCount(s.words[3]);
    const bool ok = n == 1 || (n == 3 && (cell || (isPercent(s.words[2]) && isPercent(s.words[3])))) ||
                    (n == 5 && cell && isPercent(s.words[4]) && isPercent(s.words[5]));
    need(ok, s.words[0] + " NAME [COL ROW] [X% Y%]");
}

void runClick(Run& run, const Step& s) {
    const std::vector<std::string>& w = s.words;
    // rclick presses the right button; click and dblclick press the left, and only dblclick clicks
    // twice.
    const ui::MouseButton button = w[0] == "rclick" ? ui::MouseButton::Right : ui::MouseButton::Left;
    const bool twice = w[0] == "dblclick";
    const bool cell = w.size() >= 4 && isCount(w[2]) && isCount(w[3]);
    std::optional<ui::PointF> at;
    // Four words that are not a cell are a point on the control; six words put the point inside
    // the cell.
    if (w.size() == 4 && !cell) at = percentPoint(w[2], w[3]);
    if (w.size() == 6) at = percentPoint(w[4], w[5]);
    if (cell)
        run.clickCell(run.findAs<ui::Grid>(w[1], "a grid"), toInt(w[2]), toInt(w[3]), button, twice, at);
    else
        run.click(run.find(w[1]), button, twice, at);
}

// ---- Keys

bool parseKey(const std::string& text, std::uint16_t& key, char32_t& ch, ui::ShiftState& shift) {
    // Peels off modifier prefixes up to each '+', so "Ctrl+Shift+S" sets both flags and leaves
    // "S"; an unknown modifier fails the parse.
    std::string rest = text;
    shift = 0;
    for (;;) {
        const auto plus = rest.find('+');
        // A '+' at the end is not a separator: "Ctrl++" leaves "+" as the key, which then matches
        // nothing.
        if (plus == std::string::npos || plus + 1 == rest.size()) break;
        const std::string mod = rest.substr(0, plus);
        if (mod == "Ctrl") shift |= ui::CtrlKey;
        else if (mod == "Shift") shift |= ui::ShiftKey;
        else if (mod == "Alt") shift |= ui::AltKey;
        else return false;
        rest = rest.substr(plus + 1);
    }
    static const std::map<std::string, std::uint16_t> named = {
        {"Enter", ui::Key::Return}, {"Return", ui::Key::Return}, {"Escape", ui::Key::Escape},
        {"Tab", ui::Key::Tab},      {"Space", ui::Key::Space},   {"Back", ui::Key::Back},
        {"Backspace", ui::Key::Back}, {"Delete", ui::Key::Delete}, {"Home", ui::Key::Home},
        {"End", ui::Key::End},      {"PageUp", ui::Key::PageUp}, {"PageDown", ui::Key::PageDown},
        {"Left", ui::Key::Left},    {"Right", ui::Key::Right},   {"Up", ui::Key::Up},
        {"Down", ui::Key::Down}};
    key = 0;
    ch = 0;
    if (const auto it = named.find(rest); it != named.end()) {
        key = it->second;
        // Only Return and Space also carry a character; the other named keys send just a key code.
        if (key == ui::Key::Return) ch = U'\r';
        if (key == ui::Key::Space) ch = U' ';
        return true;
    }
    std::int32_t f = 0;
    // "F5" becomes F1 + 4; "F", "F0" and "F13" fall through and are refused.
    if (rest.size() >= 2 && rest[0] == 'F' && core::tryStrToInt(rest.substr(1), f) && f >= 1 && f <= 12) {
        key = static_cast<std::uint16_t>(ui::Key::F1 + f - 1);
        return true;
    }
    // A letter or digit is sent as its upper-case key code. It carries its character as written
    // only without Ctrl or Alt, so "Shift+a" sends 'a' while "Ctrl+s" sends no character.
    if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
        const char c = rest[0];
        key = static_cast<std::uint16_t>(std::toupper(static_cast<unsigned char>(c)));
        if (!(shift & (ui::CtrlKey | ui::AltKey))) ch = static_cast<char32_t>(c);
        return true;
    }
    return false;
}

// The code points of UTF-8 text (a broken sequence stands for itself byte by byte).
std::vector<char32_t> codePoints(const std::string& text) {
    // The lead byte sets the length: F0 and up gives 4, E0 gives 3, C0 gives 2, and anything lower
    // gives 1.
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A sequence cut off by the end of the text is taken as its lead byte alone.
        if (i + len > text.size()) len = 1;
        // The mask 0x7F >> len keeps the payload bits of the lead byte. For "é" (C3 A9), this
        // gives (C3 & 1F) = 3, then (3 << 6) | 29 = E9.
        char32_t c = len == 1 ? lead : lead & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(c);
        i += len;
    }
    return out;
}

// The reverse of codePoints: E9 is below 800, so it becomes the two bytes C3 A9.
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// The key a character is typed with: letters and digits their own, the blank Space, others none.
std::uint16_t keyOf(char32_t c) {
    // Only ASCII letters and digits have a key of their own; 'é' or '-' is sent with key 0 and
    // only its character.
    if (c < 0x80 && std::isalnum(static_cast<int>(c))) return static_cast<std::uint16_t>(std::toupper(static_cast<int>(c)));
    if (c == U' ') return ui::Key::Space;
    return 0;
}

// Each character as a real key: down through the form, added to the field unless a key
// handler cleared it, up; then the field is left (its exit).
void runType(Run& run, const Step& s) {
    // Only an editable field can be typed into; it is clicked and focused first, as a user would
    // do.
    ui::Control& target = run.find(s.words[1]);
    auto* edit = dynamic_cast<ui::Edit*>(&target);
    if (!edit) throw LineError(s.words[1] + " is " + Run::kindText(target) + ", not a field to type into");
    if (edit->readOnly) throw LineError(s.words[1] + " is read-only");
    run.click(*edit, ui::MouseButton::Left, false);
    edit->setFocus();
    ui::Form* form = formOf(edit);
    if (!form) throw LineError(s.words[1] + " is on no form");
    // Each code point goes through keyDown and keyUp of the form, so the form's key handlers see
    // every character.
    for (char32_t c : codePoints(s.words[2])) {
        std::uint16_t key = keyOf(c);
        char32_t ch = c;
        form->keyDown(key, ch, 0);
        // The text is extended only when keyDown left the character set, so a handler that zeroes
        // ch keeps it out of the field.
        if (ch != 0) edit->userTyped(edit->text + utf8(ch));
        // keyDown may have changed key and ch, so both are rebuilt before keyUp.
        key = keyOf(c);
        ch = c;
        form->keyUp(key, ch, 0);
    }
    // Leaving the field runs its commit, so a change handler on exit sees the whole typed text
    // once.
    edit->commit();
}

void runKey(Run& run, const Step& s) {
    std::uint16_t key = 0;
    char32_t ch = 0;
    ui::ShiftState shift = 0;
    // The key word is parsed before the control is looked up, so a bad key fails the line even
    // when NAME is wrong.
    if (!parseKey(s.words[2], key, ch, shift)) throw LineError("unknown key " + s.words[2]);
    ui::Control& target = run.find(s.words[1]);
    run.requireUsable(target);
    ui::Form* form = formOf(&target);
    if (!form) throw LineError(s.words[1] + " is on no form");
    // A key sent to the form itself leaves the focus where it is.
    if (&target != form) target.setFocus();
    // The modifiers hold only during the down and up events and are cleared afterwards, so they do
    // not leak into later steps.
    ui::App::instance().setKeyboardModifiers(shift);
    std::uint16_t k = key;
    char32_t kc = ch;
    form->keyDown(k, kc, shift);
    // keyDown may have rewritten its arguments, so keyUp gets fresh copies of the parsed key.
    k = key;
    kc = ch;
    form->keyUp(k, kc, shift);
    ui::App::instance().setKeyboardModifiers(0);
    // In a field Back deletes the last character and Tab leaves the field, as the keys do
    // in the window.
    auto* edit = dynamic_cast<ui::Edit*>(&target);
    if (!edit || &target == form) return;
    // Deletes one whole code point, so "café" becomes "caf" and no lone byte of "é" is left
    // behind.
    if (key == ui::Key::Back && !edit->text.empty()) {
        std::u32string cps;
        for (char32_t c : codePoints(edit->text)) cps += c;
        cps.pop_back();
        std::string rest;
        for (char32_t c : cps) rest += utf8(c);
        edit->userTyped(rest);
    } else if (key == ui::Key::Tab && form->focused() == edit) {
        form->setFocused(nullptr);
    }
}

// ---- Choices

void runSelect(Run& run, const Step& s) {
    ui::Control& c = run.find(s.words[1]);
    const std::string& value = s.words[2];
    run.requireUsable(c);
    std::int32_t index = -1;
    // A word that reads as a number is always an index, so "select C 2" picks item 2 even when an
    // item's text is "2".
    const bool byIndex = core::tryStrToInt(value, index);
    if (auto* combo = dynamic_cast<ui::ComboBox*>(&c)) {
        if (!byIndex) index = combo->indexOf(value);
        if (index < 0 || index >= combo->count()) throw LineError(c.name + " has no item " + quoted(value));
        combo->setItemIndex(index);
    } else if (auto* tabs = dynamic_cast<ui::TabControl*>(&c)) {
        // A tab matches by caption or name; when several match, the last one wins.
        if (!byIndex) {
            index = -1;
            for (int i = 0; i < tabs->tabCount(); ++i)
                if (tabs->tab(i)->text == value || tabs->tab(i)->name == value) index = i;
        }
        if (index < 0 || index >= tabs->tabCount()) throw LineError(c.name + " has no tab " + quoted(value));
        tabs->setTabIndex(index);
    } else if (auto* grid = dynamic_cast<ui::Grid*>(&c)) {
        // An index goes through shownRow. Text picks the first row that is not hidden, below the
        // fixed rows, where any cell equals the text; the row < 0 test stops the search there.
        int row = byIndex ? shownRow(*grid, index) : -1;
        if (!byIndex) {
            for (int r = grid->fixedRows; r < grid->rowCount() && row < 0; ++r) {
                if (grid->isRowHidden(r)) continue;
                for (int col = 0; col < grid->colCount(); ++col)
                    if (grid->cellText(col, r) == value) row = r;
            }
        }
        if (row < 0) throw LineError(c.name + " has no row " + quoted(value));
        // Selecting the marked row again would change nothing, so the select handler is called
        // directly with column 0.
        if (row == grid->selectedRow() && grid->onSelectCell)
            grid->onSelectCell(grid, 0, row);  // chosen again, as a click on the marked row
        else
            grid->selectRow(row);
    } else {
        throw LineError(c.name + " is " + Run::kindText(c) + ", not a combo box, grid or tab control");
    }
}

// The box is clicked only when its state differs from the wanted one, and the state is read again
// afterwards. A radio button that stays checked after "off" fails the line.
void runCheck(Run& run, const Step& s) {
    ui::Control& target = run.find(s.words[1]);
    const bool want = s.words[2] == "on";
    const auto state = [&]() -> bool {
        if (auto* b = dynamic_cast<ui::CheckBox*>(&target)) return b->isChecked();
        if (auto* r = dynamic_cast<ui::RadioButton*>(&target)) return r->isChecked();
        throw LineError(s.words[1] + " is " + Run::kindText(target) + ", not a check box");
    };
    if (state() != want) run.click(target, ui::MouseButton::Left, false);
    if (state() != want) throw LineError(s.words[1] + " stayed " + (want ? "unchecked" : "checked"));
}

// hitPoint fills form with the form that receives the mouse events.
void runDrag(Run& run, const Step& s) {
    ui::Control& target = run.find(s.words[1]);
    const float dx = static_cast<float>(toInt(s.words[2]));
    const float dy = static_cast<float>(toInt(s.words[3]));
    ui::Form* form = nullptr;
    const ui::PointF p = run.hitPoint(target, form);
    form->mouseMove(0, p.x, p.y);
    form->mouseDown(ui::MouseButton::Left, 0, p.x, p.y);
    // Moves in five equal steps before release; with DX 100 the pointer passes +20, +40, +60 and
    // +80 and is released at +100.
    for (int i = 1; i <= 5; ++i) form->mouseMove(0, p.x + dx * i / 5, p.y + dy * i / 5);
    form->mouseUp(ui::MouseButton::Left, 0, p.x + dx, p.y + dy);
}

// ---- The question panel

bool questionShown(TPedalzonF& form) { return form.pQuestion && !hiddenBy(form.pQuestion); }

void answer(Run& run, const std::string& which) {
    TPedalzonF& form = run.form();
    // Any word other than yes or no, which the checks limit to "ok", presses the OK button.
    ui::Control* button = which == "yes" ? form.btQuestionYes : which == "no" ? form.btQuestionNo : form.btQuestionOK;
    if (!button) throw LineError("the question has no " + which + " button");
    run.click(*button, ui::MouseButton::Left, false);
}

// ---- Expectations on controls

void checkExpectState(const Step& s, const Paths&) {
    need(s.words.size() == 3 && isOneOf(s.words[2], {"visible", "hidden", "enabled", "disabled", "checked", "unchecked"}),
         "expect NAME visible|hidden|enabled|disabled|checked|unchecked");
}

void runExpectState(Run& run, const Step& s) {
    const std::string& name = s.words[1];
    const std::string& what = s.words[2];
    ui::Control& c = run.find(name);
    if (what == "visible" || what == "hidden") {
        // hiddenBy returns the control that hides c, itself or a parent; the message names the
        // parent when a parent is the cause.
        const ui::Control* h = hiddenBy(&c);
        if ((what == "visible") != (h == nullptr))
            throw LineError(h ? name + " is hidden" + (h == &c ? std::string() : " (" + h->name + " is hidden)")
                              : name + " is visible");
    } else if (what == "enabled" || what == "disabled") {
        const ui::Control* d = disabledBy(&c);
        if ((what == "enabled") != (d == nullptr)) throw LineError(name + (d ? " is disabled" : " is enabled"));
    } else {
        bool checked = false;
        if (const auto* b = dynamic_cast<const ui::CheckBox*>(&c)) checked = b->isChecked();
        else if (const auto* r = dynamic_cast<const ui::RadioButton*>(&c)) checked = r->isChecked();
        else throw LineError(name + " is " + Run::kindText(c) + ", not a check box");
        if ((what == "checked") != checked) throw LineError(name + (checked ? " is checked" : " is unchecked"));
    }
}

// The row counts shown rows through shownRow, and a negative result means there is no such row.
// The column needs only the upper bound because the check allows only counts.
std::string cellText(Run& run, const Step& s) {
    const ui::Grid& grid = run.findAs<ui::Grid>(s.words[1], "a grid");
    const int row = shownRow(grid, toInt(s.words[4]));
    const int col = toInt(s.words[3]);
    if (row < 0 || col >= grid.colCount())
        throw LineError(s.words[1] + " shows no cell " + s.words[3] + " " + s.words[4] + " (" +
                        std::to_string(shownRows(grid)) + " rows shown)");
    return grid.cellText(col, row);
}

// A coordinate of `expect NAME pixel`: units of the control, or "N%" of its size.
bool isCoordinate(const std::string& word) { return isNumber(word) || isPercent(word); }

// "50%" of a width of 200 gives 100; a plain number is taken as control units.
float coordinate(const std::string& word, float size) {
    if (isPercent(word)) return static_cast<float>(percentOf(word) / 100.0 * size);
    double v = 0;
    core::tryStrToFloat(word, v, core::fileFormatSettings());
    return static_cast<float>(v);
}

// Exactly eight hex digits, AARRGGBB, so std::stoul below always parses.
bool isColour(const std::string& word) {
    return word.size() == 8 && std::all_of(word.begin(), word.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::string colourText(ui::Color c) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(c));
    return text;
}

// The control is rendered, and the point is turned from control units into bitmap pixels by its
// scale: x 10.75 at scale 2 gives pixel 21.
void runExpectPixel(Run& run, const Step& s) {
    const std::vector<std::string>& w = s.words;
    ui::Control& c = run.find(w[1]);
    if (hiddenBy(&c)) throw LineError(w[1] + " is hidden");
    const ui::Bitmap shot = run.render(c);
    const ui::SizeF scale = c.absoluteScale();
    const float x = coordinate(w[3], c.width);
    const float y = coordinate(w[4], c.height);
    const int px = static_cast<int>(std::floor(x * scale.width));
    const int py = static_cast<int>(std::floor(y * scale.height));
    if (px < 0 || py < 0 || px >= shot.width() || py >= shot.height())
        throw LineError("the point " + w[3] + " " + w[4] + " lies outside " + w[1]);
    const auto want = static_cast<ui::Color>(std::stoul(w[5], nullptr, 16));
    // The tolerance is per channel; the check caps it at 255, the largest difference one channel
    // can have.
    const int tolerance = w.size() > 6 ? toInt(w[6]) : 0;
    const ui::Color found = shot.pixel(px, py);
    // Compares each of the four bytes, starting with the low byte (BB). With want FF102030, found
    // FF102536 and T 5: green differs by 5 and passes, blue differs by 6 and fails.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((found >> shift) & 0xFF);
        const int b = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) throw LineError("the pixel at " + w[3] + " " + w[4] + " is " + colourText(found));
    }
}

// ---- Expectations on the log, the files and the servers

void runExpectFile(Run& run, const Step& s, bool wanted) {
    // The glob is matched against every entry under the home, folders included, by its path
    // relative to the home. With fnmatch flags 0, '*' also matches '/'.
    const std::string glob = run.paths().homeGlob(s.words[2]);
    const std::string& home = run.paths().home;
    std::error_code ec;
    // An iteration error ends the walk: "expect file" then fails as if there was no match, and
    // "expect nofile" passes.
    for (auto it = fs::recursive_directory_iterator(home, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), home, ec).generic_string();
        if (::fnmatch(glob.c_str(), rel.c_str(), 0) == 0) {
            if (wanted) return;
            throw LineError(rel + " is there");
        }
    }
    if (wanted) throw LineError("no file under the home folder matches");
}

// Expectations are marked retried; stepLine builds the same line with the mark cleared.
Line expectLine(std::vector<std::string> pattern, std::size_t words, std::string usage,
                std::function<void(const Step&, const Paths&)> check, std::function<void(Run&, const Step&)> run) {
    Line line;
    line.pattern = std::move(pattern);
    line.words = words;
    line.usage = std::move(usage);
    line.retried = true;
    line.check = std::move(check);
    line.run = std::move(run);
    return line;
}

Line stepLine(std::vector<std::string> pattern, std::size_t words, std::string usage,
              std::function<void(const Step&, const Paths&)> check, std::function<void(Run&, const Step&)> run) {
    Line line = expectLine(std::move(pattern), words, std::move(usage), std::move(check), std::move(run));
    line.retried = false;
    return line;
}

// The check of a line of a fixed number of words.
std::function<void(const Step&, const Paths&)> wordCount(std::size_t n, std::string usage) {
    // Captures the usage by value so the check outlives the caller's string.
    return [n, usage](const Step& s, const Paths&) { need(s.words.size() == n, usage); };
}

// Registration runs during static initialisation; the array exists only to force those calls.
const bool registered[] = {
    registerLine(stepLine({"wait"}, 0, "wait MS",
                          [](const Step& s, const Paths&) { need(s.words.size() == 2 && isCount(s.words[1]), "wait MS"); },
                          [](Run& run, const Step& s) { run.wait(toInt(s.words[1])); })),
    // Waits for a log line of something that takes an unknown while (another computer, a
    // server), at most MS; the line fails when none came.
    registerLine(stepLine({"wait", "log"}, 0, "wait log REGEX MS",
                          [](const Step& s, const Paths&) {
                              need(s.words.size() == 4 && isCount(s.words[3]), "wait log REGEX MS");
                              checkRegex(s.words[2]);
                          },
                          [](Run& run, const Step& s) {
                              const std::regex re(s.words[2]);
                              const auto seen = [&] {
                                  const auto lines = run.logLines();
                                  return std::any_of(lines.begin(), lines.end(),
                                                     [&](const std::string& l) { return std::regex_search(l, re); });
                              };
                              // Polls the log every 250 ms. With MS 600 it waits 250, 250, then
                              // 100, checks four times in all, and fails at left -150.
                              for (std::int64_t left = toInt(s.words[3]); !seen(); left -= 250) {
                                  if (left <= 0) throw LineError("no log line matches in " + s.words[3] + " ms");
                                  run.wait(std::min<std::int64_t>(left, 250));
                              }
                          })),
    registerLine(stepLine({"click"}, 0, "click NAME [COL ROW] [X% Y%]", checkClick, runClick)),
    registerLine(stepLine({"dblclick"}, 0, "dblclick NAME [COL ROW] [X% Y%]", checkClick, runClick)),
    registerLine(stepLine({"rclick"}, 0, "rclick NAME [COL ROW] [X% Y%]", checkClick, runClick)),
    registerLine(stepLine({"type"}, 0, "type NAME TEXT", wordCount(3, "type NAME TEXT"), runType)),
    registerLine(stepLine({"key"}, 0, "key NAME KEY", wordCount(3, "key NAME KEY"), runKey)),
    registerLine(stepLine({"select"}, 0, "select NAME INDEX|TEXT", wordCount(3, "select NAME INDEX|TEXT"), runSelect)),
    registerLine(stepLine({"check"}, 3, "check NAME on|off",
                          [](const Step& s, const Paths&) { need(isOneOf(s.words[2], {"on", "off"}), "check NAME on|off"); },
                          runCheck)),
    // A check-box cell of a grid: clicked when its state differs, then its state checked.
    registerLine(stepLine({"check"}, 5, "check GRID COL ROW on|off",
                          [](const Step& s, const Paths&) {
                              need(isCount(s.words[2]) && isCount(s.words[3]) && isOneOf(s.words[4], {"on", "off"}),
                                   "check GRID COL ROW on|off");
                          },
                          [](Run& run, const Step& s) {
                              ui::Grid& grid = run.findAs<ui::Grid>(s.words[1], "a grid");
                              const int col = toInt(s.words[2]), row = toInt(s.words[3]);
                              const bool want = s.words[4] == "on";
                              // cellIf returns null for a cell that does not exist; the cell is
                              // fetched again after the click, because the click may have changed
                              // it.
                              const ui::GridCell* cell = grid.cellIf(col, row);
                              if (!cell || !cell->checkBox) throw LineError("the cell holds no check box");
                              if (cell->checked != want) run.clickCell(grid, col, row, ui::MouseButton::Left, false, {});
                              cell = grid.cellIf(col, row);
                              if (!cell || cell->checked != want)
                                  throw LineError(std::string("the check box stayed ") + (want ? "off" : "on"));
                          })),
    registerLine(stepLine({"drag"}, 0, "drag NAME DX DY",
                          [](const Step& s, const Paths&) {
                              // DX and DY may be negative, unlike counts.
                              need(s.words.size() == 4 && isInteger(s.words[2]) && isInteger(s.words[3]), "drag NAME DX DY");
                          },
                          runDrag)),
    registerLine(stepLine({"answer"}, 0, "answer yes|no|ok",
                          [](const Step& s, const Paths&) {
                              need(s.words.size() == 2 && isOneOf(s.words[1], {"yes", "no", "ok"}), "answer yes|no|ok");
                          },
                          [](Run& run, const Step& s) {
                              // "answer" fails when no question is shown, while "answer?" only
                              // reports this and goes on.
                              if (!questionShown(run.form())) throw LineError("no question is shown");
                              answer(run, s.words[1]);
                          })),
    registerLine(stepLine({"answer?"}, 0, "answer? yes|no|ok",
                          [](const Step& s, const Paths&) {
                              need(s.words.size() == 2 && isOneOf(s.words[1], {"yes", "no", "ok"}), "answer? yes|no|ok");
                          },
                          [](Run& run, const Step& s) {
                              if (questionShown(run.form())) answer(run, s.words[1]);
                              else run.say("no question shown");
                          })),

    registerLine(expectLine({"expect"}, 0, "expect NAME visible|hidden|enabled|disabled|checked|unchecked",
                            checkExpectState, runExpectState)),
    registerLine(expectLine({"expect", "*", "text"}, 0, "expect NAME text TEXT", wordCount(4, "expect NAME text TEXT"),
                            [](Run& run, const Step& s) {
                                // The whole text must match exactly; "text~" below needs only a
                                // regex match somewhere in the text.
                                const std::string text = controlText(run.find(s.words[1]));
                                if (text != s.words[3]) throw LineError("the text is " + quoted(text));
                            })),
    registerLine(expectLine({"expect", "*", "text~"}, 0, "expect NAME text~ REGEX",
                            [](const Step& s, const Paths&) {
                                need(s.words.size() == 4, "expect NAME text~ REGEX");
                                checkRegex(s.words[3]);
                            },
                            [](Run& run, const Step& s) {
                                const std::string text = controlText(run.find(s.words[1]));
                                if (!std::regex_search(text, std::regex(s.words[3])))
                                    throw LineError("the text is " + quoted(text));
                            })),
    registerLine(expectLine({"expect", "*", "rows"}, 0, "expect GRID rows COUNT",
                            [](const Step& s, const Paths&) {
                                need(s.words.size() == 4 && isCount(s.words[3]), "expect GRID rows COUNT");
                            },
                            [](Run& run, const Step& s) {
                                const ui::Grid& grid = run.findAs<ui::Grid>(s.words[1], "a grid");
                                // Compares the rows counted by shownRows.
                                const int rows = shownRows(grid);
                                if (rows != toInt(s.words[3]))
                                    throw LineError(s.words[1] + " shows " + std::to_string(rows) + " rows");
                            })),
    registerLine(expectLine({"expect", "*", "cell"}, 0, "expect GRID cell COL ROW TEXT",
                            [](const Step& s, const Paths&) {
                                need(s.words.size() == 6 && isCount(s.words[3]) && isCount(s.words[4]),
                                     "expect GRID cell COL ROW TEXT");
                            },
                            [](Run& run, const Step& s) {
                                const std::string text = cellText(run, s);
                                if (text != s.words[5]) throw LineError("the cell text is " + quoted(text));
                            })),
    registerLine(expectLine({"expect", "*", "cell~"}, 0, "expect GRID cell~ COL ROW REGEX",
                            [](const Step& s, const Paths&) {
                                need(s.words.size() == 6 && isCount(s.words[3]) && isCount(s.words[4]),
                                     "expect GRID cell~ COL ROW REGEX");
                                checkRegex(s.words[5]);
                            },
                            [](Run& run, const Step& s) {
                                const std::string text = cellText(run, s);
                                if (!std::regex_search(text, std::regex(s.words[5])))
                                    throw LineError("the cell text is " + quoted(text));
                            })),
    registerLine(expectLine({"expect", "*", "pixel"}, 0, "expect NAME pixel X Y AARRGGBB [T]",
                            [](const Step& s, const Paths&) {
                                const auto& w = s.words;
                                // T is optional; when given, it must be a count no higher than
                                // 255.
                                need((w.size() == 6 || (w.size() == 7 && isCount(w[6]) && toInt(w[6]) <= 255)) &&
                                         isCoordinate(w[3]) && isCoordinate(w[4]) && isColour(w[5]),
                                     "expect NAME pixel X Y AARRGGBB [T]");
                            },
                            runExpectPixel)),
    registerLine(expectLine({"expect", "log"}, 0, "expect log REGEX",
                            [](const Step& s, const Paths&) {
                                need(s.words.size() == 3, "expect log REGEX");
                                checkRegex(s.words[2]);
                            },
                            [](Run& run, const Step& s) {
                                const std::regex re(s.words[2]);
                                const auto lines = run.logLines();
                                if (std::none_of(lines.begin(), lines.end(),
                                                 [&](const std::string& l) { return std::regex_search(l, re); }))
                                    throw LineError("no log line matches (" + std::to_string(lines.size()) +
                                                    " lines since the start)");
                            })),
    registerLine(expectLine({"expect", "file"}, 0, "expect file GLOB",
                            [](const Step& s, const Paths& paths) {
                                need(s.words.size() == 3, "expect file GLOB");
                                // homeGlob is called only as a check, so a bad glob fails before
                                // the run; its result is not kept.
                                paths.homeGlob(s.words[2]);
                            },
                            [](Run& run, const Step& s) { runExpectFile(run, s, true); })),
    registerLine(expectLine({"expect", "nofile"}, 0, "expect nofile GLOB",
                            [](const Step& s, const Paths& paths) {
                                need(s.words.size() == 3, "expect nofile GLOB");
                                paths.homeGlob(s.words[2]);
                            },
                            [](Run& run, const Step& s) { runExpectFile(run, s, false); })),
    registerLine(expectLine({"expect", "served"}, 0, "expect served NAME REGEX",
                            [](const Step& s, const Paths&) {
                                need(s.words.size() == 4, "expect served NAME REGEX");
                                checkRegex(s.words[3]);
                            },
                            [](Run& run, const Step& s) {
                                const std::regex re(s.words[3]);
                                // Reads the request lines of the server that "serve" started under
                                // NAME.
                                const auto lines = run.server(s.words[2]).requests();
                                if (std::none_of(lines.begin(), lines.end(),
                                                 [&](const std::string& l) { return std::regex_search(l, re); }))
                                    throw LineError("no request to " + s.words[2] + " matches (" +
                                                    std::to_string(lines.size()) + " requests)");
                            })),
};

}  // namespace

}  // namespace windowscenario
