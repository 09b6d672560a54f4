/*
 * Draws ride graph panels on a canvas. setup reads each selected kind's scale from the ride's
 * min/max lists and stretches them all to one shared row count. displayTrainingRect then paints
 * background, target steps, curves, pause boxes, the heart-rate curve, legend, grid labels and
 * time axis in that order. A Panel carries the area, the ride, the scales and the time offset, and
 * maps milliseconds and values to pixels for every step. CompressedGraph keeps a bitmap of the
 * settled segments between calls so the riding view's power curve is drawn incrementally; failures
 * are logged with the step reached and rethrown.
 */
#include "mainform/history/RideGraphs.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/IntegerUtils.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "ride/Training.h"
#include "ride/TrainingValues.h"
#include "ui/BitmapUtils.h"
#include "ui/DrawUtils.h"

namespace mainform::results {

namespace {

using ui::TextAlign;

// std::nearbyint in the default rounding mode rounds halves to even: 2.5 gives 2, 3.5 gives 4.
int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

enum class Kind { Power, Climb, Balance, Cadence, Core, Hsi, Smo2, Bpm };

// A kind's value axis: its lower and upper bounds, the value per grid row (step) and the row count
// the ride's list asks for.
struct Scale {
    double lower = 0, upper = 0, step = 0;
    int count = 0;
};

struct KindInfo {
    Kind kind;
    Scale scale;
    ui::Color curve;
    ui::Color target;  // 0: no target steps
    std::string legend;
};

constexpr ui::Color kGridColor = 0xFF717981;
constexpr ui::Color kPauseColor = 0x70989DA3;
constexpr ui::Color kBalanceLine = 0xFFC92AA0;
constexpr ui::Color kDarkBack = 0xFF272727;

Scale toScale(const TIntegerList* list) {
    // Needs at least four entries, read as lower, upper, step and count; fewer, or no list, throws
    // and aborts the whole panel.
    if (!list || list->count() < 4) throw std::runtime_error("no scale");
    Scale s;
    s.lower = static_cast<double>(list->getValue(0));
    s.upper = static_cast<double>(list->getValue(1));
    s.step = static_cast<double>(list->getValue(2));
    s.count = static_cast<int>(list->getValue(3));
    return s;
}

// Every entry that counts, with its lap and whether it is the last of the last lap.
template <class Fn>
void forEachEntry(const TTraining& ride, Fn fn) {
    // No lap list means no entries. last is true only when the final entry of the final lap is
    // itself displayed, so a hidden final entry leaves every call with last false.
    if (!ride.lapList) return;
    const int laps = ride.lapList->count();
    for (int l = 0; l < laps; ++l) {
        const TLap* lap = ride.lapList->items(l);
        if (!lap || !lap->trainingValueList) continue;
        const auto& list = *lap->trainingValueList;
        const int n = list.count();
        for (int i = 0; i < n; ++i) {
            const TTrainingValue* v = list.items(i);
            if (!v || !v->toDisplay) continue;
            fn(*lap, *v, l == laps - 1 && i == n - 1);
        }
    }
}

// Callers take negative values as no value; the -1 after the switch is only reached for a Kind
// outside the enum.
int valueOf(const TTrainingValue& v, Kind k) {
    switch (k) {
        case Kind::Power: return v.watt;
        case Kind::Climb: return v.climb;
        case Kind::Balance: return v.balance;
        case Kind::Cadence: return v.rpm;
        case Kind::Core: return v.core;
        case Kind::Hsi: return v.coreHsi;
        case Kind::Smo2: return v.smo2;
        case Kind::Bpm: return v.bpm;
    }
    return -1;
}

// State shared by one panel's drawing steps. offset shifts times left in the compressed power
// curve; gapLimit is the widest gap in pixels that still gets a segment; n is the shared row
// count.
struct Panel {
    ui::Canvas& canvas;
    float width;
    const TTraining& ride;
    float top, height;
    const GraphStyle& style;
    bool run = false;
    double duration = 0;
    double offset = 0;
    float gapLimit = 0;
    float sideShift = 0;
    float labelFont = 12;
    int n = 0;
    std::vector<KindInfo> kinds{};  // legend order
    bool withHsi = false;

    const KindInfo* find(Kind k) const {
        for (const auto& i : kinds)
            if (i.kind == k) return &i;
        return nullptr;
    }
    // Maps milliseconds to pixels: offset lands at 0 and offset + duration at width.
    float x(double t) const { return static_cast<float>(width * (t - offset) / duration); }
    // A span of n + 1 rows maps upper to the top edge and upper - span to the bottom; a run's
    // power axis (pace) is flipped, with upper at the bottom. Example: n 10, step 20, upper 220,
    // height 110: v 120 gives top + 50.
    float y(const KindInfo& k, double v) const {
        const double span = (n + 1) * k.scale.step;
        if (k.kind == Kind::Power && run) return static_cast<float>(top + height - height * (k.scale.upper - v) / span);
        return static_cast<float>(top + height * (k.scale.upper - v) / span);
    }
};

std::string fixed(double v, int digits, const TFormatSettings& fs) { return core::floatToStrNumber(v, 15, digits, fs); }

// Grid label per kind: pace as minutes and seconds for runs, the share view's display form for
// power, balance halved, core and SmO2 over 100, and the heat-strain index over 10 behind a slash.
std::string labelText(const Panel& p, const KindInfo& k, double v) {
    const TFormatSettings& fs = p.style.formatSettings;
    switch (k.kind) {
        case Kind::Power:
            if (p.run) return TStringUtils::getInMinSecs(roundEven(v));
            if (p.style.shareView) return p.ride.getWattDisplayX(roundEven(v));
            return std::to_string(roundEven(v));
        case Kind::Climb: return fixed(v, p.style.light() ? 2 : 1, fs);
        case Kind::Balance: return fixed(v / 2, 1, fs);
        case Kind::Cadence:
        case Kind::Bpm: return std::to_string(roundEven(v));
        case Kind::Core: return fixed(v / 100, 2, fs);
        case Kind::Hsi: return "/ " + fixed(v / 10, 1, fs);
        case Kind::Smo2: return fixed(v / 100, 2, fs);
    }
    return {};
}

void setup(Panel& p, const GraphKinds& sel) {
    std::string sport = p.ride.sportType;
    p.run = sport == "Run";
    const bool light = p.style.light();
    const std::string powerLegend = p.run ? "Pace" : (p.style.shareView ? "FTP%" : "Watt");
    if (p.style.compressed) {
        // The compressed view covers the planned duration times 1000, or the net duration when
        // that is longer; the full view covers the gross duration.
        p.duration = std::max<double>(std::nearbyint(p.style.exerciseDurationPlanned * 1000), p.ride.durationNetto);
    } else {
        p.duration = static_cast<double>(p.ride.durationBrutto);
    }
    if (p.duration <= 0) throw std::runtime_error("duration 0");
    // gapLimit is 10,000 ms in pixels; two points further apart get no segment. Example: width
    // 1000 over 3,600,000 ms gives about 2.8 px.
    p.gapLimit = static_cast<float>(p.width * 10000 / p.duration);
    // The 2 px side shift applies only when power, heart rate and cadence are all selected,
    // keeping their target lines apart.
    p.sideShift = sel.power && sel.bpm && sel.cadence ? 2.0f : 0.0f;
    p.labelFont = p.style.xwidth < 1200 ? 12.0f : (p.style.xwidth < 1400 ? 13.0f : 15.0f);

    auto add = [&](Kind k, std::unique_ptr<TIntegerList> list, ui::Color curve, ui::Color target, const std::string& legend) {
        p.kinds.push_back({k, toScale(list.get()), curve, target, legend});
    };
    if (p.style.compressed) {
        if (!sel.power) return;
        double m = p.style.maxLevelRatioDisplay;
        if (p.style.ratioExercise) m = std::nearbyint(m * p.ride.ftp / 100.0);
        // Compressed power axis: 0 up to m in 10 rows with step m / 11 rounded, where m is first
        // taken as a percent of FTP for ratio exercises. Example: m 300 gives step 27. An m of 5.5
        // or less rounds the step to 0 and throws.
        KindInfo power{Kind::Power, {0, m, std::nearbyint(m / 11), 10}, light ? 0xFF008000u : 0xFFFFFFFFu,
                       light ? 0xFF006400u : 0xFFFFFFFFu, powerLegend};
        if (power.scale.step <= 0) throw std::runtime_error("scale step 0");
        p.kinds.push_back(power);
        p.n = 10;
        return;
    }
    // Kinds are added in legend order; the heat-strain index only when core is selected and the
    // ride has its list.
    if (sel.power) add(Kind::Power, p.ride.getMinMaxWatt(), light ? 0xFF008000 : 0xFFFFFFFF, light ? 0xFF006400 : 0xFFFFFFFF, powerLegend);
    if (sel.climb) add(Kind::Climb, p.ride.getMinMaxClimb(), 0xFF8520D3, 0xFF8520D3, "Climb");
    if (sel.balance) add(Kind::Balance, p.ride.getMinMaxBalance(), 0xFFC92AA0, 0, "Balance (L)");
    if (sel.cadence) add(Kind::Cadence, p.ride.getMinMaxRPM(), light ? 0xFF0000FF : 0xFF3F9AD8, light ? 0xFF00008B : 0xFF3F9AD8, "RPM");
    if (sel.core) {
        add(Kind::Core, p.ride.getMinMaxCore(), 0xFFEB7057, 0, "Core");
        if (auto hsi = p.ride.getMinMaxCoreHSI()) {
            add(Kind::Hsi, std::move(hsi), 0xFFEB3D57, 0, "+HSI");
            p.withHsi = true;
        }
    }
    if (sel.smo2) add(Kind::Smo2, p.ride.getMinMaxSmo2(), 0xFFFF0000, 0xFFFF0000, "SmO\u00B2");
    if (sel.bpm) add(Kind::Bpm, p.ride.getMinMaxBPM(), light ? 0xFF8B0000 : 0xFFF0CA34, light ? 0xFF8B0000 : 0xFFF0CA34, "BPM");
    // n becomes the largest row count. Every non-balance scale is then stretched upwards to lower
    // + (n + 1) steps, so all kinds share the same grid rows.
    for (const auto& k : p.kinds) {
        if (k.scale.step <= 0) throw std::runtime_error("scale step 0");
        p.n = std::max(p.n, k.scale.count);
    }
    for (auto& k : p.kinds) {
        Scale& s = k.scale;
        if (k.kind != Kind::Balance) {
            s.upper = s.lower + (p.n + 1) * s.step;
            continue;
        }
        // Balance keeps its range but gets a step that lets n + 1 rows cover it, centred on 100,
        // with one row more above when n is even. Example: 90 to 110 with n 9 gives step 2 and 90
        // to 110; with n 8 it gives step 3 and 88 to 115.
        s.step = std::ceil((s.upper - s.lower) / (p.n + 1));
        if (s.step <= 0) throw std::runtime_error("scale step 0");
        if (p.n % 2 == 1) {
            s.lower = 100 - ((p.n + 1) / 2) * s.step;
            s.upper = 100 + ((p.n + 1) / 2) * s.step;
        } else {
            s.lower = 100 - (p.n / 2) * s.step;
            s.upper = 100 + (p.n / 2 + 1) * s.step;
        }
    }
}

void background(Panel& p) {
    const bool light = p.style.light();
    TDrawUtils::drawRect(p.canvas, 0, p.top, p.width, p.height, light ? ui::kBlack : kDarkBack,
                         light ? ui::kWhite : kDarkBack, ui::DashStyle::Solid);
}

// Target thickness: 1 px for power, heart rate and cadence when targets crowd.
bool denseTargets(const Panel& p) {
    // Collects each target's x plus the right edge; any neighbouring pair under 6 px apart counts
    // as crowded.
    std::vector<float> positions;
    forEachEntry(p.ride, [&](const TLap&, const TTrainingValue& v, bool) {
        if (v.isTarget) positions.push_back(p.x(v.milliseconds));
    });
    positions.push_back(p.width);
    for (std::size_t i = 1; i < positions.size(); ++i)
        if (positions[i] - positions[i - 1] < 6) return true;
    return false;
}

void targetSteps(Panel& p, int& step) {
    // Each target entry ends the previous step at its x and starts a new one; the last step runs
    // to the right edge.
    step = 3;
    const bool dense = denseTargets(p);
    step = 4;
    struct Level {
        const KindInfo* info;
        double start = -1, end = -1, prevEnd = -1;
        bool hadStep = false;
        float shift = 0;
        float thickness = 2;
    };
    std::vector<Level> levels;
    for (const auto& k : p.kinds) {
        // Kinds with target colour 0 (balance, core, heat-strain index) get no steps.
        if (!k.target) continue;
        Level l{&k};
        // Power moves left by sideShift and every other kind except heart rate moves right, so
        // overlapping target lines stay apart.
        l.shift = k.kind == Kind::Power ? -p.sideShift : (k.kind == Kind::Bpm ? 0 : p.sideShift);
        const bool thin = k.kind == Kind::Power || k.kind == Kind::Bpm || k.kind == Kind::Cadence;
        l.thickness = dense && thin ? 1.0f : 2.0f;
        levels.push_back(l);
    }
    bool hasPos = false;
    float pos = 0;
    auto drawUpTo = [&](float x) {
        if (!hasPos) return;
        for (auto& l : levels) {
            if (l.start < 0) continue;
            const float x0 = pos + l.shift, x1 = x + l.shift;
            // From the second step on, a vertical dashed line joins the previous step's end value
            // to this step's start.
            if (l.hadStep)
                TDrawUtils::drawLine(p.canvas, x0, p.y(*l.info, l.prevEnd), x0, p.y(*l.info, l.start), l.thickness,
                                     l.info->target, ui::DashStyle::Dash, false);
            TDrawUtils::drawLine(p.canvas, x0, p.y(*l.info, l.start), x1, p.y(*l.info, l.end), l.thickness,
                                 l.info->target, ui::DashStyle::Dash, false);
            l.prevEnd = l.end;
            l.hadStep = true;
        }
    };
    forEachEntry(p.ride, [&](const TLap& lap, const TTrainingValue& v, bool) {
        if (!v.isTarget) return;
        const float x = p.x(v.milliseconds);
        drawUpTo(x);
        pos = x;
        hasPos = true;
        for (auto& l : levels) {
            const int value = valueOf(v, l.info->kind);
            // A negative value keeps the kind's previous step going; a kind with no value yet
            // draws nothing.
            if (value < 0) continue;
            l.start = value;
            l.end = value;
            // A power ramp's end is its planned end power scaled by how much of the planned
            // duration the lap actually took. Example: 200 to 300 over 600 with a lap net of
            // 300,000 ms gives 200 + round(100 * 0.5) = 250.
            if (l.info->kind == Kind::Power && v.wattEnd >= 1 && v.durationPlanned > 0)
                l.end = value + std::nearbyint((v.wattEnd - value) *
                                               (static_cast<double>(lap.durationNetto) / 1000.0 / v.durationPlanned));
        }
    });
    step = 5;
    // Closes the last step at the panel's right edge.
    drawUpTo(p.width);
}

// The curve's segments as pairs of line ends, in drawing order.
std::vector<ui::PointF> curveEnds(Panel& p, const KindInfo& k, bool throughPauses) {
    bool have = false;
    float px = 0, py = 0;
    double lastTime = 0;
    std::vector<ui::PointF> ends;
    forEachEntry(p.ride, [&](const TLap&, const TTrainingValue& v, bool) {
        // In the compressed power curve, pause entries add their time to offset, so later points
        // move left and pauses take no room.
        if (p.style.compressed && k.kind == Kind::Power && v.isPause && !v.isTarget) {
            p.offset += v.milliseconds - lastTime;
            lastTime = v.milliseconds;
            return;
        }
        if (v.isTarget || (v.isPause && !throughPauses)) return;
        double value = valueOf(v, k.kind);
        if (value < 0) return;
        // Power is clamped into its scale so the curve stays inside the panel.
        if (k.kind == Kind::Power) value = std::clamp(value, k.scale.lower, k.scale.upper);
        lastTime = v.milliseconds;
        const float x = p.x(v.milliseconds), y = p.y(k, value);
        // A segment needs a previous point right of 0, a later x and a gap under gapLimit;
        // otherwise the curve breaks, and the point only starts the next segment.
        if (have && px > 0 && x > px && x - px < p.gapLimit) {
            ends.push_back({px, py});
            ends.push_back({x, y});
        }
        have = true;
        px = x;
        py = y;
    });
    return ends;
}

constexpr float kCurveThickness = 1;

void curve(Panel& p, const KindInfo& k, bool throughPauses) {
    // The segments go to the canvas in one call.
    const std::vector<ui::PointF> ends = curveEnds(p, k, throughPauses);
    if (!ends.empty())
        TDrawUtils::drawLines(p.canvas, ends, kCurveThickness, k.curve, ui::DashStyle::Solid, p.style.lineImprovement);
}

// A run of pause entries makes one box, inset by 2 px, from the last non-pause entry's time to the
// next non-pause entry's time, or to the pause entry itself when it is the very last entry.
void pauseBoxes(Panel& p) {
    double noted = 0;
    bool open = false;
    double start = 0;
    auto box = [&](double end) {
        const float x0 = p.x(start), x1 = p.x(end);
        TDrawUtils::drawRect(p.canvas, x0 + 2, p.top + 2, std::max(0.0f, x1 - x0 - 4), p.height - 4, kPauseColor,
                             kPauseColor, ui::DashStyle::Solid);
    };
    forEachEntry(p.ride, [&](const TLap&, const TTrainingValue& v, bool last) {
        if (!v.isPause) {
            noted = v.milliseconds;
            if (open) {
                box(v.milliseconds);
                open = false;
            }
            return;
        }
        if (!open) {
            open = true;
            start = noted;
        }
        if (last) {
            box(v.milliseconds);
            open = false;
        }
    });
}

// Horizontal alignment of the i-th of k texts.
TextAlign alignOf(int i, int k) {
    // Example with 3 texts: leading, centre, trailing; a single text is centred.
    if (i == 0) return k > 1 ? TextAlign::Leading : TextAlign::Center;
    return i == k - 1 ? TextAlign::Trailing : TextAlign::Center;
}

// Pixel nudges per kind and alignment; with the heat-strain index beside core, core moves left to
// leave it room.
float legendShift(const Panel& p, Kind k, TextAlign a) {
    if (a == TextAlign::Center) return k == Kind::Core && p.withHsi ? -15.0f : 0.0f;
    switch (k) {
        case Kind::Climb:
        case Kind::Smo2: return -5;
        case Kind::Balance: return 10;
        case Kind::Core: return p.withHsi ? -40.0f : -5.0f;
        default: return 0;
    }
}

float labelShift(const Panel& p, Kind k, TextAlign a) {
    if (a == TextAlign::Center) return k == Kind::Core && p.withHsi ? -15.0f : 0.0f;
    switch (k) {
        case Kind::Power:
        case Kind::Balance: return 10;
        case Kind::Climb:
        case Kind::Smo2: return -5;
        case Kind::Core: return p.withHsi ? -40.0f : -5.0f;
        case Kind::Bpm: return -10;
        default: return 0;
    }
}

// Walks the kinds but the heat-strain index with their positions and alignments.
template <class Fn>
void forEachPlaced(const Panel& p, Fn fn) {
    // Positions come from legendPositions over the kinds without the heat-strain index, which the
    // callers draw to the right of core.
    int k = 0;
    for (const auto& i : p.kinds) k += i.kind != Kind::Hsi;
    const auto xs = legendPositions(k, p.width);
    int idx = 0;
    for (const auto& i : p.kinds) {
        if (i.kind == Kind::Hsi) continue;
        fn(i, xs[static_cast<std::size_t>(idx)], alignOf(idx, k));
        ++idx;
    }
}

void legend(Panel& p) {
    const KindInfo* hsi = p.find(Kind::Hsi);
    forEachPlaced(p, [&](const KindInfo& k, float x, TextAlign a) {
        // Legend texts are bold at 18, drawn 2 px below the panel's top, each in its kind's curve
        // colour.
        p.canvas.font.size = 18;
        p.canvas.font.bold = true;
        const float at = x + legendShift(p, k.kind, a);
        TDrawUtils::drawText(p.canvas, at, p.top + 2, 100, k.curve, a, TextAlign::Trailing, k.legend);
        if (k.kind == Kind::Core && hsi)
            TDrawUtils::drawText(p.canvas, at + 42, p.top + 2, 100, hsi->curve, a, TextAlign::Trailing, hsi->legend);
        p.canvas.font.bold = false;
    });
}

void grid(Panel& p) {
    // Rows are height / (n + 1) high; when that is under the label font plus 5 px, only odd rows
    // get a line and labels. Example: height 150, n 10, font 12: 13.6 < 17, so rows 1, 3, 5, 7, 9.
    const float s = p.height / static_cast<float>(p.n + 1);
    const bool all = s >= p.labelFont + 5;
    const KindInfo* hsi = p.find(Kind::Hsi);
    p.canvas.font.size = p.labelFont;
    for (int i = 1; i <= p.n; ++i) {
        if (!all && i % 2 == 0) continue;
        const float y = p.top + s * static_cast<float>(i);
        TDrawUtils::drawLine(p.canvas, 0, y, p.width, y, 1, kGridColor, ui::DashStyle::Dot, false);
        auto valueAt = [&](const KindInfo& k) {
            // Row i shows the value y() puts at that height: lower + (n - i + 1) steps, or for run
            // power upper minus that, so the flipped pace axis lines up too.
            const double steps = (p.n - i + 1) * k.scale.step;
            return k.kind == Kind::Power && p.run ? k.scale.upper - steps : k.scale.lower + steps;
        };
        forEachPlaced(p, [&](const KindInfo& k, float x, TextAlign a) {
            const float at = x + labelShift(p, k.kind, a);
            const std::string text = labelText(p, k, valueAt(k));
            if (k.kind == Kind::Power && p.style.light())
                TDrawUtils::drawText(p.canvas, at, y, -1, k.curve, TextAlign::Leading, a, text);
            else
                TDrawUtils::drawText(p.canvas, at, y, -1, k.curve, a, TextAlign::Trailing, text);
            if (k.kind == Kind::Core && hsi)
                TDrawUtils::drawText(p.canvas, at + 32, y, -1, hsi->curve, a, TextAlign::Trailing,
                                     labelText(p, *hsi, valueAt(*hsi)));
        });
    }
}

void timeAxis(Panel& p) {
    // Vertical lines every interval minutes, the number left of the line and min right of it
    // unless within 30 px of the edge; the fifth line is dash-dot-dot.
    const double m = p.duration / 60000.0;
    const int interval = timeTickInterval(m);
    const int ticks = static_cast<int>(std::floor(m / interval));
    const ui::Color textColor = p.style.light() ? ui::kBlack : ui::kWhite;
    p.canvas.font.size = p.style.xwidth < 1400 ? 12.0f : 14.0f;
    for (int i = 1; i <= ticks; ++i) {
        const float x = static_cast<float>(p.width / (m / interval) * i);
        TDrawUtils::drawLine(p.canvas, x, p.top, x, p.top + p.height, 1, kGridColor,
                             i == 5 ? ui::DashStyle::DashDotDot : ui::DashStyle::Dot, false);
        TDrawUtils::drawText(p.canvas, x - 3, p.top + p.height, -1, textColor, TextAlign::Trailing, TextAlign::Leading,
                             std::to_string(i * interval));
        if (x < p.width - 30)
            TDrawUtils::drawText(p.canvas, x + 3, p.top + p.height, -1, textColor, TextAlign::Leading,
                                 TextAlign::Leading, "min");
    }
}

}  // namespace

// Two or more positions run from 10 to width - 10: three add the middle, four the thirds, five the
// quarters, and six or more are spread evenly. Example: width 1000, k 6: 10, 206, 402, 598, 794,
// 990.
std::vector<float> legendPositions(int k, float width) {
    std::vector<float> xs;
    if (k <= 0) return xs;
    auto r = [](double v) { return static_cast<float>(std::nearbyint(v)); };
    if (k == 1) return {r(width / 2.0)};
    xs.push_back(10);
    if (k == 3) {
        xs.push_back(r(width / 2.0));
    } else if (k == 4) {
        xs.push_back(r(width / 3.0));
        xs.push_back(r(width / 3.0 * 2));
    } else if (k == 5) {
        xs.push_back(r(width / 4.0));
        xs.push_back(r(width / 2.0));
        xs.push_back(r(width / 4.0 * 3));
    } else {
        for (int i = 1; i < k - 1; ++i) xs.push_back(r(10 + i * (width - 20.0) / (k - 1)));
    }
    xs.push_back(r(width - 10.0));
    return xs;
}

// Takes a tenth of the minutes and raises it to the next of 5, 10, 15, 20, 30, 45, 60. Under 10
// minutes gives 1; a tenth of 60 or more is returned as it is. Example: 90 min gives 9, so 10 and
// nine ticks; 45 min gives 4, so 5.
int timeTickInterval(double minutes) {
    const int u = static_cast<int>(std::floor(minutes / 10));
    if (u < 1) return 1;
    for (int limit : {5, 10, 15, 20, 30, 45, 60})
        if (u < limit) return limit;
    return u;
}

void displayTrainingRect(ui::Canvas& canvas, float width, const TTraining& ride, float top, float height,
                         const GraphKinds& kinds, const GraphStyle& style) {
    Panel p{canvas, width, ride, top, height, style};
    int step = 1;
    auto fail = [&](const std::exception& e) {
        mlog::error("displayTrainingRect-Error: " + std::to_string(step) + " " + e.what());
    };
    try {
        setup(p, kinds);
        if (!style.compressed) {
            step = 2;
            try {
                // A failing background is logged and the drawing goes on.
                background(p);
            } catch (const std::exception& e) {
                fail(e);
            }
            targetSteps(p, step);
            if (const KindInfo* b = p.find(Kind::Balance)) {
                // The balance kind gets a dashed line at value 100.
                const float y = p.y(*b, 100);
                TDrawUtils::drawLine(canvas, 0, y, width, y, 1, kBalanceLine, ui::DashStyle::Dash, false);
            }
        }
        step = 6;
        // All curves except heart rate, in this order, skip pauses.
        for (Kind k : {Kind::Power, Kind::Cadence, Kind::Balance, Kind::Core, Kind::Hsi, Kind::Climb, Kind::Smo2}) {
            if (const KindInfo* info = p.find(k)) curve(p, *info, false);
            step = 7;
        }
        // curveEnds may have moved offset while walking the compressed power curve; the pause
        // boxes and the heart-rate curve use unshifted times.
        p.offset = 0;
        if (!style.compressed) {
            step = 8;
            pauseBoxes(p);
        }
        step = 9;
        // The heart-rate curve runs through pauses and lies on top of the pause boxes.
        if (const KindInfo* b = p.find(Kind::Bpm)) curve(p, *b, true);
        if (!style.compressed) {
            step = 10;
            legend(p);
            step = 11;
            grid(p);
            step = 12;
            timeAxis(p);
        }
        step = 14;
    } catch (const std::exception& e) {
        // Any std::exception is logged with the step reached and passed on to the caller.
        fail(e);
        throw;
    }
}

namespace {

// The compressed view's power curve: its segments and colour; throws as displayTrainingRect does.
std::vector<ui::PointF> compressedEnds(const TTraining& ride, float width, float height, const GraphStyle& style,
                                       ui::Color& color) {
    // setup and curveEnds draw nothing, so a canvas that only records is enough to build the
    // Panel.
    ui::RecordingCanvas unused;
    Panel p{unused, width, ride, 0, height, style};
    int step = 1;
    try {
        GraphKinds power;
        power.power = true;
        setup(p, power);
        step = 6;
        const KindInfo* info = p.find(Kind::Power);
        if (!info) return {};
        color = info->curve;
        return curveEnds(p, *info, false);
    } catch (const std::exception& e) {
        mlog::error("displayTrainingRect-Error: " + std::to_string(step) + " " + e.what());
        throw;
    }
}

void drawEnds(ui::Bitmap& bitmap, const std::vector<ui::PointF>& ends, std::size_t from, std::size_t to,
              ui::Color color, bool lineImprovement) {
    // Draws the ends in [from, to); an empty range leaves the bitmap untouched.
    if (to <= from) return;
    const std::vector<ui::PointF> part(ends.begin() + static_cast<std::ptrdiff_t>(from),
                                       ends.begin() + static_cast<std::ptrdiff_t>(to));
    TBitmapUtils::paint(bitmap, [&](ui::Canvas& canvas) {
        TDrawUtils::drawLines(canvas, part, kCurveThickness, color, ui::DashStyle::Solid, lineImprovement);
    });
}

}  // namespace

ui::Bitmap CompressedGraph::picture(const TTraining& ride, int width, int height, const GraphStyle& style) {
    ui::Color color = 0;
    const std::vector<ui::PointF> ends =
        compressedEnds(ride, static_cast<float>(width), static_cast<float>(height), style, color);
    // The newest segment ends at a value that may still be averaged; it is drawn on a copy.
    const std::size_t settled = ends.size() >= 2 ? ends.size() - 2 : 0;
    // The kept bitmap is reused only when size, colour and line improvement match and the stored
    // ends are a prefix of the new settled ones. Once the net duration passes the planned one, the
    // duration grows with it and moves every x, so such calls draw in full.
    const bool sameLook = width == width_ && height == height_ && color == color_ &&
                          style.lineImprovement == lineImprovement_ && !kept_.isEmpty();
    const bool extends = sameLook && keptEnds_.size() <= settled &&
                         std::equal(keptEnds_.begin(), keptEnds_.end(), ends.begin(),
                                    [](ui::PointF a, ui::PointF b) { return a.x == b.x && a.y == b.y; });
    if (!extends) {
        ++fullDrawings_;
        kept_ = ui::Bitmap(width, height, 0x00000000);
        keptEnds_.clear();
        width_ = width;
        height_ = height;
        color_ = color;
        lineImprovement_ = style.lineImprovement;
    }
    // Example: 8 ends kept and 14 now: ends 8 to 12 go onto the kept bitmap, and 12 to 14 only
    // onto the returned copy.
    drawEnds(kept_, ends, keptEnds_.size(), settled, color, style.lineImprovement);
    keptEnds_.assign(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(settled));
    ui::Bitmap shown = kept_;
    drawEnds(shown, ends, settled, ends.size(), color, style.lineImprovement);
    return shown;
}

void CompressedGraph::reset() {
    // Emptying the kept bitmap makes the next picture draw in full.
    kept_ = ui::Bitmap();
    keptEnds_.clear();
    width_ = height_ = 0;
}

}  // namespace mainform::results
