// The crash journal of a ride: a text file appended while the ride runs, from
// which a ride interrupted by a crash is rebuilt.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "core/Clock.h"
#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtilsText.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"

namespace {

// Keeps a crash journal for a ride. The writer appends CRLF-ended, '|'-separated lines to a text
// file as the ride runs, each line opened by a kind letter. After a crash, replay rebuilds laps,
// entries, course points and workout state from those lines. Three header lines come first (the
// journal's save name, the exercise's save name, and an S line with the start time and course
// rider), and replay reads entries from the fourth line on. appendToCrashFile keeps cursors so
// each call writes only what is new, and replay sets the same cursors so appending can go on;
// where both locks are held, lock() is taken before crashFileMutex_.
constexpr char kCrLf[] = "\r\n";
// Room for a clock change during a ride when entry times are checked against
// the time since its start.
constexpr std::int64_t kClockChangeMs = 2 * 3600 * 1000;
// Damaged lines logged one by one; the rest are counted.
constexpr int kLoggedSkips = 20;

// Decimal text in the ride's format settings, so replay must read it with matching settings for
// strToFloat to accept it.
std::string dec(double v, const TFormatSettings& fs) { return core::floatToStr(v, fs); }

// One letter before the number, e.g. tagged('W', 250) gives "W250"; tagInt drops the first
// character again without checking which letter it was.
std::string tagged(char tag, std::int64_t v) { return std::string(1, tag) + std::to_string(v); }

// Lowercase text that isTrueText reads back.
const char* boolText(bool b) { return b ? "true" : "false"; }

// The date, and the time unless it is exactly midnight.
std::string dateTimeText(TDateTime t, const TFormatSettings& fs) {
    const core::DateTimeParts parts = core::decodeDateTime(t);
    std::string out = core::formatDateTime(fs.longDateFormat, t, fs);
    // Any nonzero part keeps the time, so 00:00:00.001 still writes it; only a value of exactly
    // midnight gives the date alone.
    if (parts.hour != 0 || parts.minute != 0 || parts.second != 0 || parts.millisecond != 0) {
        out += ' ';
        core::appendDateTime(out, fs.longTimeFormat, t, fs);
    }
    return out;
}

// Letters, digits and "-" of the rider id.
std::string journalNameOf(const std::string& riderID) {
    std::string name;
    // Every other character is dropped, e.g. "ab_c.1" gives "abc1".
    for (char c : riderID) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') name += c;
    }
    return name;
}

// Targets are checked first, so a target is written as T even when it is also a pause. The field
// counts, 11 for T, 12 for P and 13 for V, are what replay tells newer lines from older ones by.
std::string valueLine(const TTrainingValue& v, const TFormatSettings& fs) {
    std::string line;
    if (v.isTarget) {
        // The target distance is rounded to a whole number and carries a D tag, like the planned
        // duration before it; replay tells them apart only by position.
        line = "T|" + tagged('W', v.watt) + "|" + tagged('W', v.wattEnd) + "|" + tagged('R', v.rpm) + "|" +
               tagged('B', v.bpm) + "|" + tagged('C', v.climb) + "|" + tagged('M', v.milliseconds) + "|" +
               tagged('E', v.millisecondsEnd) + "|" + tagged('D', v.durationPlanned) + "|" +
               tagged('D', core::roundHalfEven(v.distance)) + "|" + v.reason;
    } else if (v.isPause) {
        line = "P|" + tagged('W', v.watt) + "|" + tagged('R', v.rpm) + "|" + tagged('B', v.bpm) + "|" +
               tagged('L', v.balance) + "|" + tagged('C', v.core) + "|" + tagged('H', v.coreHsi) + "|" +
               tagged('S', v.smo2) + "|D" + dec(v.distance, fs) + "|" + tagged('M', v.milliseconds) + "|" +
               tagged('E', v.millisecondsEnd) + "|" + v.reason;
    } else {
        // An entry with no end time (0) writes its start time as end, so replay sees a zero-length
        // span instead of an end before the start, which it would skip.
        line = "V|" + tagged('W', v.watt) + "|" + tagged('R', v.rpm) + "|" + tagged('B', v.bpm) + "|" +
               tagged('L', v.balance) + "|" + tagged('C', v.core) + "|" + tagged('H', v.coreHsi) + "|" +
               tagged('S', v.smo2) + "|" + tagged('C', v.climb) + "|D" + dec(v.distance, fs) + "|" +
               tagged('M', v.milliseconds) + "|" +
               tagged('E', v.millisecondsEnd == 0 ? v.milliseconds : v.millisecondsEnd) + "|" + v.reason;
    }
    return line;
}

// The part index goes out bare so replay can open a new part list when it meets the next index;
// latitude, longitude and elevation are written as their stored text.
std::string pointLine(std::int32_t part, const TTrainingGPXValue& p, const TFormatSettings& fs) {
    return "G|" + std::to_string(part) + "|" + p.lat + "|" + p.lon + "|" + p.eleStr + "|" +
           tagged('W', p.power) + "|" + tagged('R', p.cadence) + "|" + tagged('B', p.heartrate) + "|" +
           tagged('L', p.balance) + "|" + tagged('C', p.core) + "|" + tagged('H', p.coreHsi) + "|" +
           tagged('S', p.smo2) + "|" + dateTimeText(p.time, fs) + "|D" + dec(p.distance, fs);
}

// A tagged field: its tag dropped, the rest read.
std::int32_t tagInt(const std::string& field) {
    // An empty field throws EConvertError instead of taking a substring from position 1 of
    // nothing.
    if (field.empty()) throw EConvertError("empty field");
    return core::strToInt(std::string_view(field).substr(1));
}

double tagDec(const std::string& field, const TFormatSettings& fs) {
    if (field.empty()) throw EConvertError("empty field");
    return core::strToFloat(std::string_view(field).substr(1), fs);
}

// "true" in any letter case.
bool isTrueText(const std::string& text) {
    static const char kTrue[] = "true";
    // Only four-character text can match, so " true" or "True1" give false; only ASCII capitals
    // are folded.
    if (text.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != kTrue[i]) return false;
    }
    return true;
}

// The lap's rounded averages from its sums and counts.
void refreshLapAverages(TLap& lap) {
    // A count of 0 gives 0 instead of dividing by zero; e.g. a sum of 600 over 4 samples gives
    // 150.
    const auto mean = [](std::int64_t sum, std::int64_t count) {
        return count > 0 ? core::roundHalfEvenInt(static_cast<double>(sum) / static_cast<double>(count)) : 0;
    };
    lap.lapBPM = mean(lap.bpm, lap.bpmCount);
    lap.lapRPM = mean(lap.rpm, lap.rpmCount);
    lap.lapWatt = mean(lap.watt, lap.wattCount);
    lap.lapBalance = mean(lap.balance, lap.balanceCount);
    lap.lapCore = mean(lap.core, lap.coreCount);
    lap.lapCoreHSI = mean(lap.coreHSI, lap.coreHSICount);
    lap.lapSmo2 = mean(lap.smo2, lap.smo2Count);
}

}  // namespace

// ---- Writer ---------------------------------------------------------------------------

std::string TTraining::getCrashFilename() const {
    // The name is replaced or cleared under crashFileMutex_ by init, replay and delete, so it is
    // read under it too.
    std::lock_guard<std::mutex> journal(crashFileMutex_);
    return crashFilename;
}

// Opens, appends and closes on each call. Without O_CREAT a missing file makes open fail, so
// appendToCrashFile checks for that case first and recreates the file.
bool TTraining::appendCrashText(const std::string& text) {
    // The caller holds crashFileMutex_.
    try {
        if (crashFilename.empty()) throw std::runtime_error("no crash file");
        // writeFaultFor is asked first with the byte count, and a nonzero result is used as the
        // errno of the error, with nothing written.
        if (const int fault = TFileUtils::writeFaultFor(crashFilename, text.size()))
            throw std::system_error(fault, std::generic_category(), "cannot write");
        const int fd = ::open(crashFilename.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open");
        std::size_t done = 0;
        // write may take fewer bytes than asked, so the loop goes on from done; EINTR retries the
        // same rest.
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                const int err = errno;
                ::close(fd);
                throw std::system_error(err, std::generic_category(), "cannot write");
            }
            done += static_cast<std::size_t>(n);
        }
        if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), "cannot write");
        return true;
    } catch (const std::exception& e) {
        mlog::info(std::string("ignore crash file write error: ") + e.what() + " " + crashFilename);
        if (!crashFilename.empty()) crashFileLost(e.what());
        return false;
    }
}

void TTraining::crashFileLost(const std::string& problem) {
    // Reported once; later losses stay silent until initCrashFile or replay clear
    // crashFileLostTold_.
    if (crashFileLostTold_) return;
    crashFileLostTold_ = true;
    if (onCrashFileLost) onCrashFileLost(crashFilename, problem);
}

bool TTraining::recreateCrashFile() {
    try {
        // Writes the kept header lines into a new file, making the folder first if needed. On
        // failure, the loss is reported and the cursors stay.
        TFileUtils::checkDirSequence(TFileUtils::getPath(crashFilename));
        TFileUtils::writeFile2(crashFilename, crashFileHeader_);
    } catch (const std::exception& e) {
        mlog::info(std::string("Can´t recreate crash file ") + crashFilename + ": " + e.what());
        crashFileLost(e.what());
        return false;
    }
    mlog::info("crash file recreated: " + crashFilename);
    // All cursors go back to the start, so the next walk in appendToCrashFile writes the whole
    // ride again from lap 0 and the first course point.
    crashFileAnchor_ = nullptr;
    crashFileMarkedLap_ = -1;
    crashFileLastStoredLap = 0;
    crashFileLastStoredValue = 0;
    crashFileLastStoredGPXList = 0;
    crashFileLastStoredGPXEntry = 0;
    return true;
}

// Creates the journal with its three header lines, then appends what the ride already holds.
// Folder and header errors propagate to the caller. An error in that first append is logged,
// clears the name and returns false.
bool TTraining::initCrashFile(bool doCrashFileStoring, bool simpleExercise, const std::string& path,
                              std::int32_t useOfGPXData, std::unique_ptr<TWorkoutInfo> workoutInfo,
                              const std::string& appPath, const std::string& programData,
                              const std::string& externalDevice1, const std::string& externalDevice2) {
    auto guard = lock();
    // With storing off, the name is empty, so every later append only logs "no crash file" and
    // returns false.
    if (!doCrashFileStoring) {
        std::lock_guard<std::mutex> journal(crashFileMutex_);
        crashFilename.clear();
        return false;
    }
    // Errors in making the folder or writing the first lines reach the caller.
    const std::string folder = TFileUtils::adjustFilenameToOS(path);
    TFileUtils::checkDirSequence(folder);
    const std::string name = TFileUtils::adjustDir(folder) + journalNameOf(riderID) + ".pdzt.tmp";
    {
        std::lock_guard<std::mutex> journal(crashFileMutex_);
        // Replay takes the S line from index 2 and reads entries from index 3, so these three
        // lines must stay in this order.
        std::vector<std::string> header{
            TStringUtils::getSaveFilename(name, appPath, programData, externalDevice1, externalDevice2),
            simpleExercise ? std::string()
                           : TStringUtils::getSaveFilename(exerciseFilename, appPath, programData, externalDevice1,
                                                           externalDevice2),
            "S|" + dateTimeText(started, myFormatSettings) + "|" + std::to_string(useOfGPXData)};
        TFileUtils::writeFile2(name, header);
        // Kept for recreateCrashFile; the cursors start over because the new file holds no entries
        // yet.
        crashFileHeader_ = std::move(header);
        crashFileLostTold_ = false;
        crashFilename = name;
        crashFileAnchor_ = nullptr;
        crashFileMarkedLap_ = -1;
        crashFileLastStoredLap = 0;
        crashFileLastStoredValue = 0;
        crashFileLastStoredGPXList = 0;
        crashFileLastStoredGPXEntry = 0;
    }
    // crashFileMutex_ was released above because appendToCrashFile locks it itself, and a
    // std::mutex cannot be locked twice by one thread.
    try {
        appendToCrashFile(workoutInfo.get());
    } catch (const std::exception& e) {
        mlog::info(std::string("initCrashFile-Error: ") + e.what());
        std::lock_guard<std::mutex> journal(crashFileMutex_);
        crashFilename.clear();
        return false;
    }
    return true;
}

// Both locks are held for the whole walk, and each lap list's own lock is held while that list is
// read, so entries cannot change between being chosen and being written.
void TTraining::appendToCrashFile(const TWorkoutInfo* workoutInfo) {
    auto guard = lock();
    std::lock_guard<std::mutex> journal(crashFileMutex_);
    const TFormatSettings& fs = myFormatSettings;
    std::string text;
    // Gone with its folder: written anew, the whole ride with it.
    if (!crashFilename.empty() && !crashFileHeader_.empty()) {
        std::error_code ec;
        if (!std::filesystem::exists(crashFilename, ec) && !ec) recreateCrashFile();
    }

    // Laps and their finished entries since the last append. The walk of the
    // last lap stops at the first entry that is still being merged, so that it
    // is written with its final values by a later append. Every lap gets its
    // "L" line once.
    std::int32_t nextLap = crashFileLastStoredLap;
    // The walk moves these copies, and they are stored back only once the text has reached the
    // file.
    std::int32_t nextValue = crashFileLastStoredValue;
    const TTrainingValue* nextAnchor = crashFileAnchor_;
    std::int32_t nextMarked = crashFileMarkedLap_;
    if (lapList && lapList->count() > 0) {
        const std::int32_t laps = lapList->count();
        // A stale cursor is kept in range; e.g. a stored lap of 5 with 3 laps resumes at lap 2.
        const std::int32_t firstLap = std::clamp(crashFileLastStoredLap, 0, laps - 1);
        for (std::int32_t li = firstLap; li < laps; ++li) {
            TLap* lapItem = lapList->items(li);
            const bool lastLap = li == laps - 1;
            // Only the lap where the last append stopped resumes mid-list; later laps start at
            // entry 0.
            std::int32_t j = li == crashFileLastStoredLap ? std::max(crashFileLastStoredValue, 0) : 0;
            // A lap needs its L line when it is past the last lap already marked; the line is
            // written before the lap's first written entry.
            bool lapLineDue = li > nextMarked;
            const TTrainingValue* anchor = nullptr;
            if (lapItem && lapItem->trainingValueList) {
                TTrainingValueList& list = *lapItem->trainingValueList;
                auto listGuard = list.lock();
                const auto lineOf = [&](const TTrainingValue& v) {
                    if (lapLineDue) {
                        text += "L|" + tagged('M', lapItem->started) + kCrLf;
                        lapLineDue = false;
                        nextMarked = li;
                    }
                    text += valueLine(v, fs) + kCrLf;
                };
                // A target put in front of a young lap's list moves the entries on:
                // it is written now, and the walk goes on behind the entry it stopped at.
                if (li == crashFileLastStoredLap && j > 0 && crashFileAnchor_ && j - 1 < list.count() &&
                    list.items(j - 1) != crashFileAnchor_) {
                    // Worked case: j = 4, and the anchor now sits at 5, so two entries went in
                    // front. Items 0 and 1 are checked for targets, and the walk goes on at 6. An
                    // anchor no longer in the list gives -1: nothing is written and j stays.
                    const std::int32_t at = list.indexOf(crashFileAnchor_);
                    for (std::int32_t f = 0; f < at - (j - 1); ++f) {
                        const TTrainingValue* v = list.items(f);
                        if (v && v->isTarget) lineOf(*v);
                    }
                    if (at >= 0) j = at + 1;
                }
                for (; j < list.count(); ++j) {
                    try {
                        const TTrainingValue* v = list.items(j);
                        if (!v) continue;
                        // Hidden and provisional entries are not written. In the last lap, one
                        // still merging ends the walk with j on it, so a later append picks it up.
                        // Anywhere else, it is passed over for good.
                        if (!v->toDisplay || v->reason == "Prov") {
                            const bool merging =
                                v->reason == "Prov" || (v->rawValue && j >= list.nextToCombineIndex);
                            if (lastLap && merging) break;
                            continue;
                        }
                        lineOf(*v);
                    } catch (const std::exception& e) {
                        mlog::info(std::string("appendToCrashFile - ignore error: ") + e.what());
                    }
                }
                // The entry just before j is remembered, so the next call can tell whether entries
                // were put in front of it.
                if (j > 0 && j - 1 < list.count()) anchor = list.items(j - 1);
            }
            // A lap without a written entry still counts as a lap: a closed one,
            // and a running lap the rider began, whose entries may all be merging
            // yet. The ride's first lap starts with the ride: its line comes with
            // its first entry, or at the stop.
            if (lapLineDue && lapItem && (!lastLap || li > 0)) {
                text += "L|" + tagged('M', lapItem->started) + kCrLf;
                nextMarked = li;
            }
            // After the loop these hold the last lap and the index where its walk ended.
            nextLap = li;
            nextValue = j;
            nextAnchor = anchor;
        }
    }

    // Recorded course points since the last append, and the recorder state.
    std::int32_t nextPart = crashFileLastStoredGPXList;
    std::int32_t nextPoint = crashFileLastStoredGPXEntry;
    // Course points use the same scheme: a part index and a point index within it, clamped and
    // resumed like laps.
    if (gpxValueListList && gpxValueListList->count() > 0) {
        const std::int32_t parts = gpxValueListList->count();
        const std::int32_t firstPart = std::clamp(crashFileLastStoredGPXList, 0, parts - 1);
        for (std::int32_t pi = firstPart; pi < parts; ++pi) {
            const TTrainingGPXValueList* part = gpxValueListList->items(pi);
            std::int32_t k = pi == crashFileLastStoredGPXList ? std::max(crashFileLastStoredGPXEntry, 0) : 0;
            if (part) {
                for (; k < part->count(); ++k) {
                    if (const TTrainingGPXValue* p = part->items(k)) text += pointLine(pi, *p, fs) + kCrLf;
                }
            }
            nextPart = pi;
            nextPoint = k;
        }
        // The recorder state of the last part is written on every append; replay keeps only the
        // last H line.
        if (const TTrainingGPXValueList* last = gpxValueListList->last())
            text += last->getValuesString(gpxValueListList->running, fs) + kCrLf;
    }

    // Every value of exerciseDoneList is written in order, a null item as 0.
    if (exerciseDoneList && exerciseDoneList->count() > 0) {
        std::string line = "D";
        for (const TDouble* d : *exerciseDoneList) line += "|" + dec(d ? d->value : 0, fs);
        text += line + kCrLf;
    }
    if (workoutInfo) text += workoutInfo->getWorkoutInfoLine(fs) + kCrLf;

    // Nothing to write counts as success, so the cursors still move, e.g. past entries that were
    // all hidden.
    if (text.empty() || appendCrashText(text)) {
        crashFileLastStoredLap = nextLap;
        crashFileLastStoredValue = nextValue;
        crashFileAnchor_ = nextAnchor;
        crashFileMarkedLap_ = nextMarked;
        crashFileLastStoredGPXList = nextPart;
        crashFileLastStoredGPXEntry = nextPoint;
    }
}

// Brings entries up to date with combineValues and appends them with the planned gone time lowered
// by seconds, then restores it. Then it writes a W line, the info line with the restored time and,
// when course data is used, the distance as a Q line.
void TTraining::wardInCrashFile(double seconds, std::int32_t useOfGPXData,
                                std::unique_ptr<TWorkoutInfo> workoutInfo) {
    auto guard = lock();
    combineValues(true, 9);
    if (workoutInfo) workoutInfo->exerciseDurationGonePlanned -= seconds;
    appendToCrashFile(workoutInfo.get());
    if (workoutInfo) workoutInfo->exerciseDurationGonePlanned += seconds;
    const TFormatSettings& fs = myFormatSettings;
    std::string text = "W|" + dec(seconds, fs) + "|" +
                       dec(workoutInfo ? workoutInfo->exerciseDurationGonePlanned : 0, fs) + kCrLf;
    if (workoutInfo) text += workoutInfo->getWorkoutInfoLine(fs) + kCrLf;
    // Replay sets distanceInSeq from a Q line and adds later V distances on top.
    if (useOfGPXData >= 0) text += "Q|" + dec(distanceInSeq, fs) + kCrLf;
    std::lock_guard<std::mutex> journal(crashFileMutex_);
    // These lines are outside the cursor walk, so no cursor moves here.
    appendCrashText(text);
}

void TTraining::addGPXDistanceToCrashFile(double dist) {
    const std::string text = "Q|" + dec(dist, myFormatSettings) + kCrLf;
    std::lock_guard<std::mutex> journal(crashFileMutex_);
    appendCrashText(text);
}

void TTraining::writeFirstTimeInMillisToCrashFile(TDateTime startTime, std::int64_t firstTimeInMillis) {
    // Each R line adds one start time and one first-time value to replay's lists, in file order.
    const std::string text =
        "R|" + dateTimeText(startTime, myFormatSettings) + "|" + std::to_string(firstTimeInMillis) + kCrLf;
    std::lock_guard<std::mutex> journal(crashFileMutex_);
    appendCrashText(text);
}

void TTraining::addEmptyLineCrashFile() {
    std::lock_guard<std::mutex> journal(crashFileMutex_);
    // Replay skips empty lines.
    appendCrashText(kCrLf);
}

void TTraining::stopCrashFile() {
    combineValues(true, 10);
    auto guard = lock();
    std::lock_guard<std::mutex> journal(crashFileMutex_);
    std::string text;
    // The last lap counts even when it ended without a written entry.
    if (lapList && lapList->count() > 0) {
        const std::int32_t last = lapList->count() - 1;
        // A last lap with no written entry has had no L line yet, e.g. one started after the last
        // entry, so its start is written here.
        if (crashFileMarkedLap_ < last && lapList->items(last)) {
            text += "L|" + tagged('M', lapList->items(last)->started) + kCrLf;
            crashFileMarkedLap_ = last;
        }
    }
    // The X line closes the ride's entries; replay has no branch for it and passes over it.
    appendCrashText(text + "X|" + kCrLf);
}

void TTraining::markStoredInCrashFile(const std::string& rideFilename) {
    std::lock_guard<std::mutex> journal(crashFileMutex_);
    if (crashFilename.empty()) return;
    // The F line names the stored ride file, for storedRideOfCrashFile to find.
    appendCrashText(kCrLf + std::string("F|") + rideFilename + kCrLf);
}

std::string TTraining::storedRideOfCrashFile(const std::vector<std::string>& lines) {
    // Searches from the end, so the latest F line wins. "F|" alone (size 2) is passed over; e.g.
    // "F|a.pdz" gives "a.pdz".
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (it->size() > 2 && it->compare(0, 2, "F|") == 0) return it->substr(2);
    return {};
}

void TTraining::deleteCrashFile() {
    std::lock_guard<std::mutex> journal(crashFileMutex_);
    try {
        if (!crashFilename.empty()) {
            // A path outside the program's folders is not removed; the refusal is logged like any
            // other error.
            if (!TFileUtils::isInsideProgramFolders(crashFilename))
                throw std::runtime_error("not inside the program's folders: " + crashFilename);
            std::error_code ec;
            std::filesystem::remove(crashFilename, ec);
            if (ec) throw std::system_error(ec, crashFilename);
        }
    } catch (const std::exception& e) {
        mlog::info(std::string("deleteCrashFile-Error: ") + e.what());
    }
    // The name is cleared even when removal failed, so later appends only log.
    crashFilename.clear();
}

// ---- Course recorder state ------------------------------------------------------------

std::string TTrainingGPXValueList::getValuesString(bool running, const TFormatSettings& fs) const {
    // Writes 18 fields: kind, position, done time, last time, seven tagged sensor values (core HSI
    // also tagged C), five decimals and two flags. setValuesFromString reads them back by
    // position.
    return "H|" + std::to_string(curPos) + "|" + std::to_string(doneMillis) + "|" +
           dateTimeText(lastTime, fs) + "|" + tagged('W', lastWatt) + "|" + tagged('R', lastRPM) + "|" +
           tagged('B', lastBPM) + "|" + tagged('L', lastBalance) + "|" + tagged('C', lastCore) + "|" +
           tagged('C', lastCoreHsi) + "|" + tagged('S', lastSmo2) + "|" + dec(doneMeters, fs) + "|" +
           dec(dist, fs) + "|" + dec(doneAsc, fs) + "|" + dec(doneDsc, fs) + "|" + dec(lastHeight, fs) + "|" +
           boolText(updateAscDsc) + "|" + boolText(running);
}

// Reads an H line back and returns its running flag. With 18 fields, core HSI is at index 9. With
// 17, the line is the older layout without it: core HSI becomes -1 and the rest sit one index
// lower. Fewer than 17 throws EConvertError.
bool TTrainingGPXValueList::setValuesFromString(const std::string& lastGpxInfo, const TFormatSettings& fs) {
    const std::vector<std::string> f = TStringUtils::getTStringList(lastGpxInfo, '|');
    if (f.size() < 17) throw EConvertError("short course state line: " + lastGpxInfo);
    curPos = core::strToInt(f[1]);
    doneMillis = core::strToInt(f[2]);
    lastTime = core::strToDateTime(f[3], fs);
    lastWatt = tagInt(f[4]);
    lastRPM = tagInt(f[5]);
    lastBPM = tagInt(f[6]);
    lastBalance = tagInt(f[7]);
    lastCore = tagInt(f[8]);
    std::size_t at = 9;
    if (f.size() == 18) {
        lastCoreHsi = tagInt(f[at++]);
    } else {
        lastCoreHsi = -1;
    }
    lastSmo2 = tagInt(f[at++]);
    doneMeters = core::strToFloat(f[at++], fs);
    dist = core::strToFloat(f[at++], fs);
    doneAsc = core::strToFloat(f[at++], fs);
    doneDsc = core::strToFloat(f[at++], fs);
    lastHeight = core::strToFloat(f[at++], fs);
    updateAscDsc = isTrueText(f[at++]);
    return isTrueText(f[at]);
}

// ---- Replay -----------------------------------------------------------------------------

std::int32_t TTraining::initTrainingFromCrashFile(const std::vector<std::string>& list,
                                                  const TFormatSettings& myFs, TWorkoutInfo& workoutInfo,
                                                  TIntegerList& firstTimeMilliList,
                                                  std::vector<std::string>& startTimeList,
                                                  TTrainingGPXValueListList& gpxList,
                                                  std::string& lastGpxInfo, std::int32_t riderNr,
                                                  const std::string& crashFilePath) {
    auto guard = lock();
    // Rebuilds the ride under lock() in one pass over the entry lines, then sets totals, workout
    // info, the done list and the write cursors. step records how far it got, and any exception is
    // logged as ErrorNo with that step and rethrown.
    std::int32_t step = 1;
    try {
        step = 2;
        // A list holding exactly one lap is emptied, so the laps come from the journal's L lines.
        if (lapList && lapList->count() == 1) {
            lapList->deleteAt(0);
            currentLap = nullptr;
        }
        if (!lapList) lapList = std::make_unique<TLapList>();

        step = 3;
        std::int64_t lastMs = 0;
        durationBrutto = 0;
        durationNetto = 0;
        lastGpxInfo.clear();
        std::string positionLine;
        std::string doneLine;
        distanceInSeq = 0;

        step = 4;
        // at() throws for a journal shorter than three lines or an S line without its fields;
        // field 2 is the course rider that is returned.
        const std::vector<std::string> startFields = TStringUtils::getTStringList(list.at(2), '|');
        const TDateTime startedAt = core::strToDateTime(startFields.at(1), myFs);
        step = 5;
        start(startedAt, true);
        step = 6;
        const std::int32_t courseRider = core::strToInt(startFields.at(2));
        mlog::info("Start to read crash-file");

        // Entries whose times are negative, end before they start or lie beyond
        // the time since the start (with room for a clock change) come from a
        // damaged journal: each is left out with a log line. A clock set back
        // before the start leaves the length unchecked.
        const double sinceStartMs = (core::Clock::now() - startedAt) * 86400000.0;
        const std::int64_t latestMs =
            sinceStartMs < 0 ? std::numeric_limits<std::int64_t>::max()
                             : static_cast<std::int64_t>(std::min(sinceStartMs, 1e15)) + kClockChangeMs;
        const auto fits = [latestMs](std::int64_t ms) { return ms >= 0 && ms <= latestMs; };
        int skipped = 0;
        const auto skipLine = [&skipped](std::size_t index, const std::string& line) {
            if (++skipped <= kLoggedSkips)
                mlog::info("Crash file line " + std::to_string(index + 1) +
                           " skipped, its times do not fit the ride: " + line);
        };

        // Target, pause and value lines need a lap opened by an L line before them; otherwise the
        // whole replay throws.
        const auto openLap = [&]() -> TLap& {
            if (!currentLap || !currentLap->trainingValueList)
                throw std::runtime_error("entry before any lap");
            return *currentLap;
        };
        // Entries start after the three header lines. Empty lines are skipped, and kinds without a
        // branch change nothing.
        for (std::size_t li = 3; li < list.size(); ++li) {
            step = 7;
            const std::string& line = list[li];
            if (line.empty()) continue;
            const std::vector<std::string> f = TStringUtils::getTStringList(line, '|');
            step = 8;
            const std::string& kind = f[0];
            if (kind == "L") {
                step = 9;
                const std::int32_t lapStart = tagInt(f.at(1));
                if (!fits(lapStart)) {
                    skipLine(li, line);
                    continue;
                }
                // A lap marked again before its first entry stays one lap.
                if (currentLap && currentLap->started == lapStart && currentLap->trainingValueList &&
                    currentLap->trainingValueList->count() == 0)
                    continue;
                // The previous lap's watt, cadence and heart-rate sums become their rounded mean
                // with count 1, e.g. watt 600 over 3 becomes 200 with count 1; the other sums
                // stay.
                if (currentLap) {
                    const auto close = [](std::int64_t& sum, std::int64_t& count) {
                        if (count >= 1) {
                            sum = core::roundHalfEven(static_cast<double>(sum) / static_cast<double>(count));
                            count = 1;
                        }
                    };
                    close(currentLap->bpm, currentLap->bpmCount);
                    close(currentLap->rpm, currentLap->rpmCount);
                    close(currentLap->watt, currentLap->wattCount);
                    refreshLapAverages(*currentLap);
                }
                currentLap = new TLap(lapStart, lapStart);
                lapList->add(currentLap);
                // The lap's first entry counts its time from the lap start.
                lastMs = lapStart;
            } else if (kind == "Q") {
                step = 10;
                // A Q line sets the distance; V lines after it add on top.
                distanceInSeq = core::strToFloat(f.at(1), myFs);
            } else if (kind == "R") {
                step = 11;
                startTimeList.push_back(f.at(1));
                firstTimeMilliList.addValue(core::strToInt64(f.at(2)));
            } else if (kind == "T") {
                step = 12;
                TLap& lapItem = openLap();
                // Only distanceTarget starts at -1; the others are set in both branches below.
                std::int32_t watt, wattEnd, rpmValue, bpmValue, climbValue, ms, planned, distanceTarget = -1;
                watt = tagInt(f.at(1));
                wattEnd = tagInt(f.at(2));
                rpmValue = tagInt(f.at(3));
                bpmValue = tagInt(f.at(4));
                // 10 or more fields carry climb, and 11 also the target distance. Older, shorter
                // lines lack climb, which becomes -1. The E field is never read back.
                if (f.size() >= 10) {
                    climbValue = tagInt(f.at(5));
                    ms = tagInt(f.at(6));
                    planned = tagInt(f.at(8));
                    if (f.size() >= 11) distanceTarget = tagInt(f.at(9));
                } else {
                    climbValue = -1;
                    ms = tagInt(f.at(5));
                    planned = tagInt(f.at(7));
                }
                if (!fits(ms)) {
                    skipLine(li, line);
                    continue;
                }
                // In the order written: the lap's list held the raw samples as well when the
                // ride chose where the target went, so choosing again here could move it.
                auto target = TTrainingValue::newTarget(ms, bpmValue, watt, wattEnd, rpmValue, climbValue, planned,
                                                        distanceTarget);
                auto listGuard = lapItem.trainingValueList->lock();
                lapItem.trainingValueList->add(target.release());
            } else if (kind == "G") {
                step = 13;
                // A part index equal to the current count opens the next list, so parts are opened
                // in the order 0, 1, 2.
                if (core::strToInt(f.at(1)) == gpxList.count()) gpxList.add(new TTrainingGPXValueList());
                if (gpxList.count() == 0) throw std::runtime_error("course point before its part");
                auto p = std::make_unique<TTrainingGPXValue>();
                p->lat = f.at(2);
                p->lon = f.at(3);
                p->eleStr = f.at(4);
                // A course without computed elevations leaves the text empty.
                p->ele = p->eleStr.empty() ? 0 : core::strToFloat(p->eleStr, myFs);
                p->power = tagInt(f.at(5));
                p->cadence = tagInt(f.at(6));
                p->heartrate = tagInt(f.at(7));
                p->balance = tagInt(f.at(8));
                p->core = tagInt(f.at(9));
                std::size_t at = 10;
                // 14 fields carry core HSI; 13-field lines give -1 and the rest sit one index
                // lower.
                p->coreHsi = f.size() >= 14 ? tagInt(f.at(at++)) : -1;
                p->smo2 = tagInt(f.at(at++));
                p->time = core::strToDateTime(f.at(at++), myFs);
                p->distance = tagDec(f.at(at), myFs);
                gpxList.last()->add(p.release());
            } else if (kind == "H") {
                step = 14;
                // Only the last H line is kept and handed back through lastGpxInfo.
                lastGpxInfo = line;
            } else if (kind == "I") {
                step = 15;
                // A workout info line with -1 in either of its first two fields is ignored; the
                // last other one is parsed after the loop.
                if (f.at(1) != "-1" && f.at(2) != "-1") positionLine = line;
            } else if (kind == "D") {
                step = 16;
                // Only the last D line is kept.
                doneLine = line;
            } else if (kind == "P") {
                step = 17;
                TLap& lapItem = openLap();
                // Exactly 12 fields carry core HSI at index 6; any other count is read as the
                // older layout, one field shorter.
                const bool older = f.size() != 12;
                const std::int32_t coreHsiValue = older ? -1 : tagInt(f.at(6));
                const std::size_t at = older ? 6 : 7;
                const std::int32_t smo2Value = tagInt(f.at(at));
                const double distanceValue = tagDec(f.at(at + 1), myFs);
                const std::int32_t ms = tagInt(f.at(at + 2));
                const std::int32_t msEnd = tagInt(f.at(at + 3));
                const std::string& reason = f.at(at + 4);
                // A pause start is timed to its start, so its written end does not count.
                const std::int64_t endMs = reason == "PauseStart" ? ms : msEnd;
                if (!fits(ms) || !fits(endMs) || endMs < ms) {
                    skipLine(li, line);
                    continue;
                }
                lapItem.trainingValueList->addValues(
                    ms, msEnd, tagInt(f.at(1)), tagInt(f.at(3)), tagInt(f.at(2)), tagInt(f.at(4)),
                    tagInt(f.at(5)), coreHsiValue, smo2Value, -1, distanceValue, true, reason);
                // Pause time adds to gross time only.
                lapItem.durationBrutto += endMs - lastMs;
                durationBrutto += endMs - lastMs;
                if (reason == "PauseStart") isPause = true;
                lastMs = endMs;
            } else if (kind == "V") {
                step = 18;
                TLap& lapItem = openLap();
                // 13 fields or more carry core HSI; fewer mean the older layout.
                const bool older = f.size() < 13;
                const std::int32_t coreHsiValue = older ? -1 : tagInt(f.at(6));
                const std::size_t at = older ? 6 : 7;
                const std::int32_t wattValue = tagInt(f.at(1));
                const std::int32_t rpmValue = tagInt(f.at(2));
                const std::int32_t bpmValue = tagInt(f.at(3));
                const std::int32_t balanceValue = tagInt(f.at(4));
                const std::int32_t coreValue = tagInt(f.at(5));
                const std::int32_t smo2Value = tagInt(f.at(at));
                const std::int32_t climbValue = tagInt(f.at(at + 1));
                const double distanceValue = tagDec(f.at(at + 2), myFs);
                const std::int32_t ms = tagInt(f.at(at + 3));
                const std::int32_t msEnd = tagInt(f.at(at + 4));
                const std::string& reason = f.at(at + 5);
                if (!fits(ms) || !fits(msEnd) || msEnd < ms) {
                    skipLine(li, line);
                    continue;
                }
                lapItem.trainingValueList->addValues(ms, msEnd, wattValue, bpmValue, rpmValue, balanceValue,
                                                     coreValue, coreHsiValue, smo2Value, climbValue,
                                                     distanceValue, false, reason);
                // Time since the previous entry or lap start, e.g. lastMs 10,000 and msEnd 12,500
                // give 2,500 ms.
                const std::int64_t span = msEnd - lastMs;
                // Up to the pause's end the ride was paused: that time is gross time only.
                if (reason != "PauseEnd") {
                    lapItem.durationNetto += span;
                    durationNetto += span;
                }
                lapItem.durationBrutto += span;
                durationBrutto += span;
                // Counted as live intake counts: 0 is a value for power, cadence,
                // balance, heat strain and grade, not for heart rate, core or SmO2.
                const auto count = [](std::int32_t value, bool zeroCounts, std::int64_t& lapSum,
                                      std::int64_t& lapCount, std::int64_t& rideSum,
                                      std::int64_t& rideCount) {
                    // Negative values are never counted, so -1 for a missing core HSI leaves its
                    // sums alone.
                    if (value > 0 || (zeroCounts && value == 0)) {
                        lapSum += value;
                        ++lapCount;
                        rideSum += value;
                        ++rideCount;
                    }
                };
                count(wattValue, true, lapItem.watt, lapItem.wattCount, watt, wattCount);
                count(rpmValue, true, lapItem.rpm, lapItem.rpmCount, rpm, rpmCount);
                count(bpmValue, false, lapItem.bpm, lapItem.bpmCount, bpm, bpmCount);
                count(balanceValue, true, lapItem.balance, lapItem.balanceCount, balance, balanceCount);
                count(coreValue, false, lapItem.core, lapItem.coreCount, core, coreCount);
                count(coreHsiValue, true, lapItem.coreHSI, lapItem.coreHSICount, coreHsi, coreHsiCount);
                count(smo2Value, false, lapItem.smo2, lapItem.smo2Count, smo2, smo2Count);
                count(climbValue, true, lapItem.climb, lapItem.climbCount, climb, climbCount);
                // Only positive distances add up, into the sequence, the lap and the ride alike.
                if (distanceValue > 0) {
                    distanceInSeq += distanceValue;
                    lapItem.distance += distanceValue;
                    distance += distanceValue;
                }
                lastMs = msEnd;
                if (reason == "PauseEnd") isPause = false;
            } else if (kind == "W") {
                // W lines are recognised but change nothing.
                step = 19;
            }
        }

        if (skipped > kLoggedSkips)
            mlog::info("Crash file: " + std::to_string(skipped - kLoggedSkips) + " more lines skipped");
        mlog::info("File read finished");
        // The rebuilt ride starts paused and marked as crashed, whatever its last pause line said.
        isPause = true;
        isCrashed = true;
        setMaxValues(false);
        // Earlier laps got their averages when the next L line closed them; the open lap keeps its
        // full sums.
        if (currentLap) refreshLapAverages(*currentLap);
        step = 20;
        if (!positionLine.empty()) workoutInfo.parseWorkoutInfoLine(positionLine, myFs);

        if (exerciseDoneList) {
            // With no D line, the list gets 0 and the planned gone time. Otherwise its values are
            // read: an odd count gets the planned gone time added, and an even count has its last
            // value replaced by it. E.g. 0|120|300 gets a fourth value.
            if (doneLine.empty()) {
                exerciseDoneList->addValue(0);
                exerciseDoneList->addValue(workoutInfo.exerciseDurationGonePlanned);
            } else {
                const std::vector<std::string> f = TStringUtils::getTStringList(doneLine, '|');
                for (std::size_t i = 1; i < f.size(); ++i)
                    exerciseDoneList->addValue(core::strToFloat(f[i], myFs));
                if (exerciseDoneList->count() % 2 == 1)
                    exerciseDoneList->addValue(workoutInfo.exerciseDurationGonePlanned);
                else if (exerciseDoneList->count() > 0)
                    exerciseDoneList->items(exerciseDoneList->count() - 1)->value =
                        workoutInfo.exerciseDurationGonePlanned;
            }
        }

        mlog::info("Init next crashfile infos");
        step = 21;
        {
            std::lock_guard<std::mutex> journal(crashFileMutex_);
            const std::int32_t lapsNow = lapList->count();
            // The cursors point past what was read: the last lap, behind its last entry, with its
            // L line counted as written. The next append then adds only new entries to the same
            // journal.
            crashFileLastStoredLap = std::max(lapsNow - 1, 0);
            crashFileLastStoredValue = 0;
            crashFileAnchor_ = nullptr;
            crashFileMarkedLap_ = lapsNow - 1;  // the journal holds the lines of its laps
            if (lapsNow > 0 && lapList->last()->trainingValueList) {
                TTrainingValueList& last = *lapList->last()->trainingValueList;
                auto listGuard = last.lock();
                crashFileLastStoredValue = last.count();
                if (last.count() > 0) crashFileAnchor_ = last.last();
            }
            if (currentLap && currentLap->trainingValueList) {
                auto listGuard = currentLap->trainingValueList->lock();
                // Replayed entries lie before nextToCombineIndex, so appendToCrashFile never
                // treats them as still merging.
                currentLap->trainingValueList->nextToCombineIndex = currentLap->trainingValueList->count();
            }
            // Course cursors follow the replayed points only when this rider recorded the course;
            // otherwise they start at 0.
            if (courseRider == riderNr && gpxList.count() > 0) {
                crashFileLastStoredGPXList = gpxList.count() - 1;
                crashFileLastStoredGPXEntry = gpxList.last()->count();
            } else {
                crashFileLastStoredGPXList = 0;
                crashFileLastStoredGPXEntry = 0;
            }
            // An empty path keeps the current name.
            if (!crashFilePath.empty()) crashFilename = crashFilePath;
            // Kept as header for recreateCrashFile; list.at(2) above has already shown that three
            // lines exist.
            crashFileHeader_.assign(list.begin(), list.begin() + 3);
            crashFileLostTold_ = false;
        }
        return courseRider;
    } catch (const std::exception& e) {
        mlog::info("ErrorNo: " + std::to_string(step));
        throw;
    }
}
