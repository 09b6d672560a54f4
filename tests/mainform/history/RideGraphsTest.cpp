// The ride graph panels on a recording canvas: curves and their gaps, target steps, pause
// boxes, balance centre, legend and time axis, and the failure path.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mainform/history/RideGraphs.h"
#include "ride/Training.h"
#include "ride/TrainingValues.h"
#include "tests/support/TestSupport.h"
#include "ui/Canvas.h"

namespace {

namespace r = mainform::results;
using Op = ui::RecordingCanvas::Op;
using Rec = ui::RecordingCanvas::Record;

// Colours the tests use to pick recorded operations out of the canvas; each must equal the colour
// the graph code draws that element in, or the filters below match nothing and the counts drop to
// zero.
constexpr ui::Color kPowerCurve = 0xFF008000;
constexpr ui::Color kPowerTarget = 0xFF006400;
constexpr ui::Color kBpmCurve = 0xFF8B0000;
constexpr ui::Color kGrid = 0xFF717981;
constexpr ui::Color kPause = 0x70989DA3;
constexpr ui::Color kBalance = 0xFFC92AA0;

// One recorded value of a lap; -1 marks a measurement as absent, and only the fields set in a
// designated initializer differ from these defaults.
struct E {
    int ms = 0;
    int watt = -1;
    int bpm = -1;
    int rpm = -1;
    int balance = -1;
    bool pause = false;
    bool target = false;
    int wattEnd = -1;
    int planned = -1;
};

// A ride of one lap per entry list; the duration is `durationMs` with and without pauses.
std::unique_ptr<TTraining> ride(const std::vector<std::vector<E>>& laps, std::int64_t durationMs,
                                std::vector<std::int64_t> lapNetto = {}) {
    // The training is built with an empty string argument and sport "BIKE"; every lap is created
    // as TLap(0, 0) and filled afterwards.
    auto t = std::make_unique<TTraining>(std::string());
    t->sportType = "BIKE";
    t->lapList = std::make_unique<TLapList>();
    for (std::size_t l = 0; l < laps.size(); ++l) {
        auto lap = std::make_unique<TLap>(0, 0);
        // A lap without its own entry in lapNetto gets the whole ride's duration as its net
        // duration, so most tests need not pass lapNetto at all.
        lap->durationNetto = l < lapNetto.size() ? lapNetto[l] : durationMs;
        for (const E& e : laps[l]) {
            // Each value is handed to the lap's list as a raw pointer, and the lap itself is
            // released into the lap list only after all its values are added.
            auto* v = new TTrainingValue();
            v->milliseconds = e.ms;
            v->watt = e.watt;
            v->bpm = e.bpm;
            v->rpm = e.rpm;
            v->balance = e.balance;
            v->isPause = e.pause;
            v->isTarget = e.target;
            v->wattEnd = e.wattEnd;
            v->durationPlanned = e.planned;
            v->toDisplay = true;
            lap->trainingValueList->add(v);
            // The ride's watt and bpm are running sums, not averages: only measured entries that
            // are neither target nor pause add to them, and only when the value is not -1.
            if (!e.target && !e.pause) {
                if (e.watt >= 0) t->watt += e.watt;
                if (e.bpm >= 0) t->bpm += e.bpm;
            }
        }
        t->lapList->add(lap.release());
    }
    // Brutto and netto are set equal, so pause time is not taken off the ride duration that scales
    // the x axis.
    t->durationBrutto = t->durationNetto = durationMs;
    return t;
}

// Keeps the recording order of the canvas, which later tests rely on when they index a line such
// as lines[9] or lines.back().
std::vector<const Rec*> linesOf(const ui::RecordingCanvas& c, ui::Color color, ui::DashStyle dash) {
    std::vector<const Rec*> out;
    for (const Rec* rec : c.of(Op::Line))
        if (rec->stroke.color == color && rec->stroke.dash == dash) out.push_back(rec);
    return out;
}

// Starts from a default GraphKinds and switches on the one graph named by the pointer to member.
r::GraphKinds only(bool r::GraphKinds::*field) {
    r::GraphKinds k;
    k.*field = true;
    return k;
}

// With the width at 1000 px, a point's x is ms * 1000 / duration; for a 100 s ride, 1 s is 10 px.
constexpr float kW = 1000;
constexpr float kH = 400;

TEST(RideGraphCurves, TenSecondGapsAndPointsAtZeroStartNoLine) {
    // 100 s over 1000 px: 10 s are 100 px. Points at 0, 1, 2, 3 s, then 13, 14 s.
    auto t = ride({{{.ms = 0, .watt = 150}, {.ms = 1000, .watt = 160}, {.ms = 2000, .watt = 170}, {.ms = 3000, .watt = 150},
                    {.ms = 13000, .watt = 150}, {.ms = 14000, .watt = 150}}},
                  100000);
    ui::RecordingCanvas c;
    // The trailing {} passes a default GraphStyle, and the canvas origin is 0 with height kH.
    r::displayTrainingRect(c, kW, *t, 0, kH, only(&r::GraphKinds::power), {});
    const auto lines = linesOf(c, kPowerCurve, ui::DashStyle::Solid);
    ASSERT_EQ(lines.size(), 3u);  // 10->20, 20->30, 130->140
    std::vector<float> starts;
    // Only the start x of each segment is compared: no segment starts at 0 (the point at 0 s draws
    // none), and none starts at 30 because the 10 s gap from 3 to 13 s is not bridged.
    for (const Rec* l : lines) starts.push_back(l->points[0].x);
    EXPECT_EQ(starts, (std::vector<float>{10, 20, 130}));
}

TEST(RideGraphCurves, HeartRateRunsThroughPausesOtherCurvesDoNot) {
    std::vector<E> entries;
    // Entries 11 to 25 s, fifteen in all, are pauses; power and bpm stay set on them.
    for (int s = 1; s <= 40; ++s) entries.push_back({.ms = s * 1000, .watt = 150, .bpm = 120, .pause = s > 10 && s <= 25});
    auto t = ride({entries}, 40000);
    r::GraphKinds k;
    k.power = k.bpm = true;
    ui::RecordingCanvas c;
    r::displayTrainingRect(c, kW, *t, 0, kH, k, {});
    // Power: 9 lines before the pause, 14 after it (the 15 s gap is not joined).
    EXPECT_EQ(linesOf(c, kPowerCurve, ui::DashStyle::Solid).size(), 9u + 14u);
    // Heart rate joins all 40 points, pauses included, so it has 39 segments.
    EXPECT_EQ(linesOf(c, kBpmCurve, ui::DashStyle::Solid).size(), 39u);
    // One pause box from the last point before it (10 s) to the entry that closes it (26 s).
    std::vector<const Rec*> boxes;
    for (const Rec* rec : c.of(Op::FillRect))
        if (rec->fill.color == kPause) boxes.push_back(rec);
    ASSERT_EQ(boxes.size(), 1u);
    // The box is inset by 2 px on each side: 10000 * 1000 / 40000 = 250 gives a left of 252, and
    // 26000 * 1000 / 40000 = 650 gives a right of 648.
    EXPECT_FLOAT_EQ(boxes[0]->rect.left, 10000 * kW / 40000 + 2);
    EXPECT_FLOAT_EQ(boxes[0]->rect.right, 26000 * kW / 40000 - 2);
    EXPECT_FLOAT_EQ(boxes[0]->rect.top, 2);
    EXPECT_FLOAT_EQ(boxes[0]->rect.bottom, kH - 2);
}

TEST(RideGraphTargets, ACutRampEndsAtThePowerReachedAndDenseTargetsThinTheLines) {
    // The same ramp 100 -> 200 W planned over 120 s, once ridden whole and once cut at 60 s.
    auto drop = [](std::int64_t lapNetto) {
        // The target entry plans a ramp from 100 W (watt) to 200 W (wattEnd) over 120; the two
        // measured entries give the ride its power values.
        auto t = ride({{{.ms = 0, .watt = 100, .target = true, .wattEnd = 200, .planned = 120},
                        {.ms = 1000, .watt = 100}, {.ms = 2000, .watt = 200}}},
                      120000, {lapNetto});
        ui::RecordingCanvas c;
        r::displayTrainingRect(c, kW, *t, 0, kH, only(&r::GraphKinds::power), {});
        const auto steps = linesOf(c, kPowerTarget, ui::DashStyle::Dash);
        EXPECT_EQ(steps.size(), 1u);
        EXPECT_FLOAT_EQ(steps[0]->stroke.thickness, 2);
        // The drop is the first point's y minus the second's; y grows downward, so a positive drop
        // means the step line rises, and 0 is returned rather than indexing an empty list.
        return steps.empty() ? 0.0f : steps[0]->points[0].y - steps[0]->points[1].y;
    };
    const float whole = drop(120000);
    // Cutting the lap's net duration to half the planned 120 s must halve the rise, i.e. the step
    // ends at about 150 W.
    const float cut = drop(60000);
    EXPECT_GT(whole, 0);
    EXPECT_NEAR(cut, whole / 2, 0.01);

    struct Case {
        int spacingMs;
        float thickness;
    };
    // With 10 s spacing there are 10 target entries and the steps are 2 px thick; with 500 ms
    // spacing there are 200 and the steps are thinned to 1 px.
    for (const Case cs : {Case{10000, 2}, Case{500, 1}}) {
        std::vector<E> entries;
        for (int ms = 0; ms < 100000; ms += cs.spacingMs) entries.push_back({.ms = ms, .watt = 150, .target = true});
        // The only non-target entry, so the ride's watt total is 150.
        entries.push_back({.ms = 99000, .watt = 150});
        auto t = ride({entries}, 100000);
        ui::RecordingCanvas c;
        r::displayTrainingRect(c, kW, *t, 0, kH, only(&r::GraphKinds::power), {});
        const auto steps = linesOf(c, kPowerTarget, ui::DashStyle::Dash);
        ASSERT_FALSE(steps.empty()) << cs.spacingMs;
        for (const Rec* s : steps) EXPECT_FLOAT_EQ(s->stroke.thickness, cs.thickness) << cs.spacingMs;
    }
}

TEST(RideGraphBalance, CentreLineAtHundredWithEvenStepsAroundIt) {
    std::vector<E> entries;
    // s % 9 cycles through 0..8, so balance runs from 96 to 104 around the centre of 100 set
    // below.
    for (int s = 1; s <= 60; ++s) entries.push_back({.ms = s * 1000, .balance = 96 + (s % 9)});
    auto t = ride({entries}, 60000);
    t->balance = 100;
    ui::RecordingCanvas c;
    r::displayTrainingRect(c, kW, *t, 0, kH, only(&r::GraphKinds::balance), {});
    const auto centre = linesOf(c, kBalance, ui::DashStyle::Dash);
    ASSERT_EQ(centre.size(), 1u);
    const auto grid = linesOf(c, kGrid, ui::DashStyle::Dot);
    std::vector<const Rec*> horizontal;
    for (const Rec* g : grid)
        if (g->points[0].y == g->points[1].y) horizontal.push_back(g);
    const int n = static_cast<int>(horizontal.size());
    ASSERT_GT(n, 1);
    // n evenly spaced lines split the height into n + 1 bands of height s, so the k-th line lies
    // at y = k * s.
    const float s = kH / static_cast<float>(n + 1);
    const float k = centre[0]->points[0].y / s;
    EXPECT_NEAR(k, std::round(k), 1e-3);  // on a grid line
    const int above = static_cast<int>(std::round(k));
    // Puts the centre line in the middle: for odd n it is line (n + 1) / 2 (n = 5 gives 3, two
    // lines on each side); for even n it is line (n + 2) / 2, the lower of the two middle lines (n
    // = 4 gives 3).
    EXPECT_EQ(above, (n + 1) - above + (n % 2 == 0 ? 1 : 0));
}

TEST(RideGraphAxis, TickIntervalsAndTheirLines) {
    struct Case {
        double minutes;
        int interval;
    };
    // Pairs of ride length in minutes and the expected tick interval in minutes, including both
    // sides of the 10-minute step.
    for (const Case cs : {Case{9, 1}, Case{10, 5}, Case{49, 5}, Case{95, 10}, Case{150, 20}, Case{500, 60}, Case{700, 70}})
        EXPECT_EQ(r::timeTickInterval(cs.minutes), cs.interval) << cs.minutes;

    struct Ride {
        int minutes;
        int ticks;
    };
    // A 9-minute ride gets ticks at 1..9 min; a 95-minute ride at an interval of 10 gets ticks at
    // 10..90, so both have nine.
    for (const Ride rd : {Ride{9, 9}, Ride{95, 9}}) {
        auto t = ride({{{.ms = 1000, .watt = 100}, {.ms = 2000, .watt = 120}}}, rd.minutes * 60000LL);
        ui::RecordingCanvas c;
        r::displayTrainingRect(c, kW, *t, 0, kH, only(&r::GraphKinds::power), {});
        std::vector<const Rec*> ticks;
        for (const Rec* l : c.of(Op::Line))
            if (l->stroke.color == kGrid && l->points[0].x == l->points[1].x) ticks.push_back(l);
        ASSERT_EQ(static_cast<int>(ticks.size()), rd.ticks) << rd.minutes;
        // Only the fifth tick is drawn DashDotDot; every other tick is dotted.
        for (int i = 0; i < rd.ticks; ++i)
            EXPECT_EQ(ticks[static_cast<std::size_t>(i)]->stroke.dash,
                      i == 4 ? ui::DashStyle::DashDotDot : ui::DashStyle::Dot)
                << rd.minutes << " tick " << i + 1;
        bool labelled = false;
        for (const Rec* text : c.of(Op::Text))
            if (text->text == std::to_string(rd.minutes == 9 ? 9 : 90)) labelled = true;
        EXPECT_TRUE(labelled) << rd.minutes;
    }
}

TEST(RideGraphLegend, PositionsForOneToSevenKinds) {
    struct Case {
        int k;
        std::vector<float> xs;
    };
    // One kind is centred at half the width; with more kinds the first and last sit 10 px from the
    // edges and the others lie between them.
    const Case cases[] = {
        {1, {500}},
        {2, {10, 990}},
        {3, {10, 500, 990}},
        {4, {10, 333, 667, 990}},
        {5, {10, 250, 500, 750, 990}},
        {7, {10, 173, 337, 500, 663, 827, 990}},
    };
    for (const Case& cs : cases) EXPECT_EQ(r::legendPositions(cs.k, kW), cs.xs) << cs.k;

    // One kind: the legend and its value labels are centred at half the width.
    auto t = ride({{{.ms = 1000, .watt = 100, .bpm = 120}, {.ms = 2000, .watt = 120, .bpm = 125}}}, 60000);
    ui::RecordingCanvas one;
    r::displayTrainingRect(one, kW, *t, 0, kH, only(&r::GraphKinds::bpm), {});
    int legends = 0;
    for (const Rec* text : one.of(Op::Text)) {
        // The legend and the value labels of a graph are told apart from other texts by being
        // filled in that graph's curve colour.
        if (text->fill.color != kBpmCurve) continue;
        EXPECT_EQ(text->textOptions.hAlign, ui::TextAlign::Center) << text->text;
        EXPECT_NEAR((text->rect.left + text->rect.right) / 2, 500, 0.5) << text->text;
        // Only the "BPM" legend itself is counted; value labels in the same colour are checked for
        // position alone.
        legends += text->text == "BPM";
    }
    EXPECT_EQ(legends, 1);
}

TEST(RideGraphLabels, ShareViewShowsPerCentOfThreshold) {
    struct Case {
        int ftp;
        bool percent;
    };
    for (const Case cs : {Case{200, true}, Case{0, false}}) {
        auto t = ride({{{.ms = 1000, .watt = 100}, {.ms = 2000, .watt = 300}}}, 60000);
        t->ftp = cs.ftp;
        r::GraphStyle style;
        style.shareView = true;
        ui::RecordingCanvas c;
        r::displayTrainingRect(c, kW, *t, 0, kH, only(&r::GraphKinds::power), style);
        bool legend = false;
        int percentLabels = 0, labels = 0;
        for (const Rec* text : c.of(Op::Text)) {
            if (text->fill.color != kPowerCurve) continue;
            if (text->text == "FTP%") {
                legend = true;
                continue;
            }
            ++labels;
            percentLabels += text->text.find("\u066A") != std::string::npos;
        }
        EXPECT_TRUE(legend) << cs.ftp;
        EXPECT_GT(labels, 0) << cs.ftp;
        EXPECT_EQ(percentLabels, cs.percent ? labels : 0) << cs.ftp;
    }
}

TEST(RideGraphCompressed, PowerOnlyOverThePlannedLengthWithPausesCutOut) {
    // 40 s ridden of an 80 s workout, paused from 11 to 25 s; the scale tops at 300 W.
    std::vector<E> entries;
    for (int s = 1; s <= 40; ++s) entries.push_back({.ms = s * 1000, .watt = 150, .pause = s > 10 && s <= 25});
    auto t = ride({entries}, 40000);
    r::GraphStyle style;
    style.compressed = true;
    // The planned length, 80 s, sets the x scale instead of the 40 s ridden, so x = ms * 1000 /
    // 80000 and 1 s is 12.5 px.
    style.exerciseDurationPlanned = 80;
    style.maxLevelRatioDisplay = 300;
    ui::RecordingCanvas c;
    r::displayTrainingRect(c, kW, *t, 0, kH, only(&r::GraphKinds::power), style);
    // No background, boxes, legend, grid or axis: the curve alone on the see-through picture.
    EXPECT_TRUE(c.of(Op::FillRect).empty());
    EXPECT_TRUE(c.of(Op::Text).empty());
    const auto lines = linesOf(c, kPowerCurve, ui::DashStyle::Solid);
    // Every line on the canvas is a solid power curve line.
    ASSERT_EQ(lines.size(), c.of(Op::Line).size());
    // The pause is cut out: 10 s joins 26 s 12.5 px further on, the curve ends at 25 s of riding.
    ASSERT_EQ(lines.size(), 9u + 1u + 14u);
    EXPECT_FLOAT_EQ(lines[9]->points[0].x, 10000 * kW / 80000);
    EXPECT_FLOAT_EQ(lines[9]->points[1].x, 11000 * kW / 80000);
    // The curve's last point sits at 25 s of riding, 312.5 px, since the 15 pause seconds are
    // removed.
    EXPECT_FLOAT_EQ(lines.back()->points[1].x, 25000 * kW / 80000);
    // 150 W on the scale 0..300 with 10 lines of round(300 / 11) W.
    EXPECT_FLOAT_EQ(lines[0]->points[0].y, kH * (300 - 150) / (11 * 27.0f));

    // A ratio workout's scale is per cent of the threshold.
    t->ftp = 200;
    style.ratioExercise = true;
    style.maxLevelRatioDisplay = 150;
    ui::RecordingCanvas ratio;
    r::displayTrainingRect(ratio, kW, *t, 0, kH, only(&r::GraphKinds::power), style);
    ASSERT_FALSE(ratio.of(Op::Line).empty());
    EXPECT_FLOAT_EQ(ratio.of(Op::Line)[0]->points[0].y, kH * (300 - 150) / (11 * 27.0f));
}

TEST(RideGraphFailure, ZeroDurationOrNoScaleDrawsNothingAndIsLogged) {
    // Captures log output for the rest of the test so the error line can be checked.
    testsupport::LogCapture log;
    auto t = ride({{{.ms = 1000, .watt = 100}}}, 0);
    ui::RecordingCanvas c;
    // A zero duration must throw, leave no records on the canvas, and write the
    // displayTrainingRect error line.
    EXPECT_THROW(r::displayTrainingRect(c, kW, *t, 0, kH, only(&r::GraphKinds::power), {}), std::exception);
    EXPECT_TRUE(c.records.empty());
    EXPECT_TRUE(log.contains("displayTrainingRect-Error: 1 "));
}

}  // namespace
