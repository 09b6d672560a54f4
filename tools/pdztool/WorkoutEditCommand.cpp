// pdztool workout edit FILE.pdzx --do "CMD; CMD" [--ftp N] [--sport S] [--playlist1 E,...]
//   [--playlist2 E,...] [--pdzp FILE] [--media DIR] [--out FILE]: runs the editor's operations
// on the first workout of a file and prints, after each command, the leg grid, the grid row
// of the edited leg, the three workout totals and both playlists. E is
// file:duration:start:max:bpm; --pdzp reads both playlists from a playlist file; --media
// probes the songs of a folder for auto-music.
// pdztool workout migrate DIR: rewrites the workouts below version 6 of a folder.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/StringUtilsDate.h"
#include "media/EditorPlaylists.h"
#include "media/MediaInfo.h"
#include "model/DisplayExercises.h"
#include "model/EditorOps.h"
#include "model/Exercises.h"
#include "model/LegGrid.h"
#include "tools/pdztool/Command.h"

namespace {

constexpr const char* kEditUsage =
    "usage: pdztool workout edit FILE.pdzx --do \"CMD; CMD\" [--ftp N] [--sport S] [--playlist1 E,...] "
    "[--playlist2 E,...] [--pdzp FILE] [--media DIR] [--out FILE]\n"
    "  E: file:duration:start:max:bpm\n"
    "  CMD: select S P L | leg-new [SECONDS] | leg-delete | merge | clear | loop-plus | loop-minus |\n"
    "       skip-first on|off | skip-last on|off | seq-prev | seq-next | seq-new | seq-delete | unloop |\n"
    "       fill-to-playlist | leg-to-end | leg-down-to-end | adjust-start [N] | p2-to-end [N] |\n"
    "       p2-down-to-end [N] | metronome | to-absolute | to-percent | climb VIDEO SECONDS |\n"
    "       auto-music [long] [imported] [begin] | video FILE SECONDS\n";

// Empty parts between separators are kept, and a trailing separator adds no empty part, so "a,,b,"
// gives "a", "", "b".
std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by)) parts.push_back(part);
    return parts;
}

// Removes only spaces and tabs; text that is all blanks gives "".
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool toInt(const std::string& text, int& value) {
    try {
        std::size_t used = 0;
        // Empty or non-numeric text throws and returns false. Trailing text such as "12x" also
        // returns false, although value has already been set to 12.
        value = std::stoi(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

bool toDouble(const std::string& text, double& value) {
    try {
        std::size_t used = 0;
        // Same rule as toInt: the whole text must be used, and exceptions become false.
        value = std::stod(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

// file:duration:start:max:bpm, the last three optional.
bool readPlaylist(const std::string& text, TPlayList& list) {
    // Stops at the first bad item, and the entries added before it stay in list.
    for (const std::string& item : split(text, ',')) {
        const std::vector<std::string> f = split(item, ':');
        // Each item needs a non-empty file name and a duration; fields past the fifth are ignored.
        if (f.size() < 2 || f[0].empty()) return false;
        double duration = 0, start = 0, max = 0;
        int bpm = 0;
        if (!toDouble(f[1], duration)) return false;
        if (f.size() > 2 && !toDouble(f[2], start)) return false;
        // max defaults to start plus duration, for example "a.mp3:200:10" gives start 10, duration
        // 200, max 210 and bpm 0.
        max = duration + start;
        if (f.size() > 3 && !toDouble(f[3], max)) return false;
        if (f.size() > 4 && !toInt(f[4], bpm)) return false;
        list.addEntry(f[0], start, duration, max, bpm);
    }
    return true;
}

std::string secs(double v) { return TStringUtils::getDurationStr(v); }

void printState(TExercise& ex, const editor::EditorPosition& pos, const TPlayList& one, const TPlayList& two,
                const editor::LegTextOptions& options, std::ostream& out) {
    // One output line per grid row, with cells separated by tabs.
    for (const editor::LegGridRow& row : editor::legGridRows(ex, options)) {
        out << "  ";
        for (std::size_t c = 0; c < row.cells.size(); ++c) out << (c ? "\t" : "") << row.cells[c];
        out << "\n";
    }
    // A course line is printed only for sequences that have a GPX file name.
    for (int s = 0; s < ex.sequenceList.count(); ++s)
        if (const TSequence* seq = ex.sequenceList[s]; !seq->gpxFilename.empty())
            out << "  course of " << seq->name << ": " << seq->gpxFilename << " from " << seq->gpxOffset << " s\n";
    // Shows the edited position together with the grid row it maps to, then the current position
    // and the three totals.
    out << "  edited: " << pos.editSeqNr << " " << pos.editLoopNr << " " << pos.editLegNr << ", row "
        << editor::legGridRow(ex, pos.editSeqNr, pos.editLoopNr, pos.editLegNr) << "\n";
    out << "  current: " << pos.curSeqNr << " " << pos.curLoopNr << " " << pos.curLegNr << "\n";
    out << "  totals: planned " << secs(pos.exerciseDurationPlanned) << ", real " << secs(pos.exerciseDurationReal)
        << ", rest " << secs(pos.exerciseDurationRest) << "\n";
    // A playlist with no entries prints "empty". Each entry shows start/duration, plus its bpm
    // when above 0.
    const auto list = [&out](const char* name, const TPlayList& l) {
        out << "  " << name << ":";
        if (l.empty()) out << " empty";
        for (const TPlayEntry* e : l) {
            out << " " << e->filename << " " << secs(e->startPos) << "/" << secs(e->duration);
            if (e->bpm > 0) out << " " << e->bpm << "bpm";
            out << ";";
        }
        out << "\n";
    };
    list("playlist1", one);
    list("playlist2", two);
}

// Keeps the state shared by all commands of one --do: the edit position, both playlists, the two
// skip boxes and the log, which the caller clears before each command.
struct EditSession {
    explicit EditSession(TExercise& workout) : ex(workout) {}

    TExercise& ex;
    editor::EditorPosition pos;
    TPlayList one;
    TPlayList two;
    // -1 when --ftp is absent.
    int ftp = -1;
    bool isRun = false;
    std::string sport = "Bike";
    // The songs auto-music chooses from (--media).
    std::vector<TKnownMedia> songs;
    bool skipFirstBox = false;
    bool skipLastBox = false;
    editor::EditorLog log;

    // False for an unknown command or wrong arguments.
    bool run(const std::vector<std::string>& w, std::string& result) {
        const std::string& c = w[0];
        // A missing word gives the fallback. Non-numeric text gives fallback - 1000000, so the
        // callers' lower-bound checks reject it; for example "leg-new x" gives -1000001, which
        // fails the check against -1.
        const auto arg = [&](std::size_t i, int fallback) {
            int v = fallback;
            if (w.size() > i && !toInt(w[i], v)) return fallback - 1000000;
            return v;
        };
        // Needs exactly three integers, and no range check is made here.
        if (c == "select" && w.size() == 4) {
            int s, p, l;
            if (!toInt(w[1], s) || !toInt(w[2], p) || !toInt(w[3], l)) return false;
            pos.editSeqNr = s;
            pos.editLoopNr = p;
            pos.editLegNr = l;
        } else if (c == "leg-new" || c == "seq-new") {
            const int seconds = arg(1, -1);
            if (seconds < -1) return false;
            editor::newLeg(ex, pos, c == "seq-new", seconds, -1);
        } else if (c == "leg-delete") {
            const auto r = editor::deleteEditedLeg(ex, pos, log);
            result = r.deleted ? (r.empty ? "empty workout" : "deleted") : "nothing deleted";
        } else if (c == "merge") {
            result = editor::mergeEditedLeg(ex, pos, log) ? "merged" : "nothing merged";
        } else if (c == "clear") {
            editor::clearWorkout(ex, pos);
        } else if (c == "loop-plus" || c == "loop-minus") {
            // The difference in seconds is truncated to a whole number for printing.
            const double diff = editor::changeLoops(
                ex, pos, c == "loop-plus" ? editor::LoopChange::Plus : editor::LoopChange::Minus, skipFirstBox,
                skipLastBox, log);
            result = "difference " + std::to_string(static_cast<long long>(diff)) + " s";
        } else if ((c == "skip-first" || c == "skip-last") && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
            const bool on = w[1] == "on";
            (c == "skip-first" ? skipFirstBox : skipLastBox) = on;
            const double diff = editor::changeLoops(
                ex, pos, c == "skip-first" ? editor::LoopChange::SkipFirst : editor::LoopChange::SkipLast,
                skipFirstBox, skipLastBox, log);
            result = "difference " + std::to_string(static_cast<long long>(diff)) + " s";
        } else if (c == "seq-prev" || c == "seq-next") {
            editor::selectSequence(ex, pos, c == "seq-next");
        } else if (c == "seq-delete") {
            const auto r = editor::deleteEditedSequence(ex, pos, log);
            result = r.deleted ? (r.empty ? "empty workout" : "deleted") : "nothing deleted";
        } else if (c == "unloop") {
            result = editor::unloopEditedSequence(ex, pos, log) ? "unlooped" : "nothing unlooped";
        } else if (c == "fill-to-playlist") {
            result = std::to_string(editor::fillLegsToPlaylist(ex, pos, one, two)) + " legs added";
        } else if (c == "leg-to-end" || c == "leg-down-to-end") {
            // Records the leg's duration before aligning. alignLegToPlaylistEnd is given no
            // position, so the change in duration is added to the totals here; a missing sequence
            // passes 0 loops.
            const TSequence* seq = editor::editedSequence(ex, pos);
            const TLeg* leg = editor::editedLeg(ex, pos);
            const double before = leg ? leg->duration : 0;
            int row = editor::legGridRow(ex, pos.editSeqNr, pos.editLoopNr, pos.editLegNr);
            const bool done = editor::alignLegToPlaylistEnd(ex, one, two, row, seq ? seq->loops : 0,
                                                            c == "leg-down-to-end", false);
            if (done && leg) pos.addToTotals(leg->duration - before);
            result = done ? "aligned" : "nothing aligned";
        } else if (c == "adjust-start") {
            // With no argument the index is the last entry of playlist two, count - 1.
            // "adjust-start 1" gives 0, and "adjust-start 0" gives -1, which is still accepted.
            int index = arg(1, two.count()) - 1;
            if (index < -1) return false;
            result = editor::adjustPlaylistStart(two, index, false) ? "adjusted" : "nothing adjusted";
        } else if (c == "p2-to-end" || c == "p2-down-to-end") {
            int index = arg(1, two.count()) - 1;
            if (index < -1) return false;
            result = editor::setPlaylistToNextEnd(two, one, index, c == "p2-down-to-end", false) ? "aligned"
                                                                                                : "nothing aligned";
        } else if (c == "metronome") {
            editor::fillPlaylistWithMetronome(ex, one, editor::metronomeFolder("programData"));
        } else if (c == "to-absolute") {
            // ratioExercise is switched only when the conversion reports success, and the grid
            // options pick the new value up at the next print.
            if (editor::convertLegPercentToAbsolute(ex, ftp, isRun, log)) ex.ratioExercise = false;
        } else if (c == "to-percent") {
            if (editor::convertLegAbsoluteToPercent(ex, ftp, isRun, log)) ex.ratioExercise = true;
        } else if (c == "climb" && w.size() == 3) {
            int seconds;
            if (!toInt(w[2], seconds)) return false;
            result = editor::generateStrengthClimb(ex, two, w[1], seconds, pos, log) ? "climb" : "unchanged";
        } else if (c == "auto-music") {
            // Any word other than long, imported or begin fails the command.
            bool longWorkout = false, imported = false, atBegin = false;
            for (std::size_t i = 1; i < w.size(); ++i) {
                if (w[i] == "long") longWorkout = true;
                else if (w[i] == "imported") imported = true;
                else if (w[i] == "begin") atBegin = true;
                else return false;
            }
            // Songs are empty unless --media was given. Playlist one is filled against every leg
            // of the workout.
            const TLegList legs = ex.getAllLegs();
            result = one.autoFillPlaylist(songs, legs, 0, atBegin, sport, imported, longWorkout)
                         ? "autoFillPlaylist: successful"
                         : "not enough songs";
        } else if (c == "video" && w.size() == 3) {
            double seconds = 0;
            if (!toDouble(w[2], seconds)) return false;
            // The workout's total duration is passed along with the given seconds, and the count
            // of resulting entries is reported.
            result = std::to_string(editor::fillWithVideo(one, w[1], seconds, ex.getDuration())) + " entries";
        } else {
            return false;
        }
        return true;
    }
};

// The songs of a folder with their lengths and beats, by name.
std::vector<TKnownMedia> probeSongs(const std::string& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    // The error_code form stops the walk at the first error instead of throwing.
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && media::isAudioFile(it->path().string())) files.push_back(it->path().string());
    // Sorted by path so songs are offered in a stable order.
    std::sort(files.begin(), files.end());
    std::vector<TKnownMedia> songs;
    for (const std::string& f : files) {
        const media::MediaFacts facts = media::readMediaFacts(f);
        // Files whose length reads as zero or below are left out.
        if (facts.seconds > 0) songs.push_back({facts.file, facts.seconds, facts.bpm, facts.title});
    }
    return songs;
}

int runWorkoutEdit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string file, commands, outFile, list1, list2, pdzp, mediaDir;
    std::string sport = "Bike";
    int ftp = -1;
    // Options taking a value need one more argument. The first argument not starting with "--" is
    // the file, and anything else is a usage error.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--do" && hasValue) commands = args[++i];
        else if (a == "--out" && hasValue) outFile = args[++i];
        else if (a == "--playlist1" && hasValue) list1 = args[++i];
        else if (a == "--playlist2" && hasValue) list2 = args[++i];
        else if (a == "--pdzp" && hasValue) pdzp = args[++i];
        else if (a == "--media" && hasValue) mediaDir = args[++i];
        else if (a == "--sport" && hasValue) sport = args[++i];
        else if (a == "--ftp" && hasValue) {
            if (!toInt(args[++i], ftp)) {
                err << kEditUsage;
                return pdztool::kUsage;
            }
        } else if (file.empty() && a.rfind("--", 0) != 0) {
            file = a;
        } else {
            err << kEditUsage;
            return pdztool::kUsage;
        }
    }
    if (file.empty() || commands.empty()) {
        err << kEditUsage;
        return pdztool::kUsage;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        err << "pdztool workout edit: no such file " << file << "\n";
        return pdztool::kNotFound;
    }
    TExerciseList list(true);
    // Only the first workout is edited, and it is reached through a reference into list.
    if (!list.read(file, "en", "", "", "", "", "All") || list.count() == 0) {
        err << "pdztool workout edit: " << file << " holds no workout\n";
        return pdztool::kFailed;
    }
    TExercise& ex = *list[0];
    EditSession session{ex};
    // The inline playlists are read before --pdzp, whose entries are added after them.
    if ((!list1.empty() && !readPlaylist(list1, session.one)) || (!list2.empty() && !readPlaylist(list2, session.two))) {
        err << "pdztool workout edit: bad playlist entry\n" << kEditUsage;
        return pdztool::kUsage;
    }
    if (!pdzp.empty()) {
        // Opening fills playlist one and returns the second playlist; a non-empty readResult is
        // taken as failure.
        std::unique_ptr<TPlayList> second = session.one.open(pdzp, "", "", "", "", "EN");
        if (!session.one.readResult.empty()) {
            err << "pdztool workout edit: " << pdzp << ": " << session.one.readResult << "\n";
            return pdztool::kFailed;
        }
        while (second && !second->empty()) session.two.add(second->extract(0));
    }
    if (!mediaDir.empty()) {
        if (!std::filesystem::is_directory(mediaDir, ec)) {
            err << "pdztool workout edit: no such folder " << mediaDir << "\n";
            return pdztool::kNotFound;
        }
        session.songs = probeSongs(mediaDir);
        out << "songs: " << session.songs.size() << "\n";
    }
    session.ftp = ftp;
    session.sport = sport;
    // Whether the workout is a run is decided from the workout itself and whether --sport is
    // "Run".
    session.isRun = editor::isRunWorkout(&ex, sport == "Run");
    // Sets the starting edit and current positions from the workout before the first print.
    session.pos.startFrom(ex);
    // Both skip boxes start from the first sequence's flags and are false for a workout with no
    // sequences.
    session.skipFirstBox = !ex.sequenceList.empty() && ex.sequenceList[0]->skipFirstLeg;
    session.skipLastBox = !ex.sequenceList.empty() && ex.sequenceList[0]->skipLastLeg;
    // Built anew for each print because to-absolute and to-percent change ratioExercise.
    const auto options = [&] {
        editor::LegTextOptions o;
        o.isRun = session.isRun;
        o.ratio = ex.ratioExercise;
        return o;
    };
    out << "start\n";
    printState(ex, session.pos, session.one, session.two, options(), out);
    // Commands are split on ';' and trimmed, and blank ones are skipped. Words are split on single
    // spaces with empty words dropped, so repeated spaces are fine.
    for (const std::string& raw : split(commands, ';')) {
        const std::string command = trim(raw);
        if (command.empty()) continue;
        std::vector<std::string> words;
        for (const std::string& w : split(command, ' '))
            if (!w.empty()) words.push_back(w);
        out << "> " << command << "\n";
        std::string result;
        session.log.clear();
        // The first failing command stops the run, so later commands are not run and no file is
        // written.
        if (!session.run(words, result)) {
            err << "pdztool workout edit: unknown command " << command << "\n" << kEditUsage;
            return pdztool::kUsage;
        }
        for (const std::string& line : session.log) out << "  log: " << line << "\n";
        if (!result.empty()) out << "  " << result << "\n";
        printState(ex, session.pos, session.one, session.two, options(), out);
    }
    if (!outFile.empty()) {
        // The workout is saved under the new name as the first workout in that file.
        ex.filename = outFile;
        ex.nrInFile = 0;
        try {
            ex.saveAs("", "", "", "");
        } catch (const std::exception& e) {
            err << "pdztool workout edit: " << e.what() << "\n";
            return pdztool::kFailed;
        }
        out << "written: " << outFile << "\n";
    }
    return pdztool::kOk;
}

int runWorkoutMigrate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) {
        err << "usage: pdztool workout migrate DIR\n";
        return pdztool::kUsage;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(args[0], ec)) {
        err << "pdztool workout migrate: no such folder " << args[0] << "\n";
        return pdztool::kNotFound;
    }
    std::vector<std::string> files;
    // Only .pdzx files are collected, at any depth, and they are sorted below for a stable order.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(args[0], ec))
        if (entry.is_regular_file() && entry.path().extension() == ".pdzx") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    TDisplayExerciseList library(true);
    for (const std::string& f : files) {
        TExerciseList read(false);
        read.read(f, "en", "", "", "", "", "All");
        for (int i = 0; i < read.count(); ++i) {
            auto* entry = new TDisplayExercise();
            entry->exerciseOnly = TDisplayExercisePtr(read[i]);
            library.add(entry);
        }
    }
    editor::EditorLog log;
    // Returns early with a zero report when no workout is below version 6.
    if (library.getVersionLower6Count(false) == 0) {
        out << "0 tried, 0 left below version 6\n";
        return pdztool::kOk;
    }
    // Each workout is saved in place through the callback, and progress lines are printed as the
    // migration goes. n is the count tried.
    const int n = editor::migrateExercises(
        library, [](TExercise& ex) { ex.saveAs("", "", "", ""); },
        [&out](int count, int total) { out << editor::migrationProgressText(count, total) << "\n"; }, log);
    for (const std::string& line : log) out << "log: " << line << "\n";
    out << n << " tried, " << library.getVersionLower6Count(false) << " left below version 6\n";
    // Any log line makes the exit status a failure.
    return log.empty() ? pdztool::kOk : pdztool::kFailed;
}

// The && means the migrate command is registered only when registering edit returned true.
const bool registered = pdztool::registerCommand({"workout edit",
                                                  "workout edit FILE.pdzx --do \"CMD; CMD\" [--ftp N] [--sport S] "
                                                  "[--playlist1 E,...] [--playlist2 E,...] [--pdzp FILE] "
                                                  "[--media DIR] [--out FILE]",
                                                  &runWorkoutEdit}) &&
                        pdztool::registerCommand({"workout migrate", "workout migrate DIR", &runWorkoutMigrate});

}  // namespace
