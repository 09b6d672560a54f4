#pragma once
// One graph panel of a recorded ride: measured curves, target steps, pause boxes, legend,
// value grid and time axis, painted on a canvas over a bitmap of the given width.

#include <string>

#include <vector>

#include "core/FormatSettings.h"
#include "ui/Bitmap.h"
#include "ui/Canvas.h"

class TTraining;

namespace mainform::results {

// The value kinds a panel holds.
struct GraphKinds {
    bool power = false;  // pace on a run
    bool cadence = false;
    bool bpm = false;
    bool balance = false;
    bool core = false;  // with the heat-strain index when the ride has it
    bool climb = false;
    bool smo2 = false;
    int count() const { return power + cadence + bpm + balance + core + climb + smo2; }
};

// What the panel reads of the window.
struct GraphStyle {
    bool compressed = false;  // the riding view: the power curve only, scaled to the workout
    bool shareView = false;
    ui::Color gridStandardColor = 0xFFFFFFFF;  // white: light palette
    float xwidth = 1280;
    bool lineImprovement = false;
    double exerciseDurationPlanned = 0;  // s, compressed view
    int maxLevelRatioDisplay = 0;        // compressed view
    bool ratioExercise = false;          // compressed view
    TFormatSettings formatSettings;
    bool light() const { return gridStandardColor == 0xFFFFFFFF; }
};

// Paints the panel in the band top..top+height of a bitmap `width` pixels wide. A failure is
// logged as "displayTrainingRect-Error: <step> <message>" and thrown on, except one of the
// background. A duration or scale step of 0 is such a failure (nothing is drawn).
void displayTrainingRect(ui::Canvas& canvas, float width, const TTraining& ride, float top, float height,
                         const GraphKinds& kinds, const GraphStyle& style);

// The compressed view's power curve kept from one refresh to the next: a refresh that only
// adds values draws the segments they add onto the kept picture; any other change (size, scale,
// length of the workout, pauses, another ride) draws it whole. The pixels are those of
// displayTrainingRect on a clear bitmap of that size.
class CompressedGraph {
public:
    ui::Bitmap picture(const TTraining& ride, int width, int height, const GraphStyle& style);
    void reset();
    // How often the curve was drawn from its start.
    int fullDrawings() const { return fullDrawings_; }

private:
    ui::Bitmap kept_;                  // the settled segments
    std::vector<ui::PointF> keptEnds_;  // their line ends
    int width_ = 0, height_ = 0;
    ui::Color color_ = 0;
    bool lineImprovement_ = false;
    int fullDrawings_ = 0;
};

// x positions of the legend texts of k kinds in a panel `width` wide.
std::vector<float> legendPositions(int k, float width);

// Tick interval of the time axis in minutes for a duration of m minutes.
int timeTickInterval(double minutes);

}  // namespace mainform::results
