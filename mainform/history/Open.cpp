// Opening a stored ride onto the result page, saving the shown ride again and releasing a
// ride read from a file.

#include <algorithm>
#include <filesystem>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "ride/TrainingUpload.h"

namespace {

// False for an empty name. The error_code form turns a filesystem error into false instead of an
// exception.
bool isFolder(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_directory(TFileUtils::adjustFilenameToOS(folder), ec);
}

// Empty when the form has no such edit.
std::string editText(const TPedalzonF& form, const char* name) {
    const auto* edit = form.findChildAs<ui::Edit>(name);
    return edit ? edit->text : std::string();
}

// A pace "m:ss" as seconds; false for a text that is none.
bool durationSeconds(const std::string& text, std::int32_t& out) {
    try {
        out = TStringUtils::getDurationSeconds(text);
        return out >= 0;
    } catch (const EConvertError&) {
        return false;
    }
}

// A pasted text passes no key filter: the ride keeps its value.
void logKept(const char* field, const std::string& text, std::int32_t kept) {
    mlog::info(std::string("btTrainingsSaveClick: ") + field + " \"" + text + "\" is no number, kept " +
               std::to_string(kept));
}

}  // namespace

// A Ctrl-click reads a TCX file instead. Without the trainings folder, the rider is asked whether
// to create it instead of seeing the open dialog.
void RideStorage::btTrainingsOpenClick(ui::Control*) {
    if (TPedalzonF::isControlKeyPressed()) {
        openTcxForAnalysis();
        return;
    }
    const std::string folder = myTrainingsFolder();
    if (isFolder(folder)) {
        form.tabClickCheck(true, true, true);
        ShowSaveOpen(TSaveOpenMode::OPENFILE, translation::get(4001, "Open Training"), folder, "", "*.pdzt", 11, 0);
    } else {
        form.showQuestion(translation::get(1009, "MyTrainings-Directory") + " " + folder + " " +
                              translation::get(3004, "does not exists, should I´ve create it?"),
                          13, 13);
    }
}

void RideStorage::openTcxForAnalysis() {
    const auto files = form.getOpenFileNames("Choose a tcx-file", myTrainingsFolder(), "TCX-Files (*.tcx)|*.tcx", false);
    try {
        // An empty selection passes an empty name on. A read error is logged, not raised.
        TTraining::readTCXFile(files.empty() ? std::string() : files.front(), form.myFormatSettings);
    } catch (const std::exception& e) {
        mlog::error(std::string("readTCXFile: ") + e.what());
    }
}

// Copies the result page's edits into the shown ride, then either opens the save dialog for a ride
// never stored or saves it in place.
void RideStorage::btTrainingsSaveClick(ui::Control* sender) {
    const std::shared_ptr<TTraining> ride = history.loadedTraining;
    if (!ride) return;
    const std::string folder = myTrainingsFolder();
    if (!isFolder(folder)) TFileUtils::checkDirSequence(TFileUtils::adjustFilenameToOS(folder));
    // The result page's edits belong to the ride only while it shows this ride.
    if (!ride->filename.empty() && history.loadedTraining == ride && !history.skipDisplayTraining) {
        if (form.findChild("eTrainingsExercise")) ride->exercise = editText(form, "eTrainingsExercise");
        if (form.findChild("eTrainingsMaxBPM")) {
            const std::string bpm = editText(form, "eTrainingsMaxBPM");
            std::int32_t v = -1;
            // An empty field sets -1. Text that is no number leaves the ride's value and is only
            // logged.
            if (bpm.empty())
                ride->maxBPM = -1;
            else if (core::tryStrToInt(bpm, v))
                ride->maxBPM = v;
            else
                logKept("max BPM", bpm, ride->maxBPM);
        }
        if (form.findChild("eTrainingsFTP")) {
            const std::string ftp = editText(form, "eTrainingsFTP");
            std::int32_t v = -1;
            if (ftp.empty())
                ride->ftp = -1;
            else if (ftp.find(':') != std::string::npos ? durationSeconds(ftp, v) : core::tryStrToInt(ftp, v))
                ride->ftp = v;
            else
                logKept("FTP", ftp, ride->ftp);
        }
    }
    auto* upload = form.findChild("btTrainingsUpload");
    auto* toDownload = form.findChild("btTrainingsToDownload");
    // The upload buttons never get the save dialog and always write the exports.
    const bool uploadSender = sender && (sender == upload || sender == toDownload);
    if (!ride->isStored && !uploadSender) {
        ShowSaveOpen(TSaveOpenMode::SAVEFILE, translation::get(4017, "Save Training"), folder,
                     TFileUtils::removePath(ride->filename), "*.pdzt", 21, 0);
        return;
    }
    bool stored = false;
    // A ride whose exports a store left unwritten gets them now.
    const bool exports = TPedalzonF::isControlKeyPressed() || uploadSender || isIncomplete(*ride);
    saveRide(ride, ride->filename, exports, false, -1, stored);
    // The save button stays enabled only while the ride still lacks exports.
    showSaveButton(!isIncomplete(*ride));
}

// Stores the loaded ride under folder + name. The ".pdzt" ending is added unless present in any
// case: "Ride.PDZT" stays, "ride" becomes "ride.pdzt".
void RideStorage::storeLoadedTraining(const std::string& folder, const std::string& name) {
    const std::shared_ptr<TTraining> ride = history.loadedTraining;
    if (!ride) return;
    TRider* rider = form.riderList ? form.riderList->getRider(ride->riderID) : nullptr;
    const bool first = !ride->isStored;
    std::string path = folder + name;
    std::string low = path;
    std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (low.size() < 5 || low.compare(low.size() - 5, 5, ".pdzt") != 0) path += ".pdzt";
    ride->filename = path;
    bool stored = false;
    // Exports are written on the first store or when some are missing. The next argument is set
    // when the rider's useTrainingDataPlatform has bit value 8.
    saveRide(ride, path, first || isIncomplete(*ride), rider && (rider->useTrainingDataPlatform & 8) != 0, -1, stored);
    showSaveButton(!isIncomplete(*ride));
    // Only the first store of a rider with a non-zero useTrainingDataPlatform queues the ride for
    // upload. The upload list is created on first use.
    if (first && rider && !ride->filename.empty() && rider->useTrainingDataPlatform > 0) {
        if (!form.trainingUploadList) form.trainingUploadList = std::make_unique<TTrainingUploadList>();
        form.trainingUploadList->addTraining(ride, rider);
    }
}

void RideStorage::showSaveButton(bool done) {
    if (auto* save = form.findChild("btTrainingsSave")) save->enabled = !done;
    if (auto* image = form.findChildAs<ui::Image>("iTrainingsSave")) {
        image->bitmapName = done ? "SaveD" : "SaveA";
        image->bitmap = form.getBitmap(image->bitmapName);
    }
}

void RideStorage::freeLoadTraining() {
    // Takes the ride out of the result page, so loadedTraining is empty on every path.
    const std::shared_ptr<TTraining> ride = std::move(history.loadedTraining);
    history.loadedTraining.reset();
    if (!ride) return;
    // A ride the workout run still holds keeps its crash file.
    if (ride == form.workoutRun.trainingRider1.load() || ride == form.workoutRun.trainingRider2.load()) return;
    try {
        // A ride read from a file is owned here alone and goes with the last pointer.
        ride->deleteCrashFile();
    } catch (const std::exception& e) {
        mlog::error(std::string("loadTraining.free not possible: ") + e.what());
    }
}
