// The one-time renames of downloaded media, the free-media list's fetch, the opening of a
// finished download and the answers that start content downloads.

#include <filesystem>
#include <fstream>
#include <set>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/cloud/ContentDownloads.h"
#include "mainform/downloads/DownloadsTab.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Urls.h"
#include "online/HttpClients.h"
#include "online/content/FileDownloads.h"

namespace fs = std::filesystem;

namespace {

// Erases every occurrence of each mark in turn; the search resumes at the erase point, so adjacent
// marks go too, e.g. "Rock'n'Roll" with "'" becomes "RocknRoll".
std::string removeChars(std::string text, const std::vector<std::string>& marks) {
    for (const std::string& m : marks)
        for (std::size_t at = text.find(m); at != std::string::npos; at = text.find(m, at)) text.erase(at, m.size());
    return text;
}

// True when `text` ends with `end`; an empty `end` always matches.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Files of that ending in `folder` (and below when `deep`).
void collect(const std::string& folder, const std::string& ending, bool deep, std::vector<std::string>& out) {
    // Errors end the walk without throwing, and paths found before the error are kept.
    std::error_code ec;
    const fs::path base(TFileUtils::adjustFilenameToOS(folder));
    // A missing folder adds nothing.
    if (!fs::is_directory(base, ec)) return;
    if (deep) {
        for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_regular_file(ec) && endsWith(it->path().string(), ending)) out.push_back(it->path().string());
    } else {
        for (auto it = fs::directory_iterator(base, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec) && endsWith(it->path().string(), ending)) out.push_back(it->path().string());
    }
}

const char* const kAcute = "\xC2\xB4";
const char* const kEnDash = "\xE2\x80\x93";

}  // namespace

bool ContentDownloads::migrateFilenames() {
    mlog::info("Start migrate filenames");
    bool result = true;
    // The server never published files under the old names, so no file is renamed; the lists
    // of free media get their names without apostrophes and accents.
    try {
        std::vector<std::string> files;
        const std::string data = TFileUtils::adjustDir(form.appPathRef);
        collect(data + "downloads/exercises", ".pdzp", true, files);
        // The logged counts are running totals of the one list, not per folder.
        mlog::info("Found " + std::to_string(files.size()) + " files to check in " + data);
        collect(data + "downloads/media/freeMedia", ".pdzf", false, files);
        mlog::info("Found " + std::to_string(files.size()) + " pdzf-files to check in " + data);
        for (const std::string& device : {form.externalDevice1, form.externalDevice2}) {
            if (device.empty()) continue;
            collect(TFileUtils::adjustDir(device) + "downloads/exercises", ".pdzp", true, files);
            mlog::info("Found " + std::to_string(files.size()) + " files to check in " + device);
        }
        for (const std::string& file : files) {
            // Only free-media lists are rewritten; the collected workout files are skipped here.
            if (file.find(".pdzf") == std::string::npos) continue;
            std::vector<std::string> lines = TFileUtils::readFileUTF8(file);
            const std::set<std::string> present(lines.begin(), lines.end());
            bool changed = false;
            // Walks the original lines from the end; appended lines lie past the start index and
            // are never visited.
            for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
                const std::string& line = lines[static_cast<std::size_t>(i)];
                if (line.find(kAcute) == std::string::npos && line.find('\'') == std::string::npos) continue;
                const std::string clean = removeChars(line, {kAcute, "'"});
                // A line already cleaned on an earlier start is not added again.
                if (present.count(clean)) continue;
                // The cleaned copy is appended and the original line kept, so both names stay in
                // the list.
                lines.push_back(clean);
                changed = true;
            }
            // The file is written only when a line was added.
            if (changed) TFileUtils::writeFile2(file, lines);
        }
    } catch (const std::exception& e) {
        // Any exception ends the whole migration and makes it return false.
        mlog::error("Can´t migrate: " + std::string(e.what()));
        result = false;
    }
    mlog::info("Finished migrate filenames");
    return result;
}

bool ContentDownloads::migrateFilenames2() {
    const std::string data = TFileUtils::adjustDir(form.appPathRef);
    const std::string folder = data + "downloads/media/freeMedia/gpx/Triathlon/";
    // The old name holds the dash byte sequence, the new one a plain hyphen.
    const std::string old = std::string("Berlin ") + kEnDash + " BerlinWoMan Triathlon";
    const std::string neu = "Berlin - BerlinWoMan Triathlon";
    bool result = true;
    for (const char* ending : {".mp4", ".jpg", ".mp4.gpx.zip"}) {
        const fs::path from(folder + old + ending);
        const fs::path to(folder + neu + ending);
        try {
            std::error_code ec;
            // If the new file already exists the old one is deleted, otherwise it is renamed; each
            // ending is tried on its own, and a failure only sets the result to false.
            if (!fs::exists(from, ec)) continue;
            if (fs::exists(to, ec))
                fs::remove(from);
            else
                fs::rename(from, to);
        } catch (const std::exception& e) {
            mlog::error("Can´t migrate " + from.string() + ": " + e.what());
            result = false;
        }
    }
    // The workout files whose text may hold the old name.
    const std::vector<std::pair<std::string, std::string>> workouts = {
        {"freeAudio", ".pdzx"}, {"freeAudio", ".pdzp"}, {"freeMedia", ".pdzx"}, {"freeMedia", ".pdzp"},
        {"freeVideo", ".pdzx"}, {"freeVideo", ".pdzp"}, {"noMedia", ".pdzx"}};
    for (const auto& [group, ending] : workouts) {
        const std::string file = data + "downloads/exercises/" + group + "/GPX/Triathlon/BerlinWoMan_Triathlon" + ending;
        try {
            std::error_code ec;
            if (!fs::exists(fs::path(file), ec)) continue;
            const std::string text = TFileUtils::readFileTextUTF8(file);
            if (text.find(kEnDash) == std::string::npos) continue;
            std::string fixed = text;
            // Each 3-byte dash sequence becomes one hyphen; the search resumes at the replaced
            // position.
            for (std::size_t at = fixed.find(kEnDash); at != std::string::npos; at = fixed.find(kEnDash, at))
                fixed.replace(at, 3, "-");
            // Written only when the text held the dash.
            TFileUtils::writeFile(file, fixed);
        } catch (const std::exception& e) {
            mlog::error("Can´t migrate " + file + ": " + e.what());
            result = false;
        }
    }
    return result;
}

void ContentDownloads::downloadFreeMediaPdzf(std::map<std::string, std::string>& downloadTimes) {
    mlog::info("DownloadFreeMediaPDZF");
    try {
        // Fetches with its own client on the calling thread, separate from the download thread.
        online::PreparedClient prepared = online::setupDownloadHttpClient(form.configList.getStringValue("HttpProxy", ""));
        online::setupHttpRequest(prepared.options);
        const online::Http client(prepared.options);
        const std::string data = TFileUtils::adjustDir(form.appPathRef);
        const std::string local = data + "downloads/media/freeMedia/freeMedia.pdzf";
        TFileUtils::checkDirSequence(TFileUtils::getPath(local));
        std::string server = form.configList.getStringValue("VendorWebServer", mainform::defaultUrl("vendorWebServer"));
        while (!server.empty() && server.back() == '/') server.pop_back();
        online::content::FetchCheck check;
        check.refuseEmpty = true;
        // The list is fetched to a temporary file and renamed over the old one only on success, so
        // a failed fetch leaves the old list in place; refuseEmpty is set on the check.
        const std::string tmp = local + ".tmp";
        const auto failure = online::content::fetchToFile(client, {}, server + "/downloads/media/freeMedia/freeMedia.pdzf",
                                                          tmp, check);
        std::error_code ec;
        if (failure) {
            fs::remove(fs::path(tmp), ec);
            mlog::error("error while downloadFreeMediaPdzf: " + *failure);
            return;
        }
        fs::rename(fs::path(tmp), fs::path(local));
        // The time is stored under the placeholder form of the name, and all times are written
        // back.
        downloadTimes["{programData}\\downloads\\media\\freeMedia\\freeMedia.pdzf"] =
            online::content::downloadTimeText(core::Clock::now());
        online::content::writeDownloadTimes(data + "Pedalzon.dwlt", downloadTimes);
    } catch (const std::exception& e) {
        // Errors are only logged; nothing is shown to the user.
        mlog::error("error while downloadFreeMediaPdzf: " + std::string(e.what()));
    }
}

void ContentDownloads::startGroupSessionFromCode() {
    // The download code is reset first; the name comes from the ride display's request text.
    form.planDownloads.resetDownloadCode();
    RideDisplay& display = form.rideDisplay;
    const std::string name = display.requestText(&RideDisplay::downloadPDZXFilename);
    WorkoutLibrary& library = form.workoutLibrary;
    // An empty name skips the reading; the filter, the request text and the action area are still
    // reset.
    if (!name.empty()) {
        // After the grid update the name is the key of the library entry holding the workout.
        if (endsWith(name, ".pdzx") || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
            library.readExerciseFromFilename(name, form.sportType, false, true, false, true, true, true);
        else
            library.readExercise(name, true, false, true, true, true);
    }
    library.btExercisesClearFilterClick(nullptr);
    // The stored name is cleared so a later call does not read it again.
    display.setRequestText(&RideDisplay::downloadPDZXFilename, {});
    // A group session is prepared only for event downloads.
    if (cloud().inEventDownloadFiles) form.groupRemote.prepareGroupSessionX(false);
    form.showActionArea("");
}
