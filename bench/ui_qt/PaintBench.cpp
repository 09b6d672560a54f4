// Painting a full-screen form of 700 controls through the Qt painter.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "bench/ui_qt/BenchApp.h"
#include "ui/App.h"
#include "ui/Control.h"
#include "ui/Style.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtCanvas.h"

namespace {

// 700 controls in the mix of a busy page: panels holding labels, buttons, rounded
// rectangles, images, progress bars and a grid.
std::unique_ptr<ui::Form> busyForm() {
    // Buttons with a rounded, framed background.
    auto book = std::make_shared<ui::StyleBook>();
    // One style named "buttonstyle" with a single rounded, framed background element goes into a
    // new style book, which is made current before any control is created.
    ui::Style button;
    button.name = "buttonstyle";
    ui::StyleElement bg;
    bg.name = "background";
    bg.fill = ui::Fill{ui::BrushKind::Solid, 0xFF3A3B3E, 0xFF3A3B3E, false};
    bg.stroke = ui::Stroke{ui::BrushKind::Solid, 0xFF4A4B4F, 1, ui::DashStyle::Solid};
    bg.xRadius = bg.yRadius = 6;
    button.elements = {bg};
    book->add(button);
    ui::StyleBook::setCurrent(book);
    auto form = std::make_unique<ui::Form>("bench");
    form->setClientSize(1920, 1080);
    auto bitmap = std::make_shared<ui::Bitmap>(48, 48, 0xFFDF2D8E);
    int count = 0;
    // Each panel counts as one control and gets up to six children, so every panel adds 7 and the
    // loop ends after 100 panels with count exactly 700.
    for (int p = 0; count < 700; ++p) {
        auto* panel = form->add<ui::Panel>("p" + std::to_string(p));
        // Eight 240-px panels make one 1920-px row, and each row is 120 px lower; panel 17, for
        // example, starts at (240, 240).
        panel->setBounds(static_cast<float>((p % 8) * 240), static_cast<float>((p / 8) * 120), 236, 116);
        panel->fill.color = 0xFF272727;
        panel->stroke.kind = ui::BrushKind::None;
        ++count;
        // count rises both here and for the panel, and the count < 700 check stops a child from
        // being added past the total.
        for (int i = 0; i < 6 && count < 700; ++i, ++count) {
            // Children sit in three columns 78 px apart and two rows 56 px apart; i = 4 is placed
            // at (82, 60).
            const float x = static_cast<float>(4 + (i % 3) * 78), y = static_cast<float>(4 + (i / 3) * 56);
            // i = 0 and 3 give labels, 1 a button, 2 a rectangle, 4 an image, and 5 falls to the
            // default case, a progress bar.
            switch (i) {
                case 0:
                case 3: {
                    auto* l = panel->add<ui::Label>("l" + std::to_string(count));
                    l->setBounds(x, y, 74, 24);
                    l->styledSettings = 0;
                    l->textSettings.fontColor = 0xFFFFFFFF;
                    l->textSettings.font.size = 14;
                    l->setText("Watt " + std::to_string(count));
                    break;
                }
                case 1: {
                    auto* b = panel->add<ui::Button>("b" + std::to_string(count));
                    b->setBounds(x, y, 74, 40);
                    b->setText("Go");
                    break;
                }
                case 2: {
                    auto* r = panel->add<ui::Rectangle>("r" + std::to_string(count));
                    r->setBounds(x, y, 74, 40);
                    r->fill.color = 0xFF8520D3;
                    r->xRadius = r->yRadius = 6;
                    break;
                }
                case 4: {
                    auto* im = panel->add<ui::Image>("i" + std::to_string(count));
                    im->setBounds(x, y, 40, 40);
                    // Every image shares the one 48 × 48 bitmap made above.
                    im->bitmap = bitmap;
                    break;
                }
                default: {
                    auto* pb = panel->add<ui::ProgressBar>("pb" + std::to_string(count));
                    pb->setBounds(x, y + 10, 74, 12);
                    pb->value = 40;
                    break;
                }
            }
        }
    }
    return form;
}

// Counts c and all controls below it, recursing through children().
int countControls(const ui::Control& c) {
    int n = 1;
    for (const ui::Control* ch : c.children()) n += countControls(*ch);
    return n;
}

void BM_PaintForm700Controls1920x1080(benchmark::State& state) {
    bench::ensureApp();
    auto form = busyForm();
    // One image is painted into on every iteration; each pass gets a fresh painter and canvas.
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        ui::qt::QtCanvas canvas(painter);
        ui::paintTree(*form, canvas);
        // The painter is ended before the pixels are read, so the whole paint is done inside the
        // timed pass.
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    // The form itself is subtracted, leaving the 700 controls built by busyForm.
    state.counters["controls"] = countControls(*form) - 1;
}
BENCHMARK(BM_PaintForm700Controls1920x1080)->Unit(benchmark::kMillisecond);

}  // namespace
