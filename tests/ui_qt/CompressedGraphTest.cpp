// The riding view's power curve drawn a piece at a time must give the pixels of drawing it whole,
// refresh after refresh, while values come in, a provisional value is averaged again, a pause is
// cut out, a lap starts and the ride outlasts its plan.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "mainform/history/RideGraphs.h"
#include "ride/Training.h"
#include "ride/TrainingValues.h"
#include "tests/ui_qt/QtTestSupport.h"
#include "ui/Bitmap.h"
#include "ui/BitmapUtils.h"

namespace {

namespace r = mainform::results;

// A running ride fed as the sensor intake feeds it: one value a second into the current lap, the
// newest one provisional until the next arrives.
class RunningRide {
public:
    RunningRide() {
        ride.sportType = "BIKE";
        ride.ftp = 250;
        ride.lapList = std::make_unique<TLapList>();
        newLap();
    }

    void newLap() {
        lap = new TLap(0, static_cast<std::int32_t>(seconds * 1000));
        auto* target = new TTrainingValue();
        target->toDisplay = true;
        target->isTarget = true;
        target->milliseconds = static_cast<std::int32_t>(seconds * 1000);
        target->watt = 180;
        lap->trainingValueList->add(target);
        ride.lapList->add(lap);
    }

    // n seconds of riding (or of pause); the last value is left provisional.
    void ride_for(int n, bool pause = false) {
        for (int i = 0; i < n; ++i) {
            if (last) last->watt = 100 + static_cast<int>(rng() % 200);  // averaged to its final value
            auto* v = new TTrainingValue();
            v->toDisplay = true;
            v->isPause = pause;
            v->milliseconds = static_cast<std::int32_t>(seconds * 1000);
            v->millisecondsEnd = v->milliseconds + 999;
            v->watt = 100 + static_cast<int>(rng() % 200);
            lap->trainingValueList->add(v);
            last = v;
            ++seconds;
            if (!pause) ride.durationNetto += 1000;
            ride.durationBrutto += 1000;
        }
    }

    // The provisional value takes in another sample.
    void reaverage() {
        if (last) last->watt = 100 + static_cast<int>(rng() % 200);
    }

    TTraining ride{std::string()};
    TLap* lap = nullptr;
    TTrainingValue* last = nullptr;
    long seconds = 0;
    std::mt19937 rng{11};
};

ui::Bitmap drawnWhole(const TTraining& ride, int w, int h, const r::GraphStyle& style) {
    ui::Bitmap bitmap(w, h, 0x00000000);
    TBitmapUtils::paint(bitmap, [&](ui::Canvas& canvas) {
        r::GraphKinds power;
        power.power = true;
        r::displayTrainingRect(canvas, static_cast<float>(w), ride, 0, static_cast<float>(h), power, style);
    });
    return bitmap;
}

int differingPixels(const ui::Bitmap& a, const ui::Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.pixels().size(); ++i) n += a.pixels()[i] != b.pixels()[i];
    return n;
}

int drawnPixels(const ui::Bitmap& a) {
    int n = 0;
    for (ui::Color c : a.pixels()) n += (c >> 24) != 0;
    return n;
}

r::GraphStyle compressedStyle(bool lineImprovement) {
    r::GraphStyle style;
    style.compressed = true;
    style.gridStandardColor = 0xFF272727;
    style.lineImprovement = lineImprovement;
    style.exerciseDurationPlanned = 600;  // ten minutes planned
    style.maxLevelRatioDisplay = 400;
    return style;
}

TEST(CompressedGraph, PiecesGiveThePixelsOfTheWholeCurveOverARide) {
    ensureQtApp();
    for (const bool thick : {false, true}) {
        SCOPED_TRACE(thick ? "thick lines" : "thin lines");
        RunningRide run;
        r::CompressedGraph graph;
        const r::GraphStyle style = compressedStyle(thick);
        constexpr int w = 900, h = 220;
        struct Step {
            const char* what;
            int seconds;
            bool pause, lap, reaverage;
        };
        // A refresh after every step, as the workout clock asks every five seconds.
        std::vector<Step> steps;
        for (int i = 0; i < 24; ++i) steps.push_back({"riding", 5, false, false, i % 3 == 1});
        steps.push_back({"paused", 20, true, false, false});
        for (int i = 0; i < 12; ++i) steps.push_back({"riding after the pause", 5, false, false, false});
        steps.push_back({"new lap", 5, false, true, false});
        for (int i = 0; i < 12; ++i) steps.push_back({"riding the new lap", 5, false, false, i == 4});
        int refreshes = 0;
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(s.what) + ", refresh " + std::to_string(refreshes));
            if (s.lap) run.newLap();
            if (s.reaverage) run.reaverage();
            run.ride_for(s.seconds, s.pause);
            const ui::Bitmap pieces = graph.picture(run.ride, w, h, style);
            const ui::Bitmap whole = drawnWhole(run.ride, w, h, style);
            ++refreshes;
            ASSERT_EQ(differingPixels(pieces, whole), 0);
            EXPECT_GT(drawnPixels(whole), run.seconds / 4);
        }
        // Within the plan every refresh after the first only added to the kept curve.
        EXPECT_EQ(graph.fullDrawings(), 1);
    }
}

TEST(CompressedGraph, ARideLongerThanItsPlanOrAnotherSizeIsDrawnWhole) {
    ensureQtApp();
    RunningRide run;
    r::CompressedGraph graph;
    const r::GraphStyle style = compressedStyle(false);
    run.ride_for(590);
    graph.picture(run.ride, 700, 200, style);
    const int before = graph.fullDrawings();
    struct Case {
        const char* what;
        int seconds, w, h;
        bool whole;
    };
    const Case cases[] = {
        {"within the plan", 5, 700, 200, false},
        {"past the plan: the time axis shrinks", 10, 700, 200, true},
        {"past the plan again", 5, 700, 200, true},
        {"another width", 0, 640, 200, true},
        {"another height", 0, 640, 180, true},
        {"nothing new", 0, 640, 180, false},
    };
    int expected = before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run.ride_for(c.seconds);
        const ui::Bitmap pieces = graph.picture(run.ride, c.w, c.h, style);
        expected += c.whole;
        EXPECT_EQ(graph.fullDrawings(), expected);
        EXPECT_EQ(differingPixels(pieces, drawnWhole(run.ride, c.w, c.h, style)), 0);
    }
}

TEST(CompressedGraph, AChangedEarlierValueRedrawsTheCurve) {
    ensureQtApp();
    RunningRide run;
    r::CompressedGraph graph;
    const r::GraphStyle style = compressedStyle(false);
    run.ride_for(120);
    graph.picture(run.ride, 800, 200, style);
    // A value well inside the kept curve changes (a ride combined again): not drawn over.
    run.lap->trainingValueList->items(30)->watt += 80;
    run.ride_for(5);
    const ui::Bitmap pieces = graph.picture(run.ride, 800, 200, style);
    EXPECT_EQ(graph.fullDrawings(), 2);
    EXPECT_EQ(differingPixels(pieces, drawnWhole(run.ride, 800, 200, style)), 0);
}

}  // namespace
