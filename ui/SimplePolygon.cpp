/*
 * Paints a bar as a closed five-point polygon: paint recomputes FPoints from the shape rectangle
 * on every call, fills it, then strokes it when the stroke is visible.
 */
#include "ui/SimplePolygon.h"

TSimplePolygon::TSimplePolygon(std::string name) : ui::Shape(std::move(name), ui::Kind::Control) {}

std::array<ui::PointF, 5> TSimplePolygon::outline(const ui::RectF& s, float controlHeight, float end) {
    // Example: for shape {0,0,10,50} with controlHeight 50 and end 20, the right top corner lies
    // at y 30.
    return {ui::PointF{s.left, s.bottom}, ui::PointF{s.left, s.top},
            ui::PointF{s.right, s.top + controlHeight - end}, ui::PointF{s.right, s.bottom},
            ui::PointF{s.left, s.bottom}};
}

void TSimplePolygon::paint(ui::Canvas& canvas) {
    FPoints = outline(shapeRect(), height, heightEnd);
    const std::vector<ui::PointF> points(FPoints.begin(), FPoints.end());
    const float o = absoluteOpacity();
    canvas.fill = fill;
    canvas.fillPolygon(points, o);
    if (stroke.visible()) {
        canvas.stroke = stroke;
        canvas.drawPolygon(points, o);
    }
}
