#pragma once
// The 2D canvas the controls and the drawing helpers paint on. Coordinates pass through
// the current matrix. The Qt painter and the recording canvas implement it.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ui/Bitmap.h"
#include "ui/Geometry.h"
#include "ui/TextMetrics.h"

namespace ui {

enum class DashStyle { Solid, Dash, Dot, DashDot, DashDotDot };

// Stroke kind None draws no outline.
enum class BrushKind { None, Solid, Gradient, Bitmap };

struct Stroke {
    BrushKind kind = BrushKind::Solid;
    Color color = kBlack;
    float thickness = 1;
    DashStyle dash = DashStyle::Solid;
    bool visible() const { return kind != BrushKind::None && thickness > 0; }
    friend bool operator==(const Stroke&, const Stroke&) = default;
};

struct Fill {
    BrushKind kind = BrushKind::Solid;
    Color color = kWhite;
    // Two-colour gradient from `color` to `color2`, top to bottom (or left to right).
    Color color2 = kWhite;
    bool gradientHorizontal = false;
    friend bool operator==(const Fill&, const Fill&) = default;
};

// Which corners a rounded rectangle rounds.
enum Corner : unsigned { CornerTopLeft = 1, CornerTopRight = 2, CornerBottomLeft = 4, CornerBottomRight = 8 };
constexpr unsigned kAllCorners = 15;

struct TextDrawOptions {
    TextAlign hAlign = TextAlign::Leading;
    TextAlign vAlign = TextAlign::Center;
    bool wordWrap = false;
    friend bool operator==(const TextDrawOptions&, const TextDrawOptions&) = default;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    // Current state, read by every drawing operation.
    Stroke stroke;
    Fill fill;
    Font font;
    Matrix matrix;

    // Saves stroke, fill, font, matrix and clip; restore() brings back the last saved.
    void save();
    void restore();
    // Intersects the clip with the rectangle (in current coordinates).
    void clipRect(const RectF& r);
    // Current clip in device coordinates; none set: an unbounded rectangle.
    const RectF& clip() const { return clip_; }

    virtual void drawLine(PointF from, PointF to, float opacity = 1) = 0;
    virtual void fillRect(const RectF& r, float xRadius, float yRadius, unsigned corners, float opacity) = 0;
    virtual void drawRect(const RectF& r, float xRadius, float yRadius, unsigned corners, float opacity) = 0;
    virtual void fillEllipse(const RectF& r, float opacity) = 0;
    virtual void drawEllipse(const RectF& r, float opacity) = 0;
    // Arc of the ellipse centred at `center`; angles in degrees, 0 = 3 o'clock, clockwise.
    virtual void drawArc(PointF center, SizeF radius, float startAngle, float sweepAngle, float opacity) = 0;
    virtual void fillPolygon(const std::vector<PointF>& points, float opacity) = 0;
    virtual void drawPolygon(const std::vector<PointF>& points, float opacity) = 0;
    // Text in the fill colour and current font, aligned inside the rectangle.
    virtual void fillText(const RectF& r, std::string_view text, const TextDrawOptions& options,
                          float opacity) = 0;
    virtual void drawBitmap(const Bitmap& bitmap, const RectF& source, const RectF& dest, float opacity,
                            bool highSpeed = false) = 0;

    // Measurement in the current font.
    float textWidth(std::string_view text) const { return metrics().blockWidth(text, font); }
    float textHeight(std::string_view text) const { return metrics().textHeight(text, font); }
    virtual const TextMetrics& metrics() const { return TextMetrics::current(); }

protected:
    // Called after the state changed through save/restore/clipRect.
    virtual void stateChanged() {}

private:
    struct Saved {
        Stroke stroke;
        Fill fill;
        Font font;
        Matrix matrix;
        RectF clip;
    };
    std::vector<Saved> saved_;
    RectF clip_{-1e30f, -1e30f, 1e30f, 1e30f};
};

// Records every operation with the state it ran under (for tests).
class RecordingCanvas : public Canvas {
public:
    enum class Op { Line, FillRect, DrawRect, FillEllipse, DrawEllipse, Arc, FillPolygon, DrawPolygon, Text, Bitmap };

    struct Record {
        Op op;
        std::vector<PointF> points;  // line ends, polygon points, arc centre
        RectF rect;                  // rectangles, ellipses, text box, bitmap destination
        RectF source;                // bitmap source
        float xRadius = 0, yRadius = 0;
        unsigned corners = kAllCorners;
        SizeF radius;  // arc
        float startAngle = 0, sweepAngle = 0;
        std::string text;
        TextDrawOptions textOptions;
        int bitmapWidth = 0, bitmapHeight = 0;
        float opacity = 1;
        Stroke stroke;
        Fill fill;
        Font font;
        Matrix matrix;
        RectF clip;
    };

    std::vector<Record> records;

    void drawLine(PointF from, PointF to, float opacity = 1) override;
    void fillRect(const RectF& r, float xRadius, float yRadius, unsigned corners, float opacity) override;
    void drawRect(const RectF& r, float xRadius, float yRadius, unsigned corners, float opacity) override;
    void fillEllipse(const RectF& r, float opacity) override;
    void drawEllipse(const RectF& r, float opacity) override;
    void drawArc(PointF center, SizeF radius, float startAngle, float sweepAngle, float opacity) override;
    void fillPolygon(const std::vector<PointF>& points, float opacity) override;
    void drawPolygon(const std::vector<PointF>& points, float opacity) override;
    void fillText(const RectF& r, std::string_view text, const TextDrawOptions& options, float opacity) override;
    void drawBitmap(const Bitmap& bitmap, const RectF& source, const RectF& dest, float opacity,
                    bool highSpeed = false) override;

    // Records of one kind, in order.
    std::vector<const Record*> of(Op op) const;

private:
    Record base(Op op, float opacity) const;
};

}  // namespace ui
