/*
 * Builds the form part that serves the settings, the start page and the side menu. The constructor
 * fills this part's hooks, and bindControls later attaches controls to them. Side-menu hooks
 * forward to menuItemList only while it exists, so calls made before it is created do nothing and
 * width queries give 0. The save-config and start-page hooks forward to free functions that take
 * the owning form. The settings page and the browser fill their own hooks through fillHooks and
 * bindBrowserHooks. bindControls relies on the hooks the constructor filled, because the handlers
 * it attaches call them.
 */
#include "mainform/settings/SettingsHelp.h"
#include "mainform/shell/StartPageState.h"

#include <memory>
#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/settings/Browser.h"
#include "mainform/settings/SettingsPage.h"
#include "mainform/settings/SettingsSave.h"
#include "mainform/settings/SupportMail.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/StartPageRiders.h"
#include "platform/Shell.h"

SettingsHelp::~SettingsHelp() = default;

// Only fills hooks; no control is looked up here. Controls are wired later in bindControls.
SettingsHelp::SettingsHelp(TPedalzonF& owner) : FormPart(owner) {
    // The side-menu operations run on the menu once it exists.
    auto onMenu = [this](auto op) {
        // The generic pack lets one wrapper serve operations with zero, one or two arguments. For
        // example, menuItemClickForTransId(5, true) becomes op(*menuItemList, 5, true). The null
        // check is made at each call, so a menu created later is picked up without refilling the
        // hooks.
        return [this, op](auto... args) {
            if (menuItemList) op(*menuItemList, args...);
        };
    };
    resetFullScreen = onMenu([](TMyMenuItemList& m) { m.resetFullScreen(); });
    foldMenu = onMenu([](TMyMenuItemList& m) { m.foldMenu(); });
    unfoldMenu = onMenu([](TMyMenuItemList& m) { m.unfoldMenu(); });
    resizeMenu = onMenu([](TMyMenuItemList& m) { m.resizeMenu(); });
    // The width queries return a value, so they cannot use onMenu, whose wrapper returns nothing.
    // They give 0 while the menu does not exist.
    getCurrentWidth = [this] { return menuItemList ? menuItemList->getCurrentWidth() : 0.0f; };
    getFoldWidth = [this] { return menuItemList ? menuItemList->getFoldWidth() : 0.0f; };
    getUnfoldWidth = [this] { return menuItemList ? menuItemList->getUnfoldWidth() : 0.0f; };
    menuItemClickForTransId =
        onMenu([](TMyMenuItemList& m, int transId, bool doAction) { m.menuItemClickForTransId(transId, doAction); });
    checkForShowAction = onMenu([](TMyMenuItemList& m, bool showEditor) { m.checkForShowAction(showEditor); });
    selectHome = onMenu([](TMyMenuItemList& m) { m.selectHome(); });
    selectSetup = onMenu([](TMyMenuItemList& m) { m.selectSetup(); });
    unselectAll = onMenu([](TMyMenuItemList& m) { m.unselectAll(); });
    hideAction = onMenu([](TMyMenuItemList& m) { m.hideAction(); });
    showFullscreen = onMenu([](TMyMenuItemList& m) { m.showFullscreen(); });
    hideFullscreen = onMenu([](TMyMenuItemList& m) { m.hideFullscreen(); });
    showSplit = onMenu([](TMyMenuItemList& m) { m.showSplit(); });
    hideSplit = onMenu([](TMyMenuItemList& m) { m.hideSplit(); });
    showSwitch = onMenu([](TMyMenuItemList& m) { m.showSwitch(); });
    hideSwitch = onMenu([](TMyMenuItemList& m) { m.hideSwitch(); });
    setDarkMode = onMenu([](TMyMenuItemList& m, bool dark) { m.setDarkMode(dark); });
    setFullscreenOverlay = onMenu([](TMyMenuItemList& m, bool overlay) { m.setFullscreenOverlay(overlay); });
    // These setters assign the menu's layout fields directly instead of calling a menu method.
    setMenuPanelHeight = onMenu([](TMyMenuItemList& m, float height) { m.panelHeight = height; });
    setMenuPanelWidth = onMenu([](TMyMenuItemList& m, float width) { m.panelWidth = width; });
    setMenuPanelHeightSmall = onMenu([](TMyMenuItemList& m, float height) { m.panelHeightSmall = height; });
    setMenuFontSize = onMenu([](TMyMenuItemList& m, float size) { m.fontSize = size; });
    setMenuFullscreen = onMenu([](TMyMenuItemList& m, bool on) { m.fullscreen = on; });
    sizeMenuItem = onMenu([](TMyMenuItemList& m, int transId, float height) { m.sizeMenuItem(transId, height); });
    setMenuZoomPercent = onMenu([](TMyMenuItemList& m, int percent) { m.zoomPercent = percent; });
    updateTime = onMenu([](TMyMenuItemList& m) { m.updateTime(); });
    // ---- Save Config
    configSaveEnabled = [this](int flag) { mainform::settings::configSaveEnabled(form, flag); };
    // Each save hook binds this part's form and forwards to the function of the same name in
    // mainform::settings. readIniPath takes no form, so it captures nothing.
    btConfigSaveClick = [this](ui::Control* sender) { return mainform::settings::btConfigSaveClick(form, sender); };
    saveOpenSettings = [this](ui::Control* sender) { mainform::settings::saveOpenSettings(form, sender); };
    storeExerciseFilterConfig = [this] { mainform::settings::storeExerciseFilterConfig(form); };
    readIniPath = [] { return mainform::settings::readIniPath(); };
    eConfigGMapsKeyExit = [this](ui::Control* sender) { mainform::settings::eConfigGMapsKeyExit(form, sender); };
    btConfigProgramDataDirectoryClick = [this](ui::Control* sender) {
        mainform::settings::btConfigProgramDataDirectoryClick(form, sender);
    };
    changeProgramDataDirectory = [this](const std::string& folder) {
        mainform::settings::changeProgramDataDirectory(form, folder);
    };
    moveProgramDataFiles = [this](bool move) { mainform::settings::moveProgramDataFiles(form, move); };
    // ---- The settings page's handlers
    mainform::settingspage::fillHooks(form);
    // ---- The in-window browser
    mainform::browser::bindBrowserHooks(form);
    // ---- Start page riders
    displayRiderHello = [this](ui::Control* sender) { mainform::startpage::displayRiderHello(form, sender); };
    btWizardConfigureRiderClick = [this](ui::Control* sender) {
        mainform::startpage::btWizardConfigureRiderClick(form, sender);
    };
}

// Wires this part's controls in order: the mail support first, then the settings page's table and
// the browser, then the program-data folder, the copy/move answers and the maps-key field. A
// control that is not found is skipped.
void SettingsHelp::bindControls() {
    mainform::support::initMail(form);
    mainform::settingspage::bindControls(form);
    mainform::browser::bindBrowserControls(form);
    // The click goes through the hook, so whatever the hook holds when the click happens is what
    // runs.
    if (ui::Control* choose = control<ui::Control>("btConfigProgramDataDirectory"))
        choose->onClick = [this](ui::Control* sender) { btConfigProgramDataDirectoryClick(sender); };
    if (auto* folder = control<ui::Edit>("eConfigProgramDataDirectory"))
        folder->onChange = [this](ui::Control* sender) {
            mainform::settings::eConfigProgramDataDirectoryChange(form, sender);
        };
    // Copy (Yes) or Move (the third button) the rest of the old folder, then restart.
    for (const auto& [answer, move] : {std::pair{mainform::Answer::Yes, false}, {mainform::Answer::OK, true}}) {
        // Two answers are registered for the same question. Yes copies the old folder (move false)
        // and OK moves it (move true). Both then show the closing notice. The init-capture copies
        // the structured binding's value into the lambda.
        form.registerAnswer({39}, answer, [this, move = move](ui::Control*, int) {
            moveProgramDataFiles(move);
            form.showQuestion(translation::get(2341, "Pedalzon will be closed now, please start to reread the "
                                                     "configuration again."),
                              89, 0);
        });
    }
    // Leaving the field and pressing key code 13 in it both apply the key through the same hook.
    if (ui::Control* key = control<ui::Control>("eConfigGMapsKey")) {
        key->onExit = [this](ui::Control* sender) { eConfigGMapsKeyExit(sender); };
        key->onKeyDown = [this](ui::Control* sender, std::uint16_t& code, char32_t&, ui::ShiftState) {
            if (code == 13) eConfigGMapsKeyExit(sender);
        };
    }
}

// Logs the address first, then hands it to the platform shell. Each line the shell reports as an
// error goes to the error log.
void SettingsHelp::requestURLinDefaultBrowser(const std::string& url) {
    mlog::info("Open-URL: " + url);
    platform::Shell::open(url, [](const std::string& line) { mlog::error(line); });
}
