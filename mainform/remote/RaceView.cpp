/*
 * Draws and updates the race view on the player page. build lays a water-coloured area over the
 * player with start and finish lines, lane lines with ten buoys each, lane numbers, names and one
 * boat per lane, and records every control it makes. resize recomputes RaceGeometry and moves
 * those controls by parsing their tags. displayLanes moves boats and names and fills the
 * group-session table on each grid refresh, and animate switches the boat frames over time. The
 * geometry, lane count and control lists are shared state set by build: before the first build,
 * resize and animate do nothing and displayLanes finds no boats or names.
 */
#include "mainform/remote/RaceView.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "ui/Bitmap.h"

namespace {

constexpr ui::Color kWhite = 0xFFFFFFFF;
constexpr ui::Color kRed = 0xFFFF0000;
constexpr ui::Color kBlack = 0xFF000000;
constexpr ui::Color kWater = 0xFF00FFFF;
constexpr ui::Color kLeader = 0xFF7FFF00;
constexpr ui::Color kFinished = 0xFF00FFFF;
constexpr ui::Color kGrey = 0xFF909090;
// Number of paddle frames laid side by side in each boat strip and shown in one animation cycle.
constexpr int kFrames = 8;

std::string num(float v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Strips spaces, tabs and line breaks from both ends; an all-whitespace string gives an empty one.
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Distance text for the table and name labels: the value rounded by core::roundHalfEven with "m"
// appended.
std::string metres(double v) { return std::to_string(core::roundHalfEven(v)) + "m"; }

void setLabel(ui::Label* l, float size, bool bold, ui::TextAlign align) {
    l->textSettings.font.size = size;
    l->textSettings.font.bold = bold;
    l->textSettings.fontColor = kBlack;
    l->textSettings.hAlign = align;
    l->styledSettings = 0;
}

// rfind starting at position 0 can only match at the very start, so this is a prefix test.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Reads the decimal digits from `from` up to the first non-digit, giving 0 if there are none;
// "LANELINE12" from 8 gives 12, and "BUOY3-10" gives 3 from 4 and 10 from just past the '-'.
int numberAfter(const std::string& tag, std::size_t from) {
    int v = 0;
    for (std::size_t i = from; i < tag.size() && tag[i] >= '0' && tag[i] <= '9'; ++i) v = v * 10 + (tag[i] - '0');
    return v;
}

// Writes nothing when there is no table or the cell is past its column or row count, so callers
// can pass lanes the table lacks.
void setTableCell(ui::Grid* t, int col, int row, const std::string& text) {
    if (t && col < t->colCount() && row < t->rowCount()) t->setCellText(col, row, text);
}

void colourTableCell(ui::Grid* t, int col, int row, ui::Color c) {
    if (t && col < t->colCount() && row < t->rowCount()) t->cell(col, row).style.fontColor = c;
}

}  // namespace

bool RaceEventLanes::hasLane(int lane) const {
    return std::any_of(athletes.begin(), athletes.end(), [&](const RaceLaneAthlete& a) { return a.lane == lane; });
}

// H is one lane's height, with 13 px and 0.6 of a lane kept as margin; R is the finish x, B the
// boat height, W the boat width and the start x. Example: a 1010×613 area with 5 lanes gives H =
// 600/5.6 ≈ 107.1, R = 1000, B ≈ 85.7, W ≈ 171.4 and raceWidth ≈ 828.6.
RaceGeometry RaceGeometry::of(float areaWidth, float areaHeight, int lanes) {
    RaceGeometry g;
    g.H = (areaHeight - 13) / (static_cast<float>(lanes) + 0.6f);
    g.R = areaWidth - 10;
    g.B = 0.8f * g.H;
    g.W = 2 * g.B;
    g.raceWidth = g.R - g.W;
    return g;
}

// Marked lines use their own pair of colours, odd lines a pair with kWhite and even lines a pair
// with kRed; buoy 5, the halfway buoy, always takes the pair's other colour.
ui::Color buoyColor(int n, int i, bool marked) {
    if (marked) return i == 5 ? 0xFF0026FF : 0xFF0094FF;
    if (n % 2) return i == 5 ? 0xFF808080 : kWhite;
    return i == 5 ? 0xFF9B0000 : kRed;
}

// Joins every ASCII digit in the cell, wherever it sits: "3 (Max)" gives 3 and "1a2" gives 12.
// Bytes of non-ASCII characters are never digits.
int eventRowLane(const std::string& cell0) {
    int v = 0;
    bool any = false;
    for (char c : cell0)
        if (c >= '0' && c <= '9') {
            v = v * 10 + (c - '0');
            any = true;
        }
    return any ? v : -1;
}

// Searches the lane controls first, then the boats, and returns the first control with that tag.
ui::Control* TRaceView::byTag(const std::string& tag) const {
    for (ui::Control* c : raceControlList)
        if (c->tagString == tag) return c;
    for (ui::Control* c : kayakControlList)
        if (c->tagString == tag) return c;
    return nullptr;
}

// The pointer points into kayakAnimationList, so it holds only until that list is next cleared or
// appended to.
TRaceView::KayakAnimation* TRaceView::findAnimation(const std::string& tag) {
    for (KayakAnimation& a : kayakAnimationList)
        if (a.tag == tag) return &a;
    return nullptr;
}

const TRaceView::KayakAnimation* TRaceView::animation(const std::string& tag) const {
    return const_cast<TRaceView*>(this)->findAnimation(tag);
}

// The view owns every listed control and deletes it here. The animations go before the boats they
// point to; raceBackgroundRect itself is kept for the rebuild.
void TRaceView::clear() {
    mlog::info("DisplayRaceBackground (clear)");
    for (ui::Control* c : raceControlList) delete c;
    kayakAnimationList.clear();
    for (ui::Control* c : kayakControlList) delete c;
    raceControlList.clear();
    kayakControlList.clear();
    mlog::info("DisplayRaceBackground (cleared)");
}

// Needs raceBackgroundRect to exist. Listing the control in raceControlList is what lets clear
// delete it and resize move it by its tag.
template <class T>
T* TRaceView::addControl(const std::string& tag) {
    T* c = raceBackgroundRect->add<T>(tag);
    c->tagString = tag;
    c->hitTest = false;
    raceControlList.push_back(c);
    return c;
}

// Pads the lane to two digits, so lane 3 looks for "Kayak_03.png". The first folder whose file
// opens decides: if that file does not decode or is narrower than 8 px, no later folder is tried.
// The frame width is an integer division, so an 803 px strip gives 100 px frames and leaves 3
// columns unused.
std::vector<ui::BitmapPtr> TRaceView::kayakFrames(int lane) const {
    std::string n = std::to_string(lane);
    if (n.size() < 2) n = "0" + n;
    const std::string file = "Kayak_" + n + ".png";
    int tried = 0;
    for (const std::string& folder : kayakFolders) {
        if (folder.empty()) continue;
        ++tried;
        const std::filesystem::path p = std::filesystem::path(folder) / file;
        std::ifstream in(p, std::ios::binary);
        if (!in) continue;
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto strip = ui::Bitmap::decodePng(bytes);
        if (!strip || strip->width() < kFrames) return {};
        // Eight frames side by side in one row.
        const int fw = strip->width() / kFrames;
        std::vector<ui::BitmapPtr> frames;
        for (int f = 0; f < kFrames; ++f) {
            auto frame = std::make_shared<ui::Bitmap>(fw, strip->height());
            for (int y = 0; y < strip->height(); ++y)
                for (int x = 0; x < fw; ++x) frame->setPixel(x, y, strip->pixel(f * fw + x, y));
            frames.push_back(std::move(frame));
        }
        return frames;
    }
    // Logs only when exactly three non-empty folders were tried and none of them opened the file.
    if (tried == 3) mlog::info("can´t find Kayak bitmap");
    return {};
}

void TRaceView::build(ui::Control& player, ui::Grid* table, const std::vector<RaceGridRow>& rows, bool firstDisplay) {
    const bool E = event.has_value();
    if (raceBackgroundRect)
        clear();
    else
        raceBackgroundRect = player.add<ui::Rectangle>("raceBackgroundRect");
    ui::Rectangle& area = *raceBackgroundRect;
    area.fill = ui::Fill{ui::BrushKind::Solid, kWater, kWater, false};
    area.stroke.kind = ui::BrushKind::None;
    area.setBounds(0, 0, player.width, player.height);

    // Event race: the highest lane up to maxLanes with an athlete, gaps included, so athletes on
    // lanes 1 and 4 give 4 lanes. Group race: rows minus the separator and status rows, so 5 rows
    // give 3 lanes.
    int L = 0;
    if (E) {
        for (int k = 1; k <= event->maxLanes; ++k)
            if (event->hasLane(k)) L = k;
    } else {
        L = std::max(0, static_cast<int>(rows.size()) - 2);
    }
    currentRaceLaneNumber = L;
    geometry = RaceGeometry::of(area.width, area.height, L);
    const RaceGeometry& g = geometry;
    raceWidth = g.raceWidth;
    boatWidth = g.W;
    mlog::info("Boat-Size: " + num(g.W) + "*" + num(g.B));

    for (const char* tag : {"STARTLINE", "FINISHLINE"}) {
        auto* line = addControl<ui::Line>(tag);
        line->lineType = ui::LineType::Left;
        line->stroke = ui::Stroke{ui::BrushKind::Solid, kWhite, 4};
        line->setBounds(std::string(tag) == "STARTLINE" ? g.W : g.R, g.H / 2, 3, g.H * L);
    }
    mlog::info("DisplayLines: " + std::to_string(L));
    const auto ownMarked = [&](int n) {
        if (E) return event->myRole >= 1 && (n == event->myRole - 1 || n == event->myRole);
        const auto mine = [&](int tableRow) {
            const int q = tableRow - 1;
            if (q < 0 || q >= static_cast<int>(rows.size()) || rows[q].cells.empty()) return false;
            const std::string& t = rows[q].cells[0].text;
            return t.find("¹") != std::string::npos || t.find("²") != std::string::npos;
        };
        return mine(n) || mine(n + 1);
    };
    // L lanes need L+1 lines. Each line gets ten buoys at tenths of the course from W to R, so
    // buoy 10 stands on the finish line.
    for (int n = 0; n <= L; ++n) {
        const bool marked = ownMarked(n);
        auto* line = addControl<ui::Line>("LANELINE" + std::to_string(n));
        line->lineType = ui::LineType::Top;
        // Marked lines are drawn in red only in event races; in group races marking changes only
        // the buoy colours.
        line->stroke = ui::Stroke{ui::BrushKind::Solid, E && marked ? kRed : kWhite, 2};
        line->setBounds(0, g.lineY(n), g.R, 3);
        for (int i = 1; i <= 10; ++i) {
            const float d = g.buoyDiameter(i);
            auto* buoy = addControl<ui::Ellipse>("BUOY" + std::to_string(n) + "-" + std::to_string(i));
            const ui::Color c = buoyColor(n, i, marked);
            buoy->fill = ui::Fill{ui::BrushKind::Solid, c, c, false};
            buoy->stroke = ui::Stroke{ui::BrushKind::Solid, c, 1};
            buoy->setBounds(g.buoyCentreX(i) - d / 2, g.buoyY(n, i), d, d);
            if (n == 0 && (i == 5 || i == 10)) {
                auto* label = addControl<ui::Label>("BUOYLABEL" + std::to_string(i));
                setLabel(label, 20, true, ui::TextAlign::Trailing);
                const float w = 0.45f * g.H;
                std::string text = "Finish";
                // The halfway label shows half the target, rounded, so a 1000 m leg shows 500; it
                // stays blank without a positive target.
                if (i == 5) text = targetMeter && *targetMeter > 0 ? std::to_string(core::roundHalfEven(*targetMeter / 2)) : "";
                label->text = text;
                label->rotationAngle = 45;
                label->setBounds(g.buoyCentreX(i) - w, w / 2.2f + 5, w, 30);
            }
            // Runs once per line at its last buoy, which puts one lane label and at most one boat
            // on each lane 1 to L.
            if (i == 10 && n >= 1) {
                auto* label = addControl<ui::Label>("LANELABEL" + std::to_string(n));
                setLabel(label, 16, true, ui::TextAlign::Leading);
                label->text = std::to_string(n);
                label->setBounds(5, g.H * (n - 1) + 10 + g.H / 2, 50, 30);
                if (E && !event->hasLane(n)) continue;
                const std::string tag = "KAYAK" + std::to_string(n);
                // Boats are added to the area directly, not through addControl, so they sit in
                // kayakControlList and resize handles them on their own; their animation starts
                // stopped at x = 5.
                auto* boat = area.add<ui::Image>(tag);
                boat->tagString = tag;
                boat->hitTest = false;
                boat->wrapMode = ui::WrapMode::Stretch;
                boat->setBounds(5, g.boatY(n), g.W, g.B);
                kayakControlList.push_back(boat);
                KayakAnimation a;
                a.tag = tag;
                a.boat = boat;
                a.frames = kayakFrames(n);
                if (!a.frames.empty()) boat->bitmap = a.frames.front();
                kayakAnimationList.push_back(std::move(a));
            }
        }
    }
    mlog::info("finish Display");

    if (table) {
        table->beginUpdate();
        // An event table has one row per lane plus row 0, because cells are addressed by lane
        // number. A group table has one row fewer than the grid rows, and at least one row.
        const int tableRows = E ? L + 1 : std::max(1, static_cast<int>(rows.size()) - 1);
        table->setRowCount(tableRows);
        table->defaultRowHeight = table->height / static_cast<float>(tableRows);
        if (!E)
            for (int r = 0; r < tableRows; ++r) table->setRowHeight(r, table->defaultRowHeight);
    }
    const auto nameLabel = [&](int lane, float y, const std::string& text) {
        auto* label = addControl<ui::Label>("LANENAME" + std::to_string(lane));
        setLabel(label, 20, true, ui::TextAlign::Leading);
        label->text = text;
        label->setBounds(g.W + 5, y, 250, g.H);
    };
    // ownAthlete is kept only from a first display, so any later build leaves it empty.
    ownAthlete.reset();
    if (E) {
        for (const RaceLaneAthlete& a : event->athletes) {
            nameLabel(a.lane, g.H * (a.lane - 1) + 5 + g.H / 2, a.gridName);
            setTableCell(table, 0, a.lane, a.gridName);
            if (firstDisplay && a.lane == event->myRole) ownAthlete = a;
        }
    } else {
        // The group race's names come from cell 0 of the first L grid rows.
        for (int k = 0; k < L; ++k)
            nameLabel(k + 1, g.H * k + 5 + g.H / 2, rows[k].cells.empty() ? std::string() : rows[k].cells[0].text);
    }
    if (table) table->endUpdate();
    area.visible = true;
}

void TRaceView::resize(ui::Control& player) {
    if (!raceBackgroundRect) return;
    mlog::info("resizeRaceBackground " + std::to_string(raceControlList.size()) + "/" +
               std::to_string(kayakControlList.size()));
    ui::Rectangle& area = *raceBackgroundRect;
    // Scale of the new width to the old one, used to move names and boats in proportion: going
    // from 800 to 1200 px gives 1.5, so a boat at x 400 moves to 600. It stays 1 when the old
    // width is 0.
    const float ratio = area.width > 0 ? player.width / area.width : 1;
    area.setBounds(0, 0, player.width, player.height);
    // The lane count from the last build is kept; only the sizes change.
    geometry = RaceGeometry::of(area.width, area.height, currentRaceLaneNumber);
    const RaceGeometry& g = geometry;
    raceWidth = g.raceWidth;
    boatWidth = g.W;
    mlog::info("Boat-Size: " + num(g.W) + "*" + num(g.B));
    const int L = currentRaceLaneNumber;
    for (ui::Control* c : raceControlList) {
        const std::string& t = c->tagString;
        if (startsWith(t, "LANELINE")) {
            const int n = numberAfter(t, 8);
            c->setBounds(c->x, g.lineY(n), g.R, c->height);
        } else if (startsWith(t, "LANELABEL")) {
            const int n = numberAfter(t, 9);
            c->setPosition(c->x, g.H * (n - 1) + 10 + g.H / 2);
        } else if (startsWith(t, "LANENAME")) {
            const int n = numberAfter(t, 8);
            c->setBounds(c->x * ratio, g.H * (n - 1) + 5 + g.H / 2, c->width, g.H);
        } else if (startsWith(t, "LANEPOS")) {
            const int n = numberAfter(t, 7);
            c->setPosition(g.R - c->width - 5, g.H * (n - 1) + 6 + g.H / 2);
        } else if (startsWith(t, "BUOYLABEL")) {
            const int i = numberAfter(t, 9);
            const float w = 0.45f * g.H;
            c->setBounds(g.buoyCentreX(i) - w, w / 2.2f + 5, w, c->height);
        } else if (startsWith(t, "BUOY")) {
            const int n = numberAfter(t, 4);
            const int i = numberAfter(t, t.find('-') + 1);
            const float d = g.buoyDiameter(i);
            // Centred on its tenth as when built.
            c->setBounds(g.buoyCentreX(i) - d / 2, g.buoyY(n, i), d, d);
        } else if (t == "STARTLINE" || t == "FINISHLINE") {
            c->setBounds(t == "STARTLINE" ? g.W : g.R, g.H / 2, c->width, g.H * L);
        }
    }
    for (ui::Control* boat : kayakControlList) {
        const int n = numberAfter(boat->tagString, 5);
        boat->setBounds(boat->x * ratio, g.boatY(n), g.W, g.B);
    }
}

// Returns an empty result when there are no rows or the first row has no distance cell.
TRaceView::LanesResult TRaceView::displayLanes(ui::Grid* table, const std::vector<RaceGridRow>& rows) {
    LanesResult result;
    if (rows.empty() || rows.front().cells.size() < 4) return result;
    const bool E = event.has_value();
    const RaceGeometry& g = geometry;
    double D = 0;
    // D, the leader's distance, is the largest cell 3 value of any row, and never below 0.
    for (const RaceGridRow& r : rows)
        if (r.cells.size() > 3 && r.cells[3].value > D) D = r.cells[3].value;
    std::set<int> seen;
    std::vector<std::pair<double, std::string>> finishers;
    for (std::size_t q = 0; q < rows.size(); ++q) {
        const RaceGridRow& row = rows[q];
        if (row.cells.empty()) continue;
        // In a group race every row becomes lane q+1, so the separator and status rows land on
        // lanes L+1 and L+2, where no boat or name exists. In an event race rows without digits
        // are skipped.
        const int lane = E ? eventRowLane(row.cells[0].text) : static_cast<int>(q) + 1;
        if (E && lane < 0) continue;
        seen.insert(lane);
        if (lane < 1) continue;
        const double v = row.cells.size() > 3 ? row.cells[3].value : -1;
        const double v2 = row.cells.size() > 3 ? row.cells[3].value2 : 0;
        ui::Color colour = row.cells[0].color;
        // Uses v >= D, so all riders tied for the lead, including everyone still at 0, get the
        // leader colour.
        if (row.userStatus >= 3 && v >= 0 && v >= D)
            colour = kLeader;
        else if (row.userStatus >= 3 && v == -2)
            colour = kFinished;
        for (std::size_t c = 0; c < row.cells.size(); ++c) colourTableCell(table, static_cast<int>(c), lane, colour);
        if (!E) setTableCell(table, 0, lane, row.cells[0].text);
        for (int c = 1; c <= 2; ++c)
            if (static_cast<int>(row.cells.size()) > c) setTableCell(table, c, lane, row.cells[c].text);
        auto* boat = byTag("KAYAK" + std::to_string(lane));
        auto* name = dynamic_cast<ui::Label*>(byTag("LANENAME" + std::to_string(lane)));
        KayakAnimation* anim = findAnimation("KAYAK" + std::to_string(lane));
        // A finished boat stops just past the finish line, its name moves left of it with any
        // "(gap)" suffix removed, and its paddling stops.
        if (v == -2) {
            setTableCell(table, 3, lane, row.cells[3].text);
            finishers.emplace_back(v2, std::to_string(lane));
            if (boat) boat->setPosition(raceWidth + 0.1f * g.W, boat->y);
            if (name) {
                name->setPosition(raceWidth - 5 - name->width, name->y);
                name->textSettings.hAlign = ui::TextAlign::Trailing;
                const auto p = name->text.rfind('(');
                if (p != std::string::npos) name->setText(trimmed(name->text.substr(0, p)));
            }
            if (anim) anim->running = false;
        } else if (v < 0) {
            setTableCell(table, 3, lane, "");
        } else {
            // A boat behind the leader shows the metres it trails: D = 250 and v = 230 give
            // "-20m". The leader shows its own distance, "250m".
            const std::string gap = v < D ? "-" + metres(D - v) : metres(v);
            setTableCell(table, 3, lane, gap);
            if (targetMeter && *targetMeter > 0 && boat) {
                // The boat's x is the course fraction covered: with a 1000 m target, v = 250 and
                // raceWidth 828.6, x ≈ 207.1.
                boat->setPosition(raceWidth * static_cast<float>(v / *targetMeter), boat->y);
                if (name) {
                    // Past halfway the name sits left of the boat and right-aligned, otherwise
                    // right of it, so it stays inside the course.
                    if (boat->x > raceWidth / 2) {
                        name->setPosition(boat->x - 5 - name->width, name->y);
                        name->textSettings.hAlign = ui::TextAlign::Trailing;
                    } else {
                        name->setPosition(boat->x + g.W + 5, name->y);
                        name->textSettings.hAlign = ui::TextAlign::Leading;
                    }
                    // The gap goes in brackets after the name; on later ticks the text after the
                    // last '(' is replaced.
                    const auto p = name->text.rfind('(');
                    if (p == std::string::npos)
                        name->setText(name->text + " (" + gap + ")");
                    else
                        name->setText(name->text.substr(0, p + 1) + gap + ")");
                }
                if (anim) {
                    // startedMs 0 makes animate take its next time as the start of the cycle.
                    if (!anim->running) {
                        anim->running = true;
                        anim->startedMs = 0;
                    }
                    // value2 is the paddle period in tenths of a second, so 12 gives a 1.2 s
                    // cycle.
                    anim->durationS = v2 / 10;
                }
            }
        }
        if (row.cells.size() > 4) setTableCell(table, 4, lane, row.cells[4].text);
    }
    // Table rows of lanes that sent no grid row this tick are greyed.
    if (table)
        for (int r = 1; r < table->rowCount(); ++r)
            if (!seen.count(r))
                for (int c = 0; c < table->colCount(); ++c) colourTableCell(table, c, r, kGrey);
    if (!finishers.empty()) {
        // Sorting by finish time in ms makes index k rank k+1; equal times fall back to the lane
        // text.
        std::sort(finishers.begin(), finishers.end());
        const int L = currentRaceLaneNumber;
        // Only the count is compared: as many finishers as lanes sets allFinished in a group race.
        if (!E && static_cast<int>(finishers.size()) >= L && L > 0) {
            mlog::info("All athlets has reached the finish line");
            result.allFinished = true;
        }
        for (int k = static_cast<int>(finishers.size()) - 1; k >= 0; --k) {
            const std::string rank = std::to_string(k + 1);
            const std::string& laneText = finishers[static_cast<std::size_t>(k)].second;
            const int lane = std::stoi(laneText);
            setTableCell(table, 1, lane, "");
            setTableCell(table, 2, lane, "");
            setTableCell(table, 4, lane, rank + ".");
            // value2 is in ms, so dividing by 1000 gives seconds, shown as "1. in " plus the
            // duration text.
            const std::string text = rank + ". in " + TStringUtils::getDurationStrX(finishers[static_cast<std::size_t>(k)].first / 1000);
            auto* pos = dynamic_cast<ui::Label*>(byTag("LANEPOS" + laneText));
            // A lane's rank label is made on its first ranked tick. Its text is added to
            // ownRankTexts only on later ticks, when the label already exists and the lane is this
            // computer's role.
            if (!pos) {
                pos = addControl<ui::Label>("LANEPOS" + laneText);
                setLabel(pos, 14, true, ui::TextAlign::Leading);
                pos->setBounds(raceBackgroundRect->width - 100 - 5, g.H * (lane - 1) + 6 + g.H / 2, 100, 30);
            } else if (E && lane == event->myRole) {
                result.ownRankTexts.push_back(text);
            }
            pos->setText(text);
        }
    }
    // In a group race, a row count that no longer matches the built lanes plus two asks the caller
    // to rebuild.
    if (!E && currentRaceLaneNumber != static_cast<int>(rows.size()) - 2) result.rebuild = true;
    return result;
}

void TRaceView::animate(std::int64_t nowMs) {
    for (KayakAnimation& a : kayakAnimationList) {
        if (!a.running || a.frames.empty() || !a.boat) continue;
        if (a.startedMs == 0) a.startedMs = nowMs;
        // One cycle of 8 frames lasts durationS, so 1.2 s gives 150 ms per frame; a zero duration
        // falls to 1 ms, and the frame then changes every ms.
        const double frameMs = std::max(1.0, a.durationS * 1000 / kFrames);
        // The time since the start decides the frame: 1000 ms at 150 ms per frame gives index 6,
        // wrapped by the frame count.
        const auto frame = static_cast<std::size_t>(static_cast<double>(nowMs - a.startedMs) / frameMs) % a.frames.size();
        a.boat->bitmap = a.frames[frame];
    }
}
