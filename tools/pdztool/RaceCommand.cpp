// pdztool race lanes ROWS.csv --size WxH [--target M] [--lanes L] [--event EVENT.csv --run ID
// --role R]: builds the race view headless from grid rows and prints its geometry, the
// places and colours of lines, buoys, boats and labels, and the table's gaps and ranks.
//
// ROWS.csv: one participant per line "name,status,metres,second" (metres -2: finished, then
// second is the time in ms; else the paddle period in tenths of a second); lines starting
// with "#" are skipped. The worker's separator and status rows are added. EVENT.csv is an
// organizer's load file (blocks "table,owner,columns..."), read for the event's lanes and the
// athletes of run ID.

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "mainform/remote/RaceView.h"
#include "tools/pdztool/Command.h"
#include "ui/Control.h"

namespace {

// Splits on every comma with no quoting and drops '\r', so "a,,b\r" gives "a", "" and "b". An
// empty line gives one empty field, so f[0] always exists.
std::vector<std::string> splitCsv(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == '\r') continue;
        if (c == ',') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// Fails only when the file cannot be opened; otherwise appends every line, including empty ones.
bool readLines(const std::string& file, std::vector<std::string>& lines) {
    std::ifstream in(file);
    if (!in) return false;
    std::string l;
    while (std::getline(in, l)) lines.push_back(l);
    return true;
}

std::string f1(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    return b;
}

std::string hex(ui::Color c) {
    char b[16];
    std::snprintf(b, sizeof b, "%08X", static_cast<unsigned>(c));
    return b;
}

// True only if the whole text is a number, so "12" passes and "12x" fails. An empty text makes
// stod throw and also fails.
bool toNumber(const std::string& s, double& v) {
    try {
        std::size_t used = 0;
        v = std::stod(s, &used);
        return used == s.size();
    } catch (const std::exception&) {
        return false;
    }
}

// The event's lane count and the athletes of one run, from a load file.
bool readEvent(const std::string& file, int runId, RaceEventLanes& e, std::string& error) {
    // A "table" line sets the column names for the lines after it. Every other line gets a 1-based
    // number within its table, and values are looked up by column name from field 2 onward. The
    // first cloudRaceEvent row gives maxLanes, and each cloudRaceAthlete row of runId adds an
    // athlete.
    std::vector<std::string> lines;
    if (!readLines(file, lines)) {
        error = "cannot read " + file;
        return false;
    }
    std::vector<std::string> header;
    std::map<std::string, int> ids;
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        const auto f = splitCsv(line);
        if (f[0] == "table") {
            header = f;
            continue;
        }
        // The number counts every row of that table, so the third cloudRaceAthlete row gets 3
        // whether or not its runID matches.
        const int id = ++ids[f[0]];
        const auto value = [&](const char* col) {
            for (std::size_t i = 2; i < header.size() && i < f.size(); ++i)
                if (header[i] == col) return f[i];
            // An unknown column, or a row shorter than the header, gives an empty value, which
            // atoi reads as 0.
            return std::string();
        };
        if (f[0] == "cloudRaceEvent" && id == 1) e.maxLanes = std::atoi(value("maxLanes").c_str());
        if (f[0] == "cloudRaceAthlete" && std::atoi(value("runID").c_str()) == runId) {
            const std::string name = value("firstName") + " " + value("lastName");
            e.athletes.push_back({id, std::atoi(value("lane").c_str()), name, name, value("weight")});
        }
    }
    return true;
}

int usage(std::ostream& err) {
    err << "usage: race lanes ROWS.csv --size WxH [--target M] [--lanes L] [--event EVENT.csv --run ID --role R]\n";
    return pdztool::kUsage;
}

// Parses options, reads ROWS.csv into five-cell grid rows and optionally reads the event. It
// appends the separator and status rows and builds the view in a WxH player area. Then it prints
// the geometry, each race control, the boats, the table rows and the result flags.
int runRaceLanes(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return usage(err);
    float width = 0, height = 0;
    std::optional<double> target;
    std::optional<int> lanes;
    std::string eventFile;
    int runId = 0, role = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& o = args[i];
        const bool more = i + 1 < args.size();
        if (o == "--size" && more) {
            // --size is read as two floats such as "800x600", and both must be positive.
            if (std::sscanf(args[++i].c_str(), "%fx%f", &width, &height) != 2 || width <= 0 || height <= 0)
                return usage(err);
        } else if (o == "--target" && more) {
            double v = 0;
            if (!toNumber(args[++i], v)) return usage(err);
            target = v;
        } else if (o == "--lanes" && more) {
            lanes = std::atoi(args[++i].c_str());
        } else if (o == "--event" && more) {
            eventFile = args[++i];
        } else if (o == "--run" && more) {
            runId = std::atoi(args[++i].c_str());
        } else if (o == "--role" && more) {
            role = std::atoi(args[++i].c_str());
        } else {
            return usage(err);
        }
    }
    // --size is required; width stays 0 without it.
    if (width <= 0) return usage(err);
    std::vector<std::string> lines;
    if (!readLines(args[0], lines)) {
        err << "race lanes: cannot read " << args[0] << "\n";
        return pdztool::kNotFound;
    }
    std::vector<RaceGridRow> rows;
    // n counts every line, including skipped ones, so the error line number matches the file.
    int n = 0;
    for (const std::string& line : lines) {
        ++n;
        if (line.empty() || line[0] == '#') continue;
        const auto f = splitCsv(line);
        double status = 0, metres = 0, second = 0;
        if (f.size() < 4 || !toNumber(f[1], status) || !toNumber(f[2], metres) || !toNumber(f[3], second)) {
            err << "race lanes: line " << n << ": expected name,status,metres,second\n";
            return pdztool::kFailed;
        }
        RaceGridRow r;
        r.userStatus = static_cast<int>(status);
        // The cells are the name, two empty cells, the metres and second cell, and one more empty
        // cell. Metres -2 gives the text "finished", with second read as the time.
        r.cells = {{f[0], 0xFFFFFFFF, 0, 0}, {"", 0xFFFFFFFF, 0, 0}, {"", 0xFFFFFFFF, 0, 0},
                   {metres == -2 ? "finished" : "", 0xFFFFFFFF, metres, second}, {"", 0xFFFFFFFF, 0, 0}};
        rows.push_back(std::move(r));
    }
    TRaceView view;
    if (!eventFile.empty()) {
        RaceEventLanes e;
        std::string error;
        if (!readEvent(eventFile, runId, e, error)) {
            err << "race lanes: " << error << "\n";
            return pdztool::kNotFound;
        }
        e.myRole = role;
        if (lanes) e.maxLanes = *lanes;
        view.event = e;
        // Event rows are named by their lane number.
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (eventRowLane(rows[i].cells[0].text) < 0) rows[i].cells[0].text = std::to_string(i + 1);
    }
    // The separator and status rows are appended after the renaming, so they keep their own names;
    // both carry metres -1.
    rows.push_back({{{""}, {""}, {""}, {"", 0xFFFFFFFF, -1, 0}, {""}}, 0});
    rows.push_back({{{"status"}, {""}, {""}, {"", 0xFFFFFFFF, -1, 0}, {""}}, 0});
    view.targetMeter = target;
    // The player area takes the requested size; the table is a fixed 300x400 grid with five
    // columns.
    ui::Rectangle player("rPlayer");
    player.setBounds(0, 0, width, height);
    auto* table = player.add<ui::Grid>("sgGroupSession");
    table->setBounds(0, 0, 300, 400);
    table->setColCount(5);
    view.build(player, table, rows, true);
    const auto result = view.displayLanes(table, rows);
    const RaceGeometry& g = view.geometry;
    out << "area " << f1(width) << "x" << f1(height) << " lanes " << view.currentRaceLaneNumber << "\n";
    out << "H " << f1(g.H) << " R " << f1(g.R) << " boat " << f1(g.W) << "x" << f1(g.B) << " raceWidth "
        << f1(g.raceWidth) << "\n";
    const auto place = [&](const ui::Control* c) {
        return " x=" + f1(c->x) + " y=" + f1(c->y) + " w=" + f1(c->width) + " h=" + f1(c->height);
    };
    for (const ui::Control* c : view.raceControlList) {
        out << c->tagString << place(c);
        if (auto* e = dynamic_cast<const ui::Ellipse*>(c)) out << " colour=" << hex(e->fill.color);
        if (auto* l = dynamic_cast<const ui::Line*>(c)) out << " colour=" << hex(l->stroke.color);
        if (auto* t = dynamic_cast<const ui::TextControl*>(c)) {
            std::string text = t->text;
            // Line breaks in a label print as " / ", so each control stays on one output line.
            for (auto p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n")) text.replace(p, 2, " / ");
            out << " text=\"" << text << "\" align="
                << (t->textSettings.hAlign == ui::TextAlign::Trailing ? "right" : "left");
        }
        out << "\n";
    }
    for (const ui::Control* c : view.kayakControlList) out << c->tagString << place(c) << "\n";
    // Row 0 is skipped; each row prints all its cells and the name cell's font colour, or "-" when
    // none is set.
    for (int r = 1; r < table->rowCount(); ++r) {
        out << "row " << r << ":";
        for (int c = 0; c < table->colCount(); ++c)
            out << " [" << table->cellText(c, r) << "]";
        const auto& colour = table->cell(0, r).style.fontColor;
        out << " colour=" << (colour ? hex(*colour) : std::string("-")) << "\n";
    }
    if (result.allFinished) out << "all finished\n";
    if (result.rebuild) out << "rebuild\n";
    return pdztool::kOk;
}

const bool registered = pdztool::registerCommand(
    {"race lanes",
     "race lanes ROWS.csv --size WxH [--target M] [--lanes L] [--event EVENT.csv --run ID --role R]", &runRaceLanes});

}  // namespace
