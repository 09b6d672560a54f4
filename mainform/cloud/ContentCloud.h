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

class CloudStorePart;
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
    struct Worker {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    // The summary last appended to the overall bar's text.
    std::string downloadSummary_;
    mutable std::mutex workersMutex_;
    std::list<Worker> workers_;
};
