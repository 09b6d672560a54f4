// pdztool ride store SCRIPT --riders FILE.pzcc --data DIR [--workout FILE.pdzx]
//                 [--now "YYYY-MM-DD hh:mm"] [--answers ok,cancel,yes,...] [--exit]
// Replays the script as "ride replay" does, gives its rides the riders file's first two
// riders and the workout, and runs the storing sequence of a finished run on the headless
// main window (rides go to DIR/myTrainings). The Save Result prompts and questions take
// the answers in order (a missing answer: the prompt stays open and the run ends).
// Prints the prompts, the files written, the course settings, the plan files, the
// achievements, the upload queue and whether the sequence finished. --exit stores as the
// window's closing does.

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "ride/TrainingUpload.h"
#include "tools/pdztool/Command.h"
#include "tools/pdztool/RideScript.h"
#include "ui/App.h"

namespace fs = std::filesystem;

namespace {

// Usage text shared by both usage errors below and by the command registration at the end.
constexpr const char* kUsage =
    "ride store SCRIPT --riders FILE.pzcc --data DIR [--workout FILE.pdzx] [--now \"YYYY-MM-DD hh:mm\"] "
    "[--answers ok,cancel,yes,...] [--exit]";

// Splits on commas and drops empty pieces, so "ok,,yes," gives the two answers "ok" and "yes"; a
// doubled or trailing comma never yields an empty answer.
std::vector<std::string> splitAnswers(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string a; std::getline(in, a, ',');)
        if (!a.empty()) out.push_back(a);
    return out;
}

// Replays the script, puts its first two rides on a headless main window with the riders and the
// workout, runs either the closing store or the Save Result sequence answering prompts in order,
// prints the results, and clears the run's shared state before the window is destroyed.
int runRideStore(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string script, ridersFile, data, workoutFile, now, answerText;
    bool onExit = false;
    // Value options take the next argument, and the first argument not starting with "--" is the
    // script. Anything else is a usage error, for example a second script name, or "--now" as the
    // last argument: it has no value, and the "--" test keeps it from being taken as the script.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if ((a == "--riders" || a == "--data" || a == "--workout" || a == "--now" || a == "--answers") && hasValue) {
            std::string& target = a == "--riders"    ? ridersFile
                                  : a == "--data"    ? data
                                  : a == "--workout" ? workoutFile
                                  : a == "--now"     ? now
                                                     : answerText;
            target = args[++i];
        } else if (a == "--exit") {
            onExit = true;
        } else if (script.empty() && a.rfind("--", 0) != 0) {
            script = a;
        } else {
            err << "usage: pdztool " << kUsage << "\n";
            return pdztool::kUsage;
        }
    }
    if (script.empty() || ridersFile.empty() || data.empty()) {
        err << "usage: pdztool " << kUsage << "\n";
        return pdztool::kUsage;
    }
    std::error_code ec;
    // The error_code overloads keep an existing or uncreatable directory from throwing; failures
    // are not reported here.
    fs::create_directories(data, ec);
    // Made absolute and normalised with a trailing slash, so appending "myTrainings" and taking
    // files relative to it both work, for example "out" becomes the working directory plus "out/".
    data = fs::absolute(data, ec).lexically_normal().string();
    if (data.back() != '/') data += "/";
    const TFormatSettings formats = core::fileFormatSettings();
    TDateTime nowTime = core::Clock::now();
    // The minutes-only text gets ":00" so it parses as a full time with zero seconds; without
    // --now the current clock time stays.
    if (!now.empty() && !core::tryStrToDateTime(now + ":00", formats, nowTime)) {
        err << "pdztool ride store: --now needs \"YYYY-MM-DD hh:mm\"\n";
        return pdztool::kUsage;
    }

    ridescript::Result result;
    try {
        std::ifstream in(script);
        if (!in) {
            err << "pdztool ride store: cannot read " << script << "\n";
            return pdztool::kNotFound;
        }
        ridescript::Options options;
        // TDateTime counts days, so 1.0 / 24 is one hour: the replayed rides start one hour before
        // the chosen time.
        options.startTime = nowTime - 1.0 / 24;
        result = ridescript::runRideScript(in, options);
    } catch (const std::exception& e) {
        err << "pdztool ride store: " << e.what() << "\n";
        return pdztool::kFailed;
    }

    // Built on nowTime and alive until the function returns, so it spans the whole store sequence
    // below.
    core::FakeClock clock(nowTime);
    // Attached before the form is created; the App is reset only after the form is destroyed at
    // the end.
    ui::App::instance().attachUiThread();
    auto form = std::make_unique<TPedalzonF>();
    form->myFormatSettings = formats;
    // Setting appPathRef to DIR directs the paths the window takes from appPathRef into DIR.
    form->appPathRef = data;
    form->riderList = std::make_unique<TRiderList>();
    // Riders are read relative to the riders file's own folder; a read problem is only reported,
    // and the run goes on with whatever was read.
    const std::string problem =
        form->riderList->read(ridersFile, fs::path(ridersFile).parent_path().string() + "/", formats, true);
    if (!problem.empty()) err << "pdztool ride store: " << problem << "\n";
    // Only set when the form has that edit; it points the rides' target folder at DIR/myTrainings.
    if (auto* edit = form->findChildAs<ui::Edit>("eConfigMyTrainingsDirectory")) edit->text = data + "myTrainings";
    // The rider data goes to the riders file as the connections page writes it.
    form->connections.btConnectionsSaveClick = [&out](ui::Control*) { out << "riders saved\n"; };
    // Like the save above, a cloud profile send only prints a line.
    form->contentCloud.sendRiderXML = [&out](ui::Control*) { out << "profile sent\n"; };
    RideStorage& storage = *form->rideHistory.storage;
    // The storage sees a single drive, the root.
    storage.listDrives = [] { return std::vector<std::string>{"/"}; };

    std::shared_ptr<TExercise> exercise;
    if (!workoutFile.empty()) {
        // Item 0 becomes owned by the shared pointer and the remaining items are deleted here. A
        // file that yields no workout leaves the exercise null, and the library still gets that
        // null.
        TExerciseList list(false);
        list.read(workoutFile, "EN", data, data, "", "", "All");
        if (list.count() > 0) {
            exercise.reset(list.items(0));
            for (int i = 1; i < list.count(); ++i) delete list.items(i);
        }
        form->workoutLibrary.exercise = exercise;
    }
    WorkoutRun& run = form->workoutRun;
    std::vector<std::shared_ptr<TTraining>> rides;
    // At most two rides, paired by index with riders 0 and 1; further rides are dropped. With
    // fewer riders than rides the slot's rider is null and the ride keeps its scripted rider ID.
    for (std::size_t i = 0; i < result.rides.size() && i < 2; ++i) {
        std::shared_ptr<TTraining> ride = std::move(result.rides[i]);
        TRider* rider = static_cast<int>(i) < form->riderList->count() ? form->riderList->items(static_cast<int>(i)) : nullptr;
        if (rider) ride->riderID = rider->riderID;
        if (exercise) ride->exercise = exercise->name;
        (i == 0 ? run.rider1 : run.rider2) = rider;
        (i == 0 ? run.trainingRider1 : run.trainingRider2).store(ride);
        (i == 0 ? run.trainingRider1Set : run.trainingRider2Set) = true;
        // Kept so the closing branch can mark each ride as running.
        rides.push_back(ride);
    }

    std::vector<std::string> answers = splitAnswers(answerText);
    std::size_t next = 0;
    if (onExit) {
        for (const auto& ride : rides) {
            // Marked started, not stopped and ticked now, so the closing store sees rides still in
            // progress.
            ride->isStarted = true;
            ride->isStopped = false;
            ride->lastTick = core::Clock::now();
        }
        form->rideHistory.storeTrainingsOnExit(true, true, false);
    } else {
        form->rideHistory.storeTraining();
        // Each pass serves the open Save Result panel if it is visible, else the next queued
        // question. The loop ends when neither is pending, or when answers run out while one is.
        for (;;) {
            const bool panel = form->findChild("pSaveOpen")->visible;
            auto question = panel ? std::nullopt : form->questions.takeQuestion();
            if (!panel && !question) break;
            if (next >= answers.size()) {
                out << (panel ? "prompt left open\n" : "question left open\n");
                break;
            }
            const std::string answer = answers[next++];
            if (panel) {
                out << "prompt " << form->rideHistory.saveOpenFollowUpOK << "/" << form->rideHistory.saveOpenFollowUpCancel
                    << ": " << form->findChildAs<ui::Label>("lSaveOpenInfo")->text << " | "
                    << form->findChildAs<ui::Edit>("eSaveOpenFilename")->text << " -> " << answer << "\n";
                // Only "ok" confirms; any other answer, such as "cancel" or a typo, cancels the
                // panel through the storage.
                if (answer == "ok")
                    form->rideHistory.btSaveOpenOKClick(nullptr);
                else
                    storage.btSaveOpenCancelClick(nullptr);
            } else {
                out << "question " << question->yes << ": " << question->text << " -> " << answer << "\n";
                // The question's follow-ups are copied onto the form first so the Yes or No
                // handler runs that question's actions; any answer other than "yes" counts as No.
                form->modalFollowUpYes = question->yes;
                form->modalFollowUpNo = question->no;
                if (answer == "yes")
                    form->processAnswerYes(nullptr);
                else
                    form->processAnswerNo(nullptr);
            }
        }
    }

    // Lists every regular file under DIR relative to it with forward slashes, including files that
    // were there before; the first iteration error ends the listing quietly.
    for (auto it = fs::recursive_directory_iterator(data, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) out << "file " << fs::relative(it->path(), data).generic_string() << "\n";
    for (const char* key : {"GPXWorkout", "GPXWorkoutName", "GPXWorkoutSeq", "GPXWorkoutGPX", "GPXWorkoutSmooth"}) {
        // "\x01" is a default that a stored value is not expected to equal, so unset keys are told
        // apart from empty values and skipped.
        const std::string value = form->configList.getStringValue(key, "\x01");
        if (value != "\x01") out << "setting " << key << " = " << value << "\n";
    }
    // Only riders with an achievement list, and only years with at least one workout, are printed.
    for (const TRider* rider : *form->riderList) {
        if (!rider->achievementList) continue;
        for (const TRiderAchievement* a : *rider->achievementList)
            if (a->workouts > 0)
                out << "achievement " << rider->name << " " << a->year << ": " << a->meter << " m, " << a->duration
                    << " s, " << a->workouts << " workouts\n";
    }
    out << "upload queue " << (form->trainingUploadList ? form->trainingUploadList->count() : 0) << "\n";
    out << "finishStoreTrainings " << (form->rideHistory.finishStoreTrainings ? "true" : "false") << "\n";
    // The run's ride slots, the workout and the loaded ride are cleared before the form is
    // destroyed, then the App is reset, the reverse of the setup order.
    run.trainingRider1Set = false;
    run.trainingRider2Set = false;
    run.trainingRider1.store(nullptr);
    run.trainingRider2.store(nullptr);
    form->rideHistory.loadedTraining.reset();
    form->workoutLibrary.exercise.reset();
    form.reset();
    ui::App::instance().reset();
    return pdztool::kOk;
}

// Registering at static initialisation makes the command known before main dispatches it.
const bool registered = pdztool::registerCommand({"ride store", kUsage, &runRideStore});

}  // namespace
