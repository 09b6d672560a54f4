#pragma once
// Content downloads, the cloud store and updates. It owns no controls yet; what the shell
// and the questions call of it are hooks until they are built; the cloud component, the
// download and workout lists and the group-session state are absent until then.

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "mainform/shell/FormPart.h"
#include "online/content/DownloadInfo.h"
#include "online/content/DownloadList.h"
#include "online/content/DownloadProgress.h"
#include "online/content/ProgramVersion.h"
#include "online/content/UpdateCheck.h"

class CloudStorePart;
class TStartPageList;
struct FileDownloadRun;
class TRider;
class TTraining;

class ContentCloud : public mainform::FormPart {
public:
    explicit ContentCloud(TPedalzonF& form);
    ~ContentCloud() override;
    void bindControls() override;

    // ---- Updates and content
    mainform::Hook<void(ui::Control* sender)> btDownloadCheckForUpdatesClick;
    mainform::Hook<void(ui::Control* sender)> btDownloadMediaCodecsClick;
    mainform::Hook<void(ui::Control* sender)> btDownloadUpdateToolClick;
    // Renames downloaded media files to their new names; true when done.
    mainform::Hook<bool()> migrateFilenames;
    mainform::Hook<bool()> migrateFilenames2;
    mainform::Hook<void()> myResizeDownload;
    mainform::Hook<void()> syncDownloadProgress;

    // ---- Cloud
    mainform::Hook<std::string()> getOSLanguage;
    mainform::Hook<void()> checkSendRiderXML;
    mainform::Hook<void(ui::Control* sender)> sendRiderXML;
    mainform::Hook<void()> readCloudPlatformTokens;
    mainform::Hook<void(bool isRider1, TRider* rider)> readWorkoutOfTheDay;
    mainform::Hook<void(TRider* rider, bool flag)> showProfileSync;
    mainform::Hook<void(const std::string& email, bool flag)> syncRiderInfo;
    // Queues the ride's leaderboard entry (the rider, the ride, the e-mail, its GPX file).
    mainform::Hook<void(TRider* rider, const std::shared_ptr<TTraining>& ride, const std::string& email,
                        const std::string& gpxFile)>
        writeLeaderboardEntry;
    mainform::Hook<void(int index)> dbSessionUpdateEntry;
    // The cloud store's components, their gateway and answer handlers.
    std::unique_ptr<CloudStorePart> cloudStorePart;

    // ---- Read and set by the question panel's answers
    // The workout of a finished content download, offered for opening.
    std::string downloadICTXFilename;
    bool askForOpenDownload = true;
    // A content download runs (for an event start).
    std::atomic<bool> inDownloadFiles{false};
    std::atomic<bool> inEventDownloadFiles{false};
    // ---- Called by the ride display tick
    mainform::Hook<void(TRider* rider, bool isRider1)> updateWizardPlatformDownload;
    mainform::Hook<void()> displayDownloadList;

    // ---- The download list and its page
    // The offers read for the downloads page or for the workout library.
    TDownloadList DownloadList;
    // Published and installed versions (version file, "DownloadVersion" ...).
    TProgramVersion programVersion;
    // Progress record of the running download thread; null when none (UI thread).
    std::shared_ptr<TDownloadInfo> downloadInfo;
    // Deletes the shared workout of the cloud listing's row.
    mainform::Hook<void(const std::string& id, int row)> deleteCloudData;
    // Fetches the free-media list again (updates the download-times table).
    mainform::Hook<void(std::map<std::string, std::string>& downloadTimes)> downloadFreeMediaPdzf;
    // The shared-workout download of the cloud key.
    mainform::Hook<void(ui::Control* sender)> btDownloadsDownloadFromCloudClick;
    // Rebuilds the grid from the list on disk and writes the summary.
    void displayDownloadListImpl();
    void initDownloadGridHeader();
    void fillDownloadGrid();
    // The stored media filter ("DownloadFilter").
    int getDownloadFilter(bool flag);
    // The arguments both readers of the list on disk share.
    TDownloadList::ReadArgs downloadReadArgs();
    // The list file "Pedalzon.dlst.zip" of the program-data folder's "downloads" folder.
    std::string downloadListFile() const;
    // The download server of the "Download-Server" setting: empty for the default one.
    std::string chosenDownloadServer() const;
    // Loads the three installed versions from the settings.
    void loadVersionSettings();
    // The download account of "DownloadServerUser" and "DownloadServerPassword" (defaults in
    // defaults/downloads.json) with item 2 of "Download-Server" as its one server.
    online::DownloadAccount downloadAccount() const;
    // The receive progress of a download: the interval of "ShowDownloadDetails"; without a
    // running thread's record the step bar and label are set on the UI thread.
    std::unique_ptr<online::DownloadProgress> makeDownloadProgress();

    // ---- Prepared HTTP clients
    // Set by a prepared client's request error; its users clear it before a request.
    std::atomic<bool> httpRequestHasError{false};
    std::string httpRequestHasErrorText;  // UI thread
    // A download client's request error: logged and kept in the two fields (UI thread).
    void downloadRequestError(const std::string& message);

    // ---- File downloads of the content server
    // Downloads the files of `list` (copied) in thread or main-thread mode; `offer` is the offer
    // the files belong to (or null), `requestDownloadList` asks for the download list afterwards.
    void downloadFiles(const TNecessaryFileList& list, TDownloadExercise* offer, bool requestDownloadList);
    // The loop of one run (its record is null in main-thread mode).
    void doDownloadFiles(const std::shared_ptr<FileDownloadRun>& run);
    // Marks the current file complete on the step bar (any thread).
    void setDownloadStepDone(const std::string& text, bool withPercent);
    void syncDownloadProgressImpl();
    // Stops a running download (its transfer ends) and waits for its thread; the shut-down
    // calls it.
    void stopDownloads();
    // True while a download thread runs.
    bool downloadThreadRunning() const { return downloadThreadBusy_; }
    // The offer of the download whose workout grid row the tick updates (under the ride
    // display's requestMutex).
    TDisplayExercisePtr curDownloadExercise;
    // Set by stopDownloads: transfers end, no further file starts.
    std::atomic<bool> downloadCancel{false};

    // ---- Update check, update page, start pages, migrations
    // Each of the check's three steps runs once per program run.
    online::content::UpdateCheckState updateCheckState;
    void btDownloadCheckForUpdatesClickImpl(ui::Control* sender);
    // What a sender of the check stands for.
    online::content::UpdateSender updateSenderOf(const ui::Control* sender) const;
    // Opens the update page (Alt: the release notes); nothing is fetched or run.
    void btDownloadUpdateToolClickImpl(ui::Control* sender);
    // The first activation's look at the version file: a check when it is old or asks for it.
    void checkVersionAtStartUp();
    // The start page's pictures of the downloaded archive; one is shown per start.
    std::unique_ptr<TStartPageList> startPageList;
    // Builds the list and shows its pick in iWizardPic (first activation).
    void initStartPage();
    bool migrateFilenamesImpl();
    bool migrateFilenames2Impl();
    void downloadFreeMediaPdzfImpl(std::map<std::string, std::string>& downloadTimes);
    // Downloads the missing media files the workout start found (the start's pending list).
    void downloadPendingFiles();
    // The group session's start from a finished download (the hook of the group part).
    void startGroupSessionFromCodeImpl();

    // ---- Workout of the day on the start page
    // Starts the download of the rider's workout of the day on a thread of its own, or shows
    // the known one in the rider's tile.
    void readWorkoutOfTheDayImpl(bool isRider1, TRider* rider);
    // The tile's picture variant: a download offer's picture, or none.
    void showOffer(ui::Control* picture, const std::string& image);
    // Shows the rider's platform download button and, when shown, reads the workout of the day.
    void updateWizardPlatformDownloadImpl(TRider* rider, bool isRider1);
    // Cuts the running workout-of-the-day downloads off (their later steps on the window do
    // not run) and waits for them; the window's shut-down calls it.
    void stopWorkoutOfTheDayThreads();
    // True while a workout-of-the-day download runs.
    bool workoutOfTheDayRunning() const;
    // Set by stopWorkoutOfTheDayThreads: the downloads skip their window steps.
    std::atomic<bool> workoutOfTheDayCutOff{false};
    // Joins the downloads that ended (UI thread).
    void reapWorkoutOfTheDayThreads();

private:
    // The step bar's end of a file: into the record when one is given, else on the bars.
    void stepDone(TDownloadInfo* record, const std::string& text, bool withPercent);
    // The download thread: kept until the next download or the shut-down joins it.
    std::thread downloadThread_;
    std::atomic<bool> downloadThreadBusy_{false};
    struct Worker {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    // The summary last appended to the overall bar's text.
    std::string downloadSummary_;
    mutable std::mutex workersMutex_;
    std::list<Worker> workers_;
};
