/*
 * Builds the lines of a ride's CSV result export. Each block holds a rider header, ride totals,
 * best powers and one row per lap, and derived cells such as %FTP, IF and W/kg are spreadsheet
 * formulas that point at cells of the same block through the letters in CsvColumns.
 * trainingCSVLines writes one block. trainingCSV adds a second block for another ride when one is
 * given, pads both blocks to the same length, joins them line by line with an empty column between
 * them, adds a comparison column and puts "sep=," first. Text cells pass through csvQuoted or
 * csvBare, so separators and quotes stay inside one cell and formula-like starts get an
 * apostrophe. Formula row numbers come from how many lines were added before, so the order of the
 * add calls fixes every reference.
 */
#include "mainform/history/RideHistoryActionsCsv.h"

#include <cmath>
#include <cstdio>
#include <algorithm>

#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "model/Rider.h"
#include "ride/Training.h"

namespace mainform::results {

namespace {

// Cells are joined with commas exactly as given, with no quoting, so each cell must already be
// escaped by csvQuoted or csvBare; an empty vector gives an empty line.
std::string joined(const std::vector<std::string>& cells) {
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i) out += ',';
        out += cells[i];
    }
    return out;
}

// Only the first character counts: "-5" is treated as formula-like, "5-" is not.
bool looksLikeFormula(const std::string& text) {
    if (text.empty()) return false;
    const char c = text.front();
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// The mean is rounded through core::roundHalfEven; with a count of zero or less the raw sum comes
// back, so 1500 over 6 gives 250 and 0 over 0 gives 0.
std::int64_t mean(std::int64_t sum, std::int64_t count) {
    if (count > 0) return core::roundHalfEven(static_cast<double>(sum) / static_cast<double>(count));
    return sum;
}

// Fixed notation with one decimal, the value rounded to at most four significant digits.
std::string oneDecimal(double value) {
    if (value != 0 && std::isfinite(value)) {
        // Worked: 123.456 has 3 digits, so the scale is 10, 1234.56 rounds to 1235 and the result
        // is "123.5"; 12345.6 has 5 digits, scale 0.1, giving "12350.0". Zero, NaN and infinities
        // skip the rounding.
        const int digits = static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
        const double scale = std::pow(10.0, 4 - digits);
        value = static_cast<double>(core::roundHalfEven(value * scale)) / scale;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", value);
    return buf;
}

// Tenths of a kilogram in the shortest decimal form ("75", "72.5").
std::string kilograms(std::int32_t tenths) {
    // Whole kilograms print without a decimal: 750 gives "75", 725 gives "72.5", and 0 (no rider)
    // gives "0".
    if (tenths % 10 == 0) return std::to_string(tenths / 10);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", tenths / 10.0);
    return buf;
}

// One column letter plus the row, e.g. ('C', 13) gives "C13"; only single-letter columns can be
// formed.
std::string cellRef(char column, std::size_t row) { return std::string(1, column) + std::to_string(row); }

// Duration, watt, %FTP, RPM, BPM, %maxBPM, W/kg of the sum or a lap line in row n.
void appendRowCells(std::vector<std::string>& cells, std::int64_t netMs, std::int64_t watt, std::int64_t wattCount,
                    std::int64_t rpm, std::int64_t rpmCount, std::int64_t bpm, std::int64_t bpmCount,
                    const TTraining& ride, const CsvColumns& c, std::size_t n) {
    // Seven cells are appended on every path, so each row has eight cells with its label; a
    // non-positive mean leaves the value and its percentage cell empty rather than dropping them.
    cells.push_back(TStringUtils::getDurationStr(static_cast<double>(netMs) / 1000.0, true));
    const std::int64_t w = mean(watt, wattCount);
    if (w <= 0) {
        cells.insert(cells.end(), {"", ""});
    } else {
        cells.push_back(std::to_string(w));
        // %FTP divides this row's watt cell by the FTP in row 1, e.g. =(C13/F1)*100; it stays
        // blank when the ride has no FTP.
        cells.push_back(ride.ftp <= 0 ? "" : "=(" + cellRef(c.w, n) + "/" + cellRef(c.t, 1) + ")*100");
    }
    const std::int64_t r = mean(rpm, rpmCount);
    cells.push_back(r > 0 ? std::to_string(r) : "");
    const std::int64_t b = mean(bpm, bpmCount);
    if (b <= 0) {
        cells.insert(cells.end(), {"", ""});
    } else {
        cells.push_back(std::to_string(b));
        // For heart rate, the t column of row n is the BPM cell, which is divided by the maximum
        // heart rate in row 1.
        cells.push_back(ride.maxBPM <= 0 ? "" : "=(" + cellRef(c.t, n) + "/" + cellRef(c.h, 1) + ")*100");
    }
    // The W/kg formula refers to the weight in row 1 and is written whatever the watt and weight
    // cells hold.
    cells.push_back("=" + cellRef(c.w, n) + "/" + cellRef(c.k, 1));
}

}  // namespace

std::string csvQuoted(const std::string& text) {
    std::string out = "\"";
    // Examples: =SUM(A1) becomes "'=SUM(A1)", and a"b becomes "a""b".
    if (looksLikeFormula(text)) out += '\'';
    for (char ch : text) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

std::string csvBare(const std::string& text) {
    // Plain text such as 250 or km/h stays bare; a comma, a quote, CR, LF or a formula-like start
    // sends the text through csvQuoted.
    if (looksLikeFormula(text) || text.find_first_of(",\"\r\n") != std::string::npos) return csvQuoted(text);
    return text;
}

std::vector<std::string> trainingCSVLines(TTraining& ride, const TRider* rider, const TDeviceList* devices,
                                          const CsvColumns& c) {
    // The ride stays locked while the whole block is built, so its totals and lap list are read
    // under one lock.
    auto guard = ride.lock();
    std::vector<std::string> lines;
    const auto add = [&lines](const std::vector<std::string>& cells) { lines.push_back(joined(cells)); };
    // Gives the 1-based row, within this block, of the line the next add writes; formulas call it
    // before add so they point at their own line.
    const auto row = [&lines] { return lines.size() + 1; };

    // The weight is looked up at the ride's start. Without a rider it is 0, which also leaves the
    // best-power W/kg cells blank.
    const std::int32_t weight = rider ? rider->getWeight(ride.started) : 0;
    const bool hasWeight = weight >= 1;
    add({"Rider", rider ? csvQuoted(rider->name) : csvBare(ride.riderID), "Weight", kilograms(weight), "FTP",
         std::to_string(ride.ftp), "MaxBPM", std::to_string(ride.maxBPM)});
    // Padded to eight cells, like the rider line.
    add({"Exercise", csvQuoted(ride.exercise), "Devices", csvQuoted(ride.getDeviceInfo(devices)), "", "", "", ""});
    lines.emplace_back();

    const std::string kcal = std::to_string(ride.getKCAL());
    if (ride.distance > 0) {
        const double km = ride.distance / 1000.0;
        // Speed uses speedDuration when set, else the net duration, both in ms: 30000 m over
        // 3600000 ms gives 30.0 km and 30.0 km/h.
        const double hours =
            static_cast<double>(ride.speedDuration > 0 ? ride.speedDuration : ride.durationNetto) / 3600000.0;
        add({"km", oneDecimal(km), "km/h", hours > 0 ? oneDecimal(km / hours) : oneDecimal(0), "kcal", kcal, "", ""});
    } else {
        add({"km", oneDecimal(0), "kcal", kcal, "", ""});
    }

    // The NP line must stay the fifth line: the IF formula points at the NP cell in row 5 of the v
    // column, and trainingCSV labels that row for the comparison.
    const std::int64_t np = core::roundHalfEven(ride.calcNP());
    if (np > 0) {
        std::vector<std::string> cells{"NP", std::to_string(np)};
        if (ride.ftp > 0)
            cells.insert(cells.end(), {"IF", "=" + cellRef(c.v, 5) + "/" + cellRef(c.t, 1)});
        else
            cells.insert(cells.end(), {"", ""});
        const std::int32_t tss = ride.calcTSS(static_cast<double>(np));
        if (tss > 0)
            cells.insert(cells.end(), {"TSS", std::to_string(tss), "", ""});
        else
            cells.insert(cells.end(), {"", "", "", ""});
        add(cells);
    } else {
        add({"", "", "", "", "", "", "", ""});
    }

    const std::int32_t maxWatt = ride.getMaxWatt(false);
    // Best powers sit in the watt column, so their W/kg formula uses the same c.w letter as the
    // lap rows.
    add({"Max W", "", std::to_string(maxWatt), "", "", "", "",
         hasWeight ? "=" + cellRef(c.w, row()) + "/" + cellRef(c.k, 1) : ""});
    const std::pair<const char*, std::int32_t> best[] = {{"Max W 5s", ride.max5SecondsWatt},
                                                         {"Max W 1m", ride.max1MinWatt},
                                                         {"Max W 5m", ride.max5MinWatt},
                                                         {"Max W 20m", ride.max20MinWatt}};
    for (const auto& [label, value] : best) {
        const bool has = value >= 1;
        add({label, "", has ? std::to_string(value) : "", "", "", "", "",
             hasWeight && has ? "=" + cellRef(c.w, row()) + "/" + cellRef(c.k, 1) : ""});
    }
    lines.emplace_back();
    add({"Lap", "Duration", "Watt", "\"%FTP\"", "RPM", "BPM", "\"%maxBPM\"", "\"W/kg\""});

    // SUM* marks a net time shorter than the gross time; laps get the same star.
    std::vector<std::string> sum{ride.durationNetto < ride.durationBrutto ? "SUM*" : "SUM"};
    appendRowCells(sum, ride.durationNetto, ride.watt, ride.wattCount, ride.rpm, ride.rpmCount, ride.bpm,
                   ride.bpmCount, ride, c, row());
    add(sum);
    if (ride.lapList) {
        int number = 0;
        for (const TLap* lap : *ride.lapList) {
            ++number;
            // Lap numbers are written as a formula such as ="3" or ="3*", so the spreadsheet shows
            // them as text.
            std::vector<std::string> cells{"=\"" + std::to_string(number) +
                                           (lap->durationNetto < lap->durationBrutto ? "*" : "") + "\""};
            appendRowCells(cells, lap->durationNetto, lap->watt, lap->wattCount, lap->rpm, lap->rpmCount, lap->bpm,
                           lap->bpmCount, ride, c, row());
            add(cells);
        }
    }
    return lines;
}

std::vector<std::string> trainingCSV(TTraining& chosen, const TRider* chosenRider, TTraining* other,
                                     const TRider* otherRider, const TDeviceList* devices) {
    std::vector<std::string> lines = trainingCSVLines(chosen, chosenRider, devices, kFirstBlock);
    if (other) {
        std::vector<std::string> right = trainingCSVLines(*other, otherRider, devices, kSecondBlock);
        // Both blocks are padded to the longer one with lines of eight empty cells; a left block
        // of 20 lines beside a right block of 23 gets three padding lines.
        const std::size_t count = std::max(lines.size(), right.size());
        const std::string empty(7, ',');
        lines.resize(count, empty);
        right.resize(count, empty);
        for (std::size_t i = 0; i < count; ++i) {
            std::string& line = lines[i];
            // Without a distance line 4 holds six cells: filled to eight so the right block
            // keeps its columns (the line holds no text cells).
            if (i == 3 && std::count(line.begin(), line.end(), ',') == 5) line += ",,";
            // Empty separator lines of the left block are widened to eight empty cells when the
            // right block has content there, so the right cells keep their columns.
            if (line.empty() && !right[i].empty()) line = empty;
            // The two commas leave one empty column I, so the right block starts at J, matching
            // the letters in kSecondBlock.
            line += ",," + right[i];
            const std::string m = std::to_string(i + 1);
            // Index 4 is the NP row and gets the comparison heading. Rows 6-10 (best powers) and
            // rows 13 onward (SUM and laps) get 100 minus the left watt as a percentage of the
            // right watt, e.g. C13=180 and L13=200 give 10.
            if (i == 4)
                line += ",,,\"Rider 1 vs Rider 2 Watt-%\"";
            else if ((i >= 5 && i <= 9) || i >= 12)
                line += ",,=100-((C" + m + "/L" + m + ")*100)";
        }
    }
    // Inserted after the blocks are built, so it is not counted in the row numbers the formulas
    // use.
    lines.insert(lines.begin(), "sep=,");
    return lines;
}

}  // namespace mainform::results
