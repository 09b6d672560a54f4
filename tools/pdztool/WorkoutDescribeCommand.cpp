// pdztool workout describe: the description of a workout file as the riding screen's
// description button shows it, with the course time of each ticked rider of a riders file at
// an average power (60 % of the first rider's threshold unless --power gives one).

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/StringUtilsText.h"
#include "mainform/library/Description.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/SpeedCalculator.h"
#include "tools/pdztool/Command.h"
#include "ui/App.h"

namespace {

constexpr const char* kUsage =
    "workout describe FILE.pdzx --riders FILE.pzcc [--gpx FILE] [--power N] [--active 1,2]";

int runDescribe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // active defaults to "1,2", so both riders are ticked unless --active says otherwise.
    std::string file, ridersFile, power, active = "1,2";
    std::vector<std::string> gpxFiles;
    // An option given as the last argument has no value. It starts with "--", so it falls through
    // to the usage error rather than being taken as the file.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--riders" && hasValue) ridersFile = args[++i];
        else if (a == "--gpx" && hasValue) gpxFiles.push_back(args[++i]);
        else if (a == "--power" && hasValue) power = args[++i];
        else if (a == "--active" && hasValue) active = args[++i];
        else if (file.empty() && a.rfind("--", 0) != 0) file = a;
        else {
            err << "usage: pdztool " << kUsage << "\n";
            return pdztool::kUsage;
        }
    }
    if (file.empty() || ridersFile.empty()) {
        err << "usage: pdztool " << kUsage << "\n";
        return pdztool::kUsage;
    }
    TExerciseList list(true);
    // Only the first workout of the file is described.
    if (!list.read(file, "EN", "", "", "", "", "") || list.count() == 0) {
        err << "pdztool workout describe: no workout in " << file << "\n";
        return pdztool::kNotFound;
    }
    // Takes the workout out of the list, so it outlives list and can be shared with
    // form.workoutLibrary.
    std::shared_ptr<TExercise> exercise(list.extract(0));
    TMySpeedCalculator speed;
    // Loads the course data of the workout's own sequences before any --gpx files are added, using
    // the same speed calculator.
    exercise->readGPXData(1000, false, &speed, false, 0);
    for (const std::string& gpx : gpxFiles) {
        exercise->addforGPXExercise(1000, gpx, true, &speed, 0);
        // Each GPX file adds a sequence at the end. If that last sequence has no gpxList, the file
        // gave no course and the command stops.
        if (!exercise->sequenceList.last()->gpxList) {
            err << "pdztool workout describe: no course in " << gpx << "\n";
            return pdztool::kNotFound;
        }
    }

    // The UI thread is attached before the form is constructed.
    ui::App::instance().attachUiThread();
    TPedalzonF form;
    form.riderList = std::make_unique<TRiderList>();
    std::string folder = std::filesystem::path(ridersFile).parent_path().string();
    // A riders path with no folder becomes "./"; otherwise a slash is appended, for example
    // "data/riders.pzcc" gives "data/".
    folder += folder.empty() ? "./" : "/";
    const std::string problem = form.riderList->read(ridersFile, folder, core::fileFormatSettings(), true);
    // The reader's problem text is only shown when no rider was read at all.
    if (form.riderList->count() == 0) {
        err << "pdztool workout describe: no rider in " << ridersFile << (problem.empty() ? "" : ": " + problem)
            << "\n";
        return pdztool::kNotFound;
    }
    const TDateTime now = ui::App::now();
    // The second slot is null when the riders file holds a single rider.
    TRider* riders[2] = {(*form.riderList)[0], form.riderList->count() > 1 ? (*form.riderList)[1] : nullptr};
    form.workoutRun.rider1 = riders[0];
    form.workoutRun.rider2 = riders[1];
    // Threshold power is taken at the current time; the missing second rider gets 0.
    form.workoutRun.ftp1 = riders[0]->getFTP(now);
    form.workoutRun.ftp2 = riders[1] ? riders[1]->getFTP(now) : 0;
    const std::vector<std::string> ticked = TStringUtils::getTStringList(active, ',');
    // Checkbox n is ticked only when n is listed in --active and rider n exists. For example,
    // "--active 2" with one rider leaves both boxes unticked.
    for (int n = 1; n <= 2; ++n) {
        const bool on = std::find(ticked.begin(), ticked.end(), std::to_string(n)) != ticked.end();
        if (auto* box = form.findChildAs<ui::CheckBox>(n == 1 ? "cbConnectionsRider1" : "cbConnectionsRider2"))
            box->setChecked(on && riders[n - 1]);
    }
    form.workoutLibrary.exercise = exercise;
    // power is passed as typed, and it stays an empty string when --power is absent.
    const workoutlibrary::WorkoutDescription d = workoutlibrary::describeWorkout(form.workoutLibrary, power);
    out << d.text << "\n";
    // Releases the form's share of the exercise and clears the rider pointers before the form and
    // its rider list go out of scope.
    form.workoutLibrary.exercise.reset();
    form.workoutRun.rider1 = nullptr;
    form.workoutRun.rider2 = nullptr;
    return pdztool::kOk;
}

}  // namespace

// Registered at file scope outside the anonymous namespace, during static initialization.
const bool registered = pdztool::registerCommand({"workout describe", kUsage, &runDescribe});
