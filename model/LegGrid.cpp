/*
 * Builds the text and colour of each row of a leg grid for a workout and turns edited cell text
 * back into leg fields. legRowOrder walks every sequence loop by loop, legGridRows formats each
 * position with legGridCells and keeps a running total, and the hidden key column from legKeyText
 * is what parseLegKey reads back to find the leg. Target text is written by legTargetText and read
 * by readLegTarget, which picks a sim, run or bike reader; both sides share the -1 marker for an
 * unset ratio field and -99 for an unset alternative resistance. The level helpers keep legLevel
 * and levelRatio inside the same band tables.
 */
#include "model/LegGrid.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "model/Exercises.h"

namespace editor {

namespace {

// Pace conversion factor: readRunTarget divides by it for per-mile input and legTargetText
// multiplies by it for display, so one value serves both directions.
constexpr double kMileFactor = 1.60973;

// Shifts only ASCII A to Z down by 32; every other byte, including UTF-8 bytes, is left as it is.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

bool contains(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

// Digits only, as a number; false when it is no whole number that fits.
bool wholeNumber(std::string_view text, std::int32_t& out) {
    // Both checks must pass, so text with signs or other characters fails even if the number
    // parser might take it.
    return TStringUtils::isIntNumber(text) && core::tryStrToInt(text, out);
}

// A text read as the parsers of the run targets read it; false when it does not read.
bool runNumber(std::string_view text, std::int32_t& out) {
    // Any exception from the parser becomes a false result, so a bad cell never escapes as an
    // exception.
    try {
        out = TStringUtils::parseRunNumber(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool percentNumber(std::string_view text, std::int32_t& out) {
    // The percent shape is checked first; getNumber only runs on text that passed it.
    if (!TStringUtils::isPercentNumber(text)) return false;
    try {
        out = TStringUtils::getNumber(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Simulator resistance is kept in 0 to 25; for example "30%" is stored as 25 and "-4%" as 0.
std::int32_t slope(std::int32_t value) { return std::clamp(value, 0, 25); }

// Splits at the first "-", or at the first "/" when there is no "-".
void splitTarget(const std::string& text, std::string& a, std::string& b) {
    // A "-" wins even when a "/" comes first: "8/90-1" splits into "8/90" and "1". With no
    // separator, b is cleared so callers never see stale text.
    std::size_t at = text.find('-');
    if (at == std::string::npos) at = text.find('/');
    if (at == std::string::npos) {
        a = text;
        b.clear();
        return;
    }
    a = text.substr(0, at);
    b = text.substr(at + 1);
}

// Takes "8%" alone or a percent and a whole ratio in either order, as "8%/90" or "90-8%". The
// result says whether resistance or ratio changed, so resetting the other ratio fields alone does
// not count as a change.
bool readSimTarget(TLeg& leg, const std::string& text) {
    const std::int32_t oldResistance = leg.levelResistance;
    const std::int32_t oldRatio = leg.levelRatio;
    std::int32_t n = 0;
    if (percentNumber(text, n)) {
        leg.levelResistance = slope(n);
    } else if (contains(text, '-') || contains(text, '/')) {
        std::string a;
        std::string b;
        splitTarget(text, a, b);
        std::int32_t p = 0;
        std::int32_t r = 0;
        bool set = false;
        if (percentNumber(a, p) && wholeNumber(b, r)) {
            set = true;
        } else if (percentNumber(b, p) && wholeNumber(a, r)) {
            set = true;
        }
        if (set) {
            leg.levelResistance = slope(p);
            leg.levelRatio = r;
            leg.levelRatioEnd = -1;
            leg.levelRatio5s = -1;
            leg.levelRatio1m = -1;
            leg.levelResistanceAlt1 = -99;
        }
    }
    return leg.levelResistance != oldResistance || leg.levelRatio != oldRatio;
}

// Takes "a-b" as a ratio or pace range, "a+c" as a value plus incline, or all three pieces in text
// order; "+" is only looked for when the sport is run. Returns true on any successful read without
// comparing to the old values.
bool readRunTarget(TLeg& leg, const std::string& text, const TargetReadOptions& o) {
    const std::size_t minus = text.find('-');
    const std::size_t plus = o.sportIsRun ? text.find('+') : std::string::npos;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    // Only pace input in imperial units is converted: 400 per mile becomes 400 / 1.60973, about
    // 248.49, which rounds to 248 per km.
    const bool perMile = !o.isRatio && !o.metric;
    const auto perKm = [perMile](std::int32_t v) { return perMile ? core::roundHalfEvenInt(v / kMileFactor) : v; };
    if (minus != std::string::npos && plus != std::string::npos) {
        const std::size_t first = std::min(minus, plus);
        const std::size_t second = std::max(minus, plus);
        // Pieces are cut by position, so "300-330+5" gives 300, 330 and 5.
        if (!runNumber(text.substr(0, first), a) || !runNumber(text.substr(first + 1, second - first - 1), b) ||
            !runNumber(text.substr(second + 1), c))
            return false;
        leg.levelRatio = perKm(a);
        leg.levelRatioEnd = perKm(b);
        leg.levelResistance = c;
        return true;
    }
    if (minus != std::string::npos) {
        if (!runNumber(text.substr(0, minus), a) || !runNumber(text.substr(minus + 1), b)) return false;
        leg.levelRatio = perKm(a);
        leg.levelRatioEnd = perKm(b);
        return true;
    }
    if (plus != std::string::npos) {
        if (!runNumber(text.substr(0, plus), a) || !runNumber(text.substr(plus + 1), b)) return false;
        leg.levelRatio = perKm(a);
        leg.levelRatioEnd = -1;
        leg.levelResistance = b;
        return true;
    }
    return false;
}

// Reads "90-110" as a range end, "90/30s" as a 5 s value, "90/2m" as a 1 min value and "90/5%" as
// an alternative resistance; the suffix tested first wins, in the order s, m, %. All five fields
// are rewritten together so only one companion is ever set.
bool readBikeTarget(TLeg& leg, const std::string& text) {
    std::string a;
    std::string b;
    splitTarget(text, a, b);
    std::int32_t ratio = 0;
    if (!wholeNumber(a, ratio)) return false;
    // Only called after contains found the marker, so find never returns npos here.
    const auto without = [&b](char marker) {
        std::string rest = b;
        rest.erase(rest.find(marker), 1);
        return rest;
    };
    std::int32_t value = 0;
    std::int32_t r5s = -1;
    std::int32_t r1m = -1;
    std::int32_t end = -1;
    std::int32_t alt1 = -99;
    if (contains(b, 's')) {
        if (!wholeNumber(without('s'), value)) return false;
        r5s = value;
    } else if (contains(b, 'm')) {
        if (!wholeNumber(without('m'), value)) return false;
        r1m = value;
    } else if (contains(b, '%')) {
        if (!wholeNumber(without('%'), value)) return false;
        alt1 = value;
    } else {
        if (!wholeNumber(b, value)) return false;
        end = value;
    }
    // Returns false when the read values already match, so callers can tell a real edit from a
    // retype.
    if (leg.levelRatio == ratio && leg.levelRatio5s == r5s && leg.levelRatio1m == r1m && leg.levelRatioEnd == end &&
        leg.levelResistanceAlt1 == alt1)
        return false;
    leg.levelRatio = ratio;
    leg.levelRatio5s = r5s;
    leg.levelRatio1m = r1m;
    leg.levelRatioEnd = end;
    leg.levelResistanceAlt1 = alt1;
    return true;
}

}  // namespace

bool isRunWorkout(const TExercise* exercise, bool runDisplay) {
    // With no exercise or no sport type the display flag decides; otherwise the sport type is
    // compared case-insensitively with "run".
    if (!exercise || exercise->sportType.empty()) return runDisplay;
    return lower(exercise->sportType) == "run";
}

std::string legPositionText(int seqIndex, int loopIndex, int legIndex) {
    // Shown one-based, with a superscript one on odd loops and a superscript two on even loops
    // after the first: sequence 0, loop 3, leg 1 gives "1-2¹".
    std::string text = std::to_string(seqIndex + 1) + "-" + std::to_string(legIndex + 1);
    if (loopIndex > 0) text += loopIndex % 2 == 1 ? "\u00B9" : "\u00B2";
    return text;
}

std::string legTargetText(const TLeg& leg, const LegTextOptions& o) {
    const std::string ratio = std::to_string(leg.levelRatio);
    if (o.isRun) {
        std::string text;
        if (o.ratio) {
            text = ratio;
            // A range end of -1 means no range, so only a set end adds "-end".
            if (leg.levelRatioEnd >= 0) text += "-" + std::to_string(leg.levelRatioEnd);
        } else {
            // Stored pace is per km; imperial display multiplies it back, so 248 shows as about
            // 399.
            const std::int32_t pace = o.metric ? leg.levelRatio : core::roundHalfEvenInt(leg.levelRatio * kMileFactor);
            text = TStringUtils::getInMinSecs(pace);
        }
        // Incline is added only when positive, in the same "+" form readRunTarget reads.
        if (leg.levelResistance > 0) text += "+\u0245" + std::to_string(leg.levelResistance) + "%";
        return text;
    }
    // Bike fields are tried in a fixed order and only the first set one is shown; -99 marks the
    // alternative resistances as unset, so values of -98 and above count as set.
    if (leg.levelRatioEnd >= 0) return ratio + "-" + std::to_string(leg.levelRatioEnd);
    if (leg.levelRatio5s >= 0) return ratio + "/" + std::to_string(leg.levelRatio5s) + "s";
    if (leg.levelRatio1m >= 0) return ratio + "/" + std::to_string(leg.levelRatio1m) + "m";
    if (leg.levelResistanceAlt1 >= -98) return ratio + "/" + std::to_string(leg.levelResistanceAlt1) + "%";
    if (leg.levelResistanceAlt2 >= -98) return ratio + "/" + std::to_string(leg.levelResistanceAlt2) + "%*";
    if (leg.levelResistance >= -98) return std::to_string(leg.levelResistance) + "%/" + ratio;
    return ratio;
}

std::string legRpmText(const TLeg& leg) { return leg.rpm < 1 ? std::string() : std::to_string(leg.rpm); }

std::string legBpmText(const TLeg& leg) {
    // Shown only when at least one bound is positive; equal bounds collapse to one number.
    if (leg.bpmMin <= 0 && leg.bpmMax <= 0) return {};
    if (leg.bpmMin == leg.bpmMax) return std::to_string(leg.bpmMin);
    return std::to_string(leg.bpmMin) + "-" + std::to_string(leg.bpmMax);
}

std::string legDurationText(const TLeg& leg) {
    std::string text = TStringUtils::getDurationStr(leg.duration, true);
    // A distance target of at least 1 m is added after the time.
    if (leg.targetMeter >= 1) text += "/" + TStringUtils::IntToStrFormated(leg.targetMeter) + "m";
    return text;
}

// Keeps zero-based indices, unlike the one-based position column, so parseLegKey returns the exact
// indices.
std::string legKeyText(int seqIndex, int loopIndex, int legIndex) {
    return std::to_string(seqIndex) + "_" + std::to_string(loopIndex) + "_" + std::to_string(legIndex);
}

// Needs two underscores and three digit-only parts; on any failure the outputs are left unchanged.
bool parseLegKey(const std::string& key, int& seqIndex, int& loopIndex, int& legIndex) {
    const std::size_t a = key.find('_');
    if (a == std::string::npos) return false;
    const std::size_t b = key.find('_', a + 1);
    if (b == std::string::npos) return false;
    std::int32_t s = 0;
    std::int32_t l = 0;
    std::int32_t g = 0;
    if (!wholeNumber(std::string_view(key).substr(0, a), s) ||
        !wholeNumber(std::string_view(key).substr(a + 1, b - a - 1), l) ||
        !wholeNumber(std::string_view(key).substr(b + 1), g))
        return false;
    seqIndex = s;
    loopIndex = l;
    legIndex = g;
    return true;
}

void appendSequenceRows(const TSequence& sequence, int seqIndex, std::vector<LegRowPos>& rows) {
    const int legs = sequence.legList.count();
    for (int loop = 0; loop < sequence.loops; ++loop) {
        for (int leg = 0; leg < legs; ++leg) {
            // The first leg of the first loop and the last leg of the last loop can be skipped;
            // with 2 loops, 3 legs and both flags set, 4 of the 6 rows remain.
            if (loop == 0 && leg == 0 && sequence.skipFirstLeg) continue;
            if (loop == sequence.loops - 1 && leg == legs - 1 && sequence.skipLastLeg) continue;
            rows.push_back({seqIndex, loop, leg});
        }
    }
}

std::vector<LegRowPos> legRowOrder(const TExercise& exercise) {
    std::vector<LegRowPos> rows;
    // Rows follow sequence order, then loop, then leg, matching the order users see in the grid.
    for (int s = 0; s < exercise.sequenceList.count(); ++s) appendSequenceRows(*exercise.sequenceList[s], s, rows);
    return rows;
}

LegGridCells legGridHeaders(const LegTextOptions& o) {
    LegGridCells h;
    h[0] = translation::get(1689, "No");
    h[1] = translation::get(1022, "Level");
    if (o.isRun)
        h[2] = o.ratio ? translation::get(1760, "%FTPa") : translation::get(1761, "Pace");
    else
        h[2] = o.ratio ? translation::get(1102, "%FTP") : translation::get(1079, "Watt");
    h[3] = translation::get(1080, "RPM");
    h[4] = translation::get(1081, "BPM");
    h[5] = translation::get(1024, "Dur");
    // Column order here must match the cell order in legGridCells; column 7 carries the row key.
    h[6] = o.lowHeight ? translation::get(1806, "Total") : translation::get(1033, "Total");
    h[7] = "help";
    return h;
}

LegGridCells legGridCells(const TLeg& leg, int seqIndex, int loopIndex, int legIndex, std::int32_t total,
                          const LegTextOptions& o) {
    LegGridCells c;
    c[0] = legPositionText(seqIndex, loopIndex, legIndex);
    c[1] = leg.getLegLevelStr();
    c[2] = legTargetText(leg, o);
    c[3] = legRpmText(leg);
    c[4] = legBpmText(leg);
    c[5] = legDurationText(leg);
    // The total given in is the elapsed time after this leg, as built by legGridRows.
    c[6] = TStringUtils::getDurationStr(total, true);
    c[7] = legKeyText(seqIndex, loopIndex, legIndex);
    return c;
}

std::vector<LegGridRow> legGridRows(const TExercise& exercise, const LegTextOptions& o) {
    std::vector<LegGridRow> rows;
    std::int32_t total = 0;
    for (const LegRowPos& p : legRowOrder(exercise)) {
        const TLeg& leg = *exercise.sequenceList[p.seq]->legList[p.leg];
        // The total is added before the row is built, so each row shows the time at the end of its
        // leg, and a leg repeated in several loops adds its duration each time.
        total += leg.duration;
        rows.push_back({p, legGridCells(leg, p.seq, p.loop, p.leg, total, o), leg.getLegLevelColor(), leg.duration});
    }
    return rows;
}

bool readLegTarget(TLeg& leg, const std::string& text, const TargetReadOptions& o) {
    // Sim mode reads only the percent forms and never reaches the run or bike readers.
    if (o.simMode) return readSimTarget(leg, text);
    std::int32_t n = 0;
    if (TStringUtils::isIntNumber(text)) {
        // A plain number clears every companion field and returns false only when the leg already
        // holds exactly that state.
        if (!wholeNumber(text, n)) return false;
        if (n == leg.levelRatio && leg.levelRatioEnd == -1 && leg.levelRatio5s == -1 && leg.levelRatio1m == -1 &&
            leg.levelResistanceAlt1 == -99)
            return false;
        leg.levelRatio = n;
        leg.levelRatioEnd = -1;
        leg.levelRatio5s = -1;
        leg.levelRatio1m = -1;
        leg.levelResistanceAlt1 = -99;
        return true;
    }
    // Text with no separator that is not a whole number is rejected here.
    const bool combined = contains(text, '-') || contains(text, '/') || (o.sportIsRun && contains(text, '+'));
    if (!combined) return false;
    return o.isRun ? readRunTarget(leg, text, o) : readBikeTarget(leg, text);
}

LevelBand levelBand(int level, bool isRun) {
    static constexpr LevelBand kRun[] = {{1, 77, 75},    {78, 87, 85},    {88, 94, 95},  {95, 100, 100},
                                         {101, 119, 105}, {120, 149, 120}, {150, 998, 150}};
    static constexpr LevelBand kBike[] = {{1, 55, 55},     {56, 74, 60},    {75, 89, 80}, {90, 104, 100},
                                          {105, 119, 110}, {120, 149, 130}, {150, 998, 160}};
    // Levels below 0 or above 6 use the first or last band, so any legLevel value indexes safely.
    const int i = std::clamp(level, 0, 6);
    return isRun ? kRun[i] : kBike[i];
}

void syncLevelAndRatio(TLeg& leg, bool levelChanged, bool isRun) {
    if (levelChanged) {
        const LevelBand band = levelBand(static_cast<int>(leg.legLevel), isRun);
        // A level change keeps the ratio when it is already inside the new band; otherwise it
        // jumps to the band's standard value and the range end is cleared.
        if (leg.levelRatio < band.low || leg.levelRatio > band.high) {
            leg.levelRatio = band.standard;
            leg.levelRatioEnd = -1;
        }
        return;
    }
    const std::int32_t ratio = leg.levelRatio;
    // Ratios of 999 and up, and ratios of 0 or less apart from run values below 78, leave the
    // level as it is.
    if (ratio >= 999) return;
    if (isRun && ratio < 78) {
        leg.legLevel = TLegLevel::XS;
        return;
    }
    if (ratio <= 0) return;
    // The bands cover 1 to 998 without gaps, so any ratio that reaches this loop finds a level.
    for (int level = 0; level <= 6; ++level) {
        const LevelBand band = levelBand(level, isRun);
        if (ratio >= band.low && ratio <= band.high) {
            leg.legLevel = static_cast<TLegLevel>(level);
            return;
        }
    }
}

std::int32_t defaultBpmFromRatio(std::int32_t ratio) {
    // Examples: ratio 65 gives 60, 70 gives 70, 80 gives 80 and 120 gives 90.
    if (ratio <= 65) return 60;
    if (ratio <= 75) return 70;
    if (ratio <= 85) return 80;
    return 90;
}

std::string sequenceLoopsText(const TSequence& sequence) {
    // A leading "-" marks a skipped first leg and a trailing "-" a skipped last leg; 3 loops with
    // both flags give "-3-", which parseLoopsEntry reads back.
    std::string text = std::to_string(sequence.loops);
    if (sequence.skipFirstLeg) text = "-" + text;
    if (sequence.skipLastLeg) text += "-";
    return text;
}

bool parseLoopsEntry(const std::string& entry, int& loops, bool& skipFirst, bool& skipLast) {
    if (entry.empty()) return false;
    skipFirst = entry.front() == '-';
    skipLast = entry.back() == '-';
    std::string digits = entry;
    // Every dash is removed, not just the outer ones, so "3--" reads as 3 with a skipped last leg.
    digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
    std::int32_t n = 0;
    if (!wholeNumber(digits, n) || n < 1) return false;
    loops = n;
    return true;
}

std::vector<std::string> loopsEntries() {
    // The list starts with the "Loops" heading, then "1" and the counts, then "1" again and the
    // counts with a trailing "-", 25 entries in all.
    std::vector<std::string> items{"Loops"};
    const int counts[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20};
    items.push_back("1");
    for (int n : counts) items.push_back(std::to_string(n));
    items.push_back("1");
    for (int n : counts) items.push_back(std::to_string(n) + "-");
    return items;
}

std::string allowedKeyChars(LegField field, bool isRun, bool isRatioExercise) {
    // Fields other than the target accept digits only; run pace adds ":" for minutes and seconds,
    // which ratio entry does not need.
    if (field != LegField::Target) return "0123456789";
    if (!isRun) return "-0123456789ms%/";
    return isRatioExercise ? "-0123456789%+" : "-0123456789%+:";
}

bool keyAllowed(LegField field, bool isRun, bool isRatioExercise, char32_t key) {
    // Zero and anything above ASCII are rejected before the narrowing cast, so a wide character
    // cannot truncate into an allowed byte.
    if (key == 0 || key > 127) return false;
    return allowedKeyChars(field, isRun, isRatioExercise).find(static_cast<char>(key)) != std::string::npos;
}

}  // namespace editor
