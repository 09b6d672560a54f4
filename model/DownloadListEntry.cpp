/*
 * Writes one workout on disk as an <entry> block of the download list. The block holds its texts
 * and metadata, then a <filelist> of the files a download needs: the workout file, start image,
 * playlist, course files, fixed kayak images, media from the two playlists, and text files found
 * beside that media. Names are written in a stored form with backslashes, and EntryWriter records
 * each stored name in listed_ so that a file reached from several sources appears once.
 * writeDownloadListEntry appends the lines to the given vector or, when that is null, copies them
 * to the clipboard. Writing also calls setWorkoutStruct, so the exercise itself changes.
 */
#include "model/DownloadListEntry.h"

#include <fnmatch.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "core/FileUtils.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/StringUtils.h"
#include "model/Exercises.h"

namespace {

namespace fs = std::filesystem;

// Date written for most files; the plan workouts, the first two kayak images and the freeMedia
// list file get other dates.
constexpr const char* kDefaultDate = "2018-01-01 00:00";
constexpr const char* kIndent = "      ";
constexpr const char* kFileIndent = "        ";

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Only the first occurrence changes; an empty search text leaves the text as it is.
std::string replaceFirst(const std::string& text, const std::string& what, const std::string& by) {
    if (what.empty()) return text;
    const std::size_t pos = text.find(what);
    if (pos == std::string::npos) return text;
    return text.substr(0, pos) + by + text.substr(pos + what.size());
}

// Searching resumes behind the inserted text, so a replacement that contains the search text
// cannot loop. Example: "a.mp4" with ".mp4" replaced by ".gpx" gives "a.gpx".
std::string replaceAll(std::string text, const std::string& what, const std::string& by) {
    if (what.empty()) return text;
    for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + by.size()))
        text.replace(pos, what.size(), by);
    return text;
}

// Separators in the stored form.
std::string storedSeparators(std::string text) {
    // Every "/" becomes "\", so names written with either separator compare equal in listed_.
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// Errors such as a missing path come back through the error code and read as false; an empty path
// is false too.
bool exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

std::string sizeText(const std::string& path) {
    return TStringUtils::IntToStrFormated(TFileUtils::getFileSizeX(path, false));
}

// The line always ends in "/>", and mediaLines inserts its duration attribute just before those
// two characters.
std::string fileLine(const std::string& date, const std::string& name, const std::string& size) {
    return std::string(kFileIndent) + "<file lastUpdate=\"" + date + "\" name=\"" + name + "\" size=\"" + size +
           "\"/>";
}

// Holds references to its arguments, so it lives only for one writeDownloadListEntry call.
class EntryWriter {
public:
    EntryWriter(TExercise& exercise, const TDownloadEntryMedia& media, const TDownloadEntryFolders& folders,
                bool withWorkoutFiles, TDateTime now)
        : ex_(exercise), media_(media), f_(folders), withFiles_(withWorkoutFiles), now_(now) {}

    void write(std::vector<std::string>& out) {
        out.push_back("    <entry>");
        ex_.nameTrans.writeText(out, kIndent, "name", ex_.name);
        const std::string folder = TFileUtils::getPath(ex_.filename);
        // The group is the workout's folder with the leading "{programData}\" removed; a folder
        // outside appPathRef keeps its full path.
        const std::string group = replaceFirst(programDataForm(folder), "{programData}\\", "");
        out.push_back(std::string(kIndent) + "<group>" + group + "</group>");
        out.push_back(std::string(kIndent) + "<filename>" + programDataForm(ex_.filename) + "</filename>");
        out.push_back(std::string(kIndent) + "<code>" + ex_.code + "</code>");
        if (!ex_.plan.empty()) ex_.planTrans.writeText(out, kIndent, "plan", ex_.plan);
        // An empty sport type is written as "Road".
        out.push_back(std::string(kIndent) + "<sportType>" + (ex_.sportType.empty() ? "Road" : ex_.sportType) +
                      "</sportType>");
        out.push_back(std::string(kIndent) + "<duration>" + std::to_string(ex_.getDuration()) + "</duration>");
        out.push_back(std::string(kIndent) + "<exerciseLevel>" + upper(ex_.getExerciseLevelStr()) +
                      "</exerciseLevel>");
        out.push_back(std::string(kIndent) + "<exerciseType>" + upper(ex_.getExerciseTypeStrToStore()) +
                      "</exerciseType>");
        if (ex_.bpmErg) out.push_back(std::string(kIndent) + "<bpmErg>true</bpmErg>");
        ex_.commentTrans.writeText(out, kIndent, "comment", ex_.comment);
        ex_.descriptionTrans.writeText(out, kIndent, "description", ex_.description);
        // Must run before the next line, which writes the workoutStruct this call builds.
        ex_.setWorkoutStruct();
        out.push_back(std::string(kIndent) + "<workoutStruct>" + ex_.workoutStruct + "</workoutStruct>");
        // The author is escaped for XML before it is written.
        out.push_back(std::string(kIndent) + "<author>" + TStringUtils::replaceSpecialCharactersForXML(ex_.author) +
                      "</author>");
        out.push_back(std::string(kIndent) + "<image>" + ex_.image + "</image>");
        const bool hasPlaylist = !ex_.playlist.empty();
        // Each playlist flag needs both a playlist on the exercise and a non-empty media list for
        // that slot.
        out.push_back(std::string(kIndent) + "<hasPlaylist1Content>" +
                      (hasPlaylist && !media_.playList1.empty() ? "true" : "false") + "</hasPlaylist1Content>");
        out.push_back(std::string(kIndent) + "<hasPlaylist2Content>" +
                      (hasPlaylist && !media_.playList2.empty() ? "true" : "false") + "</hasPlaylist2Content>");
        bool gpx = false;
        // True as soon as any sequence names a course file.
        for (const TSequence* seq : ex_.sequenceList) gpx = gpx || !seq->gpxFilename.empty();
        out.push_back(std::string(kIndent) + "<hasGPXData>" + (gpx ? "true" : "false") + "</hasGPXData>");
        out.push_back(std::string(kIndent) + "<filelist>");
        fileList(out, folder);
        out.push_back(std::string(kIndent) + "</filelist>");
        out.push_back("    </entry>");
    }

private:
    TExercise& ex_;
    const TDownloadEntryMedia& media_;
    const TDownloadEntryFolders& f_;
    bool withFiles_;
    TDateTime now_;
    std::vector<std::string> listed_;

    // Replaces the first occurrence of appPathRef with "{programData}\", switches to backslashes,
    // then escapes the result for XML.
    std::string programDataForm(const std::string& name) const {
        return TStringUtils::replaceSpecialCharactersForXML(
            storedSeparators(replaceFirst(name, f_.appPathRef, "{programData}\\")));
    }
    std::string stored(const std::string& name) const {
        return TStringUtils::getSaveFilename(name, f_.appPath, f_.appPathRef, f_.externalDevice1,
                                             f_.externalDevice2);
    }
    // Searches the name across the app and device folders and adapts it to this OS; callers that
    // need a fallback check the result with exists.
    std::string resolved(const std::string& name) const {
        return TFileUtils::adjustFilenameToOS(
            TFileUtils::searchFilename(name, f_.appPath, f_.appPathRef, f_.externalDevice1, f_.externalDevice2));
    }
    // Names are compared in their stored form.
    bool notYetListed(const std::string& name) const {
        return !TStringUtils::listContainsKey(listed_, storedSeparators(name));
    }
    void list(const std::string& name) { listed_.push_back(storedSeparators(name)); }

    // Lines follow a fixed order: workout file, playlist, start image, course files, kayak images,
    // start image when there is no playlist, then the playlists' media.
    void fileList(std::vector<std::string>& out, const std::string& folder) {
        if (withFiles_) {
            const std::string name = programDataForm(ex_.filename);
            static constexpr std::array<const char*, 9> kPlans = {
                "Plans\\FTP\\W05W1", "Plans\\FTP\\W06W1", "Plans\\FTP\\W07W1", "Plans\\FTP\\W08W1", "Plans\\FTP\\W10W1",
                "Plans\\FTP\\W11W1", "Plans\\FTP\\W04W2", "Plans\\FTP\\W08W2", "Plans\\FTP\\W12W2"};
            bool plan = false;
            // A workout whose name contains one of these plan paths gets a different date from
            // kDefaultDate.
            for (const char* p : kPlans) plan = plan || name.find(p) != std::string::npos;
            out.push_back(fileLine(plan ? "2019-01-01 00:00" : kDefaultDate, name, sizeText(ex_.filename)));
        }

        std::string startImageLine;
        if (!ex_.startImage.empty()) {
            std::string file = resolved(ex_.startImage);
            // When the search finds no file, the image is taken from the workout's folder.
            if (!exists(file)) file = folder + TFileUtils::adjustFilenameToOS(ex_.startImage);
            const std::string name = stored(ex_.startImage);
            // A start image under "{appPath}\" gets no line but is still recorded, so later
            // sources do not write it either.
            if (name.find("{appPath}\\") == std::string::npos)
                startImageLine = fileLine(kDefaultDate, name, sizeText(file));
            list(name);
        }

        if (!ex_.playlist.empty()) {
            std::string file;
            // A playlist name without separators lies in the workout's folder.
            if (ex_.playlist.find_first_of("/\\") == std::string::npos) {
                file = folder + ex_.playlist;
            } else {
                file = resolved(ex_.playlist);
                if (!exists(file)) file = folder + TFileUtils::adjustFilenameToOS(ex_.playlist);
            }
            // The playlist line is written only together with the workout file.
            if (withFiles_) out.push_back(fileLine(kDefaultDate, stored(file), sizeText(file)));
            // When there is a playlist, the start image line follows it directly.
            if (!startImageLine.empty()) out.push_back(startImageLine);
        }

        for (const TSequence* seq : ex_.sequenceList) {
            // Sequences that share one course file produce a single line.
            if (seq->gpxFilename.empty() || !notYetListed(seq->gpxFilename)) continue;
            out.push_back(fileLine(kDefaultDate, stored(seq->gpxFilename), sizeText(resolved(seq->gpxFilename))));
            list(seq->gpxFilename);
        }

        static constexpr std::array<const char*, 5> kKayakCodes = {"k0500", "k1000", "k5000", "k7500", "k10km"};
        const bool kayak = std::any_of(kKayakCodes.begin(), kKayakCodes.end(), [this](const char* c) {
            return ex_.code == c || ex_.originalCode == c;
        });
        if (kayak) {
            const std::string base = "{programData}\\downloads\\media\\freeMedia\\Images\\kayakRace\\";
            out.push_back(fileLine(kDefaultDate, base + "AnimatedWater.png", "3.500.000"));
            // Writes AnimatedWater.png and Kayak_01 to Kayak_15 without Kayak_09, fourteen images
            // in all, with their sizes as fixed texts.
            for (int i = 1; i <= 15; ++i) {
                if (i == 9) continue;
                // Pads to two digits: 1 gives "01".
                const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
                out.push_back(fileLine(i <= 2 ? "2025-02-09 00:00" : kDefaultDate, base + "Kayak_" + n + ".png",
                                       "58.000"));
            }
        }
        // Without a playlist, the start image comes after the course and kayak lines.
        if (ex_.playlist.empty() && !startImageLine.empty()) out.push_back(startImageLine);

        if (!ex_.playlist.empty()) mediaLines(out);
    }

    void mediaLines(std::vector<std::string>& out) {
        std::vector<const std::string*> entries;
        // The pointers into media_'s lists stay valid for this call. "Pause.p" entries are left
        // out, with or without a folder.
        for (const auto* pl : {&media_.playList1, &media_.playList2})
            for (const std::string& name : *pl)
                if (name != "Pause.p" && TFileUtils::removePath(name) != "Pause.p") entries.push_back(&name);

        // As soon as one unlisted entry lies under the freeMedia folder, one line is written for
        // the freeMedia list file, dated now with size -1; the break keeps it to a single line.
        for (const std::string* name : entries) {
            if (notYetListed(*name) &&
                storedSeparators(*name).find("\\downloads\\media\\freeMedia") != std::string::npos) {
                out.push_back(fileLine(core::formatDateTime("yyyy-mm-dd hh:nn", now_, core::fileFormatSettings()),
                                       "{programData}\\downloads\\media\\freeMedia\\freeMedia.pdzf", "-1"));
                break;
            }
        }

        // Only the media collection codes get a duration attribute, and only on names containing
        // ".mp3" or ".mp4".
        const bool mediaCode = ex_.code == "metro" || ex_.code == "music" || ex_.code == "video";
        for (const std::string* entry : entries) {
            const std::string& name = *entry;
            // Entries already recorded, such as a name in both playlists, are skipped.
            if (!notYetListed(name)) continue;
            const std::string file = resolved(name);
            std::string line = fileLine(kDefaultDate, stored(name), sizeText(file));
            if (mediaCode && (name.find(".mp3") != std::string::npos || name.find(".mp4") != std::string::npos)) {
                // Without a knownMediaDuration callback, the duration is written as -1.
                const std::int32_t duration = media_.knownMediaDuration ? media_.knownMediaDuration(name) : -1;
                line.insert(line.size() - 2, " duration=\"" + std::to_string(duration) + "\"");
            }
            out.push_back(line);
            list(name);

            if (name.find(".mp4") != std::string::npos) {
                for (const std::string& course : {file + ".gpx.zip", file + ".gpx", replaceAll(file, ".mp4", ".gpx.zip"),
                                                  replaceAll(file, ".mp4", ".gpx")}) {
                    if (!exists(course)) continue;
                    if (!TStringUtils::listContains(listed_, storedSeparators(course))) {
                        out.push_back(fileLine(kDefaultDate, stored(course), sizeText(course)));
                        list(course);
                    }
                    break;
                }
                // A picture with the video's stem and ".jpg" is added when it exists.
                const std::string picture = replaceAll(file, ".mp4", ".jpg");
                if (exists(picture) && !TStringUtils::listContains(listed_, storedSeparators(picture))) {
                    out.push_back(fileLine(kDefaultDate, stored(picture), sizeText(picture)));
                    list(picture);
                }
            }
            // Text files are looked for beside every media entry, not only beside videos.
            textFiles(out, file);
        }
    }

    // Text files beside a media file: "<name>.*.txt", else "*<part behind the first '-'>".
    void textFiles(std::vector<std::string>& out, const std::string& file) {
        const std::string dir = TFileUtils::getPath(file);
        std::error_code ec;
        // Nothing is written when the folder is empty or missing.
        if (dir.empty() || !fs::is_directory(dir, ec)) return;
        std::string base = TFileUtils::removePath(file);
        const std::size_t dot = base.rfind('.');
        if (dot != std::string::npos) base.erase(dot);
        // Example: "Song - Live.mp3" gives the mask "Song - Live.*.txt". With no match, the text
        // behind the first "-", with leading spaces removed, gives "*Live.*.txt".
        const std::string mask = base + ".*.txt";
        std::vector<std::string> found = matching(dir, mask);
        if (found.empty()) {
            const std::size_t dash = mask.find('-');
            if (dash != std::string::npos) {
                std::string rest = mask.substr(dash + 1);
                rest.erase(0, rest.find_first_not_of(' '));
                found = matching(dir, "*" + rest);
            }
        }
        for (const std::string& txt : found) {
            if (!notYetListed(txt)) continue;
            list(txt);
            // Text files are written with the size "-1".
            out.push_back(fileLine(kDefaultDate, stored(txt), "-1"));
        }
    }

    // Keeps the regular files whose names match the mask under fnmatch and returns dir plus each
    // name. The result is sorted so the lines come out in the same order whatever order the folder
    // yields; an unreadable folder gives an empty result.
    static std::vector<std::string> matching(const std::string& dir, const std::string& mask) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            if (!e.is_regular_file(ec)) continue;
            const std::string n = e.path().filename().string();
            if (::fnmatch(mask.c_str(), n.c_str(), 0) == 0) names.push_back(dir + n);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

// A null list makes the writer fill a local vector, whose lines then go to the clipboard. The
// exercise is non-const because write calls setWorkoutStruct on it.
void writeDownloadListEntry(std::vector<std::string>* list, TExercise& exercise, const TDownloadEntryMedia& media,
                            const TDownloadEntryFolders& folders, bool withWorkoutFiles, TDateTime now) {
    std::vector<std::string> temp;
    EntryWriter(exercise, media, folders, withWorkoutFiles, now).write(list ? *list : temp);
    if (!list) TStringUtils::toClipboard(temp, true);
}
