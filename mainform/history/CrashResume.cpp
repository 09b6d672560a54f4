// Resuming a ride the program did not store: the start page offers it when an active rider has
// a journal in the trainings folder, and the rides are rebuilt from the journals, paused at
// the recorded workout position.

#include <fcntl.h>
#include <stdio.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/FileLists.h"
#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "forms/EmailUtils.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtilsText.h"
#include "mainform/courses/Courses.h"
#include "mainform/history/CrashResume.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/PedalzonF.h"
#include "media/PlayList.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "ride/TrainingValues.h"
#include "ride/WorkoutInfo.h"

namespace {

// Journal files end in .pdzt.tmp; ride files are looked up separately with "*.pdzt" in
// storedRideOf.
constexpr const char* kJournalMask = "*.pdzt.tmp";
// Marks btWizardOpenLast while it offers a resume; resetWizardOpenLast changes the button back
// only when its tagString holds this value.
constexpr const char* kCrashTag = "CRASH";

// A null control or one that is not a check box counts as unchecked, so a rider whose start check
// is missing is never treated as active.
bool isChecked(const ui::Control* box) {
    const auto* check = dynamic_cast<const ui::CheckBox*>(box);
    return check && check->isChecked();
}

void setText(ui::Control* control, const std::string& text) {
    if (auto* t = dynamic_cast<ui::TextControl*>(control)) t->text = text;
}

// The files of a folder matching the mask, subfolders included, in list order.
std::vector<std::string> journalFilesMatching(const std::string& folder, const char* mask) {
    std::vector<std::string> paths;
    std::error_code ec;
    // An empty name or a path that is not a directory yields no paths; the error_code overload
    // keeps is_directory from throwing.
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return paths;
    TFileInfoList list(true);
    TFileUtils::getFileList(list, folder, mask, false);
    for (int i = 0; i < list.count(); ++i) paths.push_back(list.items(i)->getFilename());
    return paths;
}

// The journals of the trainings folder.
std::vector<std::string> journalFiles(const std::string& folder) { return journalFilesMatching(folder, kJournalMask); }

// A journal's lines; none when it cannot be read (not a regular file, an I/O error): such a
// journal is left where it is and neither finished nor offered.
std::optional<std::vector<std::string>> readJournal(const std::string& path) {
    // Any std::exception from the read is logged with the path and becomes nullopt, which every
    // caller treats as a journal to skip.
    try {
        return TFileUtils::readFileUTF8(path);
    } catch (const std::exception& e) {
        mlog::error("Can´t read the journal " + path + ": " + e.what());
        return std::nullopt;
    }
}

// "{" + the file name up to its first "." + "}".
std::string riderIdOf(const std::string& path) {
    // For a journal named 1234.pdzt.tmp the id is {1234}; a name without a dot is used whole, and
    // riderIDs are compared in this braced form.
    const std::string name = std::filesystem::path(path).filename().string();
    return "{" + name.substr(0, name.find('.')) + "}";
}

// weakly_canonical resolves the existing part of the path and normalises the rest; on error the
// raw text is returned, so comparisons still run on it.
std::string canonicalOrSelf(const std::string& path) {
    std::error_code ec;
    const auto canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
}

// Every byte up to the space character, such as tab, CR or LF, is stripped from both ends; the
// unsigned cast keeps UTF-8 bytes above 127 from counting as whitespace. Example: "  a b\r"
// becomes "a b".
std::string trimmed(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return text.substr(b, e - b);
}

// Throws out_of_range, which openCrashFiles catches like any other failure; index 5 with count 3
// gives "recorded sequence 5 outside 0..2", and count 0 rejects every index.
void checkIndex(std::int32_t index, std::int32_t count, const char* what) {
    if (index < 0 || index >= count)
        throw std::out_of_range(std::string("recorded ") + what + " " + std::to_string(index) + " outside 0.." +
                                std::to_string(count - 1));
}

}  // namespace

// Holds only references to the form and its workout run, so an instance is cheap to build for a
// single call.
CrashResume::CrashResume(TPedalzonF& form) : form(form), run(form.workoutRun) {}

void CrashResume::bind(TPedalzonF& form) {
    TPedalzonF* f = &form;
    // The hook captures just the form pointer and builds a new CrashResume on each call, so the
    // form must outlive the hook.
    form.workoutRun.resetWizardOpenLast = [f] { CrashResume(*f).resetWizardOpenLast(); };
}

// Removes every brace from the file name within the same folder: {1234}.pdzt.tmp becomes
// 1234.pdzt.tmp. The result is the brace-less path after a rename or when that file already
// exists, and the original path otherwise.
std::string CrashResume::unbracedJournal(const std::string& path) {
    const std::filesystem::path p(path);
    std::string name = p.filename().string();
    if (name.find('{') == std::string::npos) return path;
    std::string bare;
    for (char ch : name)
        if (ch != '{' && ch != '}') bare += ch;
    const std::string target = (p.parent_path() / bare).string();
    // Never over an existing journal: a clash keeps both files and uses the brace-less one.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        const int error = errno;
        if (error == EEXIST)
            mlog::info("checkForCrashFiles: " + target + " exists, " + path + " kept");
        else
            mlog::info("checkForCrashFiles: cannot rename " + path + ": " + std::strerror(error));
        std::error_code ec;
        // When the brace-less file still does not exist, the braced journal stays in use.
        if (!std::filesystem::exists(target, ec)) return path;
    }
    return target;
}

// Any rider number other than 1 selects the second rider's check; a missing control is treated as
// unchecked by isChecked.
ui::Control* CrashResume::riderStartCheck(int rider) const {
    return form.findChild(rider == 1 ? "iWizardRider1Check" : "iWizardRider2Check");
}

// Returns 1 or 2 for the first rider slot whose riderID equals the journal's braced id and whose
// start check is ticked, otherwise 0; slot 1 is tried first, so it wins when both slots hold that
// rider.
int CrashResume::activeRiderOfJournal(const std::string& path) const {
    const std::string id = riderIdOf(path);
    for (int r = 1; r <= 2; ++r) {
        const TRider* rider = r == 1 ? run.rider1 : run.rider2;
        if (rider && rider->riderID == id && isChecked(riderStartCheck(r))) return r;
    }
    return 0;
}

std::string CrashResume::storedRideOf(const std::string& journal, const std::vector<std::string>& lines) const {
    std::error_code ec;
    if (const std::string marked = TTraining::storedRideOfCrashFile(lines);
        !marked.empty() && std::filesystem::is_regular_file(marked, ec))
        return marked;
    // Without its mark (the journal could not take it): a ride file of the same rider and start.
    if (lines.size() < 3) return {};
    const std::vector<std::string> start = TStringUtils::getTStringList(lines[2], '|');
    TDateTime started = 0;
    if (start.size() < 2 || start[0] != "S") return {};
    try {
        started = core::strToDateTime(start[1], core::fileFormatSettings());
    } catch (const std::exception&) {
        return {};
    }
    const std::string rider = riderIdOf(journal);
    for (const std::string& file : journalFilesMatching(trainingsFolder(), "*.pdzt")) {
        TTraining header(file);
        // A ride file whose read returns an error text or throws is skipped.
        try {
            if (!header.read(core::fileFormatSettings(), true, form.appPath, form.appPathRef, form.externalDevice1,
                             form.externalDevice2)
                     .empty())
                continue;
        } catch (const std::exception&) {
            continue;
        }
        // Start times are in days; multiplying their difference by kMSecsPerDay gives
        // milliseconds, so only starts under 1 ms apart match. For example, 0.4 ms apart matches
        // and 2 ms does not.
        if (header.riderID == rider && std::abs(header.started - started) * core::kMSecsPerDay < 1) return file;
    }
    return {};
}

// Completes rides that were stored but whose journal remained. Each such ride is read in full, its
// export files are written when any is missing, and its journal is deleted. Written and
// still-missing files each go into one notice; only the first failure reason is shown.
void CrashResume::finishStoredRides() {
    std::vector<std::string> written;
    std::vector<std::string> missing;
    std::string reason;
    for (const std::string& journal : journalFiles(trainingsFolder())) {
        const auto lines = readJournal(journal);
        if (!lines) continue;
        const std::string stored = storedRideOf(journal, *lines);
        if (stored.empty()) continue;
        mlog::info("Journal " + journal + " belongs to the stored ride " + stored);
        TTraining ride(stored);
        std::vector<std::string> exports;
        try {
            const std::string error = ride.read(core::fileFormatSettings(), false, form.appPath, form.appPathRef,
                                                form.externalDevice1, form.externalDevice2);
            if (!error.empty()) throw std::runtime_error(error);
            const TRider* rider = form.riderList ? form.riderList->getRider(ride.riderID) : nullptr;
            // Bit 8 of useTrainingDataPlatform sets the garmin flag for export names and writing;
            // an unknown rider gives false and product -1.
            const bool garmin = rider && (rider->useTrainingDataPlatform & 8) != 0;
            const std::int32_t product = rider ? rider->fitProductId : -1;
            exports = ride.exportFilenames(stored, garmin, product);
            std::error_code ec;
            // Exports are rewritten only when at least one is missing. exists with an error_code
            // returns false on error, so an unreachable file counts as missing; an empty export
            // list writes nothing.
            if (!std::all_of(exports.begin(), exports.end(),
                             [&ec](const std::string& file) { return std::filesystem::exists(file, ec); })) {
                ride.writeTcxFile(stored, form.myFormatSettings, garmin, form.majorVersion, form.minorVersion, product);
                written.insert(written.end(), exports.begin(), exports.end());
            }
        } catch (const ERideFilesNotWritten& e) {
            // The continue skips deleting the journal, so this ride is tried again at the next
            // start.
            missing.insert(missing.end(), e.files.begin(), e.files.end());
            if (reason.empty()) reason = e.reason;
            continue;
        } catch (const std::exception& e) {
            mlog::error("Can´t finish the exports of " + stored + ": " + e.what());
            missing.insert(missing.end(), exports.begin(), exports.end());
            // When the read failed before export names were known, the ride file itself is listed
            // as missing.
            if (exports.empty()) missing.push_back(stored);
            if (reason.empty()) reason = e.what();
            continue;
        }
        // The journal is deleted only after its exports exist; crashFilename tells deleteCrashFile
        // which file to remove.
        ride.crashFilename = journal;
        ride.deleteCrashFile();
    }
    if (!written.empty()) {
        std::string text = translation::get(9813, "A ride was stored before the program ended, but not all its files. "
                                                  "They are written now:");
        for (const std::string& file : written) text += "|" + file;
        form.showNotice(text);
    }
    if (!missing.empty()) {
        std::string text = translation::get(9814, "A stored ride still misses these files:");
        for (const std::string& file : missing) text += "|" + file;
        text += "|(" + reason + ")|" +
                translation::get(9815, "Its journal is kept; they are written at the next start.");
        form.showNotice(text);
    }
}

void CrashResume::checkForCrashFiles() {
    const auto r1 = run.ride(1);
    const auto r2 = run.ride(2);
    // Nothing is finished or offered while either rider's ride has started.
    if ((r1 && r1->isStarted) || (r2 && r2->isStarted)) return;
    // Once a start: later greetings leave a ride stored in this session to its save button.
    if (RideStorage* storage = form.rideHistory.storage.get(); storage && !storage->storedRidesFinished) {
        storage->storedRidesFinished = true;
        finishStoredRides();
    }
    const std::vector<std::string> files = journalFiles(trainingsFolder());
    if (files.empty()) {
        mlog::info("checkForCrashFiles: no crash file");
        return;
    }
    std::string found;
    // The path is a copy so unbracedJournal can replace it; the renamed path is the one read and
    // matched. Only the first journal of an active rider is offered, because the loop stops there.
    for (std::string path : files) {
        path = unbracedJournal(path);
        const std::string id = riderIdOf(path);
        mlog::info("checkForCrashFiles for " + id);
        // A ride already stored is not offered again, nor a journal that cannot be read.
        const auto lines = readJournal(path);
        if (!lines || !storedRideOf(path, *lines).empty()) continue;
        if (activeRiderOfJournal(path) != 0) {
            found = id;
            break;
        }
    }
    if (found.empty()) return;
    mlog::info("checkedForCrashFiles for " + found);
    ui::Control* button = form.findChild("btWizardOpenLast");
    if (!button) return;
    setText(button, translation::get(1672, "Continue last workout"));
    button->hint = translation::get(7445, "You can continue the last workout here to finish and store it");
    // The tag lets resetWizardOpenLast undo exactly this change. rearrangeWizardButtons runs after
    // the button is made visible, so the layout includes it.
    button->tagString = kCrashTag;
    button->setStyleLookup("ButtonCStyle_Pink");
    button->visible = true;
    form.settingsHelp.rearrangeWizardButtons();
}

// Restores the plain Last workout text, hint and outline style and keeps the button visible; a
// button without the crash tag is left alone.
void CrashResume::resetWizardOpenLast() {
    ui::Control* button = form.findChild("btWizardOpenLast");
    if (!button || button->tagString != kCrashTag) return;
    mlog::info("resetWizardOpenLast");
    button->setStyleLookup("ButtonCStyle_OutlinePink");
    button->tagString.clear();
    setText(button, translation::get(1236, "Last workout"));
    button->hint = translation::get(7173, "Open the last rode or edited workout");
    button->visible = true;
}

std::string CrashResume::trainingsFolder() const {
    const auto* edit = form.findChildAs<ui::Edit>("eConfigMyTrainingsDirectory");
    // Without the settings edit the folder is empty, which journalFilesMatching treats as no
    // journals.
    return edit ? edit->text : std::string();
}

// Resumes the unstored rides in order: it collects the journals of active riders, drops riders
// that cannot resume, loads the workout named in the journal, rebuilds each ride from its journal
// and moves the run to the recorded position. Any std::exception ends in the catch below, which
// packs the last journal for support and shows the error.
void CrashResume::openCrashFiles() {
    std::string paths[2];
    std::vector<std::string> journals[2];
    std::string lastJournal;
    std::string workoutRead;
    std::string workoutFile;
    try {
        // A later journal of the same rider replaces an earlier one; lastJournal keeps the last
        // accepted path for the support archive.
        for (const std::string& path : journalFiles(trainingsFolder())) {
            const int r = activeRiderOfJournal(path);
            if (r == 0) continue;
            auto read = readJournal(path);
            if (!read || !storedRideOf(path, *read).empty()) continue;
            std::vector<std::string> lines = std::move(*read);
            mlog::info("openCrashFiles (" + std::to_string(r) + "): " + path);
            journals[r - 1] = std::move(lines);
            paths[r - 1] = canonicalOrSelf(path);
            lastJournal = path;
        }
        for (int r = 1; r <= 2; ++r) {
            // A journal of four lines or fewer is not resumed: the activation click runs with that
            // rider's start check, and the rider's journal is dropped.
            if (paths[r - 1].empty() || journals[r - 1].size() > 4) continue;
            form.settingsHelp.btActivateRiderClick(riderStartCheck(r));
            paths[r - 1].clear();
            journals[r - 1].clear();
        }
        if (!paths[0].empty() && !paths[1].empty() && journals[0][1] != journals[1][1]) {
            form.settingsHelp.btActivateRiderClick(riderStartCheck(2));
            paths[1].clear();
            journals[1].clear();
        }
        if (paths[0].empty() && paths[1].empty()) {
            form.showInfo(translation::get(2366, "Can´t continue the workout"), mtError);
            return;
        }
        // Line 0 named the journal's place when it was written; the run.ride keeps the one it
        // was opened from.
        for (int r = 1; r <= 2; ++r) {
            if (paths[r - 1].empty()) continue;
            // A recorded path that differs from the opened one after entity decoding and
            // searchFilename only gets a log line; reading goes on from the opened file.
            const std::string written = TFileUtils::adjustFilenameToOS(TFileUtils::searchFilename(
                TStringUtils::replaceSpecialCharactersFromXML(journals[r - 1][0]), form.appPath, form.appPathRef,
                form.externalDevice1, form.externalDevice2));
            if (canonicalOrSelf(written) != paths[r - 1]) mlog::info("crash file moved: " + journals[r - 1][0]);
        }

        // Rider 1's journal is the source unless only rider 2 remains; its workout line and its
        // rider's sport type choose what is loaded.
        const int source = paths[0].empty() ? 2 : 1;
        const std::vector<std::string>& lines = journals[source - 1];
        const std::string tag = std::to_string(source);
        const TRider* sourceRider = source == 1 ? run.rider1 : run.rider2;
        const std::string sportType = sourceRider ? sourceRider->typeStr : std::string();
        workoutRead = trimmed(lines[1]);
        workoutFile = workoutRead;
        // An empty workout line is a free training: an empty name is read, and rebuildFreeTraining
        // later fills the sequence from the source ride's laps.
        if (workoutFile.empty()) {
            mlog::info("ExerciseFile (" + tag + "b):|" + lines[0]);
            form.workoutLibrary.readExerciseFromFilename("", sportType, false, false, false, false, false, true);
        } else {
            mlog::info("ExerciseFile (" + tag + "a):" + workoutFile + "|" + lines[0]);
            // A name containing "&#" holds XML character references, which are decoded before the
            // file is searched.
            if (workoutFile.find("&#") != std::string::npos)
                workoutFile = TStringUtils::replaceSpecialCharactersFromXML(workoutFile);
            workoutFile = TFileUtils::searchFilename(workoutFile, form.appPath, form.appPathRef, form.externalDevice1,
                                                     form.externalDevice2);
            std::error_code ec;
            // A missing workout file returns with a message instead of throwing, so no support
            // archive is sent for it.
            if (!std::filesystem::is_regular_file(workoutFile, ec)) {
                form.showInfo(translation::get(2765, "Can´t continue the workout as the workout-file is deleted in "
                                                     "meantime or not accessible at the moment:") +
                                  "|" + workoutFile,
                              mtError);
                return;
            }
            form.workoutLibrary.readExerciseFromFilename(workoutFile, sportType, true, false, false, false, false,
                                                         true);
        }
        TExercise* exercise = form.workoutLibrary.exercise.get();
        // Throwing here reaches the catch below, which packs the journal and the workout file for
        // support.
        if (!exercise || exercise->sequenceList.count() == 0) throw std::runtime_error("no workout to continue");

        // The trainings are created anew and journaling is switched on, so the resumed rides keep
        // writing journals.
        run.initTrainings(nullptr);
        run.doWriteCrashFile = true;
        bool resume = true;
        TWorkoutInfo info;
        RecordedCourse recorded[2];
        const TDateTime now = core::Clock::now();
        for (int r = 1; r <= 2; ++r) {
            const bool set = r == 1 ? run.trainingRider1Set.load() : run.trainingRider2Set.load();
            auto training = run.ride(r);
            if (!set || !training || paths[r - 1].empty()) continue;
            mlog::info("Try to init from " + paths[r - 1] + " " + std::to_string(journals[r - 1].size()));
            RecordedCourse& rc = recorded[r - 1];
            TWorkoutInfo riderInfo;
            form.rideHistory.watchJournal(*training);
            // The ride is rebuilt from its journal lines, and the rider's workout position and
            // recorded course data are filled in. The result becomes useOfGPXData: 1 or 2 follow
            // that rider's distanceInSeq on the course, and 0 follows planned time.
            std::int32_t mode = training->initTrainingFromCrashFile(journals[r - 1], core::fileFormatSettings(),
                                                                    riderInfo, rc.firstTimes, rc.startTimes,
                                                                    rc.parts, rc.lastGpxInfo, r, paths[r - 1]);
            const bool otherSet = r == 1 ? run.trainingRider2Set.load() : run.trainingRider1Set.load();
            // A mode naming the other rider while that rider is not set is switched to this rider.
            // Each rider overwrites useOfGPXData and resume, so the last rider handled decides
            // both.
            if (r == 1 && mode == 2 && !otherSet) mode = 1;
            if (r == 2 && mode == 1 && !otherSet) mode = 2;
            run.useOfGPXData = mode;
            mlog::info("inited with " + std::to_string(run.useOfGPXData));
            {
                auto guard = training->lock();
                // lastTick is the start plus the gross duration converted to days. Resume is
                // allowed only when that is at most one minute (1/1440 day) before now. Example: a
                // 10:00 start with 1 800 000 ms gross gives 10:30, so 10:30:45 resumes and 10:32
                // does not.
                training->lastTick = training->started + static_cast<double>(training->durationBrutto) / core::kMSecsPerDay;
                resume = training->lastTick >= now - 60.0 / (24.0 * 60.0);
            }
            (r == 1 ? run.exerciseDoneStart1 : run.exerciseDoneStart2) = riderInfo.exerciseDurationGonePlanned;
            if (r == source) info = riderInfo;
        }
        if (run.useOfGPXData == 0) run.hideNextLegInfo();

        if (workoutFile.empty()) rebuildFreeTraining(*exercise, source);

        run.curSeqNr = info.curSeqNr;
        run.curLegNr = info.curLegNr;
        run.curLoopNr = info.curLoopNr;
        run.nextSeqNr = info.nextSeqNr;
        run.nextLegNr = info.nextLegNr;
        run.nextLoopNr = info.nextLoopNr;
        run.exerciseDurationGonePlanned = info.exerciseDurationGonePlanned;
        run.exerciseDurationReal = info.exerciseDurationReal;
        run.exerciseDurationGoneReal = info.exerciseDurationGoneReal;
        run.exerciseDurationRest = info.exerciseDurationRest;
        const std::int32_t sequences = exercise->sequenceList.count();
        // Example: one sequence and a recorded curSeqNr of 1 become sequence 0 at its last leg
        // with next position 1/0/0. Unlike the case below, resume keeps its value here.
        if (sequences == 1 && run.curSeqNr >= 1) {
            // One sequence: the run.ride finishes at the end of its last leg.
            run.curSeqNr = 0;
            run.curLegNr = exercise->sequenceList.items(0)->legList.count() - 1;
            run.nextSeqNr = 1;
            run.nextLoopNr = 0;
            run.nextLegNr = 0;
        }
        mlog::info("Init Index (" + std::to_string(run.curSeqNr) + "/" + std::to_string(run.curLegNr) + "/" +
                   std::to_string(run.curLoopNr) + ")");
        if (run.simpleExercise && run.curSeqNr >= 0 && run.curSeqNr < sequences) {
            const std::int32_t legs = exercise->sequenceList.items(run.curSeqNr)->legList.count();
            if (run.curLegNr >= legs) run.curLegNr = run.nextLegNr = legs - 1;
        }
        // A position past the last sequence, such as sequence 4 of 3, becomes the last leg of
        // sequence 2 and forbids resuming.
        if (run.curSeqNr >= sequences) {
            mlog::info("Reset to last segment of exercise");
            run.curSeqNr = sequences - 1;
            run.curLegNr = exercise->sequenceList.items(run.curSeqNr)->legList.count() - 1;
            // The workout ends after that leg.
            run.nextSeqNr = sequences;
            run.nextLoopNr = 0;
            run.nextLegNr = 0;
            resume = false;
        }
        // The recorded position is checked before it is used as list indices; a loop count below 1
        // still allows loop 0.
        checkIndex(run.curSeqNr, sequences, "sequence");
        TSequence* seq = exercise->sequenceList.items(run.curSeqNr);
        checkIndex(run.curLegNr, seq->legList.count(), "leg");
        checkIndex(run.curLoopNr, std::max(seq->loops, 1), "loop");
        // nextSeqNr equal to the sequence count is the end marker and is allowed; any other value
        // outside 0..sequences makes checkIndex throw, since its count here is sequences + 1.
        if (run.nextSeqNr < 0 || run.nextSeqNr > sequences) checkIndex(run.nextSeqNr, sequences + 1, "next sequence");
        if (run.nextSeqNr < sequences) {
            const TSequence* next = exercise->sequenceList.items(run.nextSeqNr);
            checkIndex(run.nextLegNr, next->legList.count(), "next leg");
            checkIndex(run.nextLoopNr, std::max(next->loops, 1), "next loop");
        }
        run.curSeq = seq;
        run.curLeg = seq->legList.items(run.curLegNr);
        run.legDurationGone = info.legDurationGone;
        run.legDurationGoneReal = info.legDurationGoneReal;
        run.legDurationRest = info.legDurationRest;
        run.legDuration = info.legDuration;
        // A simple exercise takes its planned duration from the rebuilt or loaded workout before
        // it is displayed.
        if (run.simpleExercise) {
            run.exerciseDurationPlanned = exercise->getDuration();
            form.rideDisplay.displayExercise(exercise, false);
        } else {
            // Opened without its display: the diagram comes before the ridden marks.
            form.rideDisplay.displayExercise(exercise, true);
        }
        mlog::info("Inited exercise");
        // The course position is restored only when the mode is not negative and the current
        // sequence has a course.
        if (run.useOfGPXData >= 0 && run.hasCourse(run.curSeq))
            restoreCoursePosition(*exercise);
        else
            mlog::info("without GPX-Data");
        std::int32_t partsOpened[2] = {0, 0};
        const int courseRider = run.useOfGPXData;
        // Recorded course parts are restored only for the rider named by the mode, and only when
        // that rider is set and has a journal. The count of opened parts decides below whether an
        // empty journal line is still written.
        if (courseRider == 1 || courseRider == 2) {
            const bool set = courseRider == 1 ? run.trainingRider1Set.load() : run.trainingRider2Set.load();
            if (auto training = run.ride(courseRider); set && training && !paths[courseRider - 1].empty())
                partsOpened[courseRider - 1] =
                    restoreCourseRecordings(courseRider, *training, *exercise, recorded[courseRider - 1]);
        }

        // Each resumed ride gets a new lap starting at its gross duration, with a pause start
        // there, so it continues paused at the recorded position. The crash-file counters point at
        // that lap, so journaling continues from it.
        if (resume) {
            mlog::info("Allow resume");
            for (int r = 1; r <= 2; ++r) {
                const bool set = r == 1 ? run.trainingRider1Set.load() : run.trainingRider2Set.load();
                auto training = run.ride(r);
                if (!set || !training || paths[r - 1].empty()) continue;
                {
                    auto guard = training->lock();
                    mlog::info("Allow resume for rider " + std::to_string(r) + ": " +
                               std::to_string(training->durationBrutto));
                    if (partsOpened[r - 1] == 0) training->addEmptyLineCrashFile();
                    auto* lap = new TLap(0, training->durationBrutto);
                    training->lapList->add(lap);
                    training->currentLap = lap;
                    if (lap->trainingValueList)
                        lap->trainingValueList->addPauseStart(static_cast<std::int32_t>(training->durationBrutto));
                    training->lastTick =
                        training->started + static_cast<double>(training->durationBrutto) / core::kMSecsPerDay;
                    training->crashFileLastStoredLap = training->lapList->count() - 1;
                    training->crashFileLastStoredValue = 0;
                }
                form.workoutLibrary.checkForTargetMeter(r, true);
                // Rider 1 is always displayed; rider 2 only when rider 1 is not set or the second
                // rider's radio button is checked.
                const bool shown = r == 1 || !run.trainingRider1Set ||
                                   (run.c.rbTrainingRiderX[1] && run.c.rbTrainingRiderX[1]->isChecked());
                if (shown) run.drawExerciseDoneMarks(training);
                run.setTargetValues(r == 1 ? run.riderGrid1 : run.riderGrid2, training, run.curLeg, r == 1 ? run.ftp1 : run.ftp2,
                                r == 1 ? run.ftp1s : run.ftp2s, r == 1 ? run.ftp1m : run.ftp2m, r == 1 ? run.maxBPM1 : run.maxBPM2, false,
                                true, run.hasCourse(run.curSeq), r == 1 ? run.forceSIMMode1 : run.forceSIMMode2);
                if (shown) {
                    form.rideDisplay.displayLegInfo(run.curSeqNr, run.curLoopNr, run.curLegNr, true, false, false, false, false,
                                                    false);
                    form.rideDisplay.displayLegInfo(run.nextSeqNr, run.nextLoopNr, run.nextLegNr, false, true, false, false,
                                                    false, false);
                }
            }
        }
        mlog::info("Display Timer");
        form.rideDisplay.displayLegTimes();
        if (TMyMenuItemList* menu = form.sideMenu()) menu->unselectAll();
        form.showActionArea("trainings");
        resetWizardOpenLast();
        // Without resume the play controls are disabled and greyed, while stop stays enabled, so
        // the ride can still be ended.
        if (!resume) {
            if (run.c.btPlay) run.c.btPlay->enabled = false;
            if (run.c.rPlay) run.c.rPlay->enabled = false;
            run.setImage(run.c.btPlay, "PlayRoundG");
        }
        if (run.c.btStop) run.c.btStop->enabled = true;
        if (run.c.rStop) run.c.rStop->enabled = true;
        run.setImage(run.c.btStop, "StopA");
        mlog::info("Finished init crash-files");
    } catch (const std::exception& e) {
        mlog::info(std::string("can`t init crash file: ") + e.what());
        if (!lastJournal.empty()) {
            try {
                const std::string archive =
                    packSupportArchive(lastJournal, workoutRead, workoutFile, form.workoutLibrary.exercise.get(),
                                       TFileUtils::adjustDir(form.appPathRef) + "logs/");
                TEMailUtils::sendEmail(TEMailUtils::settings.supportEmail, "crashfile-read", e.what(), archive,
                                       false, false, "", "", 0, 0, form.connections.getRider1OrDefaultEmail());
            } catch (const std::exception& z) {
                mlog::info(std::string("ZIP-Error: ") + z.what());
            }
        }
        form.showInfo(translation::get(2368, "Can`t open crash-file unfortunately:") + "|" + e.what() + "|" +
                          paths[0] + "|" + paths[1],
                      mtInformation);
    }
}

namespace {

// Adds a file under its own name; a file that cannot be added raises.
void addToArchive(zip_t* archive, const std::string& path) {
    // The archive reads its sources when it is written: a missing file is caught here.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw std::runtime_error("no such file: " + path);
    zip_source_t* source = zip_source_file(archive, path.c_str(), 0, 0);
    if (!source) throw std::runtime_error(std::string(zip_strerror(archive)) + ": " + path);
    const std::string name = std::filesystem::path(path).filename().string();
    // ZIP_FL_OVERWRITE replaces an entry of the same name, so two course files sharing a file name
    // leave only the later one. On failure libzip does not take the source, so it is freed here.
    if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        throw std::runtime_error(std::string(zip_strerror(archive)) + ": " + path);
    }
}

}  // namespace

// Writes journal.zip next to the journal, replacing an older one. The journal is required; the
// workout file and each sequence's course file are added when possible, and their failures are
// only logged. On any thrown error the partial archive is discarded and deleted before rethrowing.
std::string CrashResume::packSupportArchive(const std::string& journal, const std::string& workoutRead,
                                            const std::string& workoutResolved, const TExercise* exercise,
                                            const std::string& logsFolder) {
    const std::string target = journal + ".zip";
    std::error_code ec;
    std::filesystem::remove(target, ec);
    int error = 0;
    zip_t* archive = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("cannot create " + target);
    try {
        addToArchive(archive, journal);
        if (!workoutRead.empty()) {
            try {
                addToArchive(archive, std::filesystem::exists(workoutRead, ec) ? workoutRead : workoutResolved);
            } catch (const std::exception& e) {
                mlog::info(std::string("ZIP-Add-File-Error: ") + e.what());
            }
        }
        if (exercise)
            for (int i = 0; i < exercise->sequenceList.count(); ++i) {
                const std::string& course = exercise->sequenceList.items(i)->gpxFilename;
                if (course.empty()) continue;
                try {
                    addToArchive(archive, course);
                } catch (const std::exception& e) {
                    mlog::info(std::string("ZIP-Add-File-Error: ") + e.what());
                }
            }
        std::vector<std::string> logs;
        for (const std::string& path : journalFilesMatching(logsFolder, "20*_Pedalzon.log")) logs.push_back(path);
        // Logs are sorted by file name in descending order and the first three are added. A log
        // that cannot be added aborts the whole archive, unlike the workout and course files.
        std::sort(logs.begin(), logs.end(), [](const std::string& a, const std::string& b) {
            return std::filesystem::path(a).filename() > std::filesystem::path(b).filename();
        });
        for (std::size_t i = 0; i < logs.size() && i < 3; ++i) addToArchive(archive, logs[i]);
    } catch (...) {
        zip_discard(archive);
        std::filesystem::remove(target, ec);
        throw;
    }
    // zip_close writes the archive; when it fails the handle stays open, so the error text is
    // taken before the handle is discarded.
    if (zip_close(archive) != 0) {
        const std::string message = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("cannot write " + target + ": " + message);
    }
    return target;
}

// Adds up entry durations and stops at the first entry whose end lies past workoutSeconds; the
// result is that time on the entry's own timeline. Example: durations 300 and 600 with a second
// startPos of 20 and 450 s give index 1 at 20 + 600 - (900 - 450) = 170. A time at or past the
// total gives none.
std::optional<CrashResume::PlaylistPlace> CrashResume::playlistPlace(const TPlayList& list, double workoutSeconds) {
    double sum = 0;
    for (std::int32_t i = 0; i < list.count(); ++i) {
        const TPlayEntry& entry = *list.items(i);
        sum += entry.duration;
        if (workoutSeconds < sum) return PlaylistPlace{i, entry.startPos + entry.duration - (sum - workoutSeconds)};
    }
    return std::nullopt;
}

void CrashResume::seekPlaylistToWorkoutTime(bool second) {
    const Courses& courses = *form.rideDisplay.courses;
    const TPlayList* list = courses.playlistOf ? courses.playlistOf(second ? 2 : 1) : nullptr;
    if (!list || list->count() == 0) return;
    const auto place = playlistPlace(*list, run.exerciseDurationGonePlanned);
    if (!place) return;
    // The players take the seconds into the entry; the entry's own start is added there.
    const double intoEntry = place->startSeconds - list->items(place->index)->startPos;
    (second ? form.media.playMedia2 : form.media.playMedia)(0, place->index, intoEntry);
}

// Places the course view at the recorded point. The position within the current sequence is the
// rider's distanceInSeq in modes 1 and 2; otherwise it is the planned seconds of earlier legs plus
// legDurationGone.
void CrashResume::restoreCoursePosition(const TExercise& exercise) {
    const TSequence& seq = *run.curSeq;
    const TGPXList& points = *seq.gpxList;
    mlog::info("Init GPX-Data (" + std::to_string(points.count()) + ")");
    const std::int32_t mode = run.useOfGPXData;
    double position = 0;
    if (mode == 1 || mode == 2) {
        if (auto training = run.ride(mode)) {
            auto guard = training->lock();
            position = training->distanceInSeq;
        }
    } else {
        for (std::int32_t i = 0; i < run.curLegNr && i < seq.legList.count(); ++i)
            position += seq.legList.items(i)->duration;
        position += run.legDurationGone;
    }
    mlog::info("Dist: " + core::floatToStr(position, core::fileFormatSettings()));
    // curGpxData is the planned start of the current pass: all earlier sequences plus completed
    // loops of this one. Example: earlier sequences of 600 and 900 s and loop 2 of a 300 s
    // sequence give 600 + 900 + 2 × 300 = 2100.
    std::int64_t start = 0;
    for (std::int32_t i = 0; i < run.curSeqNr && i < exercise.sequenceList.count(); ++i)
        start += exercise.sequenceList.items(i)->getDuration();
    if (run.curLoopNr > 0) start += static_cast<std::int64_t>(run.curLoopNr) * seq.getDurationWithoutLoop();
    run.curGpxData = static_cast<std::int32_t>(start);
    run.curGpxData2 = static_cast<double>(start);
    run.curGpxDiff2 = 0;
    mlog::info("CurGpxData: " + std::to_string(start));
    // Point values are summed (seconds in mode 0, distance otherwise) until they reach the
    // position. An exact hit selects the next point with 0 left; passing it selects that point
    // with the remainder. Example: seconds 10, 20, 30 and position 25 give index 1 with 5 left,
    // and a position past the end keeps the old index.
    double sum = 0;
    for (std::int32_t i = 0; i < points.count(); ++i) {
        sum += mode == 0 ? points.items(i)->sec : points.items(i)->dist;
        if (sum == position) {
            run.curGPXZoomIndex = i + 1;
            run.curGpxZoomIndexDistance = 0;
            break;
        }
        if (sum > position) {
            run.curGPXZoomIndex = i;
            run.curGpxZoomIndexDistance = sum - position;
            break;
        }
    }
    mlog::info("GpxZoomIndex: " + std::to_string(run.curGPXZoomIndex.load()) + "/" +
               core::floatToStr(run.curGpxZoomIndexDistance, core::fileFormatSettings()));
    form.rideDisplay.recreateRGPXZoom(run.curGPXZoomIndex, false);
    if (run.c.rGPXZoomBT) run.c.rGPXZoomBT->visible = false;
    if (run.c.rGPXZoom) run.c.rGPXZoom->visible = true;
    mlog::info("Inited GPX-Data");
}

// Rebuilds the recorded course parts in a fresh part list. One part is opened per sequence with a
// raw course, up to the current sequence and at most as many as both recorded time lists hold,
// each with its recorded first time and start time. Returns the number of parts opened.
std::int32_t CrashResume::restoreCourseRecordings(int rider, TTraining& training, const TExercise& exercise,
                                                  RecordedCourse& recorded) {
    const TFormatSettings& fs = core::fileFormatSettings();
    form.rideDisplay.restartProgressLine();
    {
        auto guard = training.lock();
        training.gpxValueListList = std::make_unique<TTrainingGPXValueListList>(exercise.name, true);
        training.dynamicGPXIncluded = true;
    }
    std::int32_t opened = 0;
    const std::int32_t times = std::min<std::int32_t>(static_cast<std::int32_t>(recorded.startTimes.size()),
                                                      recorded.firstTimes.count());
    for (std::int32_t s = 0; s <= run.curSeqNr && s < exercise.sequenceList.count() && opened < times; ++s) {
        const TSequence& seq = *exercise.sequenceList.items(s);
        if (!seq.gpxRawList) continue;
        training.addEmptyLineCrashFile();
        training.addNewPart(seq.minLat, seq.maxLat, seq.minLon, seq.maxLon, training.gpxRatio, seq.gpxOffset,
                            seq.gpxList.get(), seq.gpxRawList.get(), recorded.firstTimes.getValue(opened),
                            core::strToDateTime(recorded.startTimes[static_cast<std::size_t>(opened)], fs), false,
                            fs);
        ++opened;
    }
    {
        auto guard = training.lock();
        // Points move from recorded part k to new part k in order via extract, emptying the
        // recorded list; the last part's running state comes from lastGpxInfo.
        TTrainingGPXValueListList& parts = *training.gpxValueListList;
        // Parts the ride did not open (another course ratio) keep their recorded points out.
        for (std::int32_t k = 0; k < recorded.parts.count() && k < parts.count(); ++k) {
            TTrainingGPXValueList& from = *recorded.parts.items(k);
            while (from.count() > 0) parts.items(k)->add(from.extract(0));
        }
        if (!recorded.lastGpxInfo.empty() && parts.count() > 0)
            parts.running = parts.last()->setValuesFromString(recorded.lastGpxInfo, fs);
    }
    mlog::info("Inited GPX-Data (" + std::to_string(rider) + ")");
    return opened;
}

// Turns the free training's single sequence into legs built from one ride's laps. That ride is
// rider 1's when it exists and is set, otherwise rider 2's when preferred is 2 or rider 1 has no
// ride, else rider 1's. Unless it returns early, the run is marked as a simple exercise.
void CrashResume::rebuildFreeTraining(TExercise& exercise, int preferred) {
    const int r = run.ride(1) && run.trainingRider1Set ? 1 : preferred == 2 || !run.ride(1) ? 2 : 1;
    auto training = run.ride(r);
    if (!training || exercise.sequenceList.count() == 0) return;
    TSequence& seq = *exercise.sequenceList.items(0);
    if (seq.legList.count() == 0) return;
    const std::int32_t ftp = r == 1 ? run.ftp1 : run.ftp2;
    const std::int32_t maxBPM = r == 1 ? run.maxBPM1 : run.maxBPM2;
    auto guard = training->lock();
    const std::int32_t laps = training->lapList ? training->lapList->count() : 0;
    // Lap 0 reuses the first leg and every further lap appends a new leg. Each leg lasts its lap's
    // net seconds rounded half to even (62 500 ms gives 62), except the last lap, which gets 900.
    for (std::int32_t i = 0; i < laps; ++i) {
        TLap& lap = *training->lapList->items(i);
        TLeg* leg = i == 0 ? seq.legList.items(0) : nullptr;
        if (!leg) {
            leg = new TLeg();
            seq.legList.add(leg);
        }
        leg->duration = i == laps - 1 ? 900
                                      : static_cast<std::int32_t>(core::roundHalfEven(
                                            static_cast<double>(lap.durationNetto) / 1000.0));
        if (!lap.trainingValueList) continue;
        auto listGuard = lap.trainingValueList->lock();
        const TTrainingValue* target = nullptr;
        // The first value flagged isTarget supplies the leg's targets; a lap without one keeps
        // only its duration.
        for (int k = 0; k < lap.trainingValueList->count() && !target; ++k)
            if (lap.trainingValueList->items(k)->isTarget) target = lap.trainingValueList->items(k);
        if (!target) continue;
        leg->rpm = target->rpm;
        // Without a maximum heart rate or threshold power the shares stay at their defaults.
        if (maxBPM >= 1) {
            // Shares are percentages: 150 bpm with a maximum of 180 gives 83, and 200 W with a
            // threshold of 250 gives a level ratio of 80.
            leg->bpmMin = static_cast<std::int32_t>(core::roundHalfEven(target->bpm * 100.0 / maxBPM));
            leg->bpmMax = leg->bpmMin;
        }
        if (ftp >= 1) leg->levelRatio = static_cast<std::int32_t>(core::roundHalfEven(target->watt * 100.0 / ftp));
        lap.distanceTarget = static_cast<std::int32_t>(core::roundHalfEven(target->distance));
    }
    run.simpleExercise = true;
}
