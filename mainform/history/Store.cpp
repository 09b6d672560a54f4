// Storing the riders' rides after a run: the Save Result prompts, writing a ride with its
// exports, what follows a stored or declined ride, and storing without the panel.

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "core/ConfigUtils.h"
#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsIds.h"
#include "mainform/editor/WorkoutSave.h"
#include "mainform/history/RideLevels.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/RiderPlan.h"
#include "ride/Training.h"
#include "ride/TrainingUpload.h"
#include "ride/TrainingValues.h"
#include "ride/WorkoutInfo.h"

namespace {

// Log text "brutto/netto", e.g. "12000/11500".
std::string durations(const TTraining& ride) {
    return std::to_string(ride.durationBrutto) + "/" + std::to_string(ride.durationNetto);
}

// Drops both kinds of slash so a name can't form folders: "a/b\c" becomes "abc".
std::string withoutSeparators(std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '/' || c == '\\'; }), s.end());
    return s;
}

// Rider 2's proposed ride file name, already in the form the save panel stores it: the
// panel's file-name cleaning drops "-", so the parts are joined with "_".
std::string rider2Proposal(const std::string& rider, const std::string& workout, const std::string& stamp) {
    return TStringUtils::getStringForFilenameX(rider + "_" + stamp + "_" + workout + "_Training.pdzt");
}

// Case-insensitive, so "ride.PDZT" matches; text shorter than five characters never matches.
bool endsWithPdzt(const std::string& path) {
    std::string low = path;
    std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return low.size() >= 5 && low.compare(low.size() - 5, 5, ".pdzt") == 0;
}

// The path is adjusted to OS form first; an error while checking counts as not existing.
bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(TFileUtils::adjustFilenameToOS(path), ec);
}

}  // namespace

// ---- Small helpers

bool RideStorage::isStorable(const TTraining& ride) {
    // Either duration must be strictly above 10000; a ride with exactly 10000 in both is not
    // storable.
    return ride.durationBrutto > 10000 || ride.durationNetto > 10000;
}

// The rider's training is returned only while its Set flag is true; any rider number other than 1
// means rider 2.
std::shared_ptr<TTraining> RideStorage::riderTraining(int rider) const {
    const WorkoutRun& run = form.workoutRun;
    if (rider == 1) return run.trainingRider1Set ? run.trainingRider1.load() : nullptr;
    return run.trainingRider2Set ? run.trainingRider2.load() : nullptr;
}

// Any rider number other than 1 selects rider 2.
TRider* RideStorage::riderOf(int rider) const { return rider == 1 ? form.workoutRun.rider1 : form.workoutRun.rider2; }

std::string RideStorage::riderNameOf(int rider) const {
    const TRider* r = riderOf(rider);
    return r ? r->name : std::string();
}

// Takes the first 16 characters of the formatted current time, drops ':' and '-', and turns spaces
// into '_'; a text of the form "YYYY-MM-DD hh:mm" becomes "YYYYMMDD_hhmm".
std::string RideStorage::fileStamp() const {
    std::string text = TStringUtils::myDatetimeToStr(core::Clock::now(), form.myFormatSettings).substr(0, 16);
    std::string out;
    for (char c : text) {
        if (c == ':' || c == '-') continue;
        out += c == ' ' ? '_' : c;
    }
    return out;
}

namespace {

// The notice of a save that left files unwritten.
std::string notWrittenNotice(const std::vector<std::string>& files, const std::string& reason, bool rideFileWritten,
                             bool journalKept) {
    // The lines are joined with "|"; the closing sentence depends first on whether the ride file
    // was written and then on whether its journal is still kept.
    std::string text = rideFileWritten
                           ? translation::get(9805, "The ride file was stored, but these files were not written:")
                           : translation::get(9806, "The ride could not be stored. These files were not written:");
    for (const std::string& file : files) text += "|" + file;
    text += "|(" + reason + ")|";
    if (!rideFileWritten)
        text += translation::get(9807, "The ride stays open: store it again with the save button.");
    else if (journalKept)
        text += translation::get(9808, "They are written at the next start; the ride's journal is kept until then.");
    else
        text += translation::get(9809, "Write them again with the save button.");
    return text;
}

bool journalOnDisk(const TTraining& ride) {
    // An empty crash filename counts as no journal.
    const std::string journal = ride.getCrashFilename();
    std::error_code ec;
    return !journal.empty() && std::filesystem::exists(journal, ec);
}

}  // namespace

bool RideStorage::saveRide(const std::shared_ptr<TTraining>& ride, const std::string& path, bool withExports,
                           bool garmin, std::int32_t fitProductId, bool& stored) {
    // stored is reset first, so it stays false on every failure path and after a null ride.
    stored = false;
    if (!ride) return false;
    // A ride is added to incompleteRides only once, since identity is checked first.
    const auto remember = [this, &ride] {
        if (!isIncomplete(*ride)) incompleteRides.push_back(ride);
    };
    try {
        // stored receives the save's own result, while the return value tells whether the ride
        // file was written; a successful save also takes the ride out of the incomplete list.
        stored = ride->save(path, form.myFormatSettings, withExports, garmin, form.majorVersion, form.minorVersion,
                            fitProductId, form.appPath, form.appPathRef, form.externalDevice1, form.externalDevice2);
        std::erase(incompleteRides, ride);
        return true;
    } catch (const ERideFilesNotWritten& e) {
        // The journal stays, so the ride can still be recovered or its exports finished.
        mlog::error("Can´t store training " + path + ": " + e.what());
        remember();
        form.showNotice(notWrittenNotice(e.files, e.reason, e.rideFileWritten, journalOnDisk(*ride)));
        // When only exports were missing, true is returned even though stored stays false, so the
        // caller goes on with a written ride file.
        return e.rideFileWritten;
    } catch (const std::exception& e) {
        mlog::error("Can´t store training " + path + ": " + e.what());
        remember();
        // Any other failure reports the ride path itself as not written and returns false.
        form.showNotice(notWrittenNotice({path}, e.what(), false, journalOnDisk(*ride)));
        return false;
    }
}

bool RideStorage::isIncomplete(const TTraining& ride) const {
    // Matches by object address, not by content.
    return std::any_of(incompleteRides.begin(), incompleteRides.end(),
                       [&ride](const std::shared_ptr<TTraining>& r) { return r.get() == &ride; });
}

bool RideStorage::hasUnsavedRides() const {
    // An incomplete ride counts as unsaved when it isn't stored or its journal is gone; a stored
    // ride whose journal is still kept doesn't count.
    return std::any_of(incompleteRides.begin(), incompleteRides.end(), [](const std::shared_ptr<TTraining>& r) {
        return !r->isStored || !journalOnDisk(*r);
    });
}

bool RideStorage::storeUnsavedRides() {
    // Iterates over a copy because saveRide adds to and erases from incompleteRides.
    const std::vector<std::shared_ptr<TTraining>> rides = incompleteRides;
    for (const std::shared_ptr<TTraining>& ride : rides) {
        if (ride->isStored && journalOnDisk(*ride)) continue;
        std::string path = ride->filename;
        // A ride without a filename gets one in the rides folder, with "-" between its parts.
        if (path.empty())
            path = myTrainingsFolder() + TStringUtils::getStringForFilename(ride->riderName) + "-" + fileStamp() + "-" +
                   TStringUtils::getStringForFilename(ride->exercise) + "-Training.pdzt";
        ride->filename = path;
        TRider* rider = form.riderList ? form.riderList->getRider(ride->riderID) : nullptr;
        bool stored = false;
        // Bit value 8 of useTrainingDataPlatform sets the export flag; without a rider the flag is
        // off and the FIT product id is -1. The result is read once at the end through
        // hasUnsavedRides.
        saveRide(ride, path, true, rider && (rider->useTrainingDataPlatform & 8) != 0, rider ? rider->fitProductId : -1,
                 stored);
    }
    return !hasUnsavedRides();
}

namespace {

// The Save Result prompt's info text for a rider.
std::string promptText(int id, const std::string& riderName, int rider) {
    // An empty rider name falls back to " Rider " and the number, e.g. "Save Training for Rider
    // 2".
    return translation::get(id, "Save Training for") +
           (riderName.empty() ? " Rider " + std::to_string(rider) : " " + riderName);
}

}  // namespace

// ---- Starting the sequence

void RideStorage::storeTraining() {
    mlog::info("store Training");
    // Each store sequence starts with an empty upload list, a cleared finish flag and no folder
    // remembered from rider 1.
    if (form.trainingUploadList) form.trainingUploadList->clear();
    history.finishStoreTrainings = false;
    lastStoreFolder.clear();
    const auto ride1 = riderTraining(1);
    const auto ride2 = riderTraining(2);
    form.workoutEditor.workoutSave->storeExercise();

    // skipDisplayTraining is forced on while leaving the compressed view, so the tab change
    // doesn't display a training, and it is then restored.
    if (form.inCompressedView) {
        const bool skip = history.skipDisplayTraining;
        history.skipDisplayTraining = true;
        form.tiCompressedViewUnclick(form.pageTab("trainings"));
        history.skipDisplayTraining = skip;
    }

    // Result targets of course workouts.
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    // Result targets are taken over only for storable, finished GPX rides with a trainer device.
    // The leaderboard is always copied, but sendResultTo is withheld when only ratio-100 results
    // may be sent and either ratio differs from -1.
    for (const auto& ride : {ride1, ride2}) {
        if (!ride || !exercise || !ride->finishedGPX || ride->trainerDeviceID.empty() || !isStorable(*ride)) continue;
        if (exercise->sendResultTo.empty() && exercise->leaderboard.empty()) continue;
        ride->leaderboard = exercise->leaderboard;
        if (!(exercise->sendOnlyRatio100Results && (ride->minGPXRatio != -1 || ride->maxGPXRatio != -1)))
            ride->sendResultTo = exercise->sendResultTo;
    }

    const bool store1 = ride1 && isStorable(*ride1);
    const bool store2 = ride2 && isStorable(*ride2);
    // With nothing storable, the remembered course position is reset and each rider's durations
    // are logged.
    if (!store1 && !store2) {
        form.workoutRun.storeCurSeqNr = -1;
        form.workoutRun.storeCurGPXZoom = -1;
        mlog::info(ride1 ? "nothing to store for trainingRider1: " + durations(*ride1)
                         : std::string("nothing to store for trainingRider1: not active"));
        mlog::info(ride2 ? "nothing to store for trainingRider2: " + durations(*ride2)
                         : std::string("nothing to store for trainingRider2: not active"));
        return;
    }
    const std::string folder = myTrainingsFolder();
    TFileUtils::checkDirSequence(TFileUtils::adjustFilenameToOS(folder));
    // Only one prompt opens here, for rider 1 if storable and otherwise for rider 2; rider 2 after
    // rider 1 is offered from storeRiderTraining, thresholdAnswer or declineRiderTraining.
    const int rider = store1 ? 1 : 2;
    const auto& ride = store1 ? ride1 : ride2;
    mlog::info("store for trainingRider" + std::to_string(rider) + ": " + durations(*ride));
    history.skipDisplayTraining = true;
    const std::string name = TStringUtils::getStringForFilename(riderNameOf(rider)) + "_" + fileStamp() + "_" +
                             TStringUtils::getStringForFilename(ride->exercise) + "_Training.pdzt";
    // The last two arguments are 7 for rider 1 and 8 for rider 2, the same codes used for
    // displayRBTraining.
    ShowSaveOpen(TSaveOpenMode::SAVEFILE, promptText(rider == 1 ? 4014 : 4015, riderNameOf(rider), rider), folder,
                 name, "*.pdzt", rider == 1 ? 7 : 8, rider == 1 ? 7 : 8);
}

// ---- OK of a Save Result prompt

void RideStorage::storeRiderTraining(int r) {
    const std::shared_ptr<TTraining> ride = riderTraining(r);
    if (!ride) return;
    TRider* rider = riderOf(r);
    const std::string n = std::to_string(r);
    const std::string label = textOfDirLabel();
    const auto* edit = control<ui::Edit>("eSaveOpenFilename");
    const std::string name = edit ? edit->text : std::string();
    const std::string rides = myTrainingsFolder();

    std::string path;
    try {
        // A missing folder label or file name goes straight to the fallback name.
        if (label.empty() || name.empty()) throw std::runtime_error("no folder or file name");
        path = TFileUtils::adjustDir(label) + name;
        // ".pdzt" is added when missing: "ride" becomes "ride.pdzt", while "ride.PDZT" is kept.
        if (!endsWithPdzt(path)) path += ".pdzt";
    } catch (const std::exception&) {
        mlog::info("Can´t build save filename (" + std::to_string(r == 1 ? 7 : 8) + "): " + label + " " + name);
        path.clear();
        try {
            // The fallback is "XXXX_" plus a random 0 to 999 in the rides folder; up to 1000 draws
            // are tried and the first free name is taken.
            if (rides.empty()) throw std::runtime_error("no rides folder");
            // Drawn again while the name is taken, so no other ride is overwritten.
            std::mt19937 random{std::random_device{}()};
            std::uniform_int_distribution<int> draw(0, 999);
            for (int i = 0; i < 1000 && path.empty(); ++i) {
                const std::string candidate = rides + "XXXX_" + std::to_string(draw(random)) + ".pdzt";
                if (!exists(candidate)) path = candidate;
            }
            if (path.empty()) throw std::runtime_error("no free fallback name");
        } catch (const std::exception& e) {
            mlog::error("Can´t build fallback filename: " + std::string(e.what()));
            // When no name can be built, the logs are sent at most once and the method returns
            // before saving, so no rider-2 prompt follows and the finish flag isn't set.
            sendLogsAddOn = "(Store Training-Results(" + std::to_string(r == 1 ? 7 : 8) + "))";
            if (!sentStoreLogs) {
                sentStoreLogs = true;
                form.settingsHelp.btDownloadSendLogsClickInner(nullptr, false);
            }
            return;
        }
    }
    // Only rider 1's folder is remembered, as the proposed folder for rider 2's prompt.
    if (r == 1) lastStoreFolder = TFileUtils::getPath(path);
    ride->filename = path;

    bool stored = false;
    const bool garmin = rider && (rider->useTrainingDataPlatform & 8) != 0;
    // written and stored are used differently below: written gates the GPX parts and stored gates
    // the upload.
    const bool written = saveRide(ride, path, true, garmin, rider ? rider->fitProductId : -1, stored);
    if (written) mlog::info("Stored for Rider " + n + ": " + path);
    // Cleared whether or not the write succeeded.
    form.inStoreProcess = false;

    // Where a course workout was left.
    WorkoutRun& run = form.workoutRun;
    // A non-negative sequence number means a course position is to be remembered; when the ride
    // came from a different original workout file, that file is stored and the number is lowered
    // by one.
    if (run.storeCurSeqNr >= 0) {
        std::string workoutFile = ride->exerciseFilename;
        if (!ride->exerciseOriginalFilename.empty() && ride->exerciseOriginalFilename != ride->exerciseFilename) {
            workoutFile = ride->exerciseOriginalFilename;
            --run.storeCurSeqNr;
        }
        form.configList.storeStringValue("GPXWorkout", workoutFile);
        form.configList.storeStringValue("GPXWorkoutName", ride->exercise);
        form.configList.storeIntValue("GPXWorkoutSeq", run.storeCurSeqNr);
        form.configList.storeIntValue("GPXWorkoutGPX", run.storeCurGPXZoom);
        if (const TExercise* ex = form.workoutLibrary.exercise.get())
            form.configList.storeIntValue("GPXWorkoutSmooth", ex->smoothFactor);
        if (r == 1) form.doDisplayRiderHello = true;
        // Reset after saving the config, so the second rider's store doesn't write the position
        // again.
        run.storeCurSeqNr = -1;
        run.storeCurGPXZoom = -1;
        form.settingsHelp.configSaveEnabled(1);
        form.settingsHelp.btConfigSaveClick(nullptr);
    }

    // Training plan.
    if (TExercise* ex = form.workoutLibrary.exercise.get(); ex && !ex->plan.empty() && rider && rider->riderPlan) {
        mlog::info("Add to Riderplan");
        std::string code = ex->originalCode;
        if (code.empty())
            code = ex->checkForCode(form.appPathRef + "myExerciseCodes.txt", form.appPath, form.appPathRef,
                                    form.externalDevice1, form.externalDevice2);
        // The net duration is rounded half-even in thousandths: 1500 gives 2 and 2500 also gives
        // 2.
        rider->riderPlan->addDoneExercise(code, ex->filename, ex->getDuration(),
                                          static_cast<std::int32_t>(core::roundHalfEven(ride->durationNetto / 1000.0)),
                                          core::Clock::now());
        // The plan file is named from the rider id with its slashes removed.
        rider->riderPlan->writeXML(form.appPathRef + "RiderPlan_" + withoutSeparators(rider->riderID) + ".pzrp",
                                   form.myFormatSettings);
    }

    mlog::info("Check for Wizard changes");
    if (auto* load = control<ui::Control>("btWizardLoadTraining"); load && !load->visible) {
        load->visible = true;
        form.settingsHelp.rearrangeWizardButtons();
    }

    mlog::info("Check for GPX-file");
    // GPX parts are written only after the ride file was written and while the ride is locked; a
    // failure is only logged.
    if (written && ride->gpxValueListList && ride->gpxValueListList->count() > 0) {
        try {
            auto guard = ride->lock();
            ride->gpxValueListList->save(path, form.myFormatSettings);
        } catch (const std::exception& e) {
            mlog::error("Can´t store GPX parts of " + path + ": " + e.what());
        }
    }

    freeLoadTraining();
    history.loadedTraining = ride;

    mlog::info("Check for Rider Achievement");
    const auto ride2 = riderTraining(2);
    // sendProfileAfter decides whether the profile goes with this ride or waits for rider 2's.
    if (rider) addRideToAchievements(rider, *ride, false, sendProfileAfter(r, ride2.get()));

    try {
        ui::Control* results = form.pageTab("trainings");
        // The trainings panel is shown when it isn't the active one, and always in phone mode.
        if (form.getActivePanel() != results || form.settingsHelp.isPhoneMode) {
            form.showPanel(results);
            history.tiTrainingsClick(results);
        }
        history.displayRBTraining(r == 1 ? 7 : 8);
        history.skipDisplayTraining = false;
        mlog::info("Display training after save");
        history.displayTraining(ride, true, true, true, r == 1 ? "R" : "S");
        chooseResultRider(r);
        redisplayExercise(ride);
    } catch (const std::exception& e) {
        mlog::error(std::string("DisplayTraining.free: not possible: ") + e.what());
    }
    // A ride left incomplete can be stored again from the result page.
    if (isIncomplete(*ride)) showSaveButton(false);

    mlog::info("Check for training-upload(" + n + "): " + std::to_string(rider ? rider->useTrainingDataPlatform : -1) +
               "/" + ride->sendResultTo + "/" + ride->leaderboard + "/" + (stored ? "stored" : "not stored"));
    // An upload is queued only for a ride that was stored and has a rider, a filename and at least
    // one target; the list is created on first use.
    if (rider && !ride->filename.empty() && stored &&
        (rider->useTrainingDataPlatform > 0 || !ride->sendResultTo.empty() || !ride->leaderboard.empty())) {
        if (!form.trainingUploadList) form.trainingUploadList = std::make_unique<TTrainingUploadList>();
        form.trainingUploadList->addTraining(ride, rider);
    }

    if (modalResultOffer) {
        // A pending threshold offer asks first and returns; thresholdAnswer carries on with the
        // rider-2 offer or the finish flag.
        const ThresholdOffer offer = *modalResultOffer;
        std::string lowSport = ride->sportType;
        std::transform(lowSport.begin(), lowSport.end(), lowSport.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const std::string value =
            lowSport == "run" ? translation::get(3130, "you personal FTPa is") + " " + TStringUtils::getInMinSecs(offer.value)
                              : translation::get(3028, "you personal FTP is") + " " + std::to_string(offer.value);
        // The question code depends on the rider and on offer.list: 27 or 34 for rider 1, 28 or 35
        // for rider 2.
        const int followUp = r == 1 ? (offer.list ? 34 : 27) : (offer.list ? 35 : 28);
        form.showQuestion(riderNameOf(r) + ", " + value + ". " +
                              translation::get(3029, "Should I add this info in your profile?"),
                          followUp, followUp);
        return;
    }
    if (r == 2)
        history.finishStoreTrainings = true;
    else
        offerRider2AfterRider1();
}

void RideStorage::offerRider2AfterRider1() {
    const auto ride2 = riderTraining(2);
    // Without a storable rider-2 ride the store sequence is marked finished.
    if (!ride2 || !isStorable(*ride2)) {
        history.finishStoreTrainings = true;
        return;
    }
    mlog::info("store for trainingRider2: " + durations(*ride2));
    history.skipDisplayTraining = true;
    const std::string name = rider2Proposal(TStringUtils::getStringForFilename(riderNameOf(2)),
                                            TStringUtils::getStringForFilename(ride2->exercise), fileStamp());
    // Rider 1's folder is proposed when known, otherwise the folder still shown in the panel.
    const std::string folder = lastStoreFolder.empty() ? TFileUtils::adjustDir(textOfDirLabel()) : lastStoreFolder;
    ShowSaveOpen(TSaveOpenMode::SAVEFILE, promptText(4002, riderNameOf(2), 2), folder, name, "*.pdzt", 8, 8);
}

void RideStorage::thresholdAnswer(int r, bool apply) {
    if (apply && modalResultOffer) {
        if (TRider* rider = riderOf(r)) {
            // The new threshold is applied together with the rider's current maximum BPM, weight
            // and height.
            rider->checkForNewRiderDetails(rider->getMaxBPM(0), modalResultOffer->value, rider->getWeight(0),
                                           rider->getHeight(0));
            mainform::results::applyOfferBests(*rider, modalResultOffer->values);
            // The rider page shows the new threshold, so that saving it keeps it.
            if (auto* ftp = control<ui::Edit>(r == 1 ? "eConnectionsFTP1" : "eConnectionsFTP2"))
                ftp->setText(std::to_string(modalResultOffer->value));
            form.sensorIntake.enableConnectionsSave();
            form.connections.btConnectionsSaveClick(nullptr);
        }
    }
    // The offer is always cleared, whether or not it was applied.
    modalResultOffer.reset();
    if (r == 1)
        offerRider2AfterRider1();
    else
        history.finishStoreTrainings = true;
}

// ---- Cancel of a Save Result prompt

void RideStorage::declineRiderTraining(int r) {
    WorkoutRun& run = form.workoutRun;
    // A declined ride drops the remembered course position.
    if (run.storeCurSeqNr >= 0) {
        run.storeCurSeqNr = -1;
        run.storeCurGPXZoom = -1;
    }
    const std::shared_ptr<TTraining> ride = riderTraining(r);
    const auto ride2 = riderTraining(2);
    if (ride) {
        freeLoadTraining();
        history.loadedTraining = ride;
        const auto* edit = control<ui::Edit>("eSaveOpenFilename");
        // The declined ride keeps the panel's path as its filename although nothing is written
        // there.
        ride->filename = TFileUtils::adjustDir(textOfDirLabel()) + (edit ? edit->text : std::string());
        if (TRider* rider = riderOf(r))
            addRideToAchievements(rider, *ride, true, sendProfileAfter(r, ride2.get()));
        if (auto* results = form.pageTab("trainings");
            results && results->visible && form.TabControl->activeTab() != results) {
            form.selectTab(results);
            history.tiTrainingsClick(results);
        }
        history.displayRBTraining(r == 1 ? 7 : 8);
        history.skipDisplayTraining = false;
        mlog::info("Display training after cancelling save");
        history.displayTraining(ride, true, false, false, r == 1 ? "P" : "Q");
        // The journal is deleted, so a declined ride can't be recovered at the next start.
        ride->deleteCrashFile();
        chooseResultRider(r);
        // Enables a result-page button and sets its image to the named bitmap.
        auto enable = [this](const char* button, const char* image, const char* bitmap) {
            if (auto* b = control<ui::Control>(button)) b->enabled = true;
            if (auto* i = control<ui::Image>(image)) {
                i->bitmapName = bitmap;
                i->bitmap = form.getBitmap(bitmap);
            }
        };
        enable("btTrainingsSave", "iTrainingsSave", "SaveA");
        // Upload and export are offered only when the ride has power, cadence or heart-rate
        // values.
        if (ride->watt > 0 || ride->rpm > 0 || ride->bpm > 0) {
            enable("btTrainingsUpload", "iTrainingsUpload", "Upload");
            enable("btTrainingsToDownload", "iTrainingsToDownload", "tcxA");
        }
    }
    // Rider 2 is offered after rider 1 only when its gross duration is over 10000; the net
    // duration isn't checked here.
    if (r == 1 && ride2 && ride2->durationBrutto > 10000) {
        mlog::info("store for trainingRider2: " + durations(*ride2));
        history.skipDisplayTraining = true;
        // Folder-forming characters of the raw names are dropped.
        const std::string name = rider2Proposal(withoutSeparators(riderNameOf(2)), withoutSeparators(ride2->exercise), fileStamp());
        ShowSaveOpen(TSaveOpenMode::SAVEFILE, promptText(4002, riderNameOf(2), 2), myTrainingsFolder(), name,
                     "*.pdzt", 8, 8);
    } else {
        history.finishStoreTrainings = true;
    }
}

// ---- Storing without the panel

void RideStorage::storeTrainingsOnExit(bool doStore, bool doStop, bool isRace) {
    WorkoutRun& run = form.workoutRun;
    for (int r = 1; r <= 2; ++r) {
        const std::shared_ptr<TTraining> ride = riderTraining(r);
        if (!ride) continue;
        // Only rides that are running are handled, except in a race, where every present ride is.
        if (!((ride->isStarted && !ride->isStopped) || isRace)) continue;
        if (doStop && !ride->isStopped) {
            // Stopping also books the done seconds from the rider's start mark against the planned
            // elapsed duration.
            ride->stop(run.getWorkoutInfo());
            ride->addExerciseDoneSeconds(r == 1 ? run.exerciseDoneStart1 : run.exerciseDoneStart2,
                                         run.exerciseDurationGonePlanned);
        }
        std::int64_t brutto = 0;
        {
            // The sensor thread may still feed a ride that was not stopped here.
            auto guard = ride->lock();
            brutto = ride->durationBrutto;
        }
        // A ride that isn't to be stored, or is 10000 or shorter, loses its journal.
        if (!doStore || brutto <= 10000) {
            ride->deleteCrashFile();
            continue;
        }
        mlog::info("Store training Rider " + std::to_string(r) +
                   (isRace ? " because of finished race" : " because of Pedalzon-shutdown"));
        // An imported workout is saved with its playlists, so the ride refers to files that exist.
        if (TExercise* ex = form.workoutLibrary.exercise.get(); ex && ex->importedExercise && !ex->filename.empty()) {
            form.workoutEditor.workoutSave->saveExercise(TFileUtils::removePath(ex->filename),
                                                        TFileUtils::getPath(ex->filename));
            if (!ex->playlist.empty()) savePlaylistsAs(ex->playlist);
        }
        const std::string folder = myTrainingsFolder();
        TFileUtils::checkDirSequence(TFileUtils::adjustFilenameToOS(folder));
        // Names built here use "-" between their parts.
        const std::string path = folder + TStringUtils::getStringForFilename(riderNameOf(r)) + "-" + fileStamp() + "-" +
                                 TStringUtils::getStringForFilename(ride->exercise) + "-Training.pdzt";
        ride->filename = path;
        TRider* rider = riderOf(r);
        bool stored = false;
        const bool written = saveRide(ride, path, true, rider && (rider->useTrainingDataPlatform & 8) != 0,
                                      rider ? rider->fitProductId : -1, stored);
        if (written && ride->gpxValueListList && ride->gpxValueListList->count() > 0) {
            try {
                auto guard = ride->lock();
                ride->gpxValueListList->save(path, form.myFormatSettings);
            } catch (const std::exception& e) {
                mlog::error("Can´t store GPX parts of " + path + ": " + e.what());
            }
        }
        // After a race the ride is also loaded and shown as rider 1's result.
        if (isRace) {
            freeLoadTraining();
            history.loadedTraining = ride;
            history.displayRBTraining(7);
        }
    }
}

void RideStorage::chooseResultRider(int r) {
    // The box is set quietly and then its change handler is called directly, so the handler runs
    // exactly once.
    ui::Control* box = control<ui::RadioButton>(r == 1 ? "rbTrainingRider1X" : "rbTrainingRider2X");
    if (!box) return;
    mainform::setCheckedQuietly(box, true);
    (r == 1 ? history.rbTrainingRider1XChange : history.rbTrainingRider2XChange)(box);
}

// For example, rider 1 with a rider-2 ride of 12000 gross gives false, so the profile waits for
// rider 2's ride; with a 9000 ride or none it gives true.
bool RideStorage::sendProfileAfter(int r, const TTraining* ride2) {
    // Rider 1's profile goes with rider 2's ride when rider 2 rode long enough to be stored too.
    return r == 2 || !(ride2 && ride2->durationBrutto >= 10000);
}
