#pragma once
// The downloads tab (tiDownload): the grid sgDownloads with its column sizing, cell look and
// clicks, the tab's openings and buttons, the platform picker, the riders' platform choice
// on the connections page and the start page's download button. One per window, held by
// form.planDownloads (DownloadsTab::of), made when the downloads part binds its controls; it
// fills the part's hooks.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "mainform/shell/Hook.h"

class TPedalzonF;
class TRider;
class TDownloadExercise;
class TNecessaryFileList;
namespace ui {
class Control;
class ComboBox;
class Grid;
struct CellLayout;
}  // namespace ui

class DownloadsTab {
public:
    explicit DownloadsTab(TPedalzonF& form) : form(form) {}
    DownloadsTab(const DownloadsTab&) = delete;
    DownloadsTab& operator=(const DownloadsTab&) = delete;

    TPedalzonF& form;
    // The window's tab (on the UI thread); bind() makes it afresh for the window.
    static DownloadsTab& of(TPedalzonF& form);
    // Makes the window's tab and fills the downloads part's hooks and the tab's control events.
    static void bind(TPedalzonF& form);

    // ---- Downloads of the content cloud's offers (its DownloadList is behind the grid's
    // "DW" and "CODE" rows)
    // Downloads an entry's files (reload: the workout is read from the files).
    mainform::Hook<void(const TNecessaryFileList& files, TDownloadExercise* entry, bool reload,
                        bool requestDownloadList)>
        downloadFiles;

    // ---- Grid state
    // Set until the first list replaces the grid's initial state.
    bool firstDownloadDisplay = true;
    // Platform bit the platform bar works with (0 or 256: none).
    std::int64_t currentTrainingPlatform = 0;
    // Platform bit of each picker item, in the picker's order.
    std::vector<std::int64_t> cbDownloadsChoosePlatformValues;
    // Picker item the user chose last (for the ride display tick's new choice).
    int doRechoosePlatFormIndex = 0;
    // Rider the platform choice panel is open for.
    TRider* connectionsStravaXRider = nullptr;
    // Files written by a content download besides the downloaded ones (the download takes it).
    std::atomic<int> additionalDownloaded{0};
    // The maker's own author name (setting "MakerAuthorName").
    std::string makerAuthorName() const;

    // ---- Grid
    void clearDownloadInfoMessage();
    void layoutDownloadInfoMessage();
    void clearDownloadsGrid();
    void sgDownloadsApplyStyleLookup(ui::Control* sender);
    void sgDownloadsGetCellLayout(ui::Grid* sender, int col, int row, ui::CellLayout& layout, unsigned state);

    // ---- Tab
    void tiDownloadClick(ui::Control* sender);
    // Fits the tab's panels and the grid to the page and sizes the columns again.
    void myResizeDownload();
    void btDownloadsTPClick(ui::Control* sender);
    void btDownloadsTPCalendarClick(ui::Control* sender);
    // The calendar page of a platform bit; empty for none.
    std::string calendarAddress(std::int64_t bit) const;
    void btDownloadsUpdateFilterChange(ui::Control* sender);
    void enabledDownloadButtons(bool enabled);
    void resetDownloadCode();
    void placeActivatePlanButton(int kind);
    void addPlatformChoice(ui::ComboBox* picker, const std::string& name, std::int64_t bit);

    // ---- Clicks
    void sgDownloadsCellClick(ui::Grid* sender, int col, int row);
    // The second half of a click, on the UI thread.
    void clickAction(int col, int row);
    bool hasWebMediaPlaylist() const;
    void startExerciseDownload(TDownloadExercise* entry);
    // A variant tile of the workouts page (its tag text: the library key of the variant).
    void sgDownloadMusicAndVideoClick(ui::Control* sender);
    // File name -> time text of "Pedalzon.dwlt" in the program-data folder; the first line
    // of a name wins.
    std::map<std::string, std::string> readDownloadTimes() const;

    // ---- Riders' platform choice
    void showPlatformChoice(TRider* rider);
    void iConnectionsStravaXExitClick(ui::Control* sender);
    static std::string uploadPlatformsText(std::int64_t mask);
    void cbDownloadsChoosePlatformRadioButtonClick(int index);

    // ---- Start page's download button
    void btWizardDownloadRider1TPClick(ui::Control* sender);
    // Ticks the library rows of the rider's plan that are done: " (✔ day: short ride)".
    void markPlanDone(TRider* rider);

private:
    void bindControls();
    void fitProgressBars();
    bool fullFeatureSet() const;
    // Writes embedded content to a name from the download list when it lies inside the
    // program's folders; false (logged) otherwise.
    bool writeContent(const std::string& storedName, const std::vector<std::string>& lines);
    void buildPicker(TRider* rider, std::int64_t chosen);
};
