#pragma once
// The main window: its top-level areas, the tab control with the pages, the progress
// handlers and the start-up steps that are in place so far.

#include <memory>
#include <string>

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

private:
    void buildSideMenu();
};
