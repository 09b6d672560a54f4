/*
 * Computes the text and numbers for a heart-rate and power calculator: power ranges, a
 * do-it-yourself diagnostic report, a power-profile chart and heart-rate table columns. Inputs are
 * whole numbers (watts, beats, weight in tenths of a kilogram, height in millimetres), and results
 * are strings or row and column indices. Values are rounded through rnd, so halves go to the even
 * neighbour: 237.5 becomes 238, but 232.5 becomes 232. The profile chart is built once for each
 * sex as one text, with cells split by "/" and rows by ";"; chartCell slices it, and markedRows
 * compares a rider's value against one column of it.
 */
#include "forms/BPMCalc.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/MyTranslate.h"
#include "core/Numbers.h"

namespace bpm {

namespace {

std::int32_t rnd(double v) { return core::roundHalfEvenIntOr(v, 0); }
std::string str(std::int64_t v) { return std::to_string(v); }
std::string fixed1(double v, const TFormatSettings& fs) { return core::floatToStrFixed(v, 4, 1, fs); }

}  // namespace

// ---- Power ranges

std::int32_t readBest(const std::string& text) {
    // Only plain digit strings count, so a sign, a space or the empty text gives -1; so does any
    // text that tryStrToInt rejects.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return -1;
    std::int32_t v = 0;
    return core::tryStrToInt(text, v) ? v : -1;
}

// Not an exact inverse pair: a best of 250 gives 238 (237.5 rounds to even), and 238 gives back
// 251.
std::int32_t ftpOf20min(std::int32_t best20min) { return rnd(best20min * 0.95); }
std::int32_t best20minOfFTP(std::int32_t ftp) { return rnd(ftp / 0.95); }

// The FTP text is always set; W/kg needs a weight, CP and AWC need best5min >= 1, and VO²max needs
// both. Example: best5min 300 and best20min 250 give 90 000 and 300 000 as the two products, CP
// 233.3 and AWC 20.0.
PowerResults powerResults(std::int32_t best5min, std::int32_t best20min, std::int32_t weightTenths,
                          const TFormatSettings& fs) {
    PowerResults r;
    const double kg = weightTenths / 10.0;
    r.ftp = "FTP " + str(ftpOf20min(best20min)) + " W";
    if (weightTenths >= 1) r.ftp += ", " + fixed1(best20min * 0.95 / kg, fs) + " W/kg";
    if (best5min < 1) return r;
    // The products are taken in 64 bits so that large bests cannot overflow a 32-bit int.
    const std::int64_t w5 = std::int64_t{300} * best5min;
    const std::int64_t w20 = std::int64_t{1200} * best20min;
    const double cp = static_cast<double>(w20 - w5) / 900.0;
    const double awc = (static_cast<double>(w5) - 300.0 * cp) / 1000.0;
    r.cp = "CP " + fixed1(cp, fs) + " W";
    r.awc = "AWC " + fixed1(awc, fs) + " kJ";
    if (weightTenths >= 1) {
        // Continuing the example with 700 tenths: p8 = 233.33 + 41.67 = 275, uptake 3.573, and
        // 3.573 / 70 * 1000 gives 51.0 ml/min/kg.
        const double p8 = (480.0 * cp + 1000.0 * awc) / 480.0;
        const double uptake = 0.01141 * p8 + 0.435;
        r.vo2max = "VO²max " + fixed1(uptake / kg * 1000.0, fs) + " ml/min/kg";
    }
    return r;
}

// Ten columns, each holding a heart-rate label, a heart-rate bound, a power label and a power
// bound. Bounds stay empty when hrMax or ftp is below 1. With hrMax 180, column 1 shows "<=108";
// with ftp 250, 0.55 * 250 = 137.5 rounds to even, giving "<=138".
RangeColumns rangeColumns(bool present, std::int32_t hrMax, std::int32_t ftp, std::int32_t best1min,
                          std::int32_t best5sec) {
    RangeColumns c{};
    const auto hr = [&](double share) { return hrMax < 1 ? std::string() : "<=" + str(rnd(share * hrMax)); };
    const auto pw = [&](double share) { return ftp < 1 ? std::string() : "<=" + str(rnd(share * ftp)); };
    c[0] = {translation::get(1081, "BPM") + "-%", "", translation::get(1079, "Watt") + "-%", ""};
    c[1] = {"50-60%", hr(0.6), "<=55%", pw(0.55)};
    c[2] = {"60-70%", hr(0.7), "55-75%", pw(0.75)};
    c[3] = {"70-80%", hr(0.8), "75-90%", pw(0.9)};
    c[4] = {"80-90%", hr(0.9), "90-105%", pw(1.05)};
    c[5] = {"", "", "105-120%", pw(1.2)};
    // With a 1-min best, columns 6 and 7 come from the rider's own bests instead of FTP shares:
    // best1min 400 gives "300-400", and best5sec 900 gives "810-990".
    if (present && best1min > 0) {
        c[6] = {"", "", "1 min", str(rnd(0.75 * best1min)) + "-" + str(best1min)};
        if (best5sec < 1)
            c[7] = {"", "", ">1min", ">" + str(best1min)};
        else
            c[7] = {"", "", "5 Sek", str(rnd(0.9 * best5sec)) + "-" + str(rnd(1.1 * best5sec))};
    } else {
        c[6] = {"", "", "120-150%", pw(1.5)};
        c[7] = {"", "", ">150%", ftp < 1 ? std::string() : ">" + str(rnd(1.5 * ftp))};
    }
    c[8] = {"90-100%", hrMax < 1 ? std::string() : ">" + str(rnd(0.9 * hrMax)), "", ""};
    c[9] = {"100%", hrMax < 1 ? std::string() : str(hrMax), "", ""};
    return c;
}

// ---- Do-it-yourself diagnostic

std::int32_t sprintRatio(std::int32_t best20sec, std::int32_t best20min) {
    // Ten times the 20-s best over 95% of the 20-min best. For 800 and 250: 8000 / 237.5 = 33.68,
    // which rounds to 34.
    if (best20min < 1) return 0;
    return rnd(best20sec * 10.0 / (best20min * 0.95));
}

RiderType riderType(std::int32_t k) {
    // The bounds are inclusive for Allrounder: both 25 and 35 land there.
    if (k < 25) return RiderType::Diesel;
    if (k > 35) return RiderType::Sprinter;
    return RiderType::Allrounder;
}

std::int32_t typeFTP(RiderType type, std::int32_t best20min) {
    switch (type) {
        case RiderType::Diesel: return rnd(0.95 * best20min);
        case RiderType::Sprinter: return rnd(0.91 * best20min);
        case RiderType::Allrounder: break;
    }
    // Allrounder, and any other enum value, uses 93%.
    return rnd(0.93 * best20min);
}

// Example: Allrounder with a = 232 gives 225, 206, 186 and 151.
std::array<std::int32_t, 4> pacing(RiderType type, std::int32_t a) {
    std::array<double, 4> f{0.97, 0.89, 0.8, 0.65};
    if (type == RiderType::Diesel) f = {1.0, 0.93, 0.85, 0.7};
    if (type == RiderType::Sprinter) f = {0.94, 0.85, 0.75, 0.6};
    return {rnd(f[0] * a), rnd(f[1] * a), rnd(f[2] * a), rnd(f[3] * a)};
}

// Always uses "." as the separator, whatever the format settings. For 1234567 the loop inserts at
// index 4, then at index 1, giving "1.234.567".
std::string thousands(std::int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ".");
    return value < 0 ? "-" + digits : digits;
}

// The steps run in order: sprint ratio, then rider type, then type FTP a, then pacing. Every zone
// row below is derived from a.
Report diagnostic(const DiyInput& in, bool metric, TDateTime today, const TFormatSettings& fs) {
    Report t(38);
    const auto tr = [](int id, const char* text) { return translation::get(id, text); };
    const std::string watt = " " + tr(1079, "Watt");
    const std::string to = " " + tr(2516, "to");
    const auto shortest = [&](double v) { return core::floatToStr(v, fs); };
    const bool weight = in.weightTenths >= 1;
    const bool height = in.heightMm >= 1;

    const std::int32_t k = sprintRatio(in.best20sec, in.best20min);
    const RiderType type = riderType(k);
    const std::int32_t a = typeFTP(type, in.best20min);
    const auto pace = pacing(type, a);
    std::string typeText = tr(5036, "ALLROUNDER"), vla = "0,5-0,7";
    if (type == RiderType::Diesel) typeText = tr(5034, "DIESEL"), vla = "0,3-0,4";
    if (type == RiderType::Sprinter) typeText = tr(5035, "SPRINTER"), vla = "0,8-1,0";

    t[0][0] = tr(2503, "Do-It-Yourself-Performance-Diagnostic");
    t[1] = {tr(1019, "Name"), in.name, "", "", "", ""};
    t[2][0] = tr(2504, "Age");
    // A zero birth date counts as unknown. The age is the day difference divided by 365.25 and
    // truncated, so 10 000 days gives 27.
    if (in.dateOfBirth != 0) {
        t[2][1] = str(static_cast<std::int64_t>(std::trunc((today - in.dateOfBirth) / 365.25)));
        t[2][2] = " " + tr(2505, "Years");
    }
    t[3][0] = tr(2506, "Height");
    // For 1800 mm, metric shows 180; otherwise 1800 / 2.54 = 708.66 rounds to 709 tenths of an
    // inch and shows as 70.9.
    if (height)
        t[3][1] = metric ? shortest(in.heightMm / 10.0) : shortest(rnd(in.heightMm / 2.54) / 10.0);
    t[3][2] = metric ? " " + tr(2507, "cm") : " " + tr(2512, "inch");
    t[4][0] = tr(2508, "Weight");
    t[4][2] = " " + tr(2509, "kg");
    if (weight) t[4][1] = shortest(in.weightTenths / 10.0);
    t[5][0] = tr(2510, "BMI");
    t[5][2] = " " + tr(2511, "kg/m²");
    // Tenths of kg times 10^6 over mm² gives the BMI in tenths: 700 and 1800 mm give 700 000 000 /
    // 3 240 000 = 216.05, which rounds to 216 and shows as 21.6.
    if (weight && height) {
        // Whole-number products in 64 bits: 250 kg is 2 500 000 000.
        const std::int64_t num = std::int64_t{in.weightTenths} * 1000000;
        const std::int64_t sq = std::int64_t{in.heightMm} * in.heightMm;
        t[5][1] = shortest(core::roundHalfEven(static_cast<double>(num) / static_cast<double>(sq)) / 10.0);
    }
    const std::string result = tr(1727, "Result") + " ";
    t[6] = {result + tr(1726, "20 sec"), thousands(in.best20sec), watt, shortest(k / 10.0) + " " + tr(1728, "/(20min*0.95)"), "", ""};
    t[7] = {result + tr(1730, "4 min"), thousands(in.best4min), watt, "", "", ""};
    t[8] = {result + tr(1312, "20 min"), thousands(in.best20min), watt, "", "", ""};
    t[9][0] = tr(5033, "Aerobic Capacity");
    const std::string vo2 = tr(5004, "VO²max");
    t[10] = {"P/" + vo2, thousands(in.best4min), watt, "", "", ""};
    t[11] = {vo2 + " (rel)", "", " ml/min/kg", "", "", ""};
    if (weight)
        t[11][1] = shortest(core::roundHalfEven(static_cast<double>(std::int64_t{in.best4min} * 1200) / in.weightTenths) / 10.0);
    t[12] = {vo2 + " (abs)", thousands(std::int64_t{in.best4min} * 12), " ml/min", "", "", ""};
    t[13][0] = tr(5005, "Anaerobic capacity");
    t[14] = {tr(2513, "VLAmax"), vla, "", "", "", ""};
    t[15] = {tr(2514, "Rider-Type"), typeText, "", "", "", ""};
    t[16][0] = tr(5037, "Functional threshold power");
    const std::string ftp = tr(1087, "FTP");
    t[17] = {ftp, str(a), watt, "", "", ""};
    t[18] = {ftp + " (rel)", "", " " + tr(1079, "Watt") + "/" + tr(2509, "kg"), "", "", ""};
    if (weight)
        t[18][1] = shortest(core::roundHalfEven(static_cast<double>(std::int64_t{a} * 1000) / in.weightTenths) / 100.0);
    t[19] = {tr(5038, "Workout-Level"), "", "", "", "", " % " + ftp};

    struct Level {
        int id;
        const char* text;
        double upper;
        const char* share;
    };
    const Level levels[] = {{5039, "Active Recovery (Recom)", 0.55, " <55"}, {5040, "Endurance/GA1", 0.75, " 56-75"},
                            {5041, "Tempo/GA2", 0.9, " 76-90"},             {5042, "SWB", 1.05, " 91-105"},
                            {5043, "Development zone/DZ", 1.2, " 106-120"},  {5044, "SB", 1.5, " >120"}};
    // Each band starts one watt above the previous upper bound. With a = 232, the bands run 0 to
    // 128, then 129 to 174, and so on. Rows 20 to 25 are filled here; row 26 is left as Report
    // created it.
    std::int32_t lower = 0;
    for (int i = 0; i < 6; ++i) {
        const std::int32_t upper = rnd(levels[i].upper * a);
        t[20 + i] = {tr(levels[i].id, levels[i].text), str(lower), to, str(upper), watt, levels[i].share};
        lower = upper + 1;
    }
    // These rows are shares of a; the two VO²max rows below use best4min instead.
    t[27] = {tr(5045, "Sweet Spot"), str(rnd(0.87 * a)), to, str(rnd(0.92 * a)), watt, " 87-92"};
    t[28] = {tr(5046, "KA/K3"), str(rnd(0.8 * a)), to, str(rnd(0.9 * a)), watt, " 80-90"};
    t[29] = {tr(5047, "Fatmax"), str(rnd(0.6 * a)), to, str(rnd(0.65 * a)), watt, " 60-65"};
    t[30] = {tr(5048, "GA1-Intervalle"), "", "", str(rnd(0.75 * a)), watt, " 75"};
    t[31] = {tr(5049, "VO²max (90%)"), "", "", str(rnd(0.9 * in.best4min)), watt, ""};
    t[32] = {tr(5050, "I/E VOO²max (100%)"), "", "", str(in.best4min), watt, ""};
    t[33][0] = tr(2517, "Pacing-Recommendation");
    t[34] = {tr(2518, "Sprint Distance (SD)"), str(pace[0]), watt, "", "", ""};
    t[35] = {tr(2519, "Olympic Distance (OD)"), str(pace[1]), watt, "", "", ""};
    t[36] = {tr(2520, "Half Distance (MD)"), str(pace[2]), watt, "", "", ""};
    t[37] = {tr(2521, "Long Distance (LD)"), str(pace[3]), watt, "", "", ""};
    return t;
}

// ---- Power profile

namespace {

// Hundredths of W/kg at the chart rows 3, 29 and 59: 5 s, 1 min, 5 min, FT.
struct Anchors {
    // Each array is indexed by the chart column c in buildChart.
    std::array<int, 4> top, good, bottom;
};
constexpr Anchors kMen{{2518, 1150, 760, 660}, {1731, 845, 485, 412}, {823, 493, 168, 127}};
constexpr Anchors kWomen{{1942, 929, 674, 574}, {1369, 688, 421, 353}, {709, 410, 129, 98}};

// 760 becomes "7.60".
std::string hundredths(std::int64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(v / 100), static_cast<long long>(v % 100));
    return buf;
}

// Row r runs from 3 upwards. Each value lies on the straight line from top (row 3) to bottom (row
// 59), 56 steps apart. Example for men, column 0, row 4: 2518 - 1695 / 56 = 2487.7, which rounds
// to 2488 and shows as "24.88".
std::string buildChart(const Anchors& a) {
    std::string text;
    for (int i = 0; i < kChartRows; ++i) {
        const int r = i + 3;
        if (i > 0) text += ";";
        for (int c = 0; c < 4; ++c) {
            // The straight line between the end rows; the telling middle row as given.
            const double v = a.top[c] + (a.bottom[c] - a.top[c]) * (r - 3) / 56.0;
            if (c > 0) text += "/";
            text += hundredths(r == 29 ? a.good[c] : core::roundHalfEven(v));
        }
    }
    return text;
}

// Pads "7.60" to "07.60" so that plain string comparison orders one-digit and two-digit values by
// number; "24.88" is left unchanged.
std::string zeroPadded(const std::string& s) { return s.size() > 1 && s[1] == '.' ? "0" + s : s; }

}  // namespace

// Each text is built on the first call only, and the returned reference lives as long as the
// program.
const std::string& chartText(bool men) {
    static const std::string m = buildChart(kMen), w = buildChart(kWomen);
    return men ? m : w;
}

// Row and col count from 0 in the text, so row 0 is chart row 3. The function skips row ";" marks
// first, then column "/" marks within the row.
std::string chartCell(bool men, int row, int col) {
    const std::string& t = chartText(men);
    std::size_t pos = 0;
    for (int i = 0; i < row; ++i) pos = t.find(';', pos) + 1;
    for (int i = 0; i < col; ++i) pos = t.find('/', pos) + 1;
    const std::size_t end = t.find_first_of("/;", pos);
    return t.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

// Empty when either input is missing. Otherwise watts per kilogram: 300 W at 700 tenths gives
// 4.2857 before formatting.
std::string perKilo(std::int32_t watts, std::int32_t weightTenths, const TFormatSettings& fs) {
    if (watts < 1 || weightTenths < 1) return {};
    return core::floatToStrFixed(watts * 10.0 / weightTenths, 3, 2, fs);
}

// Walks the column from the top and stops at the first chart value not above the rider's. Example:
// cells "4.30" and "4.20" at rows 14 and 15 with rider "4.29" give found = 15 and marks {14, 15}.
// An equal value marks only its own row. Marks stay in ascending order, and found stays -1 for an
// empty rider or no match.
std::vector<int> markedRows(const std::vector<std::string>& column, const std::string& riderText, int& found) {
    found = -1;
    std::vector<int> marks;
    if (riderText.empty()) return marks;
    const std::string rider = zeroPadded(riderText);
    for (std::size_t i = 0; i < column.size(); ++i) {
        const std::string chart = zeroPadded(column[i]);
        if (chart > rider) continue;
        const int r = static_cast<int>(i) + 3;
        found = r;
        marks.push_back(r);
        // Between two levels: the level above too (above the top level: the rider's own cell).
        if (chart < rider) marks.insert(marks.begin(), r - 1);
        break;
    }
    return marks;
}

// Scrolls so that lowestMarked is the last visible row, never above row 3: lowest 40 with 20
// visible rows gives 21.
int profileTopRow(int lowestMarked, int visibleRows) { return std::max(3, lowestMarked - visibleRows + 1); }

// ---- Heart-rate table

std::int32_t heartRateAt(std::int32_t maxHr, int row) { return rnd(maxHr * (row * 0.05 + 0.45)); }

// In every case the fixed columns run 150 to 220 in steps of 5. Rider 1 adds a first column, which
// is why its formula is shifted by 5, and rider 2 takes the last one. The second field is 1 or 2
// for a rider column and 0 for a fixed one.
std::vector<HrColumn> hrColumns(bool rider1Counts, std::int32_t hr1, bool rider2Counts, std::int32_t hr2) {
    const int count = 17 + (rider1Counts ? 1 : 0) + (rider2Counts ? 1 : 0);
    std::vector<HrColumn> cols;
    for (int c = 1; c <= count - 2; ++c) {
        if (rider2Counts && c == count - 2)
            cols.push_back({hr2, 2});
        else if (rider1Counts)
            cols.push_back(c == 1 ? HrColumn{hr1, 1} : HrColumn{140 + 5 * c, 0});
        else
            cols.push_back({145 + 5 * c, 0});
    }
    return cols;
}

// Row r stands for 45 + 5r beats, so row 1 is 50. The defaults give first > last, an empty range,
// which remains when a value is negative or off the 5-beat grid. Example: 120 and 150 give rows 15
// to 21. The loop stops at bpmMax's row, so a bpmMax below bpmMin leaves first at its default.
void highlightRows(std::int32_t bpmMin, std::int32_t bpmMax, int rowCount, int& first, int& last) {
    first = rowCount - 2;
    last = 1;
    if (bpmMin < 0 || bpmMax < 0) return;
    for (int r = 1; r <= rowCount - 2; ++r) {
        if (bpmMin == 45 + 5 * r) first = r;
        if (bpmMax == 45 + 5 * r) {
            last = r;
            break;
        }
    }
}

}  // namespace bpm
