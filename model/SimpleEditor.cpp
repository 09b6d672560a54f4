/*
 * Builds the captions and hints for two rows of eight value buttons, for incline, percent and
 * absolute targets, and applies a pressed button back onto a leg. Which button was pressed is
 * worked out only from its index in kFirstRow or kSecondRow, and its amount from the number in its
 * caption. So the builders and applyIntensityButton must agree on what each index means: either a
 * set value or a step. The cadence, heart-rate and duration helpers and the EditGuard checks hold
 * no state and can be called in any order.
 */
#include "model/SimpleEditor.h"

#include <algorithm>
#include <exception>

#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "model/Exercises.h"

namespace editor {

namespace {

constexpr double kMileFactor = 1.60973;

const char* const kFirstRow[] = {"btSEWatt55", "btSEWatt60", "btSEWatt65", "btSEWatt70",
                                 "btSEWatt75", "btSEWatt80", "btSEWatt85", "btSEWatt90"};
const char* const kSecondRow[] = {"btSEWattMinus25", "btSEWattMinus10", "btSEWattMinus5", "btSEWattMinus1",
                                  "btSEWattPlus1",   "btSEWattPlus5",   "btSEWattPlus10", "btSEWattPlus25"};

// Returns the button's index in the row, or -1 when the name is not in that row.
int indexIn(const char* const (&row)[8], const std::string& button) {
    for (int i = 0; i < 8; ++i)
        if (button == row[i]) return i;
    return -1;
}

// The signed number of a caption; 0 when it holds none that fits.
std::int32_t captionNumber(const std::string& caption) {
    // Any parse failure counts as 0. A step button with an unreadable caption then leaves the
    // value unchanged, while a set button sets it to 0.
    try {
        return TStringUtils::getNumber(caption);
    } catch (const std::exception&) {
        return 0;
    }
}

std::int32_t captionSeconds(const std::string& caption) {
    try {
        return TStringUtils::getDurationSeconds(caption);
    } catch (const std::exception&) {
        return 0;
    }
}

std::string tr(int id, const char* text) { return translation::get(id, text); }

void runInclineRow(std::vector<ButtonCaption>& out) {
    const char* const captions[] = {"\u02450%", "\u02451%", "\u02452%", "\u02453%", "\u02454%", "\u02455%"};
    for (int i = 0; i < 6; ++i) out.push_back({kSecondRow[i], captions[i], ""});
    out.push_back({kSecondRow[6], "-\u02451%", ""});
    out.push_back({kSecondRow[7], "+\u02451%", ""});
}

// Writes hints in place at indices 8 to 15, so it must run after runInclineRow has appended the
// second row behind the eight first-row entries.
void runInclineHints(std::vector<ButtonCaption>& out) {
    for (int i = 0; i < 6; ++i)
        out[8 + i].hint = tr(7487 + i, ("set the climb of the current segment to " + std::to_string(i) + "%").c_str());
    out[14].hint = tr(7494, "decrease the climb of the current segment by 1%");
    out[15].hint = tr(7493, "increase the climb of the current segment by 1%");
}

// The first four buttons decrease and the last four increase. The amount in the hint is the
// caption without its sign, so "-25" gives "25".
void bikeStepRow(std::vector<ButtonCaption>& out) {
    const char* const captions[] = {"-25", "-10", "-5", "-1", "+1", "+5", "+10", "+25"};
    const int ids[] = {7288, 7289, 7290, 7291, 7295, 7294, 7293, 7292};
    for (int i = 0; i < 8; ++i) {
        const std::string amount = std::string(captions[i]).substr(1);
        const std::string text = std::string(i < 4 ? "decrease" : "increase") +
                                 " the resistance of the current segment by " + amount;
        out.push_back({kSecondRow[i], captions[i], tr(ids[i], text.c_str())});
    }
}

}  // namespace

std::vector<ButtonCaption> inclineCaptions() {
    std::vector<ButtonCaption> out;
    const int set[] = {0, 1, 2, 3, 4, 5, 7, 10};
    for (int i = 0; i < 8; ++i) {
        const std::string v = std::to_string(set[i]) + "%";
        out.push_back({kFirstRow[i], v, tr(7421 + i, ("set the inclination to " + v).c_str())});
    }
    const int down[] = {5, 3, 2, 1};
    for (int i = 0; i < 4; ++i) {
        const std::string v = std::to_string(down[i]) + "%";
        out.push_back({kSecondRow[i], "-" + v,
                       tr(7429 + i, ("decrease the inclination of the current segment by " + v).c_str())});
    }
    const int up[] = {1, 2, 3, 5};
    for (int i = 0; i < 4; ++i) {
        const std::string v = std::to_string(up[i]) + "%";
        // Translation ids here count down from 7436, so +1% takes 7436 and +5% takes 7433.
        out.push_back({kSecondRow[4 + i], "+" + v,
                       tr(7436 - i, ("increase the inclination of the current segment by " + v).c_str())});
    }
    return out;
}

std::vector<ButtonCaption> percentCaptions(bool isRun) {
    std::vector<ButtonCaption> out;
    if (!isRun) {
        for (int i = 0; i < 8; ++i) {
            const std::string v = std::to_string(55 + 5 * i);
            out.push_back({kFirstRow[i], v,
                           tr(7280 + i, ("set the resistance of the current segment to " + v + "% of your FTP").c_str())});
        }
        bikeStepRow(out);
        return out;
    }
    // For runs, six set values and two 1% steps fill the first row. The second row is the incline
    // row, with its hints.
    const int set[] = {75, 85, 95, 100, 105, 110};
    for (int i = 0; i < 6; ++i) {
        const std::string v = std::to_string(set[i]) + "%";
        out.push_back({kFirstRow[i], v,
                       tr(7479 + i, ("set the resistance of the current segment to " + v + " of your T-pace").c_str())});
    }
    out.push_back({kFirstRow[6], "-1%", tr(7485, "decrease the resistance of the current segment by 1% of your T-pace")});
    out.push_back({kFirstRow[7], "+1%", tr(7486, "increase the resistance of the current segment by 1% of your T-pace")});
    runInclineRow(out);
    runInclineHints(out);
    return out;
}

std::vector<ButtonCaption> absoluteCaptions(bool isRun, bool metric, std::int32_t t) {
    std::vector<ButtonCaption> out;
    // Rounds to the nearest ten, with half to even on the tens. For example, 137.5 becomes 13.75,
    // then 14, then 140; 225 becomes 22.5, then 22, then 220.
    const auto round10 = [](double v) { return core::roundHalfEvenInt(v / 10) * 10; };
    if (!isRun) {
        const std::int32_t s0 = round10(t * 0.55);
        const std::int32_t s1 = round10(t * 0.9);
        // Example with FTP 250: s0 is 140, s1 is 220 and f = round(80/7) = 11; r is 1, so e is 10
        // and the captions run from 140 to 210. With FTP 300: s0 is 160, s1 is 270 and f is 16; r
        // is 6, so e is 15 and the captions run from 160 to 265.
        const std::int32_t f = core::roundHalfEvenInt((s1 - s0) / 7.0);
        const std::int32_t r = f % 10;
        const std::int32_t e = f / 10 * 10 + (r < 3 ? 0 : r < 8 ? 5 : 10);
        for (int i = 0; i < 8; ++i) {
            const std::string v = std::to_string(s0 + i * e);
            out.push_back({kFirstRow[i], v,
                           tr(7418, "set the resistance of the current segment to") + " " + v + " " + tr(7419, "watt")});
        }
        bikeStepRow(out);
        return out;
    }
    std::int32_t g, h, p;
    if (metric) {
        g = round10(t * 0.7);
        h = round10(t * 1.2);
        p = t;
    } else {
        g = round10(t * 1.126811);
        h = round10(t * 1.931676);
        p = core::roundHalfEvenInt(t * kMileFactor);
    }
    // Example, metric threshold 300: g is 210, h is 360 and e is 30. The values p + (3 - i)·e are
    // 390, 360, 330, 300, 270 and 240, slowest first, so button 3 holds the threshold itself.
    const std::int32_t e = core::roundHalfEvenInt((h - g) / 5.0);
    for (int i = 0; i < 6; ++i) {
        const std::string pace = TStringUtils::getInMinSecs(p + (3 - i) * e);
        out.push_back({kFirstRow[i], pace,
                       tr(7495, "set the tempo of the current segment to") + " " + pace + " " + tr(7496, "/km")});
    }
    out.push_back({kFirstRow[6], "-3s", tr(7497, "decrease the speed of the current segment by 3s/km")});
    out.push_back({kFirstRow[7], "+3s", tr(7498, "increase the speed of the current segment by 3s/km")});
    // runInclineHints is not called here, so these eight entries have empty hints, which leaves
    // the existing hints as they were.
    runInclineRow(out);
    return out;
}

void applyIntensityButton(TLeg& leg, const std::string& button, const std::string& caption,
                          const IntensityContext& c) {
    const int first = indexIn(kFirstRow, button);
    const int second = indexIn(kSecondRow, button);
    if (first < 0 && second < 0) return;
    // Only a recognised button gets this far. Any such press resets levelRatioEnd to -1.
    leg.levelRatioEnd = -1;
    if (c.isRun) {
        if (first >= 0 && first < 6) {
            if (c.ratio) {
                leg.levelRatio = captionNumber(caption);
            } else {
                const std::int32_t s = captionSeconds(caption);
                // Non-metric values are divided by kMileFactor before they are stored, the inverse
                // of the multiplication in absoluteCaptions.
                leg.levelRatio = c.metric ? s : core::roundHalfEvenInt(s / kMileFactor);
            }
        } else if (first >= 6) {
            if (c.ratio) {
                leg.levelRatio = std::max(0, leg.levelRatio + captionNumber(caption));
            } else {
                const std::int32_t s = captionSeconds(caption);
                // The step is applied in the display unit. The stored value is scaled up by
                // kMileFactor, the caption's seconds are added and the sum is scaled back, with a
                // floor of 0.
                leg.levelRatio = c.metric
                                     ? std::max(0, leg.levelRatio + s)
                                     : std::max(0, core::roundHalfEvenInt((leg.levelRatio * kMileFactor + s) / kMileFactor));
            }
        }
        // For runs the second row drives levelResistance. A first-row press leaves it unchanged,
        // except that a value of -99 becomes 0.
        if (second >= 0 && second < 6)
            leg.levelResistance = captionNumber(caption);
        else if (second >= 6)
            leg.levelResistance = std::max(0, leg.levelResistance + captionNumber(caption));
        else if (leg.levelResistance == -99)
            leg.levelResistance = 0;
        return;
    }
    // In simMode the first row sets levelResistance directly, and the second row steps it within 0
    // to 25.
    if (c.simMode) {
        if (first >= 0)
            leg.levelResistance = captionNumber(caption);
        else
            leg.levelResistance = std::clamp(leg.levelResistance + captionNumber(caption), 0, 25);
        return;
    }
    if (first >= 0)
        leg.levelRatio = captionNumber(caption);
    else
        leg.levelRatio = std::max(0, leg.levelRatio + captionNumber(caption));
}

std::int32_t cadenceButtonValue(int index, bool isRun, const std::string& sportType) {
    // Example with index 2: 150 for a run, 40 for Ski, 24 for Rower or Swim and 80 otherwise.
    const int i = std::clamp(index, 0, 5);
    if (isRun) return 130 + 10 * i;
    if (sportType == "Ski") return 30 + 5 * i;
    if (sportType == "Rower" || sportType == "Swim") return 18 + 3 * i;
    return 60 + 10 * i;
}

// Up steps are 1 for Rower and Swim and 5 otherwise, Ski included. Down steps are 1 for Rower,
// Swim and Ski and 5 otherwise, never going below 5.
std::int32_t cadenceStep(std::int32_t rpm, bool up, const std::string& sportType) {
    const bool water = sportType == "Rower" || sportType == "Swim";
    if (up) return rpm + (water ? 1 : 5);
    const std::int32_t step = water || sportType == "Ski" ? 1 : 5;
    return std::max(5, rpm - step);
}

void heartRateStep(TLeg& leg, bool up) {
    if (up) {
        leg.bpmMin = std::min(100, leg.bpmMin + 5);
        leg.bpmMax = std::min(100, leg.bpmMax + 5);
    } else {
        leg.bpmMin = std::max(50, leg.bpmMin - 5);
        leg.bpmMax = std::max(50, leg.bpmMax - 5);
    }
}

std::int32_t durationStep(std::int32_t duration, const std::string& caption) {
    std::int32_t n = captionNumber(caption);
    // Example with duration 600: "-5m" counts as -300 and gives 300, while "+10s" gives 610.
    if (!caption.empty() && caption.back() == 'm') n *= 60;
    return std::max(1, duration + n);
}

// Example while riding, with current sequence 2 and leg 3. Leg 4 may move down but not up, since 4
// - 1 <= 3. A leg may be added at leg 3 but leg 3 may not be deleted. Adding and deleting are also
// blocked in earlier sequences.
bool EditGuard::canMoveLegDown() const { return !riding || !(editSeqNr == curSeqNr && editLegNr <= curLegNr); }

bool EditGuard::canMoveLegUp() const { return !riding || !(editSeqNr == curSeqNr && editLegNr - 1 <= curLegNr); }

bool EditGuard::canAddLeg() const {
    return !riding || !(editSeqNr < curSeqNr || (editSeqNr == curSeqNr && editLegNr < curLegNr));
}

bool EditGuard::canDeleteLeg() const {
    return !riding || !(editSeqNr < curSeqNr || (editSeqNr == curSeqNr && editLegNr <= curLegNr));
}

bool EditGuard::canDecreaseSequenceLoops() const {
    // Loops can't be reduced during the last loop of the sequence being ridden.
    return !riding || !(editSeqNr == curSeqNr && curLoopNr == curSeqLoops - 1);
}

}  // namespace editor
