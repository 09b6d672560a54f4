#pragma once
// The download engine of the content server's files: each file is streamed into its name plus
// ".tmp", tried a second time at once when the first attempt fails and only then moved over the
// final name; the download times are recorded in "Pedalzon.dwlt". A name that resolves outside
// the program's folders is refused before anything is made or written.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/Clock.h"
#include "online/Http.h"

class TNecessaryFileList;

namespace online::content {

// The address of a stored download address: " " as "%20", "´" as "%C2%B4", "`" as "%60";
// nothing else is escaped.
std::string requestAddress(const std::string& ftpFilename);

// What makes one fetch a good one.
struct FetchCheck {
    // A body of no bytes fails the attempt.
    bool refuseEmpty = false;
    // The body must be a zip archive that opens.
    bool mustBeZip = false;
};

// One attempt: GET `url` into `tmpPath` (made anew), the request prepared by `prepare`. The
// error message of a failed attempt (no answer, a status outside 200-299, a refused body, a
// write error), else nothing. `cancel` set: the transfer stops.
std::optional<std::string> fetchToFile(const Http& client, const std::function<void(HttpRequest&)>& prepare,
                                       const std::string& url, const std::string& tmpPath, const FetchCheck& check,
                                       const std::atomic<bool>* cancel = nullptr);

// The download-times table: stored name -> "YYYY-MM-DD hh:mm". Written whole, lines sorted,
// UTF-8, "\n" after each line. Throws std::runtime_error when it cannot be written.
void writeDownloadTimes(const std::string& file, const std::map<std::string, std::string>& times);
// The time recorded for a download: UTC plus one hour as "YYYY-MM-DD hh:mm".
std::string downloadTimeText(TDateTime localNow);

// One run of the engine.
struct FileDownloadSetup {
    const Http* client = nullptr;
    // Adds what the client's requests need (credentials of the download account ...).
    std::function<void(HttpRequest&)> prepareRequest;
    // Empty, or "Update Application via Proxy " + proxy.
    std::string proxyText;
    // Item index of "Download-Server" (log lines only).
    int serverIndex = 0;
    // Fetch the H.265 variant of ".mp4" videos.
    bool h265 = false;
    // Steps of the overall bar (the list's length as set by the caller).
    int overallMax = 0;
    // The program-data folder: "Pedalzon.dwlt" and "download.h265" live here.
    std::string programData;
    // True when a local name may be written (resolved inside the program's folders).
    std::function<bool(const std::string& path)> mayWrite;
    // The local time now (download times, elapsed time).
    std::function<TDateTime()> now;
    // Set from outside: the running transfer stops and the run ends as failed.
    const std::atomic<bool>* cancel = nullptr;

    // Progress: a file starts (n of m, step text), a file was fetched (step text), a file is in
    // place (n). Any thread.
    std::function<void(int n, int m, const std::string& stepText)> fileStarted;
    std::function<void(const std::string& stepText)> stepDone;
    std::function<void(int n)> fileDone;
    // Called before each attempt (the receive progress starts anew).
    std::function<void()> beforeAttempt;
};

struct FileDownloadResult {
    // Files moved into place.
    int count = 0;
    bool success = false;
    // A ".pdzx" file, a course (".gpx", ".gpx.zip") was downloaded.
    bool workout = false;
    bool course = false;
    // The user's message of a failure (text 2013 ...); empty on success.
    std::string errorText;
};

// Downloads every file of `list` in order and stops at the first that fails; `times` is the
// table read from "Pedalzon.dwlt" and gets an entry for every file moved into place.
FileDownloadResult downloadFileList(TNecessaryFileList& list, const FileDownloadSetup& setup,
                                    std::map<std::string, std::string>& times);

// The one-line summary: "Download workout with N new/upd file(s) in S.mmm secs" [": error"].
std::string downloadSummary(int count, TDateTime begin, TDateTime end, bool failed);

}  // namespace online::content
