#pragma once
// Settings, start page, help and support: what the window shell calls and reads. The
// operations are hooks until they land, except the default browser, which is built here.

#include <string>

#include "mainform/FormPart.h"

class SettingsHelp : public mainform::FormPart {
public:
    explicit SettingsHelp(TPedalzonF& form);

    // Opens the address in the desktop's default browser (xdg-open); failures are logged.
    void requestURLinDefaultBrowser(const std::string& url);

    // ---- Settings page
    // Flag 1: the settings file, 2: the start-up configuration file.
    mainform::Hook<void(int flag)> configSaveEnabled;
    mainform::Hook<void(ui::Control* sender)> btConfigSaveClick;
    mainform::Hook<void(ui::Control* sender)> saveOpenSettings;
    mainform::Hook<void(ui::Control* sender)> btConfigProgramDataDirectoryClick;
    mainform::Hook<void(const std::string& folder)> changeProgramDataDirectory;
    mainform::Hook<void(bool move)> moveProgramDataFiles;
    mainform::Hook<std::string()> readIniPath;
    mainform::Hook<void()> applyLoggingVisibility;
    mainform::Hook<void()> defaultVideoCheckSettings;
    mainform::Hook<void()> getVideoSettingsInfo;
    mainform::Hook<void()> storeExerciseFilterConfig;
    mainform::Hook<void(ui::Control* sender)> eConfigGMapsKeyExit;
    mainform::Hook<void(ui::Control* sender)> cbConfigDeactivateLoggingChange;
    mainform::Hook<void(ui::Control* sender)> cbConfigLoggingChange;
    mainform::Hook<void(ui::Control* sender)> cbConfigMicroEnabledChange;
    mainform::Hook<void(ui::Control* sender)> cbConfigPhoneModeChange;
    mainform::Hook<void(ui::Control* sender)> cbConfigShowAllControlsClick;
    mainform::Hook<void(ui::Control* sender)> cbConfigShowEditorClick;
    mainform::Hook<void(ui::Control* sender)> cbConfigShowTimeClick;
    mainform::Hook<void(ui::Control* sender)> cbConfigSimplePlayModusChange;
    mainform::Hook<void(ui::Control* sender)> cbConfigStylesChange;
    mainform::Hook<void(ui::Control* sender)> cbConfigVideoPlayerChange;
    mainform::Hook<void(ui::Control* sender)> cbConfigWidthFixChange;
    mainform::Hook<void(ui::Control* sender)> cbWizardActiveAllFunctionalitiesChange;

    // ---- Start page
    mainform::Hook<void(ui::Control* sender)> tiWizardClick;
    mainform::Hook<void(bool force)> myResizeWizard;
    mainform::Hook<void()> rearrangeWizardButtons;
    mainform::Hook<void(ui::Control* sender)> displayRiderHello;
    mainform::Hook<void(ui::Control* sender)> applyAllFunctionalities;
    mainform::Hook<void(ui::Control* sender)> btActivateRiderClick;
    mainform::Hook<void(ui::Control* sender)> btWizardConfigureRiderClick;
    mainform::Hook<void(ui::Control* sender)> btWizardGPXExercisesClick;
    mainform::Hook<void(ui::Control* sender)> btWizardStructuredExercisesClick;
    mainform::Hook<void(bool course)> openLastExercise;

    // ---- Browser, help and support
    mainform::Hook<void(const std::string& address, bool keepCookies)> createBrowser;
    mainform::Hook<void(const std::string& address)> addBrowserFavorite;
    mainform::Hook<void()> updateBrowserUrlList;
    mainform::Hook<void()> setBrowserEmulation;
    mainform::Hook<void(ui::Control* sender)> btBrowserResizeClick;
    mainform::Hook<void(bool hideBrowser, bool hideVideoChat)> hideImageVideo;
    mainform::Hook<void(ui::Control* sender, bool doShowInfo)> btDownloadSendLogsClickInner;

    // ---- Page layouts
    mainform::Hook<void()> myResizeBrowser;
    mainform::Hook<void()> myResizeConfig;
    mainform::Hook<void()> myResizeDebug;

    // ---- The side menu
    // Leaves full screen and restores the menu's full-screen item.
    mainform::Hook<void()> resetFullScreen;
    mainform::Hook<void()> foldMenu;
    mainform::Hook<void()> unfoldMenu;
    mainform::Hook<void()> resizeMenu;
    mainform::Hook<float()> getCurrentWidth;
    mainform::Hook<float()> getFoldWidth;
    mainform::Hook<float()> getUnfoldWidth;
    mainform::Hook<void(int transId, bool doAction)> menuItemClickForTransId;
    mainform::Hook<void(bool showEditor)> checkForShowAction;
    mainform::Hook<void()> selectHome;
    mainform::Hook<void()> selectSetup;
    mainform::Hook<void()> unselectAll;
    mainform::Hook<void()> hideAction;
    mainform::Hook<void()> showFullscreen;
    mainform::Hook<void()> hideFullscreen;
    mainform::Hook<void()> showSplit;
    mainform::Hook<void()> hideSplit;
    mainform::Hook<void()> showSwitch;
    mainform::Hook<void()> hideSwitch;
    mainform::Hook<void(bool dark)> setDarkMode;
    mainform::Hook<void(bool overlay)> setFullscreenOverlay;

    // ---- State the shell reads
    bool isPhoneMode = false;
    // The user's e-mail address of the settings page.
    std::string toolEmailAddress;

    // ---- Read by the question panel
    // The in-window browser view; null while it is not created.
    ui::NativeView* browser = nullptr;
};
