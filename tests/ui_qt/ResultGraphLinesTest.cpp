// The result graphs hand their curves to the canvas as one batch of lines; drawn by the Qt
// painter the batch must give the very pixels of drawing the lines one call at a time.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mainform/history/RideGraphs.h"
#include "ride/Training.h"
#include "ride/TrainingValues.h"
#include "tests/ui_qt/QtTestSupport.h"
#include "ui/DrawUtils.h"
#include "ui/qt/QtCanvas.h"

namespace {

namespace r = mainform::results;

// A ride of `minutes` at one entry a second over laps of ten minutes, each led by its target,
// with a pause in the second lap and a gap of a minute without entries in the third.
std::unique_ptr<TTraining> rideOf(int minutes) {
    auto ride = std::make_unique<TTraining>(std::string());
    ride->sportType = "BIKE";
    ride->ftp = 250;
    ride->lapList = std::make_unique<TLapList>();
    std::mt19937 rng(5);
    const int laps = (minutes + 9) / 10;
    for (int l = 0; l < laps; ++l) {
        auto* lap = new TLap(0, l * 600000);
        lap->durationNetto = lap->durationBrutto = 600000;
        auto* target = new TTrainingValue();
        target->toDisplay = true;
        target->isTarget = true;
        target->milliseconds = l * 600000;
        target->watt = 150 + (l % 4) * 25;
        target->bpm = -1;
        target->rpm = 90;
        lap->trainingValueList->add(target);
        for (int s = l * 600; s < (l + 1) * 600 && s < minutes * 60; ++s) {
            if (l == 2 && s % 600 >= 200 && s % 600 < 260) continue;
            auto* v = new TTrainingValue();
            v->toDisplay = true;
            v->isPause = l == 1 && s % 600 >= 300 && s % 600 < 330;
            v->milliseconds = s * 1000;
            v->millisecondsEnd = s * 1000 + 999;
            v->watt = 140 + static_cast<int>(rng() % 160);
            v->bpm = 120 + static_cast<int>(rng() % 50);
            v->rpm = 75 + static_cast<int>(rng() % 30);
            v->balance = 94 + static_cast<int>(rng() % 12);
            v->core = 3700 + static_cast<int>(rng() % 90);
            v->climb = static_cast<int>(rng() % 40) - 10;
            v->smo2 = 5000 + static_cast<int>(rng() % 2000);
            lap->trainingValueList->add(v);
            ride->watt += v->watt;
            ride->bpm += v->bpm;
            ride->rpm += v->rpm;
            ride->balance += v->balance;
            ride->core += v->core;
        }
        ride->lapList->add(lap);
    }
    ride->durationNetto = ride->durationBrutto = static_cast<std::int64_t>(minutes) * 60000;
    return ride;
}

// The panel painted by the Qt canvas; without `batched` every line in a call of its own.
QImage paint(bool batched, const TTraining& ride, int w, int h, qreal scale, const r::GraphKinds& kinds,
             const r::GraphStyle& style) {
    QImage img(static_cast<int>(w * scale), static_cast<int>(h * scale), QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    {
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        ui::qt::QtCanvas canvas(painter, QTransform::fromScale(scale, scale));
        const TDrawUtils::LineBatcher batcher = TDrawUtils::lineBatcher();
        if (!batched) TDrawUtils::setLineBatcher(nullptr);
        r::displayTrainingRect(canvas, static_cast<float>(w), ride, 0, static_cast<float>(h), kinds, style);
        TDrawUtils::setLineBatcher(batcher);
    }
    return img;
}

int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

TEST(ResultGraphLines, ABatchOfCurveSegmentsPaintsThePixelsOfSingleLines) {
    ensureQtApp();
    const auto ride = rideOf(60);
    r::GraphKinds five;
    five.power = five.cadence = five.bpm = five.balance = five.core = true;
    r::GraphKinds all = five;
    all.climb = all.smo2 = true;
    struct Case {
        const char* name;
        r::GraphKinds kinds;
        bool dark, lineImprovement, compressed;
        int width, height;
        qreal scale;
    };
    const Case cases[] = {
        {"five kinds, dark", five, true, false, false, 1200, 600, 1},
        {"seven kinds, light", all, false, false, false, 900, 400, 1},
        {"narrow: many segments share a pixel column", five, true, false, false, 300, 200, 1},
        {"thicker lines", five, true, true, false, 900, 400, 1},
        {"device pixels twice the size", five, false, false, false, 600, 300, 2},
        {"compressed riding view", five, true, false, true, 900, 300, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r::GraphStyle style;
        style.gridStandardColor = c.dark ? 0xFF272727 : 0xFFFFFFFF;
        style.lineImprovement = c.lineImprovement;
        style.compressed = c.compressed;
        style.exerciseDurationPlanned = 3900;
        style.maxLevelRatioDisplay = 400;
        ASSERT_TRUE(TDrawUtils::lineBatcher()) << "the back end installs the batch";
        const QImage batched = paint(true, *ride, c.width, c.height, c.scale, c.kinds, style);
        const QImage single = paint(false, *ride, c.width, c.height, c.scale, c.kinds, style);
        // Something was drawn: the curves cover a good part of the panel.
        int drawn = 0;
        for (int y = 0; y < batched.height(); y += 2)
            for (int x = 0; x < batched.width(); x += 2) drawn += qAlpha(batched.pixel(x, y)) != 0;
        EXPECT_GT(drawn, batched.width() * batched.height() / 40);
        EXPECT_EQ(differingPixels(batched, single), 0);
    }
}

// Lines of every direction and length, below a pixel and across the image's edges, loose and
// continuing one another, through the canvas: one batch equals one call per line, also under a
// clip the painter had already and with the painter moved.
TEST(ResultGraphLines, ThinLineBatchesEqualSingleCalls) {
    ensureQtApp();
    std::mt19937 rng(3);
    std::vector<ui::PointF> ends;
    for (int i = 0; i < 4000; ++i) {
        const float x = static_cast<float>(rng() % 4000) / 10.0f;
        const float y = static_cast<float>(rng() % 3000) / 10.0f;
        const float len = i % 3 == 0 ? 0.3f : static_cast<float>(rng() % 800) / 10.0f;
        const float dx = static_cast<float>(static_cast<int>(rng() % 21) - 10) / 10.0f * len;
        const float dy = static_cast<float>(static_cast<int>(rng() % 21) - 10) / 10.0f * len;
        ends.push_back({x, y});
        ends.push_back({x + dx, y + dy});
    }
    // Lines that continue one another, as curves give them: a walk with steps below a pixel
    // and across many, a step of no length, a return to the walk's start and breaks.
    ui::PointF at{200, 150};
    const ui::PointF walkStart = at;
    for (int i = 0; i < 3000; ++i) {
        ui::PointF next{at.x + static_cast<float>(rng() % 50) / 40.0f - 0.6f,
                        at.y + static_cast<float>(static_cast<int>(rng() % 61) - 30) / (i % 2 ? 3.0f : 0.7f)};
        if (i % 500 == 7) next = at;
        if (i == 1200) next = walkStart;
        if (i % 700 == 300) at = {at.x + 3, at.y};  // a gap
        ends.push_back(at);
        ends.push_back(next);
        at = next;
        if (at.x < 0 || at.x > 400 || at.y < -20 || at.y > 320) at = walkStart;
    }
    ends.push_back({1, 1});  // an odd last point draws nothing
    // The painter's own clip before the canvas takes it.
    enum class Clip { None, Rect, Region };
    struct Case {
        const char* name;
        float thickness;
        ui::DashStyle dash;
        ui::Color color;
        float opacity;
        Clip clip = Clip::None;
        QPointF shift{};  // painter translation
    };
    const Case cases[] = {
        {"1 px opaque", 1, ui::DashStyle::Solid, 0xFF3F9AD8, 1},
        {"1 px translucent colour", 1, ui::DashStyle::Solid, 0x80F0CA34, 1},
        {"1 px at half opacity", 1, ui::DashStyle::Solid, 0xFFEB7057, 0.5f},
        {"hairline", 0.5f, ui::DashStyle::Solid, 0xFF008000, 1},
        {"2 px", 2, ui::DashStyle::Solid, 0xFF8B0000, 1},
        {"dashed", 1, ui::DashStyle::Dash, 0xFF006400, 1},
        {"1 px, painter moved by a fraction", 1, ui::DashStyle::Solid, 0xFF3F9AD8, 1, Clip::None, {-20.25, 7.5}},
        {"1 px translucent, painter clipped to a rectangle", 1, ui::DashStyle::Solid, 0x80F0CA34, 1, Clip::Rect},
        {"1 px, painter clipped to two rectangles", 1, ui::DashStyle::Solid, 0xFF3F9AD8, 1, Clip::Region, {3, -4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto draw = [&](bool batch) {
            QImage img(400, 300, QImage::Format_ARGB32_Premultiplied);
            img.fill(0);
            QPainter painter(&img);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.translate(c.shift);
            if (c.clip == Clip::Rect) painter.setClipRect(QRect(30, 20, 300, 250));
            if (c.clip == Clip::Region)
                painter.setClipRegion(QRegion(10, 10, 150, 280) + QRegion(200, 40, 190, 120));
            ui::qt::QtCanvas canvas(painter);
            canvas.stroke.kind = ui::BrushKind::Solid;
            canvas.stroke.color = c.color;
            canvas.stroke.dash = c.dash;
            canvas.stroke.thickness = c.thickness;
            if (batch)
                canvas.drawLines(ends, c.opacity);
            else
                for (std::size_t i = 0; i + 1 < ends.size(); i += 2) canvas.drawLine(ends[i], ends[i + 1], c.opacity);
            painter.end();
            return img;
        };
        const QImage batched = draw(true);
        EXPECT_EQ(differingPixels(batched, draw(false)), 0);
        QImage empty(batched.size(), batched.format());
        empty.fill(0);
        EXPECT_GT(differingPixels(batched, empty), 10000);
    }
}

}  // namespace
