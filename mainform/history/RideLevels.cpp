/*
 * Derives the time-in-level panel of a ride and its threshold estimate. evaluateFitnessTest turns
 * the best powers of an ended fitness-test ride into an estimate, and for some tests into a
 * six-number offer list that applyOfferBests later writes into the rider's best values.
 * shownLevels decides how many levels count. That count drives both levelTexts, which builds three
 * lengths of info text for fittingText to choose from, and drawLevelPanel, which paints one band
 * per level with time bars in the upper half and share bars in the lower half.
 */
#include "mainform/history/RideLevels.h"

#include <algorithm>
#include <cmath>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "ride/TrainingValues.h"
#include "ui/DrawUtils.h"

namespace mainform::results {

namespace {

// std::nearbyint rounds under the current rounding mode, which by default sends halves to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
std::int32_t roundEven(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// kGridColor draws the dotted band separators; kDarkBack is both border and fill of the dark
// panel.
constexpr ui::Color kGridColor = 0xFF717981;
constexpr ui::Color kDarkBack = 0xFF272727;

// Pace limits are seconds formatted by getInMinSecs; heart-rate and power limits stay plain
// integers.
std::string limitText(std::int32_t value, LevelVariant variant) {
    return variant == LevelVariant::Pace ? TStringUtils::getInMinSecs(value) : std::to_string(value);
}

// For pace the percentage divides the reference instead of multiplying it. A reference of 300 at
// 120% gives 100/120*300 = 250; power at 75% of 200 gives 150.
std::string computedLimit(const TLevelCounter& l, LevelVariant variant, std::int32_t reference) {
    if (variant == LevelVariant::Pace)
        return TStringUtils::getInMinSecs(roundEven(100.0 / l.maxPercentage * reference));
    return std::to_string(roundEven(l.maxPercentage / 100.0 * reference));
}

std::string minSecs(std::int32_t seconds) { return TStringUtils::getInMinSecs(seconds) + "min"; }

}  // namespace

// Each known code scales one best power, or a mix of them, by a fixed factor. Any other code, or a
// ride that has not ended, keeps the estimate at -1 and the offer empty. The lambda's argument is
// the window in milliseconds, so 60000 is one minute.
TestEvaluation evaluateFitnessTest(const TTraining& ride) {
    TestEvaluation r;
    if (ride.ended <= 0) return r;
    const std::string& code = ride.exerciseOriginalCode;
    auto best = [&](std::int32_t ms) { return static_cast<double>(ride.getMaxWattMin(ms)); };
    if (code == "rampt") {
        r.estimate = roundEven(0.75 * best(60000));
    } else if (code == "ftpfs") {
        r.estimate = roundEven(0.9 * best(600000));
    } else if (code == "cpwkt" || code == "cpski") {
        r.estimate = roundEven(0.95 * best(1200000));
    } else if (code == "cpswt") {
        // The mean of the 1- and 5-minute bests: 400 and 300 give 0.75*350 = 262.5, which rounds
        // to 262.
        r.estimate = roundEven(0.75 * (best(60000) + best(300000)) / 2);
    } else if (code == "diysd") {
        // A zero 20-minute best would divide by zero in the ratio below, so it ends the evaluation
        // with no estimate.
        if (ride.max20MinWatt == 0) return r;
        // A sprint-heavy rider gets a lower factor: a ratio under 2.5 gives 0.95, over 3.5 gives
        // 0.91, else 0.93. With 600 W over 20 s and 200 W over 20 min, the ratio is 600/190 ≈
        // 3.16, so the estimate is 0.93*200 = 186.
        const float ratio = static_cast<float>(ride.max20SecondsWatt / (ride.max20MinWatt * 0.95));
        const double f = ratio < 2.5f ? 0.95 : (ratio > 3.5f ? 0.91 : 0.93);
        r.estimate = roundEven(f * ride.max20MinWatt);
        // Index 1 of the offer picks the layout applyOfferBests reads. Here 1 means 20-min, 4-min,
        // 20-s and 5-s bests follow.
        if (r.estimate > 0)
            r.offer = {r.estimate, 1, ride.max20MinWatt, ride.max4MinWatt, ride.max20SecondsWatt, ride.max5SecondsWatt};
    } else if (code == "ftpvo") {
        r.estimate = roundEven(0.75 * ride.max1MinWatt);
        // The 1s at indexes 1 and 2 select applyOfferBests' first case, which takes only index 3
        // as the 20-second best.
        if (r.estimate > 0) r.offer = {r.estimate, 1, 1, ride.max20SecondsWatt, 1, 1};
    } else if (code == "ftpfl" || code == "ftpfx") {
        // These two codes get an estimate but no offer.
        r.estimate = roundEven(0.95 * ride.max20MinWatt);
    } else if (code == "ftpad") {
        r.estimate = roundEven(0.95 * ride.max20MinWatt);
        if (r.estimate > 0)
            r.offer = {r.estimate, 0, ride.max20MinWatt, ride.max5MinWatt, ride.max1MinWatt, ride.max5SecondsWatt};
    } else if (code == "tprun") {
        r.estimate = roundEven(1.05 * ride.max20MinWatt);
    }
    return r;
}

// Lists shorter than six numbers change nothing. The branch order matters: the first case also has
// v[1] == 1, so it must be tested before the general v[1] == 1 layout.
void applyOfferBests(TRider& rider, const std::vector<std::int32_t>& v) {
    if (v.size() < 6) return;
    if (v[1] == 1 && v[2] == 1) {
        rider.best20sec = v[3];
    } else if (v[1] == 1) {
        rider.best20min = v[2];
        rider.best4min = v[3];
        // The 5-minute best is derived when unset or above the new 4-minute best: 300 W over 4 min
        // gives 276.
        if (rider.best5min < 1 || rider.best5min > rider.best4min) rider.best5min = roundEven(v[3] * 0.92);
        rider.best20sec = v[4];
        // The 5-second best is only ever raised by this layout, never lowered.
        if (v[5] > rider.best5sec) rider.best5sec = v[5];
    } else if (v[1] == 0) {
        rider.best20min = v[2];
        rider.best5min = v[3];
        rider.best1min = v[4];
        rider.best5sec = v[5];
    }
}

// Trims from the top while more than three remain. It stops at the first top level with 8 s or
// more of target or actual time. With five levels where level 5 has 0/3 s and level 4 has 10 s of
// target, four are shown.
int shownLevels(const TLevelCounterList& list) {
    int c = list.count();
    while (c > 3) {
        const TLevelCounter* top = list.items(c - 1);
        if (top->targetSeconds >= 8 || top->actualSeconds >= 8) break;
        --c;
    }
    return c;
}

// The long text uses longName and the medium text shortName, both with limits. The short text uses
// shortName without any limit.
LevelTexts levelTexts(const TLevelCounterList& list, int shown, LevelVariant variant, std::int32_t reference) {
    LevelTexts t;
    if (shown <= 0) return t;
    const std::string word = variant == LevelVariant::HeartRate ? "BPM" : (variant == LevelVariant::Power ? "Watt" : "Pace");
    const TLevelCounter* first = list.items(0);
    t.longText = word + " 1: " + first->longName;
    t.mediumText = word + " 1: " + first->shortName;
    // Copied before any limit is added, so the short text never carries limits.
    t.shortText = t.mediumText;
    auto limit = [&](const TLevelCounter& l, bool firstLevel) -> std::string {
        if (firstLevel) {
            if (l.maxValue > 0) return limitText(l.maxValue, variant);
            if (reference > 0) return computedLimit(l, variant, reference);
            return {};
        }
        // A maxPercentage of 999 or more gives a level no limit text, even with a maxValue set.
        if (l.maxPercentage >= 999) return {};
        if (l.maxValue >= 1) return limitText(l.maxValue, variant);
        if (reference > 0) return computedLimit(l, variant, reference);
        return {};
    };
    auto addLimit = [&](const TLevelCounter& l, bool firstLevel) {
        const std::string s = limit(l, firstLevel);
        if (s.empty()) return;
        t.longText += " (<=" + s + ")";
        t.mediumText += " (<=" + s + ")";
    };
    addLimit(*first, true);
    // n is the 1-based level number, so list index n - 1.
    for (int n = 2; n <= shown; ++n) {
        const TLevelCounter* l = list.items(n - 1);
        t.longText += " - " + word + " " + std::to_string(n) + ": " + l->longName;
        // Heart-rate texts repeat the word before each number ("BPM 1: … - BPM 2: …"); power and
        // pace texts give only the number ("Watt 1: … - 2: …").
        const std::string shortSep = variant == LevelVariant::HeartRate ? " - BPM " : " - ";
        t.mediumText += shortSep + std::to_string(n) + ": " + l->shortName;
        t.shortText += shortSep + std::to_string(n) + ": " + l->shortName;
        addLimit(*l, false);
    }
    return t;
}

// Appended to all three texts, so fittingText still chooses among them by length.
void appendEstimate(LevelTexts& t, std::int32_t estimate, bool run) {
    if (estimate <= 0) return;
    const std::string add = run ? " - " + translation::get(1768, "Your FTPa is ~") + TStringUtils::getInMinSecs(estimate)
                                : " - " + translation::get(1010, "Your FTP is ~") + std::to_string(estimate) + " Watt";
    t.longText += add;
    t.mediumText += add;
    t.shortText += add;
}

// The width is estimated as half the font size per byte: 60 bytes at size 10 need 300. The short
// text is returned without checking that it fits.
const std::string& fittingText(const LevelTexts& t, float fontSize, float width) {
    auto fits = [&](const std::string& s) { return static_cast<float>(s.size()) * fontSize / 2 <= width; };
    if (fits(t.longText)) return t.longText;
    if (fits(t.mediumText)) return t.mediumText;
    return t.shortText;
}

// T and A are the total target and actual seconds, and smax the longest single time. Time bars are
// seconds/(smax*1.2)*width wide, so the longest one fills about 83% of the width. Share bars use
// k, the width of one percentage point.
void drawLevelPanel(ui::Canvas& canvas, float width, float height, const TLevelCounterList& list, int shown,
                    LevelVariant variant, const LevelPanelStyle& style) {
    TDrawUtils::drawRect(canvas, 0, 0, width, height, style.light ? ui::kBlack : kDarkBack,
                         style.light ? ui::kWhite : kDarkBack, ui::DashStyle::Solid);
    // The background is still painted when no level is shown.
    if (shown <= 0) {
        mlog::info("displayTrainingLevelRect: no level to show");
        return;
    }
    double T = 0, A = 0;
    double tmax = 0, smax = 0;
    for (int i = 0; i < shown; ++i) {
        const TLevelCounter* l = list.items(i);
        T += l->targetSeconds;
        A += l->actualSeconds;
        tmax = std::max<double>(tmax, l->targetSeconds);
        smax = std::max<double>({smax, static_cast<double>(l->targetSeconds), static_cast<double>(l->actualSeconds)});
    }
    double pmax = 0;
    for (int i = 0; i < shown; ++i) {
        const TLevelCounter* l = list.items(i);
        // pmax is the largest rounded percentage any level has of the target total or the actual
        // total.
        if (T > 0) pmax = std::max<double>(pmax, roundEven(l->targetSeconds / T * 100));
        if (A > 0) pmax = std::max<double>(pmax, roundEven(l->actualSeconds / A * 100));
    }
    // k stays -1 when there is no target time. Share bars then fall back to actual/(A*1.2)*width.
    double k = -1;
    if (T > 0) {
        // k reduces to T*width/(120*smax), so a target share bar exactly matches that level's
        // target time bar. The fit test k*pmax*1.05 <= width reduces to smax >= pmax*1.05*T/120,
        // with the width cancelling out. With T = 600 and pmax = 60 this needs smax = 315.
        auto scale = [&] { return tmax / (smax * 1.2) * width / (tmax * 100 / T); };
        k = scale();
        // Grows smax directly to where the widest share bar fits.
        const double need = pmax * 1.05 * T / 120.0;
        if (k * pmax * 1.05 > width) {
            // The 1e-9 keeps float noise from rounding an exact need up a whole second. The loop
            // then adds seconds until the test holds. A larger smax also shortens the time bars.
            smax = std::max(smax, std::ceil(need - 1e-9));
            k = scale();
            while (k * pmax * 1.05 > width) {
                smax += 1;
                k = scale();
            }
        }
    }
    // Each level gets a band of height h. The upper half holds the time bars, the lower half the
    // share bars.
    const float h = height / static_cast<float>(shown);
    float s = style.legInfoFontSize;
    // The font falls back to the smaller size, then to h/2 - 4, so a text line stays inside half a
    // band.
    if (s + 4 > h / 2) s = style.nextInfoFontSize;
    if (s + 4 > h / 2) s = h / 2 - 4;
    // Bar height b makes the actual bar, drawn at +8, end exactly at the half-band line. With h =
    // 60, b = 22 and it spans y0+8 to y0+30. The target bar starts 6 higher, so it shows above the
    // actual bar drawn over it.
    const float b = (h - 16) / 2;
    const std::string target = translation::get(1722, "target");
    const std::string actual = translation::get(1723, "actual");
    const std::string of = translation::get(1058, "of");
    canvas.font.size = s;
    for (int i = 0; i < shown; ++i) {
        const TLevelCounter* l = list.items(i);
        const float y0 = h * static_cast<float>(i);
        // Separators go between bands only, not above the first.
        if (i > 0) TDrawUtils::drawLine(canvas, 0, y0, width, y0, 1, kGridColor, ui::DashStyle::Dot, false);
        // getLegLevelColorX fills the actual bars and getLegLevelColorY the target bars.
        const ui::Color opaque = TLeg::getLegLevelColorX(i);
        const ui::Color translucent = TLeg::getLegLevelColorY(i);
        auto bar = [&](float y, float w, ui::Color fill, const std::string& text) {
            TDrawUtils::drawRect(canvas, 0, y, w, b, ui::kBlack, fill, ui::DashStyle::Dash);
            if (!text.empty())
                TDrawUtils::drawText(canvas, 5, y + std::max(0.0f, b - s) + 5, width - 40, style.gridFontColor,
                                     ui::TextAlign::Leading, ui::TextAlign::Center, text);
        };
        const std::string targetPct = T > 0 ? std::to_string(roundEven(l->targetSeconds * 100.0 / T)) + "%" : "";
        if (l->targetSeconds > 0) {
            const float w = static_cast<float>(l->targetSeconds / (smax * 1.2) * width);
            // Target bars carry text only without actual time, because the actual bar's text
            // already says "of" the target.
            const bool texts = l->actualSeconds < 1;
            bar(y0 + 2, w, translucent, texts ? target + " " + minSecs(l->targetSeconds) : "");
            bar(h * (i + 0.5f) + 2, w, translucent, texts ? target + " " + targetPct : "");
        }
        if (l->actualSeconds > 0) {
            const float w = static_cast<float>(l->actualSeconds / (smax * 1.2) * width);
            std::string timeText = actual + " " + TStringUtils::getInMinSecs(l->actualSeconds);
            // Without a target time the actual time just gets "min". Otherwise " of " and the
            // target time follow.
            timeText += l->targetSeconds < 1 ? "min" : " " + of + " " + minSecs(l->targetSeconds);
            bar(y0 + 8, w, opaque, timeText);
            const float shareW = static_cast<float>(k > 0 ? k * (l->actualSeconds * 100.0 / A)
                                                          : l->actualSeconds / (A * 1.2) * width);
            // A is above 0 here, since this level's actual seconds were added to it.
            std::string shareText = actual + " " + std::to_string(roundEven(l->actualSeconds * 100.0 / A));
            shareText += l->targetSeconds < 1 ? "%" : " " + of + " " + targetPct;
            bar(h * (i + 0.5f) + 8, shareW, opaque, shareText);
        }
        // With more than three bands a single letter prefixes the level number, to fit the
        // narrower band.
        const std::string name =
            shown > 3 ? std::string(variant == LevelVariant::HeartRate ? "B " : (variant == LevelVariant::Power ? "W " : "P "))
                      : std::string(variant == LevelVariant::HeartRate ? "BPM " : (variant == LevelVariant::Power ? "Watt " : "Pace "));
        // White would vanish on the light background: black there.
        TDrawUtils::drawRotatedText(canvas, width - 30, y0 + h / 2 + 3, 0, 270, style.light ? ui::kBlack : ui::kWhite,
                                    ui::TextAlign::Center, ui::TextAlign::Center, name + std::to_string(i + 1));
    }
}

}  // namespace mainform::results
