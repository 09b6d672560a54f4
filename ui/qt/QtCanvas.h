#pragma once
// ui::Canvas over a QPainter, and the Qt text measurer.

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "ui/Canvas.h"
#include "ui/TextMetrics.h"

namespace ui::qt {

// QFont for a model font: empty family = the program's default family; size in pixels.
QFont toQFont(const Font& font);
QColor toQColor(Color c);
QString toQString(std::string_view text);

// An ARGB32 image sharing the bitmap's pixels (valid while the bitmap lives unchanged).
QImage wrapBitmap(const Bitmap& bitmap);
// Copy of a QImage into a model bitmap.
Bitmap toBitmap(const QImage& image);

class QtTextMetrics : public TextMetrics {
public:
    float textWidth(std::string_view text, const Font& font) const override;
    float lineHeight(const Font& font) const override;

private:
    const QFontMetricsF& metricsFor(const Font& font) const;
    mutable std::mutex mutex_;
    mutable std::map<std::tuple<std::string, float, bool, bool>, std::unique_ptr<QFontMetricsF>> cache_;
};

// Registers the Qt measurer as ui::TextMetrics::current() (once).
void installTextMetrics();

class QtCanvas : public Canvas {
public:
    // `base` maps canvas device coordinates to the painter (e.g. a scale). A clip the painter
    // has already is kept: the canvas's clips narrow it.
    explicit QtCanvas(QPainter& painter, const QTransform& base = QTransform());

    void drawLine(PointF from, PointF to, float opacity = 1) override;
    // Separate lines, each drawn as drawLine draws it: `ends` holds two points per line.
    void drawLines(const std::vector<PointF>& ends, float opacity = 1);
    void fillRect(const RectF& r, float xRadius, float yRadius, unsigned corners, float opacity) override;
    void drawRect(const RectF& r, float xRadius, float yRadius, unsigned corners, float opacity) override;
    void fillEllipse(const RectF& r, float opacity) override;
    void drawEllipse(const RectF& r, float opacity) override;
    void drawArc(PointF center, SizeF radius, float startAngle, float sweepAngle, float opacity) override;
    void fillPolygon(const std::vector<PointF>& points, float opacity) override;
    void drawPolygon(const std::vector<PointF>& points, float opacity) override;
    void fillText(const RectF& r, std::string_view text, const TextDrawOptions& options,
                  float opacity) override;
    void drawBitmap(const Bitmap& bitmap, const RectF& source, const RectF& dest, float opacity,
                    bool highSpeed = false) override;

    QPainter& painter() { return painter_; }

protected:
    void stateChanged() override;

private:
    // Brings the painter's clip and transform up to the canvas state.
    void applyMatrix();
    void applyClip();
    void usePen();
    void useBrush(const QRectF& bounds);
    void noPen();
    void noBrush();
    QPainterPath roundedPath(const RectF& r, float xr, float yr, unsigned corners, float inset) const;

    QPainter& painter_;
    QTransform base_;
    std::vector<QLineF> lineBuffer_;
    std::vector<QPointF> pointBuffer_;
    Matrix appliedMatrix_;
    bool matrixApplied_ = false;
    Font appliedFont_;
    bool fontApplied_ = false;
    QFont qfont_;
    RectF appliedClip_{-1e30f, -1e30f, 1e30f, 1e30f};
    bool clipDirty_ = false;
    // A clip set on the painter before the canvas took it (painting a part of a picture).
    QRegion outerClip_;
    QTransform outerTransform_;
    bool hasOuterClip_ = false;
};

}  // namespace ui::qt
