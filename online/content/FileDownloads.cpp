/*
 * Fetches the needed files of the content server one by one through the given Http client. For
 * each file, downloadFileList checks the cancel flag and whether the local name may be written,
 * then escapes the stored address. It calls fetchToFile up to twice into name plus ".tmp", renames
 * that file over the final name, and records the time both in the map and in "Pedalzon.dwlt". Any
 * thrown or returned failure ends the run with success false and the ".tmp" file removed, while
 * files already in place keep their recorded times. The setup's callbacks run on the thread that
 * runs the loop.
 */
#include "online/content/FileDownloads.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "core/FileLists.h"
#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "model/DisplayExercises.h"
#include "online/HttpSink.h"

namespace fs = std::filesystem;

namespace online::content {

namespace {

std::string replaceAllOf(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so the "%" escapes just written are never
    // scanned again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool infoLogging() { return mlog::infoLevel > 0; }

std::string nOfM(int n, int m) {
    return TStringUtils::IntToStrFormated(n) + " of " + TStringUtils::IntToStrFormated(m);
}

bool opensAsZip(const std::string& path) {
    int error = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency on open, and zip_discard closes
    // the archive without writing anything.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) return false;
    zip_discard(archive);
    return true;
}

void removeQuietly(const std::string& path) {
    std::error_code ec;
    fs::remove(fs::path(path), ec);
}

// Moves the complete ".tmp" file over the final name.
void moveIntoPlace(const std::string& tmpPath, const std::string& path) {
    std::error_code ec;
    fs::rename(fs::path(tmpPath), fs::path(path), ec);
    if (ec) throw std::runtime_error("Can´t rename " + tmpPath + ": " + ec.message());
}

}  // namespace

std::string requestAddress(const std::string& ftpFilename) {
    std::string address = replaceAllOf(ftpFilename, " ", "%20");
    address = replaceAllOf(address, "\xC2\xB4", "%C2%B4");
    return replaceAllOf(address, "`", "%60");
}

std::optional<std::string> fetchToFile(const Http& client, const std::function<void(HttpRequest&)>& prepare,
                                       const std::string& url, const std::string& tmpPath, const FetchCheck& check,
                                       const std::atomic<bool>* cancel) {
    // The file is truncated on every attempt, so a second try never appends to the first attempt's
    // bytes.
    std::ofstream out(fs::path(tmpPath), std::ios::binary | std::ios::trunc);
    if (!out) return "Can´t create file " + tmpPath;
    HttpRequest request;
    request.url = url;
    if (prepare) prepare(request);
    std::int64_t written = 0;
    const BodySink sink = [&out, &written, cancel](const char* data, std::size_t size) {
        // The sink returns false when cancel is set or a write fails. written counts only bytes
        // actually handed to the file.
        if (cancel && *cancel) return false;
        out.write(data, static_cast<std::streamsize>(size));
        written += static_cast<std::int64_t>(size);
        return static_cast<bool>(out);
    };
    HttpResponse response;
    try {
        response = sendToSink(client, request, sink);
    } catch (const HttpError& e) {
        if (!out) return "Can´t write file " + tmpPath;
        return std::string(e.what());
    }
    // The stream is closed before the checks, so buffered bytes are flushed and a late write error
    // is still caught.
    out.close();
    if (!out) return "Can´t write file " + tmpPath;
    // The status is checked only after the body is on disk. A failed attempt leaves the ".tmp"
    // file for the caller to overwrite or remove.
    if (response.status < 200 || response.status > 299)
        return "HTTP " + std::to_string(response.status) + " " + response.statusText;
    if (check.refuseEmpty && written == 0) return std::string("empty answer");
    if (check.mustBeZip && !opensAsZip(tmpPath)) return std::string("answer is no zip archive");
    return std::nullopt;
}

std::string downloadTimeText(TDateTime localNow) {
    // The offset plus 60 is a number of minutes, and a day has 1440 of them. With an offset of 0,
    // the time moves by 60/1440 of a day, which is one hour.
    const TDateTime shifted = localNow + (core::zuluTimeDifference() + 60) / 1440.0;
    static const TFormatSettings settings = core::fileFormatSettings();
    return core::formatDateTime("yyyy-mm-dd hh:nn", shifted, settings);
}

void writeDownloadTimes(const std::string& file, const std::map<std::string, std::string>& times) {
    // The table is written to a ".tmp" file and then renamed over the old one, so an interrupted
    // write never leaves half a table.
    const std::string tmp = file + ".tmp";
    {
        std::ofstream out(fs::path(tmp), std::ios::binary | std::ios::trunc);
        for (const auto& [key, time] : times) out << key << "|" << time << "\n";  // a map is sorted
        out.close();
        // The stream is closed inside the block, before the rename. A write error throws and
        // leaves the old table in place.
        if (!out) throw std::runtime_error("Can´t write " + file);
    }
    moveIntoPlace(tmp, file);
}

std::string downloadSummary(int count, TDateTime begin, TDateTime end, bool failed) {
    std::string text = translation::get(1354, "Download workout with") + " " + std::to_string(count) + " " +
                       translation::get(1355, "new/upd file(s) in") + " " + TStringUtils::getDiffInSecs(begin, end);
    if (failed) text += ": " + translation::get(1356, "error");
    return text;
}

FileDownloadResult downloadFileList(TNecessaryFileList& list, const FileDownloadSetup& setup,
                                    std::map<std::string, std::string>& times) {
    FileDownloadResult result;
    // Only an empty list counts as success before any file is tried. Otherwise the flag follows
    // the last file handled.
    result.success = list.count() == 0;
    const std::string proxy = setup.proxyText;
    // m comes from the caller's overall bar rather than from this list, so it may differ from
    // list.count().
    const int m = setup.overallMax;
    const std::string programData = TFileUtils::adjustDir(setup.programData);
    for (int i = 0; i < list.count(); ++i) {
        TNecessaryFile& item = *list[i];
        const int n = i + 1;
        const std::string filename = item.filename;
        const std::string tmp = filename + ".tmp";
        try {
            if (setup.cancel && *setup.cancel) throw std::runtime_error("download stopped");
            // Nothing is made, written or deleted outside the program's folders.
            if (filename.empty() || !(setup.mayWrite ? setup.mayWrite(filename)
                                                     : TFileUtils::isInsideProgramFolders(filename)))
                throw std::runtime_error("path outside program folders");
            if (item.ftpFilename.empty()) throw std::runtime_error("no content server set");
            TFileUtils::checkDirSequence(TFileUtils::getPath(filename));
            // The variant name is written into the list's own entry. For example, "ride.mp4"
            // becomes "ride_H265.mp4", while a name already ending in "_H265.mp4" is left as it
            // is.
            if (setup.h265 && endsWith(item.ftpFilename, ".mp4") && !endsWith(item.ftpFilename, "_H265.mp4")) {
                const std::size_t at = item.ftpFilename.find(".mp4");
                item.ftpFilename.replace(at, 4, "_H265.mp4");
            }
            mlog::info("Download: " + item.ftpFilename);
            if (infoLogging()) mlog::info("Create file to download " + tmp + " " + nOfM(n, m));
            const std::string address = requestAddress(item.ftpFilename);
            if (infoLogging()) mlog::info("Download file " + filename + " " + nOfM(n, m));
            const std::string stepText = proxy + " " + TFileUtils::removePath(filename);
            if (setup.fileStarted) setup.fileStarted(n, m, stepText);

            FetchCheck check;
            // An empty body fails the attempt only when the list announced a size above 0.
            check.refuseEmpty = item.filesize > 0;
            bool good = false;
            std::string message;
            // There are at most two attempts. The first failure is logged and retried at once
            // unless cancel is set, and a second failure or a cancel leaves the loop with good
            // still false.
            for (int attempt = 1; attempt <= 2 && !good; ++attempt) {
                if (setup.beforeAttempt) setup.beforeAttempt();
                const std::optional<std::string> failure =
                    fetchToFile(*setup.client, setup.prepareRequest, address, tmp, check, setup.cancel);
                if (!failure) {
                    good = true;
                    if (setup.stepDone) setup.stepDone(stepText);
                    if (infoLogging()) mlog::info("Downloaded file " + filename);
                    break;
                }
                message = *failure;
                if (attempt == 1 && !(setup.cancel && *setup.cancel))
                    mlog::error("Can´t download file (" + std::to_string(setup.serverIndex) + ") but try again for " +
                                item.ftpFilename + ": " + message);
                else
                    break;
            }
            if (!good) {
                mlog::error("Can´t download file (3) " + address + ": " + message);
                // The message shows the stored address and, when escaping changed it, the address
                // actually sent after a "|".
                const std::string shown = address != item.ftpFilename ? item.ftpFilename + "|" + address : address;
                result.errorText = translation::get(2013, "Can´t download file ") + shown + ": " + message;
                result.success = false;
                if (infoLogging()) mlog::info("Delete tmp-file " + filename);
                removeQuietly(tmp);
                if (infoLogging()) mlog::info("Deleted tmp-file " + filename);
                // The first failed file ends the run. Later files are not tried, and files already
                // in place stay.
                break;
            }
            result.success = true;
            if (infoLogging()) mlog::info("Rename downloaded file " + filename);
            moveIntoPlace(tmp, filename);
            // The time is keyed by originalFilename, and the whole table is rewritten after every
            // file, so a later failure keeps the earlier entries on disk.
            times[item.originalFilename] = downloadTimeText(setup.now ? setup.now() : core::Clock::now());
            writeDownloadTimes(programData + "Pedalzon.dwlt", times);
            if (endsWith(filename, ".pdzx")) result.workout = true;
            if (endsWith(filename, ".gpx") || endsWith(filename, ".gpx.zip")) result.course = true;
            if (endsWith(filename, ".mp4") && setup.h265) {
                // Each H.265 video moved into place is appended to "download.h265" with a CRLF
                // line end.
                std::ofstream h265(fs::path(programData + "download.h265"), std::ios::binary | std::ios::app);
                h265 << filename << "\r\n";
            }
            ++result.count;
            if (infoLogging()) mlog::info("Renamed downloaded file " + filename);
            if (setup.fileDone) setup.fileDone(n);
        } catch (const std::exception& e) {
            result.errorText = translation::get(2013, "Can´t download file:") + " " + e.what();
            mlog::error("Can´t download files (4): " + std::string(e.what()));
            result.success = false;
            // The ".tmp" file is removed only when it exists inside the program folders, so a
            // refused path never deletes anything.
            if (fs::exists(fs::path(tmp)) && TFileUtils::isInsideProgramFolders(tmp)) removeQuietly(tmp);
            break;
        }
    }
    return result;
}

}  // namespace online::content
