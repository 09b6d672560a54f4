// pdztool course FILE [--ftp N --weight N --type Road] [--export OUT.gpx]:
// reads a course (GPX, zipped GPX or real-video description) as the program
// does and prints its segments, info lines and kilometre marks.

#include <filesystem>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/SpeedCalculator.h"
#include "tools/pdztool/Command.h"

namespace {

// Filled by parseArgs; ftp and weightKg stay 0 when their option is missing and are passed on to
// the speed calculator as 0.
struct CourseArgs {
    std::string file;
    std::string exportFile;
    std::int32_t ftp = 0;
    double weightKg = 0;
    std::string type = "Road";
};

// An option that takes a value uses the next argument only if one exists, so a trailing "--ftp"
// falls through to the last branch and is reported as unexpected. The first argument that does not
// start with '-' becomes the course file. A second such argument, or an empty one, is an error.
bool parseArgs(const std::vector<std::string>& args, CourseArgs& out, std::ostream& err) {
    // --weight is parsed with the file format settings, the same settings that info() is given
    // below.
    const TFormatSettings fs = core::fileFormatSettings();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--ftp" && hasValue) {
            if (!core::tryStrToInt(args[++i], out.ftp)) {
                err << "pdztool course: --ftp needs a whole number\n";
                return false;
            }
        } else if (a == "--weight" && hasValue) {
            if (!core::tryStrToFloat(args[++i], out.weightKg, fs)) {
                err << "pdztool course: --weight needs a number of kilograms\n";
                return false;
            }
        } else if (a == "--type" && hasValue) {
            out.type = args[++i];
        } else if (a == "--export" && hasValue) {
            out.exportFile = args[++i];
        } else if (!a.empty() && a[0] != '-' && out.file.empty()) {
            out.file = a;
        } else {
            err << "pdztool course: unexpected argument " << a << "\n";
            return false;
        }
    }
    if (out.file.empty()) {
        err << "pdztool course: no course file given\n";
        return false;
    }
    return true;
}

// Formats with a fixed number of decimals, e.g. fixed(12.345, 1) gives "12.3".
std::string fixed(double value, int decimals) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(decimals) << value;
    return s.str();
}

int runCourse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CourseArgs a;
    if (!parseArgs(args, a, err)) return pdztool::kUsage;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(a.file, ec)) {
        err << "pdztool course: " << a.file << " not found\n";
        return pdztool::kNotFound;
    }

    // The weight goes in as tenths of a kilogram, rounded half to even, so 72.5 kg becomes 725.
    // The three flags are set from --type, so a type other than Road, Triathlon or MTB sets none
    // of them.
    TMySpeedCalculator speed;
    speed.setRider(static_cast<std::int32_t>(core::roundHalfEven(a.weightKg * 10)), 0, a.type == "Road",
                   a.type == "Triathlon", a.type == "MTB", a.ftp);
    speed.setGradeHeight(0, 0);

    // readGPX is given the speed calculator and type set above. Its results are read from
    // gpxRawList (the points) and gpxList (the segments).
    TSequence seq;
    seq.legList.add(new TLeg());
    seq.gpxFilename = a.file;
    if (!seq.readGPX(0, 0, true, &speed, a.type, false, 0)) {
        err << "pdztool course: " << a.file << " cannot be read\n";
        return pdztool::kFailed;
    }
    // A read that reports success can still leave no points or no segment list. Both are checked
    // before either one is dereferenced.
    if (!seq.gpxRawList || seq.gpxRawList->empty() || !seq.gpxList) {
        err << "pdztool course: " << a.file << " holds no course points\n";
        return pdztool::kFailed;
    }
    const TGPXList& list = *seq.gpxList;
    out << "points: " << seq.gpxRawList->count() << ", segments: " << list.count() << "\n";
    out << "#     sec    dist(m)  grade(%)  height(m)  km/h\n";
    for (int i = 0; i < list.count(); ++i) {
        const TGPXData* d = list[i];
        // Each height is printed with the list's minHeight added to it, e.g. 12.0 over a minimum
        // of 340.0 prints 352.0.
        out << std::setw(5) << i << " " << std::setw(6) << fixed(d->sec, 1) << " " << std::setw(10)
            << fixed(d->dist, 1) << " " << std::setw(8) << fixed(d->gradient, 1) << " " << std::setw(10)
            << fixed(d->height + list.minHeight, 1) << " " << std::setw(6) << fixed(d->calcKmH(), 1) << "\n";
    }
    for (const std::string& line : list.info(core::fileFormatSettings())) out << line << "\n";
    // gpxBounds is optional. Without it, neither km marks nor waypoints are printed.
    if (seq.gpxBounds) {
        out << "km marks:";
        for (const TGPXCircle* c : seq.gpxBounds->gpxCircleList)
            out << " " << c->text << " (" << fixed(c->lat, 6) << "," << fixed(c->lon, 6) << ")";
        out << "\n";
        for (const TGPXWaypoint* w : seq.gpxBounds->gpxWaypointList)
            out << "waypoint " << w->name << " type " << w->wpType << " at " << w->meters << " m\n";
    }
    // The export writes the raw points, not the segments printed above.
    if (!a.exportFile.empty()) {
        seq.gpxRawList->writeFile(a.exportFile);
        out << "written: " << a.exportFile << "\n";
    }
    return pdztool::kOk;
}

// The command is registered when this file's statics are initialised. The flag itself is never
// read.
const bool registered = pdztool::registerCommand(
    {"course", "course FILE [--ftp N --weight N --type Road] [--export OUT.gpx]", &runCourse});

}  // namespace
