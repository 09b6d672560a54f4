/*
 * Shows and edits training zones for up to two riders, each panel holding a power table and a
 * heart-rate table of at most seven rows whose controls are bound by name into Panel, Table and
 * Row records when the form is built. displayZones stores the rider pointer, clears that panel's
 * changed flags, lays out the page and fills both tables from the rider's zone lists through
 * fillPower, fillBPM and applyRowStates. Key releases mark a table changed and refresh the save
 * image. Leaving an edit, or a save or reset, rebuilds the rider's zone list from the visible rows
 * through applyZones and then redisplays. Riders whose type is run see pace edits (seconds per km,
 * or per mile when not metric) in place of watt upper bounds.
 */
#include "forms/ZonesForm.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "model/PlatformZones.h"
#include "model/Rider.h"
#include "model/RiderZones.h"
#include "ride/TrainingValues.h"
#include "ui/FormLoader.h"

namespace zones {

namespace {

// Multiplying seconds per km by this gives seconds per mile; dividing reverses it.
constexpr double kKmPerMile = 1.609344;

// Rejects the empty string, signs and spaces, so only plain unsigned digits reach the integer
// parse.
bool digitsOnly(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

std::string paceText(std::int32_t secondsPerKm, bool metric) {
    if (metric) return TStringUtils::getInMinSecs(secondsPerKm);
    return TStringUtils::getInMinSecs(core::roundHalfEvenIntOr(secondsPerKm * kKmPerMile, secondsPerKm));
}

// Accepts "minutes:seconds" or bare seconds and returns seconds per km, or -1 for empty or
// unparsable text. Text is taken by reference because bare seconds are rewritten into min:sec form
// for the caller to show.
std::int32_t readPace(std::string& text, bool metric) {
    if (text.empty()) return -1;
    std::int32_t shown = 0;
    const auto colon = text.find(':');
    bool ok;
    if (colon == std::string::npos) {
        ok = digitsOnly(text) && core::tryStrToInt(text, shown);
    } else {
        const std::string_view whole(text);
        const std::string_view m = whole.substr(0, colon), s = whole.substr(colon + 1);
        std::int32_t minutes = 0, seconds = 0;
        ok = digitsOnly(m) && digitsOnly(s) && core::tryStrToInt(m, minutes) && core::tryStrToInt(s, seconds);
        // The sum is formed in 64 bits so a huge minute count is caught by the INT32_MAX check
        // instead of wrapping; seconds are not limited to 59, so "1:75" gives 135.
        const std::int64_t total = std::int64_t{minutes} * 60 + seconds;
        ok = ok && total <= INT32_MAX;
        if (ok) shown = static_cast<std::int32_t>(total);
    }
    if (!ok) {
        mlog::error("Can´t convert " + text + " to Int");
        return -1;
    }
    // Only a bare-seconds entry is reformatted; text that already had a colon stays as typed.
    if (colon == std::string::npos) text = TStringUtils::getInMinSecs(shown);
    if (metric) return shown;
    // An imperial entry is per mile and is turned back into per km, e.g. 483 / 1.609344 = 300.1,
    // which rounds to 300.
    return core::roundHalfEvenIntOr(shown / kKmPerMile, -1);
}

// count is the number of zones. Row 1 is always shown, delete buttons appear only above three
// zones, and an upper bound only where a following zone exists, since the last zone is open. For
// count 5: rows 1-5 and their delete buttons shown, upper bounds on rows 1-4, add enabled.
RowStates rowStates(int count) {
    RowStates s;
    s.addEnabled = count < 7;
    for (int k = 1; k <= 7; ++k) {
        s.rowShown[k] = k == 1 || k <= count;
        s.deleteShown[k] = k <= count && count > 3;
        s.upperShown[k] = k <= 6 && k + 1 <= count;
    }
    return s;
}

}  // namespace zones

namespace {

constexpr float kX1 = 10;
// Bitmap names swapped in by setImage for the enabled and disabled add and save images.
const char* const kAdd = "ShiftPlus";
const char* const kAddDisabled = "ShiftPlusD";
const char* const kSave = "SaveA";
const char* const kSaveDisabled = "SaveD";

// Compares the rider type case-insensitively, so "Run" and "RUN" also select pace display.
bool isRunner(const TRider& rider) {
    std::string t = rider.typeStr;
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return t == "run";
}

// These helpers accept null controls, and text helpers ignore controls that are not text controls,
// returning an empty string for them.
void setShown(ui::Control* c, bool visible) {
    if (c) c->visible = visible;
}
bool shown(const ui::Control* c) { return c && c->visible; }
void setText(ui::Control* c, const std::string& text) {
    if (auto* t = dynamic_cast<ui::TextControl*>(c)) t->setText(text);
}
std::string textOf(const ui::Control* c) {
    auto* t = dynamic_cast<const ui::TextControl*>(c);
    return t ? t->text : std::string();
}
void setImage(ui::Image* im, bool enabled, const char* on, const char* off) {
    if (!im) return;
    im->enabled = enabled;
    im->setBitmapName(enabled ? on : off);
}
// An empty string also counts as blank.
bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// Keeps only the listed characters; keys that type nothing pass.
ui::KeyEvent keyFilter(const char* allowed) {
    // Used as a key-down handler: non-character keys and control characters pass, ASCII characters
    // in the allowed list pass, and anything else, including all non-ASCII, has key and character
    // zeroed so nothing is typed.
    return [allowed](ui::Control*, std::uint16_t& key, char32_t& keyChar, ui::ShiftState) {
        if (keyChar == 0 || keyChar < 0x20) return;
        if (keyChar < 0x80 && std::strchr(allowed, static_cast<int>(keyChar))) return;
        key = 0;
        keyChar = 0;
    };
}

}  // namespace

// Panels 0 and 1 bind the controls whose names end in "1" and "2".
TfZones::TfZones(const std::string& formFile) : ui::Form("TfZones") {
    ui::FormLoader::loadInto(*this, formFile);
    for (int r = 0; r < 2; ++r) bindPanel(r);
}

// Control names combine the table kind, panel number and row, e.g. the power upper edit of panel
// 2, row 3 is "eZonesWatt2_3". Code elsewhere checks every bound pointer for null before use.
void TfZones::bindPanel(int r) {
    const std::string n = std::to_string(r + 1);
    Panel& p = panels[r];
    ui::Binder(*this)(p.user, "rZonesUser" + n)(p.profileName, "lZonesProfileName" + n)(p.save, "btZonesSave" + n);
    for (Table* t : {&p.pwr, &p.bpm}) {
        // The power flag tells changedFlag, applyZones and the fill methods which kind of zones a
        // table holds.
        t->power = t == &p.pwr;
        const std::string k = t->power ? "Watt" : "BPM";
        ui::Binder(*this)(t->names, "rZonesUser" + k + n)(t->values, "rZonesUser" + k + "Values" + n)(
            t->title, "lZones" + k + n)(t->add, "btZones" + k + "Add" + n)(t->reset, "btReset" + k + "Zones" + n);
        if (t->add) t->add->onClick = [this](ui::Control* s) { btZonesAddClick(s); };
        if (t->reset) t->reset->onClick = [this](ui::Control* s) { btResetZonesClick(s); };
        for (int row = 1; row <= 7; ++row) {
            const std::string rn = n + "_" + std::to_string(row);
            Row& w = t->rows[row];
            ui::Binder(*this)(w.swatch, "rZones" + k + "Rect" + rn)(w.name, "lZones" + k + rn)(
                w.dash, "lZones" + k + "X" + rn)(w.del, "btZones" + k + "Delete" + rn);
            // The first zone starts at 0, the last one is open upwards.
            if (row >= 2) ui::Binder(*this)(w.from, "eZones" + k + "From" + rn);
            if (row <= 6) ui::Binder(*this)(w.upper, "eZones" + k + rn);
            // Pace edit names carry no kind, so only the power table gets them.
            if (t->power && row <= 6) ui::Binder(*this)(w.pace, "eZonesPace" + rn);
            // Typing in a zone name also counts as an edit of its table.
            if (w.name) w.name->onKeyUp = [this](ui::Control* s, std::uint16_t&, char32_t&, ui::ShiftState) {
                zoneKeyUp(s);
            };
            for (ui::Edit* e : {w.upper, w.pace}) {
                if (!e) continue;
                // Pace edits also allow a colon for min:sec entry.
                e->onKeyDown = keyFilter(e == w.pace ? "0123456789:" : "0123456789");
                e->onKeyUp = [this](ui::Control* s, std::uint16_t&, char32_t&, ui::ShiftState) { zoneKeyUp(s); };
                // Leaving an edit applies the zones at once, through applyZones with the edit as
                // sender.
                e->onExit = [this](ui::Control* s) { boundExit(s); };
            }
            if (w.del) w.del->onClick = [this](ui::Control* s) { btZonesDeleteClick(s); };
        }
    }
    if (p.save)
        p.save->onClick = [this, r](ui::Control* s) { r == 0 ? btZonesSave1Click(s) : btZonesSave2Click(s); };
}

// The unit flag drives every pace conversion in paceText and readPace.
void TfZones::init(TZonesHost* host, bool metric) {
    mainForm = host;
    metricSystem = metric;
}

// Returns a reference so callers can set or clear one of the four per-rider, per-kind flags.
bool& TfZones::changedFlag(int r, bool power) {
    if (r == 0) return power ? rider1PWRChanged : rider1BPMChanged;
    return power ? rider2PWRChanged : rider2BPMChanged;
}

// Finds a control's panel, table and row by pointer comparison; row is 0 for the add and reset
// images. On a miss the out-parameters hold leftover loop values, so callers return at once.
bool TfZones::locate(const ui::Control* c, int& r, Table*& t, int& row) {
    for (r = 0; r < 2; ++r)
        for (Table* tab : {&panels[r].pwr, &panels[r].bpm}) {
            t = tab;
            row = 0;
            if (c == tab->add || c == tab->reset) return true;
            for (row = 1; row <= 7; ++row) {
                const Row& w = tab->rows[row];
                if (c == w.name || c == w.upper || c == w.pace || c == w.del || c == w.from) return true;
            }
        }
    return false;
}

// ---- Display

void TfZones::displayZones(TRider* rider, bool isRider1, bool resetSaveButton, float xwidthV, float xheightV) {
    // Both save images are hidden on every call. Sizes of -1 keep the previous width and height.
    // Clearing the flags drops any unapplied edits for this panel. The page layout runs only on
    // the rider-2 call, after that panel's visibility was set; a null rider hides the panel and
    // stops after the layout.
    setShown(panels[0].save, false);
    setShown(panels[1].save, false);
    if (xwidthV > -1) xwidth = xwidthV;
    if (xheightV > -1) xheight = xheightV;
    const int r = isRider1 ? 0 : 1;
    Panel& p = panels[r];
    setShown(p.user, rider != nullptr);
    (isRider1 ? rider1 : rider2) = rider;
    changedFlag(r, true) = false;
    changedFlag(r, false) = false;
    if (resetSaveButton) setImage(p.save, false, kSave, kSaveDisabled);
    if (!isRider1) layoutPage();
    layoutCommon();
    if (!rider) return;
    fillPower(r, *rider);
    fillBPM(r, *rider);
}

// Zones come from the watt list filled for this rider. The title names the source of individual
// zones or the FTP basis, and reset is offered when individual zones exist or a platform watt list
// does.
void TfZones::fillPower(int r, TRider& rider) {
    Table& t = panels[r].pwr;
    const bool runner = isRunner(rider);
    TLevelCounterList list;
    list.fillWithWattDefaults(&rider, runner);
    const std::string head = translation::get(1824, "Power-Zones") + " (";
    if (rider.pwrZones) {
        setShown(t.reset, true);
        setText(t.title, head + rider.pwrZones->source + ")");
    } else {
        setShown(t.reset, rider.platformZones && rider.platformZones->wattZoneList);
        setText(t.title, head + translation::get(1841, "based on") + (runner ? " FTPa " : " FTP ") +
                             std::to_string(rider.getFTP(0)) + ")");
    }
    setText(panels[r].profileName, rider.name);
    for (int k = 1; k <= 6; ++k) {
        setShown(t.rows[k].upper, !runner);
        setShown(t.rows[k].pace, runner);
    }
    // At most seven rows exist, so further zones are not shown.
    for (int i = 1; i <= std::min(7, list.count()); ++i) {
        const TLevelCounter& z = *list.items(i - 1);
        setText(t.rows[i].name, z.longName);
        // The seventh zone is open upwards: no upper edit and no following row.
        if (i == 7) break;
        if (!runner) {
            setText(t.rows[i].upper, TStringUtils::IntToStrFormated(z.maxValue));
            setText(t.rows[i + 1].from, TStringUtils::IntToStrFormated(std::int64_t{z.maxValue} + 1));
        } else {
            setText(t.rows[i].pace, zones::paceText(z.maxValue, metricSystem));
            // For pace the next zone starts one second per km lower, e.g. 300 gives 299 before
            // conversion.
            setText(t.rows[i + 1].from, zones::paceText(z.maxValue - 1, metricSystem));
        }
    }
    applyRowStates(t, list.count(), runner);
}

void TfZones::fillBPM(int r, TRider& rider) {
    Table& t = panels[r].bpm;
    TLevelCounterList list;
    list.fillWithBPMDefaults(&rider);
    const std::string head = translation::get(1825, "Heartrate-Zones") + " (";
    if (rider.bpmZones) {
        setShown(t.reset, true);
        setText(t.title, head + rider.bpmZones->source + ")");
    } else {
        setShown(t.reset, rider.platformZones && rider.platformZones->bpmZoneList);
        setText(t.title, head + translation::get(1841, "based on") + " BPM (max) " + std::to_string(rider.getMaxBPM(0)) +
                             ")");
    }
    for (int i = 1; i <= std::min(7, list.count()); ++i) {
        const TLevelCounter& z = *list.items(i - 1);
        setText(t.rows[i].name, z.longName);
        if (i == 7) break;
        // Displayed heart-rate bounds are capped at 250, so an open 999 bound shows 250 and the
        // next row starts at 251.
        const std::int32_t v = std::min(z.maxValue, 250);
        setText(t.rows[i].upper, TStringUtils::IntToStrFormated(v));
        setText(t.rows[i + 1].from, TStringUtils::IntToStrFormated(std::int64_t{v} + 1));
    }
    applyRowStates(t, list.count(), false);
}

// Row 1's swatch, name and start fields are never touched here. In each row only the active one of
// the upper and pace edits can be shown; the other is always hidden.
void TfZones::applyRowStates(Table& t, int count, bool runner) {
    const zones::RowStates s = zones::rowStates(count);
    setImage(t.add, s.addEnabled, kAdd, kAddDisabled);
    for (int k = 1; k <= 7; ++k) {
        Row& w = t.rows[k];
        if (k >= 2) {
            setShown(w.swatch, s.rowShown[k]);
            setShown(w.name, s.rowShown[k]);
            setShown(w.from, s.rowShown[k]);
            setShown(w.dash, s.rowShown[k]);
        }
        setShown(w.del, s.deleteShown[k]);
        if (k <= 6) {
            setShown(runner ? w.pace : w.upper, s.upperShown[k]);
            setShown(runner ? w.upper : w.pace, false);
        }
    }
}

// ---- Layout

void TfZones::arrangeZoneRows(float height) {
    // With both panels shown the rows get less room.
    const bool two = shown(panels[1].user);
    const float h = panels[0].pwr.rows[1].name ? panels[0].pwr.rows[1].name->height : 25;
    // Rows stand 33 + g apart: with two riders fourteen of them, one above the other, and the
    // tables' heads fit the page.
    const float g = two ? std::min(20.0f, (height - 120 - 14 * 33) / 14) : std::min(20.0f, (height - 55 - 7 * h) / 7);
    for (int k = 1; k <= 7; ++k) {
        // Rows start 38 + g down and stand 33 + g apart in every table of both panels.
        const float y = k * (33 + g) + 5;
        for (Panel& p : panels)
            for (Table* t : {&p.pwr, &p.bpm}) {
                Row& w = t->rows[k];
                for (ui::Control* c : {w.swatch, static_cast<ui::Control*>(w.name), static_cast<ui::Control*>(w.from),
                                       w.dash, static_cast<ui::Control*>(w.upper), static_cast<ui::Control*>(w.pace)})
                    if (c) c->setPosition(c->x, y);
                // Delete images sit 5 above their row.
                if (w.del) w.del->setPosition(w.del->x, y - 5);
            }
    }
    // Every names and values column ends 3 below panel 0's seventh power delete image.
    const ui::Image* del7 = panels[0].pwr.rows[7].del;
    const float colH = del7 ? del7->y + del7->height + 3 : 0;
    for (Panel& p : panels)
        for (Table* t : {&p.pwr, &p.bpm})
            for (ui::Control* c : {t->names, t->values})
                if (c) c->setSize(c->width, colH);
}

// Rows are placed first; if any of the six main container controls is missing, nothing else is
// moved.
void TfZones::layoutPage() {
    arrangeZoneRows(xheight);
    Panel& a = panels[0];
    Panel& b = panels[1];
    if (!a.user || !b.user || !a.pwr.names || !a.pwr.values || !a.bpm.names || !a.bpm.values) return;
    const float x1 = a.user->x;
    const float nameX = a.pwr.rows[1].name ? a.pwr.rows[1].name->x : 18;
    auto nameWidths = [nameX](Table& t, float w) {
        for (int k = 1; k <= 7; ++k)
            if (t.rows[k].name) t.rows[k].name->setSize(w - nameX - 3, t.rows[k].name->height);
    };
    if (b.user->visible) {
        // Two riders: panels side by side, each at most 700 wide, with a gap of at most 100. E.g.
        // xwidth 1200, x1 10: w = 585, gap = min(100, 20) = 20, so the second panel starts at 615.
        const float w = std::min(700.0f, (xwidth - 3 * x1) / 2);
        a.user->setSize(w, a.user->height);
        b.user->setBounds(x1 + w + std::min(100.0f, xwidth - (x1 + 2 * w)), a.user->y, w, b.user->height);
        const float valuesW = a.pwr.values->width;
        for (Panel* p : {&a, &b})
            for (Table* t : {&p->pwr, &p->bpm}) {
                t->names->setBounds(0, t->names->y, w - valuesW, t->names->height);
                t->values->setPosition(t->names->width, t->values->y);
                nameWidths(*t, t->names->width);
            }
        // Spare height left after both stacked tables; above 70 the power table moves down from 33
        // to 50.
        float free = xheight - a.pwr.names->height - a.bpm.names->height - 33;
        float pwrY = 33;
        if (free > 70) {
            pwrY = 50;
            free -= 17;
        }
        // The heart-rate table follows the power table with a gap of 80 at most, or half of what
        // is left.
        const float bpmY = pwrY + a.pwr.names->height + (free > 80 ? 80 : free / 2);
        for (Panel* p : {&a, &b}) {
            for (ui::Control* c : {p->pwr.names, p->pwr.values}) c->setPosition(c->x, pwrY);
            for (ui::Control* c : {p->bpm.names, p->bpm.values}) c->setPosition(c->x, bpmY);
            // Add images and titles stand at the left, the reset images at the panel's right.
            if (p->bpm.add) p->bpm.add->setPosition(p->pwr.add ? p->pwr.add->x : 6, p->bpm.add->y);
            if (p->bpm.title) p->bpm.title->setPosition(p->pwr.title ? p->pwr.title->x : 40, p->bpm.title->y);
            for (ui::Image* im : {p->pwr.reset, p->bpm.reset})
                if (im) im->setPosition(p->user->width - im->width - 10, im->y);
        }
    } else {
        a.user->setSize(xwidth, a.user->height);
        const float pv = a.pwr.values->width, bv = a.bpm.values->width;
        // One rider: power and heart-rate tables stand side by side, name columns at most 400
        // wide, with a gap of at most 100 between the two tables.
        const float w = std::min(400.0f, (xwidth - (3 * x1 + pv + bv)) / 2);
        a.pwr.names->setBounds(0, 50, w, a.pwr.names->height);
        a.pwr.values->setPosition(w, 50);
        const float pvRight = a.pwr.values->x + pv;
        const float bx = pvRight + std::min(100.0f, xwidth - (x1 + w + pv + w + bv));
        a.bpm.names->setBounds(bx, 50, w, a.bpm.names->height);
        a.bpm.values->setPosition(bx + w, 50);
        if (a.bpm.add) a.bpm.add->setPosition(bx, a.bpm.add->y);
        if (a.bpm.title) a.bpm.title->setPosition(bx + 40, a.bpm.title->y);
        nameWidths(a.pwr, w);
        nameWidths(a.bpm, w);
        if (a.pwr.reset) a.pwr.reset->setPosition(pvRight - a.pwr.reset->width - 10, a.pwr.reset->y);
        if (a.bpm.reset) a.bpm.reset->setPosition(a.bpm.values->x + bv - a.bpm.reset->width - 10, a.bpm.reset->y);
    }
}

// Lines up each table's title, add and reset images with the top of its names column, and makes
// the panel end at the bottom of its heart-rate table.
void TfZones::layoutCommon() {
    for (Panel& p : panels) {
        if (!p.user) continue;
        for (Table* t : {&p.pwr, &p.bpm}) {
            if (!t->names) continue;
            const float y = t->names->y;
            if (t->title) {
                // The heart-rate title as wide as the power title.
                const float w = p.pwr.title ? p.user->width - p.pwr.title->x - 3 : 0;
                t->title->setBounds(t->title->x, y, std::max(0.0f, w), t->title->height);
            }
            if (t->add) t->add->setPosition(t->add->x, y);
            if (t->reset) t->reset->setPosition(t->reset->x, y);
        }
        if (p.bpm.names) p.user->setSize(p.user->width, p.bpm.names->y + p.bpm.names->height);
    }
}

// ---- Editing

void TfZones::updateSaveButton(bool isRider1) {
    // Save is enabled only when a table changed and no shown power name, power upper, pace or
    // heart-rate upper in rows 1-6 is blank. The image is touched only when its state differs. A
    // changed table also gets its reset image shown.
    const int r = isRider1 ? 0 : 1;
    Panel& p = panels[r];
    bool empty = false;
    for (int k = 1; k <= 6 && !empty; ++k) {
        for (const ui::Control* c : {static_cast<ui::Control*>(p.pwr.rows[k].name), static_cast<ui::Control*>(p.pwr.rows[k].upper),
                                     static_cast<ui::Control*>(p.pwr.rows[k].pace), static_cast<ui::Control*>(p.bpm.rows[k].upper)})
            if (shown(c) && blank(textOf(c))) empty = true;
    }
    const bool enabled = !empty && (changedFlag(r, true) || changedFlag(r, false));
    if (p.save && enabled != p.save->enabled) setImage(p.save, enabled, kSave, kSaveDisabled);
    if (changedFlag(r, true)) setShown(p.pwr.reset, true);
    if (changedFlag(r, false)) setShown(p.bpm.reset, true);
}

// Every key release in a bound edit marks its table changed, even one that altered no text.
void TfZones::zoneKeyUp(ui::Control* sender) {
    int r, row;
    Table* t;
    if (!locate(sender, r, t, row)) return;
    changedFlag(r, t->power) = true;
    updateSaveButton(r == 0);
}

// The edit counts as sender, so applyZones neither saves through the host nor clears the save
// image.
void TfZones::boundExit(ui::Control* sender) {
    int r, row;
    Table* t;
    if (!locate(sender, r, t, row)) return;
    applyZones(r == 0, sender);
}

// Rows 1-3 always exist, so the first hidden row from 4 to 7 is revealed with a default name. The
// row before it, until now the open last zone, gets its upper or pace edit shown; pace is picked
// when row k-2 shows pace.
void TfZones::btZonesAddClick(ui::Control* sender) {
    int r, row;
    Table* t;
    if (!locate(sender, r, t, row)) return;
    for (int k = 4; k <= 7; ++k) {
        Row& w = t->rows[k];
        if (shown(w.name)) continue;
        setText(w.name, "Zone " + std::to_string(k));
        for (ui::Control* c : {static_cast<ui::Control*>(w.name), w.swatch, static_cast<ui::Control*>(w.from), w.dash})
            setShown(c, true);
        Row& prev = t->rows[k - 1];
        if (t->power && shown(t->rows[k - 2].pace))
            setShown(prev.pace, true);
        else
            setShown(prev.upper, true);
        break;
    }
    changedFlag(r, t->power) = true;
}

void TfZones::btZonesDeleteClick(ui::Control* sender) {
    int r, row;
    Table* t;
    // Add and reset report row 0 and are ignored here.
    if (!locate(sender, r, t, row) || row < 1) return;
    deleteRow(r, *t, row);
}

// Shifts rows d+1 to 7 up by one, copying texts and visibility, then clears and hides row 7 and
// hides row 6's bounds. Start texts move with their rows until applyZones recomputes them.
void TfZones::deleteRow(int r, Table& t, int d) {
    auto copyShown = [](ui::Control* to, const ui::Control* from) {
        if (to && from) to->visible = from->visible;
    };
    for (int j = d; j <= 6; ++j) {
        Row& w = t.rows[j];
        Row& next = t.rows[j + 1];
        // When row j is the last shown zone, the row before it becomes the last zone and loses its
        // bound.
        if (j >= 2 && !shown(w.upper) && !shown(w.pace)) {
            setShown(t.rows[j - 1].upper, false);
            setShown(t.rows[j - 1].pace, false);
        }
        setText(w.name, textOf(next.name));
        copyShown(w.name, next.name);
        if (j < 6) {
            setText(w.upper, textOf(next.upper));
            setText(w.pace, textOf(next.pace));
            copyShown(w.upper, next.upper);
            copyShown(w.pace, next.pace);
        } else {
            setText(w.upper, "");
            setText(w.pace, "");
            setShown(w.upper, false);
            setShown(w.pace, false);
        }
        if (j >= 2) {
            setText(w.from, textOf(next.from));
            copyShown(w.from, next.from);
            copyShown(w.dash, next.dash);
            copyShown(w.swatch, next.swatch);
        }
        copyShown(w.del, next.del);
    }
    Row& last = t.rows[7];
    setShown(t.rows[6].upper, false);
    setShown(t.rows[6].pace, false);
    setText(last.name, "");
    setText(last.from, "");
    for (ui::Control* c : {static_cast<ui::Control*>(last.name), last.dash, static_cast<ui::Control*>(last.from),
                           static_cast<ui::Control*>(last.del), last.swatch})
        setShown(c, false);
    // With fewer than four zones left the remaining delete buttons are hidden, keeping at least
    // three zones as rowStates does.
    if (!shown(t.rows[4].name))
        for (int k = 1; k <= 3; ++k) setShown(t.rows[k].del, false);
    changedFlag(r, t.power) = true;
    // One row fewer means room for another, so add is enabled again.
    if (t.add && !t.add->enabled) setImage(t.add, true, kAdd, kAddDisabled);
    updateSaveButton(r == 0);
}

// Returns -1 for a missing edit or bad text, and writes the reformatted text back only when
// readPace changed it.
std::int32_t TfZones::getPace(ui::Edit* edit) {
    if (!edit) return -1;
    std::string text = edit->text;
    const std::int32_t v = zones::readPace(text, metricSystem);
    if (text != edit->text) edit->setText(text);
    return v;
}

// For each changed table of a displayed rider, the rider's list is emptied or created, marked
// individual and rebuilt from shown rows. Each upper or pace becomes a zone maximum and the next
// row's start text is refreshed. A row without a shown bound takes the open value: 999 BPM, 9999
// watts, or 0 for pace. A null sender or a non-edit sender counts as an explicit save.
void TfZones::applyZones(bool isRider1, ui::Control* sender) {
    const int r = isRider1 ? 0 : 1;
    Panel& p = panels[r];
    TRider* rider = isRider1 ? rider1 : rider2;
    const bool explicitSave = !sender || !dynamic_cast<ui::Edit*>(sender);
    bool applied = false;
    for (Table* t : {&p.pwr, &p.bpm}) {
        bool& flag = changedFlag(r, t->power);
        if (!flag || !rider) continue;
        applied = true;
        rider->sendRiderXML = true;
        std::unique_ptr<TRiderZoneList>& list = t->power ? rider->pwrZones : rider->bpmZones;
        if (list)
            list->clear();
        else
            list = std::make_unique<TRiderZoneList>(true);
        list->source = translation::get(1842, "individual");
        setText(t->title, (t->power ? translation::get(1824, "Power-Zones") : translation::get(1825, "Heartrate-Zones")) +
                              " (" + list->source + ")");
        const bool run = t->power && isRunner(*rider);
        list->isRunDisplay = run;
        const std::int32_t open = !t->power ? 999 : run ? 0 : 9999;
        for (int k = 1; k <= 6; ++k) {
            Row& w = t->rows[k];
            if (!shown(w.name)) continue;
            auto* z = new TRiderZone();
            z->name = w.name->text;
            if (run) {
                if (shown(w.pace)) {
                    z->maxAbs = getPace(w.pace);
                    setText(t->rows[k + 1].from, zones::paceText(z->maxAbs - 1, metricSystem));
                } else {
                    z->maxAbs = open;
                }
            } else if (shown(w.upper)) {
                // Unparsable watt or heart-rate text gives -1.
                z->maxAbs = TStringUtils::myStrToInt(w.upper->text, -1);
                // Computed in 64 bits so a maximum of INT32_MAX does not overflow.
                const std::int64_t next = std::int64_t{z->maxAbs} + 1;
                setText(t->rows[k + 1].from, t->power ? TStringUtils::IntToStrFormated(next) : std::to_string(next));
            } else {
                z->maxAbs = open;
            }
            list->add(z);
        }
        if (shown(t->rows[7].name)) {
            auto* z = new TRiderZone();
            z->name = t->rows[7].name->text;
            z->maxAbs = open;
            list->add(z);
        }
        // Zones are sorted and given lower limits only after all rows are added.
        list->sort();
        list->setMinValue();
        if (explicitSave) flag = false;
    }
    // An explicit save disables the save image and asks the host to save.
    if (explicitSave) {
        setImage(p.save, false, kSave, kSaveDisabled);
        if (mainForm) mainForm->saveConnections();
    }
    // Redisplay rebuilds the rows from the new lists and clears both changed flags in
    // displayZones.
    if (applied) displayZones(rider, isRider1, false, xwidth, xheight);
}

// With a platform list for this kind the host asks the rider which zones to use. Otherwise the
// individual list is dropped and the default zones are shown. The host saves in both cases.
void TfZones::btResetZonesClick(ui::Control* sender) {
    int r, row;
    Table* t;
    if (!locate(sender, r, t, row)) return;
    TRider* rider = r == 0 ? rider1 : rider2;
    if (!rider) return;
    const TPlatformZones* pz = rider->platformZones.get();
    const bool platform = pz && (t->power ? pz->wattZoneList != nullptr : pz->bpmZoneList != nullptr);
    if (platform) {
        const std::string q = (t->power ? translation::get(3146, "Should we import your power-zones from")
                                        : translation::get(3147, "Should we import your heartrate-zones from")) +
                              " " + pz->source + " " +
                              translation::get(3148, "or use the Pedalzon-Standard-Settings?");
        if (mainForm) mainForm->askPlatformZones(rider, t->power, q);
    } else {
        (t->power ? rider->pwrZones : rider->bpmZones).reset();
        changedFlag(r, t->power) = false;
        displayZones(rider, r == 0, false, -1, -1);
    }
    if (mainForm) mainForm->saveConnections();
}
