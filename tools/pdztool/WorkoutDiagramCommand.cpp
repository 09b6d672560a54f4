// pdztool workout diagram: draws the workout diagram of a workout file (with an added GPX
// course) into a rectangle of the headless main window, prints one line per control the
// drawing created and writes a PNG of the rectangle rendered offscreen.

#include <cstdio>
#include <stdexcept>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/Numbers.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/SpeedCalculator.h"
#include "tools/pdztool/Command.h"
#include "ui/App.h"
#include "ui/Bitmap.h"
#include "ui/SimplePolygon.h"
#include "ui/qt/QtBackend.h"

namespace {

constexpr const char* kUsage =
    "workout diagram FILE.pdzx [--gpx FILE]... --width W --height H [--plain] [--png OUT.png]\n"
    "                 [--resume SEQ,POINT]  (course sequence and point where a reopened ride resumes)";

std::string num(float value) {
    char buffer[32];
    // Two decimals, for example 2.5f gives "2.50".
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
    return buffer;
}

std::string hex(std::uint32_t colour) {
    char buffer[16];
    // Eight upper-case hex digits with leading zeros, for example 0xFF is written "000000FF".
    std::snprintf(buffer, sizeof buffer, "%08X", colour);
    return buffer;
}

const char* dashName(ui::DashStyle dash) {
    switch (dash) {
        case ui::DashStyle::Solid: return "solid";
        case ui::DashStyle::Dash: return "dash";
        case ui::DashStyle::Dot: return "dot";
        case ui::DashStyle::DashDot: return "dashdot";
        case ui::DashStyle::DashDotDot: return "dashdotdot";
    }
    // Reached for a value outside the listed styles.
    return "?";
}

// kind name x width height heightEnd fill stroke dash text fontSize, "-" where it has none.
std::string describe(const ui::Control& c) {
    // Every column starts as "-"; the branches below fill in only the ones that apply to the
    // control's type.
    std::string kind = "control", heightEnd = "-", fill = "-", stroke = "-", dash = "-", text = "-", size = "-";
    // The kind is tested in the order polygon, rect, line, label, and the first match wins; only
    // polygons report heightEnd.
    if (const auto* polygon = dynamic_cast<const TSimplePolygon*>(&c)) {
        kind = "polygon";
        heightEnd = num(polygon->heightEnd);
    } else if (dynamic_cast<const ui::Rectangle*>(&c)) {
        kind = "rect";
    } else if (dynamic_cast<const ui::Line*>(&c)) {
        kind = "line";
    } else if (dynamic_cast<const ui::Label*>(&c)) {
        kind = "label";
    }
    // Shapes give fill, stroke and dash, lines give stroke and dash, and text controls give quoted
    // text, font size and the font colour in the fill column. Only the first matching branch
    // applies.
    if (const auto* shape = dynamic_cast<const ui::Shape*>(&c)) {
        fill = hex(shape->fill.color);
        stroke = hex(shape->stroke.color);
        dash = dashName(shape->stroke.dash);
    } else if (const auto* line = dynamic_cast<const ui::Line*>(&c)) {
        stroke = hex(line->stroke.color);
        dash = dashName(line->stroke.dash);
    } else if (const auto* label = dynamic_cast<const ui::TextControl*>(&c)) {
        text = "\"" + label->text + "\"";
        size = num(label->textSettings.font.size);
        fill = hex(label->textSettings.fontColor);
    }
    // A control without a name prints "-" in the name column, so every line has the same eleven
    // space-separated fields.
    return kind + " " + (c.name.empty() ? "-" : c.name) + " " + num(c.x) + " " + num(c.width) + " " +
           num(c.height) + " " + heightEnd + " " + fill + " " + stroke + " " + dash + " " + text + " " + size;
}

bool readFloat(const std::string& text, float& value) {
    double v = 0;
    // Parsed with the file format settings. Failures and values of zero or below are rejected, and
    // value is left unchanged.
    if (!core::tryStrToFloat(text, v, core::fileFormatSettings()) || v <= 0) return false;
    value = static_cast<float>(v);
    return true;
}

int runDiagram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string file, png;
    std::vector<std::string> gpxFiles;
    // -1 in either field means no resume point was given.
    int resumeSeq = -1, resumePoint = -1;
    float width = 0, height = 0;
    bool plain = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--plain") plain = true;
        else if (a == "--gpx" && hasValue) gpxFiles.push_back(args[++i]);
        else if (a == "--resume" && hasValue) {
            // Both numbers are required, so "3,7" gives sequence 3 and point 7, while "3" or
            // "-1,2" is a usage error.
            if (std::sscanf(args[++i].c_str(), "%d,%d", &resumeSeq, &resumePoint) != 2 || resumeSeq < 0 ||
                resumePoint < 0) {
                err << "pdztool workout diagram: --resume needs SEQ,POINT\n";
                return pdztool::kUsage;
            }
        }
        else if (a == "--png" && hasValue) png = args[++i];
        else if (a == "--width" && hasValue) {
            if (!readFloat(args[++i], width)) {
                err << "pdztool workout diagram: --width needs a number above 0\n";
                return pdztool::kUsage;
            }
        } else if (a == "--height" && hasValue) {
            if (!readFloat(args[++i], height)) {
                err << "pdztool workout diagram: --height needs a number above 0\n";
                return pdztool::kUsage;
            }
        } else if (file.empty() && a.rfind("--", 0) != 0) {
            file = a;
        } else {
            err << "pdztool workout diagram: unknown option " << a << "\nusage: pdztool " << kUsage << "\n";
            return pdztool::kUsage;
        }
    }
    // Width and height start at 0, so both options are required.
    if (file.empty() || width <= 0 || height <= 0) {
        err << "usage: pdztool " << kUsage << "\n";
        return pdztool::kUsage;
    }
    TExerciseList list(true);
    if (!list.read(file, "EN", "", "", "", "", "") || list.count() == 0) {
        err << "pdztool workout diagram: no workout in " << file << "\n";
        return pdztool::kNotFound;
    }
    std::unique_ptr<TExercise> exercise(list.extract(0));
    for (const std::string& gpx : gpxFiles) {
        // Each GPX file gets a fresh speed calculator, and the diagram width is passed along when
        // the course is added.
        TMySpeedCalculator speed;
        exercise->addforGPXExercise(width, gpx, true, &speed, 0);
        if (!exercise->sequenceList.last()->gpxList) {
            err << "pdztool workout diagram: no course in " << gpx << "\n";
            return pdztool::kNotFound;
        }
    }
    // The app is reset and the UI thread attached before the form is built, as in the other
    // form-based commands.
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    TPedalzonF form;
    form.finishedFormActivated = true;
    // The resume sequence and point are stored on workoutRun before drawing, with -1 when --resume
    // was absent.
    form.workoutRun.skipCurSeqNr = resumeSeq;
    form.workoutRun.skipCurGPXZoom = resumePoint;
    auto* area = form.findChildAs<ui::Rectangle>("rExercise");
    if (!area) {
        err << "pdztool workout diagram: no diagram area\n";
        return pdztool::kFailed;
    }
    // The diagram area is resized even in plain mode, where it is not the drawing target.
    area->setSize(width, height);
    ui::Control* target = area;
    // In plain mode a start-page tile is used, created on the form if it does not exist yet, and
    // placed at the origin with the requested size.
    if (plain) {
        // A tile of the start page: a rectangle of its own on the form.
        target = form.findChild("iWizardWorkoutRider1");
        if (!target) {
            target = form.add<ui::Rectangle>("iWizardWorkoutRider1");
        }
        target->setBounds(0, 0, width, height);
    }
    // The last argument is true for the diagram area and false for the plain tile.
    form.rideDisplay.drawExerciseDiagram(*exercise, target, !plain);
    // Only direct children of the target are listed, in the order children() returns them.
    for (const ui::Control* child : target->children()) out << describe(*child) << "\n";
    if (!png.empty()) {
        // Kept static so the arguments handed to the backend stay valid after this function
        // returns.
        static int argc = 1;
        static char name[] = "pdztool";
        static char* argv[] = {name, nullptr};
        ui::qt::initBackend(argc, argv);
        const ui::Bitmap shot = ui::qt::renderControl(*target);
        try {
            // An empty picture is turned into an exception so it is reported through the same
            // message as a failed save.
            if (shot.width() <= 0) throw std::runtime_error("empty picture");
            shot.savePng(png);
        } catch (const std::exception& e) {
            err << "pdztool workout diagram: cannot write " << png << ": " << e.what() << "\n";
            return pdztool::kFailed;
        }
    }
    return pdztool::kOk;
}

}  // namespace

const bool registered = pdztool::registerCommand({"workout diagram", kUsage, &runDiagram});
