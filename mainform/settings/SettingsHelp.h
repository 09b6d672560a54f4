#pragma once
// Settings, start page, side menu, help and support. It owns the side menu's items
// (menuItemList) and the default browser; the start page's tiles and greeting live in the
// shell (StartPageRiders). What the other parts call of settings, the start page and help
// are hooks until they are built.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mainform/shell/FormPart.h"
#include "mainform/settings/MailRequest.h"
#include "mainform/shell/MyMenuItemList.h"

namespace mainform::startpage {
struct StartPageState;
}

class SettingsHelp : public mainform::FormPart {
public:
    explicit SettingsHelp(TPedalzonF& form);
    ~SettingsHelp() override;
    void bindControls() override;

    // Opens the address in the desktop's default browser (xdg-open); failures are logged.
    void requestURLinDefaultBrowser(const std::string& url);

    // ---- Settings page
    // Flag 1: the settings file, 2: the start-up configuration file.
    mainform::Hook<void(int flag)> configSaveEnabled;
    // False when a write failed; the change bits then stay.
    mainform::Hook<bool(ui::Control* sender)> btConfigSaveClick;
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
    // The course map takes the provider and key of the maps-key field.
    mainform::Hook<void(ui::Control* field)> chooseMapProvider;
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
    // The Browser page's buttons: the browser empties its cookies, or its history.
    mainform::Hook<void(ui::Control* sender)> btConfigBrowserClearCookiesClick;
    mainform::Hook<void(ui::Control* sender)> btConfigBrowserClearHistoryClick;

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
    // Sends a mail; done(ok, error) runs on the UI thread. The program's one way to send mail.
    mainform::Hook<void(const mainform::MailRequest& mail,
                        std::function<void(bool ok, const std::string& error)> done)>
        sendEmail;
    mainform::Hook<void(bool isRun)> displayPaceOrWatt;
    // The start page's rider labels laid out again around the rider's workout tile.
    mainform::Hook<void(bool isRider1)> arrangeWizardRider;
    // A download offer's Base64 picture shown in the rider's tile picture.
    mainform::Hook<void(ui::Control* picture, const std::string& base64)> showWizardRiderImage;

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

    // ---- Side-menu values the layout writes
    mainform::Hook<void(float height)> setMenuPanelHeight;
    // The unfolded width.
    mainform::Hook<void(float width)> setMenuPanelWidth;
    mainform::Hook<void(float height)> setMenuPanelHeightSmall;
    mainform::Hook<void(float size)> setMenuFontSize;
    // Set while the video full screen is on.
    mainform::Hook<void(bool on)> setMenuFullscreen;
    // Stretches the row of the item with the id down to the height.
    mainform::Hook<void(int transId, float height)> sizeMenuItem;
    // The zoom in percent, shared with the menu.
    mainform::Hook<void(int percent)> setMenuZoomPercent;

    // The browser's history, newest first; the settings file keeps its first entries.
    std::vector<std::string> browserUrlHistory;

    // ---- State the shell reads
    bool isPhoneMode = false;
    // The user's e-mail address of the settings page.
    std::string toolEmailAddress;

    // ---- Side menu model, help panel and browser control
    // The side menu; the side-menu hooks above are filled to run on it.
    std::unique_ptr<TMyMenuItemList> menuItemList;
    // Creates the side menu on pMenu with the window's items and paints it.
    void createMenuItemList();
    // The embedded panel of the help form; none while that form does not exist.
    ui::Control* pHelp = nullptr;
    // The in-window browser view; none until it is created.
    ui::NativeView* browser = nullptr;
    // The browser keeps cookies, and they are to be stored when its page is left.
    bool browserKeepsCookies = false;
    bool storeCookies = false;
    mainform::Hook<void(const std::string& address)> GetCookies;
    // The start page's help button (opens the help form).
    mainform::Hook<void(ui::Control* sender)> btWizardHelpClick;
    // The settings page's zoom buttons; the sender (btConfigScalePlus or btConfigScaleMinus)
    // tells the direction.
    mainform::Hook<void(ui::Control* sender)> btConfigScaleMinusClick;
    // ---- Called by the ride display tick
    mainform::Hook<void(ui::Control* sender)> bVideoChatReloadClick;
    mainform::Hook<void(ui::Control* sender, int mode, const std::string& code)> processCode;
    mainform::Hook<void(ui::Control* sender)> btHelpLocaleClick;
    // The side menu's clock shows the new minute.
    mainform::Hook<void()> updateTime;

    // What the start page keeps between its calls (made on first use).
    std::unique_ptr<mainform::startpage::StartPageState> startPageState;
};
