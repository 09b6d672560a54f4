// The maintainer tool of the debug page: from the master copies of the downloadable workouts
// ("freeMedia") it makes their audio-only, video-only and no-media variants, gives every
// workout its code, fills missing course descriptions and collects download-list entries for
// the files the download list lacks.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

#include "core/Clock.h"
#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsText.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/settings/SupportMail.h"
#include "mainform/shell/PedalzonF.h"
#include "media/PlayList.h"
#include "model/DownloadListEntry.h"
#include "model/ExerciseCodes.h"
#include "model/Exercises.h"
#include "model/SpeedCalculator.h"

namespace fs = std::filesystem;

namespace mainform::support {

namespace {

// Workouts whose code is one of these are skipped by every pass.
const std::set<std::string> kNeverProcessed = {"metro", "music", "video"};
// Workouts with one of these codes get no no-media variant and no list entry for one. Existing
// no-media files are still completed.
const std::set<std::string> kNoNoMediaVariant = {"eq1dg", "nccey", "e8j4o", "swim1", "swim2", "swim3"};

// Every ".pdzx" below the folder, sorted.
std::vector<std::string> workoutFiles(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    // Errors while walking the folder end the walk quietly with what has been found so far. A
    // missing folder gives an empty list.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".pdzx") files.push_back(it->path().string());
    }
    // Sorting makes the processing order, the log and the entry order the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The file names of the download list's entries, with "/" separators.
std::vector<std::string> listedFiles(const std::string& dlst) {
    std::ifstream in(dlst, std::ios::binary);
    // A missing list file reads as empty text, which gives no names, so every file then counts as
    // unlisted.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    const std::string open = "<filename>", close = "</filename>";
    // This is a plain text scan for the tag pair. A tag with no closing tag ends the scan. For
    // example, "<filename>a\b.pdzx</filename>" gives "a/b.pdzx".
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        at += open.size();
        const std::size_t end = text.find(close, at);
        if (end == std::string::npos) break;
        std::string name = text.substr(at, end - at);
        std::replace(name.begin(), name.end(), '\\', '/');
        names.push_back(name);
        at = end;
    }
    return names;
}

class Adjuster {
public:
    Adjuster(TPedalzonF& form, const std::string& source) : form_(form), source_(TFileUtils::adjustDir(source)) {}

    // The codes file is written only after all three passes have finished. An exception in any
    // pass leaves it unwritten and returns no entries.
    std::vector<std::string> run() {
        const std::string dataDir = TFileUtils::adjustDir(form_.appPathRef);
        listed_ = listedFiles(dataDir + "downloads/Pedalzon.dlst");
        const std::string codesFile = dataDir + "exerciseCodes.txt";
        codes_.readList(codesFile);
        passA();
        passOther("freeVideo", "B");
        passOther("freeAudio", "C");
        codes_.writeList(codesFile);
        form_.workoutLibrary.updateExerciseList = true;
        return std::move(entries_);
    }

private:
    struct Workout {
        // The exercise pointer points into this list, so the list is kept alive alongside it.
        std::unique_ptr<TExerciseList> list;
        TExercise* ex = nullptr;
    };

    // The path with the media folder word after the source folder swapped.
    std::string swap(const std::string& path, const std::string& from, const std::string& to) const {
        // The search for "/from/" starts at the last character of the source folder, so a
        // separator that ends that folder can match. Example: with source "/m/" and "freeMedia"
        // swapped for "freeAudio", "/m/freeMedia/x.pdzx" becomes "/m/freeAudio/x.pdzx".
        std::size_t at = path.find("/" + from + "/", path.compare(0, source_.size(), source_) == 0 ? source_.size() - 1 : 0);
        if (at == std::string::npos) {
            // Fallback: the first plain occurrence anywhere in the path. If there is none, the
            // path is returned unchanged.
            at = path.find(from);
            if (at == std::string::npos) return path;
            return path.substr(0, at) + to + path.substr(at + from.size());
        }
        return path.substr(0, at + 1) + to + path.substr(at + 1 + from.size());
    }

    Workout open(const std::string& path) {
        Workout w{std::make_unique<TExerciseList>(true), nullptr};
        w.list->read(path, "EN", form_.appPath, form_.appPathRef, form_.externalDevice1, form_.externalDevice2, "All");
        // Only the first exercise of the file is used. A file that yields none stops the whole run
        // with this exception.
        if (w.list->count() == 0) throw std::runtime_error("Can't read workout " + path);
        w.ex = (*w.list)[0];
        return w;
    }

    void save(TExercise& ex) {
        fs::create_directories(fs::path(ex.filename).parent_path());
        ex.saveAs(form_.appPath, form_.appPathRef, form_.externalDevice1, form_.externalDevice2);
    }

    // Steps 2 and 3 on an opened workout: the code when it has none, the course description.
    void complete(TExercise& ex, const std::string& code, bool bikeOnly) {
        // An existing code is never replaced; a new one is written to the file at once.
        if (ex.code.empty()) {
            ex.code = code;
            save(ex);
        }
        // A description is made only when none exists and the workout has GPX parts. For variants
        // (bikeOnly), it is also made only for bike workouts.
        if (!ex.description.empty() || !ex.containsGPXParts() || (bikeOnly && !ex.isBike())) return;
        std::unique_ptr<TMySpeedCalculator> speed;
        // The speed calculator is optional. A missing factory or an empty result passes null to
        // the GPX reader.
        if (form_.workoutLibrary.createSpeedCalculator) speed = form_.workoutLibrary.createSpeedCalculator().value_or(nullptr);
        ex.readGPXData(0, false, speed.get(), false, -1);
        const std::string german = ex.getGPXInfoStr(form_.myFormatSettings, "DE", 0, 0, true);
        const std::string english = ex.getGPXInfoStr(form_.myFormatSettings, "EN", 0, 0, true);
        // German and English texts are both stored for translation, and English becomes the plain
        // description.
        ex.descriptionTrans.setText(german, "DE");
        ex.descriptionTrans.setText(english, "EN");
        ex.description = english;
        save(ex);
    }

    void completeFile(const std::string& path, const std::string& code, bool bikeOnly) {
        Workout w = open(path);
        complete(*w.ex, code, bikeOnly);
    }

    // The audio-only (audio) or video-only variant of F at target.
    void createMediaVariant(const std::string& f, const std::string& target, const std::string& word, bool audio) {
        Workout w = open(f);
        TExercise& ex = *w.ex;
        ex.filename = target;
        // Opening the playlist gives the first list and, when present, a second one. The audio
        // variant keeps only the first, and the video variant keeps only the second.
        if (!ex.playlist.empty()) {
            TPlayList first;
            std::unique_ptr<TPlayList> second = first.open(ex.playlist, form_.appPath, form_.appPathRef,
                                                           form_.externalDevice1, form_.externalDevice2, "EN");
            if (audio && second) second->clear();
            if (!audio) first.clear();
            // The playlist moves to the variant's media folder, so the variant does not overwrite
            // the master's playlist.
            ex.playlist = swap(ex.playlist, "freeMedia", word);
            mlog::info("Create " + ex.playlist);
            fs::create_directories(fs::path(ex.playlist).parent_path());
            first.saveAs(ex.playlist, form_.appPath, form_.appPathRef, form_.externalDevice1, form_.externalDevice2,
                         second.get());
        }
        ex.containsAudio = audio;
        ex.containsVideo = !audio;
        mlog::info("Create " + target);
        save(ex);
    }

    void createNoMedia(const std::string& base, const std::string& target) {
        Workout w = open(base);
        TExercise& ex = *w.ex;
        ex.filename = target;
        // The no-media variant drops its playlist entirely and is marked as having neither audio
        // nor video.
        ex.playlist.clear();
        ex.containsAudio = ex.containsVideo = false;
        mlog::info("Create " + target);
        save(ex);
    }

    bool isListed(const std::string& path) const {
        // A file counts as listed when a name equals its full path or ends with its path below the
        // source folder. Example: with source "/m/", "/m/freeAudio/x.pdzx" matches the listed name
        // "d/freeAudio/x.pdzx".
        const std::string relative = "/" + path.substr(path.compare(0, source_.size(), source_) == 0 ? source_.size() : 0);
        return std::any_of(listed_.begin(), listed_.end(), [&](const std::string& name) {
            return name == path || (name.size() >= relative.size() &&
                                    name.compare(name.size() - relative.size(), relative.size(), relative) == 0);
        });
    }

    void addEntry(const std::string& path) {
        // Missing files and files already in the download list give no entry, so a second run adds
        // only files that are new.
        if (!exists(path) || isListed(path)) return;
        mlog::info("Dlst " + path);
        Workout w = open(path);
        TDownloadEntryMedia media;
        // The media file names are taken only when the playlist file exists; otherwise the entry
        // is written with empty media lists.
        if (!w.ex->playlist.empty() && exists(w.ex->playlist)) {
            TPlayList first;
            std::unique_ptr<TPlayList> second = first.open(w.ex->playlist, form_.appPath, form_.appPathRef,
                                                           form_.externalDevice1, form_.externalDevice2, "EN");
            for (const TPlayEntry* e : first) media.playList1.push_back(e->filename);
            if (second)
                for (const TPlayEntry* e : *second) media.playList2.push_back(e->filename);
        }
        TDownloadEntryFolders folders{form_.appPath, form_.appPathRef, form_.externalDevice1, form_.externalDevice2};
        writeDownloadListEntry(&entries_, *w.ex, media, folders, true, core::Clock::now());
    }

    void passA() {
        const std::vector<std::string> files = workoutFiles(source_ + "freeMedia");
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string& f = files[i];
            mlog::info("Check for " + f);
            Workout w = open(f);
            // The code check comes after opening, because the skip list is keyed by the workout's
            // code, not by its file name.
            if (kNeverProcessed.count(w.ex->code)) continue;
            // A master without a code gets a new five-character code from the code list, keyed by
            // its path.
            const std::string code = w.ex->code.empty() ? codes_.getCode(f, 5) : w.ex->code;
            // The master gets its description whatever its sport. The variants below use the
            // bike-only rule.
            complete(*w.ex, code, false);
            const bool noMediaVariant = !kNoNoMediaVariant.count(code);
            const std::string fa = swap(f, "freeMedia", "freeAudio");
            const std::string fv = swap(f, "freeMedia", "freeVideo");
            const std::string fn = swap(f, "freeMedia", "noMedia");
            if (exists(fa))
                completeFile(fa, code, true);
            else
                createMediaVariant(f, fa, "freeAudio", true);
            if (exists(fv))
                completeFile(fv, code, true);
            else
                createMediaVariant(f, fv, "freeVideo", false);
            if (exists(fn))
                completeFile(fn, code, true);
            else if (noMediaVariant)
                createNoMedia(f, fn);
            // Entries come in the order audio, master, video, with the no-media entry last when
            // allowed.
            for (const std::string& path : {fa, f, fv}) addEntry(path);
            if (noMediaVariant) addEntry(fn);
            mlog::info("Done A " + std::to_string(i + 1) + "-" + std::to_string(files.size()));
            // Lets the UI handle pending messages between workouts during this long run.
            TPedalzonF::processMessages();
        }
    }

    // Pass B (video-only) or C (audio-only): workouts without a master copy.
    void passOther(const std::string& word, const std::string& pass) {
        const std::vector<std::string> files = workoutFiles(source_ + word);
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string& v = files[i];
            // A file that has a master copy was handled by pass A and is skipped here.
            if (exists(swap(v, word, "freeMedia"))) continue;
            Workout w = open(v);
            if (kNeverProcessed.count(w.ex->code)) continue;
            mlog::info("Check for " + v);
            const std::string code = w.ex->code.empty() ? codes_.getCode(v, 5) : w.ex->code;
            complete(*w.ex, code, true);
            const bool noMediaVariant = !kNoNoMediaVariant.count(code);
            const std::string fn = swap(v, word, "noMedia");
            if (exists(fn))
                completeFile(fn, code, true);
            else if (noMediaVariant)
                createNoMedia(v, fn);
            addEntry(v);
            if (noMediaVariant) addEntry(fn);
            mlog::info("Done " + pass + " " + std::to_string(i + 1) + "-" + std::to_string(files.size()));
            TPedalzonF::processMessages();
        }
    }

    TPedalzonF& form_;
    const std::string source_;
    TMyCodeList codes_{true};
    std::vector<std::string> listed_;
    std::vector<std::string> entries_;
};

}  // namespace

std::vector<std::string> adjustExercises(TPedalzonF& form, const std::string& sourceFolder) {
    return Adjuster(form, sourceFolder).run();
}

bool setMaintainerFolder(TPedalzonF& form, const std::string& folder) {
    std::error_code ec;
    // An empty name or a path that is not a directory is refused, and nothing changes.
    const bool ok = !folder.empty() && fs::is_directory(folder, ec);
    if (!ok) {
        mlog::error("Maintainer folder not found: " + folder);
        return false;
    }
    supportState(form).maintainerFolder = folder;
    if (ui::Control* button = form.findChild("btAdjustExercises")) {
        button->visible = true;
        // The handler keeps a reference to the form, so the button must not outlive it.
        button->onClick = [&form](ui::Control*) { btAdjustExercisesClick(form); };
    }
    mlog::info("Maintainer folder: " + folder);
    return true;
}

void btAdjustExercisesClick(TPedalzonF& form) {
    const std::string folder = supportState(form).maintainerFolder;
    if (folder.empty()) return;
    form.showHourglass();
    // Clears the clipboard first, so entries from an earlier run cannot be pasted by mistake.
    TStringUtils::toClipboard({}, true);
    try {
        const std::vector<std::string> entries = adjustExercises(form, folder);
        // The clipboard and the notice are used only when the run produced new list entries.
        if (!entries.empty()) {
            TStringUtils::toClipboard(entries, true);
            form.showInfo(translation::get(2032, "Get workout entry for Download-dlst-File from Clipboard"),
                          mtInformation);
        }
    } catch (const std::exception& e) {
        mlog::exception("Adjust Exercises", e);
        form.showInfo(e.what(), mtError);
    }
    // Runs after success or a caught error, so the hourglass is always hidden again.
    if (ui::Control* riding = form.findChild("pExercise")) riding->visible = false;
    myResizeDebug(form);
    form.hideHourglass();
}

}  // namespace mainform::support
