#pragma once
// Drawing helpers for screens that draw their own graphics: lines, framed
// rectangles, aligned, wrapped and rotated text.

#include <string>
#include <vector>

#include "ui/Canvas.h"

class TDrawUtils {
public:
    static void drawLine(ui::Canvas& canvas, float x1, float y1, float x2, float y2, float thickness,
                         ui::Color color, ui::DashStyle dash, bool withGlow);
    // Separate lines in one call, each as drawLine draws it: `ends` holds two points per line.
    static void drawLines(ui::Canvas& canvas, const std::vector<ui::PointF>& ends, float thickness,
                          ui::Color color, ui::DashStyle dash, bool withGlow);
    // What draws a batch of lines on a canvas that can take it whole (the Qt back end sets it);
    // it returns false for a canvas it does not know, whose lines are then drawn one by one.
    using LineBatcher = bool (*)(ui::Canvas& canvas, const std::vector<ui::PointF>& ends, float opacity);
    static void setLineBatcher(LineBatcher batcher);
    static LineBatcher lineBatcher();
    static void drawRect(ui::Canvas& canvas, float x, float y, float w, float h, ui::Color color,
                         ui::Color fillColor, ui::DashStyle dash);
    // Text aligned to the point (x, y); w = -1 takes the measured width.
    static void drawText(ui::Canvas& canvas, float x, float y, float w, ui::Color color,
                         ui::TextAlign hTextAlign, ui::TextAlign vTextAlign, const std::string& s);
    // As drawText after setting the font size, wrapping at maxWidth.
    static void drawText2(ui::Canvas& canvas, float x, float y, float w, float maxWidth, float fontSize,
                          ui::Color color, ui::TextAlign hTextAlign, ui::TextAlign vTextAlign,
                          const std::string& s);
    // Text rotated by `angle` degrees around (x, y); at 270 it is centred in a column xw wide.
    static void drawRotatedText(ui::Canvas& canvas, float x, float y, float xw, float angle, ui::Color color,
                                ui::TextAlign hTextAlign, ui::TextAlign vTextAlign, const std::string& s);

    // Geometry behind drawText/drawText2: the text box for a text of the given
    // size at (x, y). maxWidth <= 0: no wrapping. Sets `wrap` when the text wraps.
    static ui::RectF alignedTextRect(float x, float y, float width, float height, float maxWidth,
                                     ui::TextAlign hTextAlign, ui::TextAlign vTextAlign, bool& wrap);
    // The box of a rotated text around the origin.
    static ui::RectF rotatedTextRect(float tw, float th, ui::TextAlign hTextAlign, ui::TextAlign vTextAlign);
    // The anchor shift of a rotated text (non-zero only at exactly 270 degrees).
    static float rotatedAnchorShift(float angle, float xw, float th);
};
