#pragma once
// The main window: its top-level areas, the tab control with the pages, the progress
// handlers and the start-up steps that are in place so far.

#include <memory>
#include <string>

#include "core/ConfigUtils.h"
#include "mainform/MyProgressHandler.h"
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
    void processMessages(bool force);
    std::string getUsedStyle() const;
    // Places the top-level areas for the current client size.
    void layoutAreas();
    // Makes the tab with the page key active and shows the tab control ("" keeps the tab).
    void showTabPage(const std::string& pageKey);
    void showStartPage();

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

private:
    void buildSideMenu();
};
