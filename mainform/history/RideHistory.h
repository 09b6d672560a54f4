#pragma once
// Ride history and storage: the save/open panel (pSaveOpen, sgSaveOpen), storing the
// riders' rides after a run, opening and re-saving ride files, the achievements, the results
// page's layout (pTrainingResults) and resuming crashed rides. It owns the storage
// (`storage`) and the loaded ride (loadedTraining); it calls the run, the ride display, the library and the
// settings part. The results page's operations not yet built are hooks.

#include <memory>
#include <string>

#include "mainform/shell/FormPart.h"

class RideStorage;
class StoragePage;
namespace mainform::results {
class ResultGraphs;
class ResultPage;
class RideActions;
}
class TFileInfoList;
class TFileUsageList;
class TRider;
class TTraining;

// What the in-window save/open panel asks for.
enum class TSaveOpenMode { SELECTDIR, SELECTFILE, SAVEFILE, OPENFILE };

class RideHistory : public mainform::FormPart {
public:
    explicit RideHistory(TPedalzonF& form);
    ~RideHistory() override;

    // Storing and opening rides, the save/open panel and the achievements.
    std::unique_ptr<RideStorage> storage;
    // The storage page: folders, clean-up check, copying, moving and deleting data files.
    std::unique_ptr<StoragePage> storagePage;
    // The result page: table, header fields and the ride it shows.
    std::unique_ptr<mainform::results::ResultPage> resultPage;
    // The result page's pictures: graphs, level panels and the fitness-test offer.
    std::unique_ptr<mainform::results::ResultGraphs> resultGraphs;
    // The actions on the shown ride: delete, share, to-download, upload, hand-overs, CSV, edits.
    std::unique_ptr<mainform::results::RideActions> actions;

    // Opens the save/open panel; the follow-ups are dispatched when it is confirmed or cancelled.
    mainform::Hook<void(TSaveOpenMode mode, const std::string& title, const std::string& folder,
                        const std::string& file, const std::string& filter, int followUpOK, int followUpCancel)>
        ShowSaveOpen;
    mainform::Hook<void(ui::Control* sender)> btSaveOpenOKClick;
    // For each started ride: stops it when asked and stores it when it is long enough.
    mainform::Hook<void(bool store, bool stop, bool finishedRace)> storeTrainingsOnExit;
    // With unusedOnly: fills the file list with the files no workout or playlist uses.
    mainform::Hook<void(TFileUsageList* usage, TFileInfoList* files, bool unusedOnly)> collectStorageFileUsage;

    // ---- The ride results page
    mainform::Hook<void(const std::shared_ptr<TTraining>& ride, bool a, bool b, bool c, const std::string& mode)>
        displayTraining;
    // Draws the ride's graphs into the page's images.
    mainform::Hook<void(const std::shared_ptr<TTraining>& ride)> displayTrainingRects;
    // Lays the result page out for a situation; true when it chose a ride itself.
    mainform::Hook<bool(int view)> displayRBTraining;
    // ---- Redraws the selected ride (the riding panel folded or unfolded)
    mainform::Hook<void()> displaySelectedTraining;
    mainform::Hook<void()> ResetLoadedTraining;
    mainform::Hook<void()> resizeTrainingResults;
    mainform::Hook<void(bool flag)> saveShareScreenshot;
    mainform::Hook<void(TRider* rider)> setCbTrainingsDisplayInfo;
    mainform::Hook<void(const ui::Bitmap& picture, const std::string& file, const std::string& text,
                        const std::string& address)>
        shareSocial;
    mainform::Hook<void(const std::shared_ptr<TTraining>& ride, bool flag)> uploadTrainingGarmin;
    mainform::Hook<void(const std::shared_ptr<TTraining>& ride, bool flag)> uploadTrainingPolar;
    mainform::Hook<void(ui::Control* sender)> btTrainingsShareClick;

    // ---- Pages
    mainform::Hook<void()> myResizeStorage;
    mainform::Hook<void()> myResizeTrainings;
    mainform::Hook<void(ui::Control* sender)> tiStorageClick;
    mainform::Hook<void(ui::Control* sender)> tiTrainingsClick;

    // Tells the user once, in the window, when the ride's journal can no longer be written.
    void watchJournal(TTraining& ride);

    // ---- State the shell reads and sets
    bool finishStoreTrainings = false;
    bool skipDisplayTraining = false;
    std::shared_ptr<TTraining> loadedTraining;
    int saveOpenFollowUpOK = 0;
    int saveOpenFollowUpCancel = 0;
    ui::BitmapPtr shareScreenshot;
    std::string shareScreenshotFilename;
    // ---- The ride results during a run
    mainform::Hook<void(ui::Control* sender)> rbTrainingRider1Click;
    mainform::Hook<void(ui::Control* sender)> rbTrainingRider2Click;
    mainform::Hook<void(ui::Control* sender)> rbTrainingRider1XChange;
    mainform::Hook<void(ui::Control* sender)> rbTrainingRider2XChange;
    // Opens the save panel for the riders' rides.
    mainform::Hook<void()> storeTraining;
    // ---- Called by the ride display tick
    mainform::Hook<void(const std::string& selection)> doDisplaySaveOpenGrid;
    // ---- Called by the run's start: drops a loaded ride result.
    mainform::Hook<void()> freeLoadTraining;
};
