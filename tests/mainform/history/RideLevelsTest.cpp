// Level panels, their info texts, the fitness-test estimate and what the offer's yes-answer
// sets in the rider's profile.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mainform/history/RideGraphAssembly.h"
#include "mainform/history/RideLevels.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "ride/TrainingValues.h"
#include "tests/support/TestSupport.h"
#include "ui/Canvas.h"

namespace {

namespace r = mainform::results;
using Op = ui::RecordingCanvas::Op;

// One level: an upper bound in per cent of a reference (999 for the top level), target and actual
// seconds, and an optional fixed limit that is used instead of the per cent one when non-zero.
struct L {
    int maxPercentage;
    int target;
    int actual;
    int maxValue = 0;
};

// Levels are named in list order, "Long1"/"S1", "Long2"/"S2" and so on, which the expected texts
// below spell out.
std::unique_ptr<TLevelCounterList> levels(const std::vector<L>& ls) {
    auto list = std::make_unique<TLevelCounterList>();
    int n = 1;
    for (const L& l : ls) {
        auto* c = new TLevelCounter();
        c->maxPercentage = l.maxPercentage;
        c->targetSeconds = l.target;
        c->actualSeconds = l.actual;
        c->maxValue = l.maxValue;
        c->longName = "Long" + std::to_string(n);
        c->shortName = "S" + std::to_string(n);
        ++n;
        list->add(c);
    }
    return list;
}

TEST(RideLevelRows, TopLevelsWithUnderEightSecondsAreDropped) {
    struct Case {
        const char* name;
        std::vector<L> ls;
        int shown;
    };
    const Case cases[] = {
        {"top four short", {{55, 600, 500}, {75, 300, 200}, {90, 0, 60}, {105, 7, 7}, {120, 0, 3}, {150, 5, 0}, {999, 0, 0}}, 3},
        {"first three always stay", {{55, 0, 0}, {75, 0, 0}, {90, 0, 0}, {999, 0, 0}}, 3},
        {"a long top level keeps all", {{55, 60, 0}, {75, 0, 0}, {90, 0, 0}, {105, 0, 0}, {999, 0, 8}}, 5},
        {"empty list", {}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(r::shownLevels(*levels(c.ls)), c.shown) << c.name;
}

TEST(RideLevelTexts, LimitsNamesAndEstimate) {
    auto list = levels({{55, 0, 0, 0}, {75, 0, 0, 160}, {999, 0, 0, 0}});
    struct Case {
        r::LevelVariant variant;
        int reference;
        const char* longText;
        const char* mediumText;
        const char* shortText;
    };
    const Case cases[] = {
        {r::LevelVariant::Power, 200, "Watt 1: Long1 (<=110) - Watt 2: Long2 (<=160) - Watt 3: Long3",
         "Watt 1: S1 (<=110) - 2: S2 (<=160) - 3: S3", "Watt 1: S1 - 2: S2 - 3: S3"},
        {r::LevelVariant::HeartRate, 0, "BPM 1: Long1 - BPM 2: Long2 (<=160) - BPM 3: Long3",
         "BPM 1: S1 - BPM 2: S2 (<=160) - BPM 3: S3", "BPM 1: S1 - BPM 2: S2 - BPM 3: S3"},
        // Pace: slower levels carry larger limits; a fixed limit is minutes:seconds too.
        {r::LevelVariant::Pace, 300, "Pace 1: Long1 (<=9:05) - Pace 2: Long2 (<=2:40) - Pace 3: Long3",
         "Pace 1: S1 (<=9:05) - 2: S2 (<=2:40) - 3: S3", "Pace 1: S1 - 2: S2 - 3: S3"},
    };
    for (const Case& c : cases) {
        const r::LevelTexts t = r::levelTexts(*list, 3, c.variant, c.reference);
        EXPECT_EQ(t.longText, c.longText);
        EXPECT_EQ(t.mediumText, c.mediumText);
        EXPECT_EQ(t.shortText, c.shortText);
    }
    r::LevelTexts t = r::levelTexts(*list, 3, r::LevelVariant::Power, 200);
    // A non-pace estimate appends " - Your FTP is ~232 Watt"; the pace flag below instead shows
    // 275 s as "~4:35" with "FTPa", and -1 appends nothing.
    r::appendEstimate(t, 232, false);
    EXPECT_EQ(t.shortText, "Watt 1: S1 - 2: S2 - 3: S3 - Your FTP is ~232 Watt");
    r::LevelTexts pace = r::levelTexts(*list, 3, r::LevelVariant::Pace, 300);
    r::appendEstimate(pace, 275, true);
    EXPECT_NE(pace.longText.find(" - Your FTPa is ~4:35"), std::string::npos);
    r::LevelTexts none = r::levelTexts(*list, 3, r::LevelVariant::Power, 200);
    r::appendEstimate(none, -1, false);
    EXPECT_EQ(none.longText.find("FTP is"), std::string::npos);

    // The longest text that fits: length x font / 2 within the width.
    const r::LevelTexts fit{"aaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaa", "aaaaa"};
    // 20 characters at font 10 need 20 * 10 / 2 = 100 px, so width 100 takes the long text and
    // width 99 falls to the medium one (50 px); at width 30 only the 25 px short text fits.
    EXPECT_EQ(r::fittingText(fit, 10, 100), fit.longText);
    EXPECT_EQ(r::fittingText(fit, 10, 99), fit.mediumText);
    EXPECT_EQ(r::fittingText(fit, 10, 30), fit.shortText);
}

TEST(RideLevelPanel, BarsTextsAndNames) {
    struct Case {
        const char* name;
        std::vector<L> ls;
        int targetBars;
        int actualBars;
        const char* rotated;
    };
    const Case cases[] = {
        {"no targets", {{55, 0, 300}, {75, 0, 100}, {999, 0, 0}}, 0, 4, "BPM 1"},
        {"four levels: short names", {{55, 600, 300}, {75, 300, 0}, {90, 0, 100}, {999, 60, 60}}, 6, 6, "B 1"},
    };
    for (const Case& c : cases) {
        auto list = levels(c.ls);
        ui::RecordingCanvas canvas;
        const int shown = r::shownLevels(*list);
        r::drawLevelPanel(canvas, 300, 240, *list, shown, r::LevelVariant::HeartRate, {});
        int dashed = 0;
        // Bars are counted as filled rectangles that start at the left edge below the panel's top.
        for (const auto* rect : canvas.of(Op::FillRect)) dashed += rect->rect.left == 0 && rect->rect.top > 0;
        EXPECT_EQ(dashed, c.targetBars + c.actualBars) << c.name;
        bool name = false;
        // The rotated name is "BPM 1" with three levels and "B 1" with four.
        for (const auto* t : canvas.of(Op::Text)) name |= t->text == c.rotated;
        EXPECT_TRUE(name) << c.name;
    }
    // The level numbers stand out from the panel's background on both palettes.
    for (const bool light : {true, false}) {
        auto list = levels({{55, 600, 300}, {75, 300, 0}, {999, 0, 0}});
        ui::RecordingCanvas canvas;
        r::LevelPanelStyle style;
        style.light = light;
        r::drawLevelPanel(canvas, 300, 240, *list, 3, r::LevelVariant::Power, style);
        // Expected panel backgrounds: white on the light palette, 0xFF272727 on the dark one.
        const ui::Color background = light ? ui::kWhite : 0xFF272727;
        int numbers = 0;
        for (const auto* t : canvas.of(Op::Text)) {
            // Level numbers are the texts that begin with "Watt ".
            if (t->text.rfind("Watt ", 0) != 0) continue;
            ++numbers;
            EXPECT_NE(t->fill.color, background) << t->text << (light ? " light" : " dark");
            EXPECT_EQ(t->fill.color, light ? ui::kBlack : ui::kWhite) << t->text;
        }
        EXPECT_EQ(numbers, 3) << (light ? "light" : "dark");
    }
    // A level with target and actual time names both in its actual texts only.
    auto list = levels({{55, 600, 300}, {75, 0, 0}, {999, 0, 0}});
    ui::RecordingCanvas canvas;
    r::drawLevelPanel(canvas, 300, 240, *list, 3, r::LevelVariant::Power, {});
    std::vector<std::string> texts;
    for (const auto* t : canvas.of(Op::Text)) texts.push_back(t->text);
    // The level with 300 of 600 target seconds shows both times in its actual text, along with its
    // per cent text.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "actual 5:00 of 10:00min"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "actual 100 of 100%"), texts.end());
    // No separate target text is drawn for that level.
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "target 10:00min"), texts.end());

    // No shown level: only the background, one log line.
    testsupport::LogCapture log;
    ui::RecordingCanvas empty;
    auto none = levels({});
    // With no level to show, only the background is drawn, no text at all, and "no level to show"
    // is logged.
    r::drawLevelPanel(empty, 300, 240, *none, 0, r::LevelVariant::Power, {});
    EXPECT_EQ(empty.of(Op::Text).size(), 0u);
    EXPECT_TRUE(log.contains("no level to show"));
}

TEST(RideLevelPanel, HeightsShareTheLapTable) {
    struct Case {
        int nB, nW;
        bool heartRate;
        int height;
    };
    // The second argument is 3 only when both counts are non-zero; no B rows gives the full 300,
    // and no rows of either kind gives 0.
    for (const Case c : {Case{5, 5, true, 148}, Case{5, 5, false, 148}, Case{3, 7, false, 207}, Case{0, 5, false, 300},
                         Case{0, 0, true, 0}, Case{0, 0, false, 0}})
        EXPECT_EQ(r::levelPanelHeight(300, c.nB && c.nW ? 3 : 0, c.nB, c.nW, c.heartRate), c.height)
            << c.nB << "/" << c.nW;
}

TEST(FitnessTestEvaluation, EstimatesAndOfferLists) {
    struct Case {
        const char* code;
        double ended;
        int m20, s20, m1, m4, m5, s5;
        int estimate;
        std::vector<int> offer;
    };
    // For diysd the offer is {estimate, 1, 20-min, 4-min, 20-s, 5-s} and the estimate moves with
    // the 20-second value; ftpad's offer is {estimate, 0, 20-min, 5-min, 1-min, 5-s}.
    const Case cases[] = {
        {"diysd", 1, 250, 600, 0, 300, 280, 900, 232, {232, 1, 250, 300, 600, 900}},
        {"diysd", 1, 250, 500, 0, 300, 280, 900, 238, {238, 1, 250, 300, 500, 900}},
        {"diysd", 1, 250, 900, 0, 300, 280, 900, 228, {228, 1, 250, 300, 900, 900}},
        {"diysd", 1, 0, 900, 0, 300, 280, 900, -1, {}},
        {"ftpvo", 1, 0, 700, 400, 0, 0, 0, 300, {300, 1, 1, 700, 1, 1}},
        {"ftpfl", 1, 250, 0, 0, 0, 0, 0, 238, {}},
        {"ftpfx", 1, 250, 0, 0, 0, 0, 0, 238, {}},
        {"ftpad", 1, 250, 0, 400, 0, 300, 900, 238, {238, 0, 250, 300, 400, 900}},
        {"tprun", 1, 250, 0, 0, 0, 0, 0, 262, {}},
        {"RAMPT", 1, 250, 0, 400, 0, 0, 0, -1, {}},
        {"ftpfl", 0, 250, 0, 0, 0, 0, 0, -1, {}},
        {"ftpad", 1, -1, 0, 0, 0, 0, 0, -1, {}},
    };
    for (const Case& c : cases) {
        TTraining ride{std::string()};
        ride.exerciseOriginalCode = c.code;
        ride.ended = c.ended;
        ride.max20MinWatt = c.m20;
        ride.max20SecondsWatt = c.s20;
        ride.max1MinWatt = c.m1;
        ride.max4MinWatt = c.m4;
        ride.max5MinWatt = c.m5;
        ride.max5SecondsWatt = c.s5;
        const r::TestEvaluation e = r::evaluateFitnessTest(ride);
        EXPECT_EQ(e.estimate, c.estimate) << c.code << " " << c.m20 << "/" << c.s20;
        EXPECT_EQ(e.offer, c.offer) << c.code;
    }
}

// A one-lap ride of constant power, stopped, with the workout code.
TEST(FitnessTestEvaluation, RampTestFromTheBestMinute) {
    struct Case {
        int watt;
        int estimate;
    };
    // 121 one-second values of constant power: 254 W gives 190 and 250 W gives 188.
    for (const Case c : {Case{254, 190}, Case{250, 188}}) {
        TTraining ride{std::string()};
        ride.exerciseOriginalCode = "rampt";
        ride.started = 1;
        ride.isStarted = true;
        ride.ended = 1;
        ride.lapList = std::make_unique<TLapList>();
        auto lap = std::make_unique<TLap>(0, 0);
        for (int s = 0; s <= 120; ++s) {
            auto* v = new TTrainingValue();
            v->milliseconds = s * 1000;
            v->millisecondsEnd = (s + 1) * 1000;
            v->watt = c.watt;
            v->toDisplay = true;
            lap->trainingValueList->add(v);
        }
        ride.lapList->add(lap.release());
        ride.durationBrutto = ride.durationNetto = 121000;
        EXPECT_EQ(r::evaluateFitnessTest(ride).estimate, c.estimate) << c.watt;
    }
}

TEST(FitnessTestOffer, YesAnswerSetsTheBestValues) {
    struct Case {
        const char* name;
        std::vector<int> offer;
        int before5min;
        int best20sec, best20min, best4min, best5min, best1min, best5sec;
    };
    // A second offer element of 1 marks the sprint and short tests, and 0 the all-day test; the
    // short test sets only the 20-second best, and an empty list changes nothing.
    const Case cases[] = {
        {"sprint test", {232, 1, 250, 300, 600, 900}, 0, 600, 250, 300, 276, 10, 900},
        {"sprint test keeps a fitting 5-min best", {232, 1, 250, 300, 600, 5}, 290, 600, 250, 300, 290, 10, 50},
        {"short test", {300, 1, 1, 700, 1, 1}, 290, 700, 20, 40, 290, 10, 50},
        {"all-day test", {238, 0, 250, 300, 400, 900}, 0, 30, 250, 40, 300, 400, 900},
        {"no list", {}, 0, 30, 20, 40, 0, 10, 50},
    };
    for (const Case& c : cases) {
        TRider rider;
        // Distinct starting values, so any best the offer leaves alone is seen unchanged.
        rider.best20sec = 30;
        rider.best20min = 20;
        rider.best4min = 40;
        rider.best5min = c.before5min;
        rider.best1min = 10;
        rider.best5sec = 50;
        r::applyOfferBests(rider, c.offer);
        EXPECT_EQ(rider.best20sec, c.best20sec) << c.name;
        EXPECT_EQ(rider.best20min, c.best20min) << c.name;
        EXPECT_EQ(rider.best4min, c.best4min) << c.name;
        EXPECT_EQ(rider.best5min, c.best5min) << c.name;
        EXPECT_EQ(rider.best1min, c.best1min) << c.name;
        EXPECT_EQ(rider.best5sec, c.best5sec) << c.name;
    }
}

}  // namespace
