#pragma once
// Ride history and storage, the operations behind the ride history part's hooks: the
// save/open panel, storing the riders' rides after a run, opening and re-saving a ride
// file, and the riders' yearly achievements. One per main window, created with its ride
// history part, which fills its hooks (ShowSaveOpen, storeTraining, doDisplaySaveOpenGrid,
// ...) with these operations; the part holds it as `storage`.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mainform/history/RideHistory.h"
#include "mainform/shell/FormPart.h"
#include "sensors/BluetoothLEPower.h"

class TRider;
class TTraining;

namespace mainform {
// Rides made while the power sensors' test mode is on count into no achievement.
inline std::atomic<bool>& powerTestMode = TBluetoothLEPowerDecoder::testMode;
}  // namespace mainform

class RideStorage : public mainform::FormPart {
public:
    RideStorage(TPedalzonF& form, RideHistory& history);
    ~RideStorage() override;
    // Binds the panel's controls, the open and save buttons, and registers the answers.
    void bindControls() override;

    RideHistory& history;

    // ---- Operations other parts own, until they land
    // The workout run shows a stored ride's course on the riding screen again.
    mainform::Hook<void(const std::shared_ptr<TTraining>& ride)> redisplayExercise;
    // The media player writes both playlists to the file.
    mainform::Hook<void(const std::string& filename)> savePlaylistsAs;
    // The result page reads a ride file into the loaded ride and shows it (set by the ride history).
    mainform::Hook<void(const std::string& filename)> loadTraining;
    // The actions of follow-up numbers other parts own (media player, workout saving).
    mainform::Hook<void(int followUp)> otherSaveOpenActionOK;
    mainform::Hook<void(int followUp)> otherSaveOpenActionCancel;

    // ---- Save/open panel
    TSaveOpenMode saveOpenDialogMode = TSaveOpenMode::SAVEFILE;
    std::string saveOpenFileFilter;
    std::string saveOpenLastSelection;  // the folder the grid shows
    int saveOpenLastSelectRow = -1;     // grid row of the last accepted selection
    std::string openBtText;             // OK caption of the current file form
    std::string saveOpenString;         // left by a caller for its OK action
    ui::Control* saveOpenObject = nullptr;
    // The page shown before the panel opened.
    ui::Control* panelBeforeSaveOpen = nullptr;
    // The drives offered by the drive box; injectable.
    std::function<std::vector<std::string>()> listDrives;
    void ShowSaveOpen(TSaveOpenMode mode, const std::string& info, const std::string& directory,
                      const std::string& fileName, const std::string& fileFilter, int followUpOK, int followUpCancel);
    // Requests a listing for the next ride display tick.
    void displaySaveOpenGrid(const std::string& folder);
    void doDisplaySaveOpenGrid(const std::string& folder);
    void btSaveOpenOKClick(ui::Control* sender);
    void btSaveOpenCancelClick(ui::Control* sender);
    void sgSaveOpenSelectCell(int col, int row);
    void sgSaveOpenDblClick(ui::Control* sender);
    void sgSaveOpenCellClick(int col, int row);
    void sgSaveOpenCellButtonClick(int col, int row);
    void sgSaveOpenGesture(ui::Control* sender, const ui::GestureInfo& info, bool& handled);
    void cbSaveOpenDrivesChange(ui::Control* sender);
    void eSaveOpenFilenameChange(ui::Control* sender);
    std::string textOfDirLabel() const;
    // The rides folder (settings page), with a trailing separator when set.
    std::string myTrainingsFolder() const;

    // ---- Storing the riders' rides
    // A fitness-test evaluation leaves a new threshold to offer: the value and whether it
    // came as a list (follow-ups 34/35) or as one value (27/28).
    struct ThresholdOffer {
        std::int32_t value = 0;
        bool list = false;
        // With a list: estimate, kind (1 sprint tests, 0 the other), best values.
        std::vector<std::int32_t> values;
    };
    std::optional<ThresholdOffer> modalResultOffer;
    // A note for the next log mail to support.
    std::string sendLogsAddOn;
    // The failing store path mails the log once per run of the program.
    bool sentStoreLogs = false;
    // The folder rider 1's ride went to in this sequence.
    std::string lastStoreFolder;
    void storeTraining();
    void storeTrainingsOnExit(bool doStore, bool doStop, bool isRace);
    // OK and Cancel of a Save Result prompt (7 rider 1, 8 rider 2).
    void storeRiderTraining(int rider);
    void declineRiderTraining(int rider);
    // Offers rider 2's ride after rider 1's was stored, or ends the sequence.
    void offerRider2AfterRider1();
    // Applies or drops the threshold offer (answers 27, 28, 34, 35) and goes on.
    void thresholdAnswer(int rider, bool apply);
    // The time stamp of ride file names: "20250312_1804".
    std::string fileStamp() const;
    static bool isStorable(const TTraining& ride);
    // The ride of rider 1 or 2 when the rider took part (one copy of the pointer).
    std::shared_ptr<TTraining> riderTraining(int rider) const;
    TRider* riderOf(int rider) const;
    std::string riderNameOf(int rider) const;
    // Writes the ride; false when the ride file was not written. `stored`: the FIT export
    // was written. A save that leaves files unwritten names each of them in a notice and
    // keeps the ride among the incomplete rides until a later save writes them all.
    bool saveRide(const std::shared_ptr<TTraining>& ride, const std::string& path, bool withExports, bool garmin,
                  std::int32_t fitProductId, bool& stored);
    // Rides whose last save left files unwritten: the ride file, or exports.
    std::vector<std::shared_ptr<TTraining>> incompleteRides;
    bool isIncomplete(const TTraining& ride) const;
    // A ride that would be lost when the program ends now: its ride file was not written,
    // or its exports were not and no journal keeps it for the next start.
    bool hasUnsavedRides() const;
    // The journals of rides stored before the program ended were looked at (once a start).
    bool storedRidesFinished = false;
    // Stores the unsaved rides again (with their exports) under their names; true when
    // every one is written now.
    bool storeUnsavedRides();

    // ---- Opening and saving again
    void btTrainingsOpenClick(ui::Control* sender);
    void btTrainingsSaveClick(ui::Control* sender);
    void freeLoadTraining();
    // OK of the panel opened by Save: the loaded ride under the chosen folder and name.
    void storeLoadedTraining(const std::string& folder, const std::string& name);
    // The result page's save button: disabled (done) or enabled for a ride still to store.
    void showSaveButton(bool done);
    // Ctrl+Open: the analysis of a TCX file.
    void openTcxForAnalysis();

    // ---- Achievements
    void addRideToAchievements(TRider* rider, const TTraining& ride, bool checkDistance, bool sendProfile);

private:
    // Checks rider r's result choice without its change handler, then shows that rider.
    void chooseResultRider(int r);
    static bool sendProfileAfter(int r, const TTraining* ride2);
    void registerAnswers();
    void panelActionOK(int followUp);
    void panelActionCancel(int followUp);
    void afterPanelClosed(int okNumber);
    void fillSaveOpenGridHeader();
    bool isFileRow(int row) const;
};
