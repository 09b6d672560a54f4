#pragma once
// The content downloads of the window: the file downloads of offers and missing media, the
// update check, the update page, the start page's pictures, the media renames and the free-media
// list. One per window (ContentDownloads::of), made when the content part binds its controls;
// it fills the content part's hooks. Its one thread (a file download or an update check) is
// kept, stopped and joined at shut-down.

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "model/DisplayExercises.h"
#include "online/content/UpdateCheck.h"

class ContentCloud;
class TDownloadInfo;
class TNecessaryFileList;
class TPedalzonF;
class TStartPageList;
namespace ui {
class Control;
}

struct FileDownloadRun;

class ContentDownloads {
public:
    explicit ContentDownloads(TPedalzonF& form);
    ~ContentDownloads();
    ContentDownloads(const ContentDownloads&) = delete;
    ContentDownloads& operator=(const ContentDownloads&) = delete;

    // The window's object (UI thread), made on first use.
    static ContentDownloads& of(TPedalzonF& form);
    // Stops the window's downloads and frees its object (the window's shut-down).
    static void release(TPedalzonF& form);
    // Makes the window's object and fills the content part's hooks.
    static void bind(TPedalzonF& form);

    TPedalzonF& form;

    // ---- File downloads
    // Downloads the files of `list` (copied) in thread or main-thread mode; `offer` is the offer
    // the files belong to (or null), `requestDownloadList` asks for the download list afterwards.
    void downloadFiles(const TNecessaryFileList& list, TDownloadExercise* offer, bool requestDownloadList);
    // The loop of one run (its record is null in main-thread mode).
    void doDownloadFiles(const std::shared_ptr<FileDownloadRun>& run);
    // Marks the current file complete on the step bar (any thread).
    void setDownloadStepDone(const std::string& text, bool withPercent);
    // The ride display tick's copy of the running thread's record to the bars.
    void syncDownloadProgress();
    // Stops a running download or check (its transfer ends) and waits for its thread.
    void stopDownloads();
    bool downloadThreadRunning() const { return threadBusy_; }
    // Downloads the missing media files the workout start found (the start's pending list).
    void downloadPendingFiles();
    // The play buttons greyed while the start's missing files download, and back after it.
    void greyPlayForDownload();
    void enablePlayAfterDownload();
    // The offer of the download whose workout grid row the tick updates (under the ride
    // display's requestMutex).
    TDisplayExercisePtr curDownloadExercise;
    // Set by stopDownloads: transfers end, no further file starts.
    std::atomic<bool> downloadCancel{false};
    // The workout start's missing files are being fetched: its play buttons stay grey until
    // the download ends.
    std::atomic<bool> inDownloadForBrokenExercise{false};

    // ---- Update check and update page
    // Each of the check's three steps runs once per program run.
    online::content::UpdateCheckState updateCheckState;
    void btDownloadCheckForUpdatesClick(ui::Control* sender);
    online::content::UpdateSender updateSenderOf(const ui::Control* sender) const;
    // Opens the update page (Alt: the release notes); nothing is fetched or run.
    void btDownloadUpdateToolClick(ui::Control* sender);
    // The first activation's look at the version file: a check when it is old or asks for one.
    void checkVersionAtStartUp();

    // ---- Start page
    // The pictures of the downloaded archive; one is shown per start.
    std::unique_ptr<TStartPageList> startPageList;
    // Builds the list and shows its pick in iWizardPic (first activation).
    void initStartPage();

    // ---- Renames of downloaded media, the free-media list, a finished download's opening
    bool migrateFilenames();
    bool migrateFilenames2();
    void downloadFreeMediaPdzf(std::map<std::string, std::string>& downloadTimes);
    void startGroupSessionFromCode();

private:
    ContentCloud& cloud() const;
    // The step bar's end of a file: into the record when one is given, else on the bars.
    void stepDone(TDownloadInfo* record, const std::string& text, bool withPercent);
    // A local name a download may write: inside the program's folders or a device folder.
    bool mayWrite(const std::string& path) const;
    // Joins a finished thread; false while one runs.
    bool threadFree();

    std::thread thread_;
    std::atomic<bool> threadBusy_{false};
};
