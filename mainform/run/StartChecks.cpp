// The checks before a run starts: a workout to ride, the ERG/SIM choice for alternative
// levels, the workout's media files, the devices to connect first, a race lane and the
// wait for the rider's first pedal strokes.

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/FileLists.h"
#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtils.h"
#include "mainform/settings/SettingsHelp.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "online/GroupSessionInfo.h"
#include "sensors/BluetoothLEPower.h"

namespace {

// A null control or one that is not a CheckBox counts as unchecked, so callers can pass controls
// that may be missing.
bool isChecked(const ui::Control* control) {
    const auto* box = dynamic_cast<const ui::CheckBox*>(control);
    return box && box->isChecked();
}

// A rider counts as shown when either of its two panels exists and is visible.
bool shown(const ui::Control* a, const ui::Control* b) { return (a && a->visible) || (b && b->visible); }

// Only the ASCII letters A to Z are lowered and every other byte stays as it is, so "Pause.P"
// becomes "pause.p" and UTF-8 names keep their bytes.
std::string lower(std::string text) {
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A stored name as a real path: the folder placeholders resolved, the separators the system's.
std::string resolve(const std::string& name, const std::string& appPath, const std::string& appPathRef) {
    // Each placeholder is replaced once, at its first occurrence, together with its backslash. The
    // folder strings therefore have to end with their own separator: "{appPath}\media\a.mp3" with
    // appPath "C:\App\" becomes "C:\App\media\a.mp3" before the OS adjustment.
    std::string out = name;
    for (const auto& [mark, folder] : {std::pair<std::string, std::string>{"{programDataPath}\\", appPathRef},
                                       {"{programData}\\", appPathRef},
                                       {"{appPath}\\", appPath}}) {
        const auto pos = out.find(mark);
        if (pos != std::string::npos) out.replace(pos, mark.size(), folder);
    }
    return TFileUtils::adjustFilenameToOS(out);
}

}  // namespace

// Returns the names not found on disk, and for those the placeholder form that may be downloaded.
// Both lists keep first-seen order without duplicates, and duplicates are detected by the exact
// string.
WorkoutRun::MediaCheck WorkoutRun::checkMediaFiles(const std::vector<std::string>& names, const std::string& appPath,
                                                   const std::string& appPathRef) {
    MediaCheck result;
    // No separator is added here, so appPathRef has to end with one for this folder to be right.
    const std::string downloads = appPathRef + "downloads";
    for (const std::string& name : names) {
        const std::string low = lower(name);
        if (low == "pause.p" || contains(low, "https://") || contains(low, "http://")) continue;
        const std::string path = resolve(name, appPath, appPathRef);
        std::error_code ec;
        // A tiny media file in the downloads folder is a broken download; only a file that
        // really lies there is deleted.
        if (std::filesystem::is_regular_file(path, ec) && TFileUtils::isAudioOrVideo(path) &&
            std::filesystem::file_size(path, ec) < 1000 && !ec && TFileUtils::isInsideFolder(path, downloads)) {
            // The removal happens before the existence test below, so a deleted broken download
            // then counts as missing and can be offered for download again.
            if (std::filesystem::remove(path, ec))
                mlog::info("Deleted broken download: " + path);
            else
                mlog::info("Cannot delete broken download: " + path);
        }
        if (std::filesystem::exists(path, ec)) continue;
        if (std::find(result.missing.begin(), result.missing.end(), name) == result.missing.end())
            result.missing.push_back(name);
        std::string target;
        // An absolute name inside the program-data folder is turned back into placeholder form at
        // its first occurrence: appPathRef "D:\Data\" and "D:\Data\v\x.mp4" give
        // "{programData}\v\x.mp4". An empty appPathRef is excluded because find("") would match at
        // position 0.
        if (!appPathRef.empty() && contains(name, appPathRef)) {
            target = name;
            target.replace(target.find(appPathRef), appPathRef.size(), "{programData}\\");
        } else if (contains(name, "{programData}") || contains(name, "{appPath}")) {
            target = name;
        }
        // Offered for download only when the download would land inside the program's folders.
        if (!target.empty() && TFileUtils::isInsideProgramFolders(resolve(target, appPath, appPathRef))) {
            if (std::find(result.downloadable.begin(), result.downloadable.end(), target) == result.downloadable.end())
                result.downloadable.push_back(target);
        } else if (!target.empty()) {
            mlog::info("Not offered for download (outside the program's folders): " + name);
        }
    }
    return result;
}

// Returns true when the run may start. Each check that needs the rider shows a dialog and returns
// false. The answers registered in registerStartCheckAnswers change the state that check reads and
// press play again, so the checks that have not yet been passed run again.
bool WorkoutRun::runCheckStartPossible() {
    mlog::info("checkStartPossible");
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    if (!exercise) {
        form.showInfo(translation::get(2292, "No workout to start is loaded."), mtError);
        return false;
    }
    if (exercise->isEmpty()) {
        form.showInfo(translation::get(2101, "This workout is still empty. You have to add first training elements "
                                             "to start it or start a free training."),
                      mtError);
        return false;
    }
    // Alternative resistance levels: ERG, SIM or mixed.
    if (exercise->isBike() && exercise->containsLevelResistanceAlt() && useLevelResistanceAlt == -1) {
        // A value of -1 means no mode has been chosen yet; InitExercise sets it. A rider takes
        // part when a panel is visible and uses a trainer when its trainer box is checked.
        const bool shown1 = shown(c.pRider[0], c.rRider[0]);
        const bool shown2 = shown(c.pRider[1], c.rRider[1]);
        const bool trainer1 = isChecked(c.cbConnectionsTrainer[0]);
        const bool trainer2 = isChecked(c.cbConnectionsTrainer[1]);
        // If a shown rider on a trainer has an FTP below 1, mode 2 is set directly and forced SIM
        // is reset. Dialog 59 only informs the rider, and its Yes answer applies mode 2 again and
        // presses play.
        if ((shown1 && ftp1 < 1 && trainer1) || (shown2 && ftp2 < 1 && trainer2)) {
            useLevelResistanceAlt = 2;
            resetForceSIMMode();
            form.showQuestion(translation::get(2208, "As we don´t know your current FTP, you have to control the "
                                                     "target-resistance with the shifter."),
                              59, 59);
            return false;
        }
        // The dialog id decides which answers exist: 92 offers ERG (Yes, 0) or Mixed (No, 1); 93
        // offers ERG (Yes, 0) or SIM (No, 2); 58 offers ERG (Yes, 0), SIM (OK, 2) or Mixed (No,
        // 1). If no shown rider has a trainer, no question is asked and the value stays -1.
        if ((shown1 && trainer1) || (shown2 && trainer2)) {
            const std::string erg = "||ERG-Modus: The app controls all resistances and you can overrule with the "
                                    "Watt +/- buttons|SIM-Mode: The app controls the slope and you control the "
                                    "resistance with the shifter";
            const std::string mixed = "|Mixed-Mode: relax intervals in ERG-Mode, intensive intervals in SIM-Mode";
            if (!exercise->containsLevelResistanceAltForAllLegs()) {
                form.showQuestion(translation::get(2344, "Do you want to ride this workout in ERG-Mode or in "
                                                         "Mixed-Mode (ERG&SIM)?" +
                                                             erg + mixed),
                                  92, 92);
            } else if (exercise->containsLevelResistanceAltForAllLegsOnlyAlt1()) {
                form.showQuestion(
                    translation::get(2345, "Do you want to ride this workout in ERG-Mode or in SIM-Mode?" + erg), 93,
                    93);
            } else {
                form.showQuestion(translation::get(
                                      2207, "Do you want to ride this workout in ERG-Mode or in SIM-Mode?" + erg + mixed),
                                  58, 58);
            }
            return false;
        }
    }
    // The workout's media files.
    if (!skipPlaylistCheck) {
        // The two playlists are merged, and a playlist without a value counts as empty.
        std::vector<std::string> names = form.media.playListFileNames(1).value_or(std::vector<std::string>{});
        for (const std::string& n : form.media.playListFileNames(2).value_or(std::vector<std::string>{}))
            names.push_back(n);
        const MediaCheck media = checkMediaFiles(names, form.appPath, form.appPathRef);
        // Any missing file blocks the start. This check is passed only after a scan finds nothing
        // missing, or after the OK answer of dialog 42 starts without the files.
        if (!media.missing.empty()) {
            const std::string lf = "\n";
            std::string list;
            for (const std::string& m : media.missing) list += lf + m;
            const std::string head = translation::get(2000, "Can´t start as the following file(s) was not found:");
            if (media.downloadable.empty()) {
                form.showInfo(head + list, mtError);
            } else {
                // Both variants use dialog 42 and differ only in their text; the downloadable
                // names are stored in pendingDownloads beforehand.
                pendingDownloads = media.downloadable;
                if (form.contentCloud.inDownloadFiles) {
                    mlog::info("ModalResultObject (3)");
                    form.showQuestion(head + lf +
                                          translation::get(2199, "Please wait until the current download is finished.") +
                                          list,
                                      42, 42);
                } else {
                    mlog::info("ModalResultObject (2)");
                    form.showQuestion(head + lf + translation::get(3047, "Should I download the file(s)?") + list, 42,
                                      42);
                }
            }
            return false;
        }
        // Later calls skip the disk scan until InitExercise clears the flag again.
        skipPlaylistCheck = true;
    }
    mlog::info("checkStartPossible " + TStringUtils::BoolToStr(trainingDevicesCheckYet));
    // The flag is set before the call, so an answer that leads back here is not asked again. Only
    // the OK answer of dialog 1 clears it, and an empty result counts as nothing to connect.
    if (!trainingDevicesCheckYet) {
        trainingDevicesCheckYet = true;
        if (checkDevicesToConnectFirst(false).value_or(false)) {
            mlog::info("ConnectAllDevicesFirst=true");
            return false;
        }
    }
    const ui::Control* reconnectSome = form.findChild("btReconnectSome");
    // In an open race with the reconnect button visible, a rider with a role and a lane waits for
    // automatic reconnection and the start is refused. Without a lane, the start goes on.
    if (raceOpen() && reconnectSome && reconnectSome->visible) {
        if (form.groupRemote.myRole > 0 && form.groupRemote.myRunHasLane().value_or(false)) {
            mlog::info("active lane for the next race");
            form.sensorIntake.startAutoReconnect();
            return false;
        }
        mlog::info("no active lane for the next race");
    } else {
        mlog::info("checkStartPossible done");
    }
    return true;
}

// Returns true to start at once. False means the run waits for pedalling with autoPauseForStart
// set. The wait is skipped when the new auto pause is off, for sport "run" in any letter case, and
// in group sessions.
bool WorkoutRun::runCheckAutoPauseForStart() {
    const bool off = isChecked(c.cbConfigDeactivateNewAutoPause);
    if (off || lower(form.sportType) == "run" || form.groupRemote.isGroupSession) {
        mlog::info("No checkAutoPauseForStart: " + TStringUtils::BoolToStr(off) + " " + form.sportType);
        return true;
    }
    // Each device pointer is loaded once, so the log line and the tests below see the same
    // devices.
    const auto p1 = form.sensorIntake.power1BLEDevice.load();
    const auto p2 = form.sensorIntake.power2BLEDevice.load();
    auto state = [](const std::shared_ptr<TBluetoothLEPower>& p) {
        return p ? TStringUtils::BoolToStr(p->finishedInitialisation) : std::string("not");
    };
    mlog::info("checkAutoPauseForStart: " + std::to_string(lastWatt1.load()) + " " + std::to_string(lastWatt2.load()) +
               " " + state(p1) + " " + state(p2));
    // The start waits only for a power device that has finished initialising and still reads 0 W;
    // a device that is not ready never holds it back. With p1 ready at 0 W and no p2, wait1 is
    // true and the start is held.
    const bool wait1 = p1 && p1->finishedInitialisation && lastWatt1 == 0;
    const bool wait2 = p2 && p2->finishedInitialisation && lastWatt2 == 0;
    if (!wait1 && !wait2) return true;
    autoPauseForStart = true;
    if (c.mNextInfoT) c.mNextInfoT->setText(translation::get(2619, "The workouts starts as soon you begin."));
    if (c.mNextInfo) {
        c.mNextInfo->stroke.color = 0xFFDF2D8E;
        c.mNextInfo->visible = true;
        c.mNextInfo->bringToFront();
    }
    form.resizeInfoMemo = 1;
    // Clock values count in days, so dividing 60000 ms by the milliseconds per day adds one minute
    // to the time the info stays shown.
    form.showNextInfoTTL = core::Clock::now() + 60000.0 / core::kMSecsPerDay;
    return false;
}

// Clears forced SIM for both riders and hides both ERG/SIM toggle buttons.
void WorkoutRun::runResetForceSIMMode() {
    forceSIMMode1 = false;
    forceSIMMode2 = false;
    for (const char* name : {"btRider1ERGSIM", "btRider2ERGSIM"})
        if (ui::Control* button = form.findChild(name)) button->visible = false;
}

void WorkoutRun::registerStartCheckAnswers() {
    using mainform::Answer;
    // Redraws the current and the next leg and then presses play, so the start goes on with
    // useLevelResistanceAlt no longer at -1.
    auto again = [this] {
        form.rideDisplay.displayLegInfo(curSeqNr, curLoopNr, curLegNr, true, false, false, false, false, false);
        form.rideDisplay.displayLegInfo(nextSeqNr, nextLoopNr, nextLegNr, false, true, false, false, false, false);
        btPlayClick(c.btPlay);
    };
    auto mode = [this, again](int value, bool resetSim) {
        useLevelResistanceAlt = value;
        if (resetSim) resetForceSIMMode();
        again();
    };
    // Modes are 0 for ERG, 1 for Mixed and 2 for SIM. Every choice except ERG also resets forced
    // SIM.
    form.registerAnswer({58, 92, 93}, Answer::Yes, [mode](ui::Control*, int) { mode(0, false); });
    form.registerAnswer({58}, Answer::OK, [mode](ui::Control*, int) { mode(2, true); });
    form.registerAnswer({58, 92}, Answer::No, [mode](ui::Control*, int) { mode(1, true); });
    form.registerAnswer({93}, Answer::No, [mode](ui::Control*, int) { mode(2, true); });
    form.registerAnswer({59}, Answer::Yes, [mode](ui::Control*, int) { mode(2, true); });
    // 42: start without the missing files.
    form.registerAnswer({42}, Answer::OK, [this](ui::Control*, int) {
        // The flag is set before play is pressed, so the media check is passed over, and the
        // stored downloads are dropped.
        skipPlaylistCheck = true;
        btPlayClickX(nullptr);
        mlog::info("ModalResultObject (50)");
        pendingDownloads.clear();
    });
    // 110: the treadmill hint.
    form.registerAnswer({110}, Answer::OK, [this](ui::Control*, int) { btPlayClickInner(nullptr); });
    // 1: devices to connect first.
    form.registerAnswer({1}, Answer::Yes, [this](ui::Control*, int) {
        // Checks the devices again with true; if devices still have to be connected they are
        // connected first, otherwise the run starts.
        if (checkDevicesToConnectFirst(true).value_or(false)) {
            doConnectAllDevicesFirst();
        } else {
            btPlayClickInner(nullptr);
        }
    });
    // Opens the configuration wizard for the single selected rider, or with a null target when
    // both riders or none are selected. Clearing the flag makes the device check run again on the
    // next start.
    form.registerAnswer({1}, Answer::OK, [this](ui::Control*, int) {
        form.sensorIntake.stopPreBLESearch();
        const bool a1 = isChecked(c.cbConnectionsRider[0]);
        const bool a2 = isChecked(c.cbConnectionsRider[1]);
        ui::Control* target = nullptr;
        if (a1 && !a2 && rider1) target = form.findChild("btWizardConfigureRider1");
        if (a2 && !a1 && rider2) target = form.findChild("btWizardConfigureRider2");
        form.settingsHelp.btWizardConfigureRiderClick(target);
        trainingDevicesCheckYet = false;
    });
    // Starts without connecting and passes false to the reconnect panel request.
    form.registerAnswer({1}, Answer::No, [this](ui::Control*, int) {
        form.sensorIntake.stopPreBLESearch();
        btPlayClickInner(nullptr);
        form.sensorIntake.requestReconnectSomePanel(false);
    });
}
