#pragma once
// The main window shell: its top-level areas, the tab control with the pages, the progress
// handlers, the start-up steps in place so far, keys and caption, the small shell services
// and the recording of questions. Each later subsystem owns a part of the form, reached as
// form.<part>; the parts bind their own controls.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "mainform/Connections.h"
#include "mainform/ContentCloud.h"
#include "mainform/GroupRemote.h"
#include "mainform/Media.h"
#include "core/ConfigUtils.h"
#include "mainform/MyProgressHandler.h"
#include "mainform/PlanDownloads.h"
#include "mainform/QuestionSlots.h"
#include "mainform/RideDisplay.h"
#include "mainform/RideHistory.h"
#include "mainform/SensorIntake.h"
#include "mainform/SettingsHelp.h"
#include "mainform/Uploads.h"
#include "mainform/WorkoutLibrary.h"
#include "mainform/WorkoutRun.h"
#include "mainform/Zones.h"
#include "ui/Control.h"

class TStatusF;

class TPedalzonF : public ui::Form {
public:
    TPedalzonF();
    explicit TPedalzonF(const std::string& formFile);
    ~TPedalzonF() override;

    // Top-level areas.
    ui::Layout* layout = nullptr;
    ui::Panel* pMenu = nullptr;
    ui::Panel* pWizard = nullptr;
    ui::TabControl* TabControl = nullptr;
    ui::Panel* pWorkouts = nullptr;
    ui::Panel* tiDownload = nullptr;
    ui::Panel* pDebug = nullptr;
    ui::Panel* pExercise = nullptr;
    ui::Panel* pQuestion = nullptr;
    ui::Rectangle* rBackground = nullptr;

    std::unique_ptr<TMyProgressHandler> myConnectionsProgressHandler;
    std::unique_ptr<TMyProgressHandler> myDownloadAllHandler;
    std::unique_ptr<TMyProgressHandler> myDownloadStepHandler;

    std::string appPath;  // program folder with a trailing separator
    float xwidth = 0;
    float xheight = 0;
    bool firstActivation = true;
    bool formActivated = false;  // the first activation has finished
    bool metricSystem = true;
    std::string activeEventInfo;

    void FormCreate();
    // First activation: status window, language, texts; later calls return at once.
    void FormActivate();
    void FormResize();
    // Shows the progress in the status window (when given) and logs it.
    void setStartProgress(TStatusF* statusForm, int percent, const std::string& text);
    void setDisplayTranslations();
    std::string getUsedStyle() const;
    // Places the top-level areas for the current client size.
    void layoutAreas();
    // Makes the tab with the page key active and shows the tab control ("" keeps the tab).
    void showTabPage(const std::string& pageKey);
    void showStartPage();

    // ---- Parts of the later subsystems
    WorkoutRun workoutRun{*this};
    SensorIntake sensorIntake{*this};
    RideDisplay rideDisplay{*this};
    Connections connections{*this};
    WorkoutLibrary workoutLibrary{*this};
    RideHistory rideHistory{*this};
    Media media{*this};
    Uploads uploads{*this};
    PlanDownloads planDownloads{*this};
    ContentCloud contentCloud{*this};
    GroupRemote groupRemote{*this};
    Zones zones{*this};
    SettingsHelp settingsHelp{*this};

    // ---- Keys, mouse wheel and caption
    // The video is shown full screen.
    bool inFullscreenMode = false;
    // Key-up shortcuts of the riding screen, the workout list, the editor's playlist and the video.
    void FormKeyUp(ui::Control* sender, std::uint16_t& key, char32_t& keyChar, ui::ShiftState shift);
    // The wheel changes the playback volume while music or video is shown.
    void FormMouseWheel(ui::Control* sender, ui::ShiftState shift, int wheelDelta, bool& handled);
    std::string getFormCaption() const;
    // UI thread. The flag is accepted and changes nothing.
    void setFormCaption(const std::string& text, bool flag = false);
    // Any thread: returns at once when the caption already is the text, else sets it on the
    // UI thread and waits.
    void setFormCaptionSync(const std::string& text, bool flag = false);
    // A Ctrl or Alt key is held now (any thread).
    static bool isControlKeyPressed();
    static bool isAltKeyPressed();

    // ---- Small shell services
    bool doShowHourGlass = false;
    // Until when the media-information memo stays visible (long past: none pending).
    TDateTime displayMediaInfoTime = 10;
    // Until when the next-info box stays visible.
    TDateTime showNextInfoTTL = 0;
    // Rating request: day of the last answer, starts since then, the answer (0 never,
    // 1 Yes, 2 No, 3 OK).
    int lastRatingQuestionDate = 0;
    int lastRatingQuestionEvents = 0;
    int lastRatingQuestionAnswer = 0;
    // Busy cursor on and off; calls do not nest.
    void showHourglass();
    void hideHourglass();
    // Lets the application handle its pending messages; errors are logged.
    static void processMessages();
    // System dialogs: the chosen name, or empty when cancelled. The filter is
    // "Description|*.ext;*.ext2|Description|..." as pairs.
    std::string getSaveFileName(const std::string& title, const std::string& initialDir,
                                const std::string& fileName, const std::string& filter);
    // The chosen files in the dialog's order; empty when cancelled.
    std::vector<std::string> getOpenFileNames(const std::string& title, const std::string& initialDir,
                                              const std::string& filter, bool several);
    // The chosen folder; when cancelled the start folder if startOnCancel, else empty.
    std::string selectDirectory(const std::string& title, const std::string& startFolder, bool startOnCancel);
    static std::string getComboEditItemsText(const ui::ComboEdit& combo);
    static void setRoundButtonHeight(ui::Control& button, float height);
    // Selects the first item whose text equals the text exactly, else none (-1).
    static void selectComboItemByText(ui::ComboBox& combo, const std::string& text);
    void showMediaInfo(const std::string& text, double seconds);
    void mMediaInfoApplyStyleLookup(ui::Control* memo);
    void mNextInfoClick(ui::Control* sender);
    void gearRectClick(ui::Control* sender);
    // Queues the rating question when it is due; true when it did.
    bool checkRatingQuestion();
    // Opens the contact page; with Ctrl held writes a desktop entry of the program into the
    // downloads folder instead.
    void btContactClick(ui::Control* sender);
    // The desktop entry text for a program file.
    static std::string desktopEntryText(const std::string& programPath);

    // ---- Questions and information
    mainform::QuestionSlots questions;
    // Records a question for the panel; the context travels with it to the answer.
    void showQuestion(const std::string& question, int modalFollowUpYes, int modalFollowUpNo,
                      TModalContext context = {});
    void showInfo(const std::string& info, TMsgDlgType infoType);
    void showInfo2(const std::string& info, TMsgDlgType infoType, int thisShowInfoNo);
    // Panel texts: short ones pushed down by leading line breaks, "|" made a line break.
    std::string getImprovedText(const std::string& text) const;
    static std::string getImprovedText2(const std::string& text);
    // A platform login through the in-window browser is awaited.
    bool isWaitingForPlatformLogin() const;
    // ---- UI styles and named images
    // A style file: the item text of the style combo and the file's full path.
    struct StyleFile {
        std::string name;
        std::string path;
    };
    std::string appPathRef;  // program-data folder with a trailing separator
    TConfigList configList;  // the settings ("UIStyle")
    // The image containers: the window's named images and the side menu's.
    ui::ImageBook* bitmapContainer = &ui::ImageBook::shared();
    ui::ImageBook* menuBitmaps = &ui::ImageBook::shared();
    bool darkMode = false;  // the chosen style is a dark one
    ui::Color pageColor = 0xFF272727;
    std::string bitmapSuffix;  // "_Dark" in dark styles
    ui::Color gridFontColor = 0xFFFFFFFF;
    ui::Color gridStandardColor = 0xFF272727;
    ui::Color gridAlternateColor = 0xFF343638;
    ui::Color gridBackgroundColor = 0xFF272727;
    ui::Color gridHeaderFontColor = 0xFFFFFFFF;
    ui::Color gridSelectionColor = 0xFF41484F;
    ui::Color gridHeaderColor = 0xFF272727;
    ui::Color gridHeaderColor1 = 0xFF343638;
    // The style files of the two folders, the program's first; a file name already
    // listed is dropped. An empty or missing folder adds nothing.
    static std::vector<StyleFile> listStyleFiles(const std::string& appStylesFolder,
                                                 const std::string& refStylesFolder);
    // rescan: list the style files and select the setting "UIStyle"; then apply the
    // chosen style (or the platform default) and the colour scheme.
    void initStyle(bool rescan);
    // The image of that exact name, or none.
    ui::BitmapPtr getBitmap(const std::string& name) const;
    ui::BitmapPtr getFNCBitmap(const std::string& name) const;
    // The dark or light colours over the named controls of the window.
    void applyColorScheme(bool dark);
    // The style choice of the settings page.
    void cbConfigStylesChange(ui::Control* sender);

    // ---- Shell services the workout run calls
    // Keeps the computer awake (on) or lets it sleep again.
    mainform::Hook<void(bool on)> changeIdleMode;
    // Fits the next-info box to the lines of its memo (hides it when empty).
    mainform::Hook<void()> resizeInfoMemo;

private:
    void buildSideMenu();
    void pressPowerButton(const char* kind);

    mutable std::mutex captionMutex_;
    std::string captionCopy_;
};
