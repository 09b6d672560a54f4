#pragma once
// One segment of a slope profile: a bar whose right top corner lies heightEnd above
// the bottom, so that a row of them draws a course or workout profile.

#include <array>

#include "ui/Control.h"

class TSimplePolygon : public ui::Shape {
public:
    explicit TSimplePolygon(std::string name = {});

    // Height of the bar at its right edge, in the units of the control's height.
    float heightEnd = 0;
    // The outline, recomputed on every paint.
    std::array<ui::PointF, 5> FPoints{};

    // Outline for a shape rectangle and the control's height.
    static std::array<ui::PointF, 5> outline(const ui::RectF& shape, float controlHeight, float heightEnd);

    void paint(ui::Canvas& canvas) override;
};
