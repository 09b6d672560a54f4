// The simple and the full user interface: the check box cbWizardActiveAllFunctionalities.

#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/settings/SettingsHelp.h"
#include "mainform/settings/SettingsPage.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "mainform/shell/StartPage.h"

namespace mainform::startpage {

namespace {

constexpr const char* kFullModeControls[] = {"lConfigLogging",       "cbConfigLogging",       "lConfigStyle",
                                             "cbConfigStyles",       "cbConfigSlowHardware",  "cbConnectionsLogging",
                                             "cbConnectionsAutoLap1", "cbConnectionsAutoLap2"};

float yOf(TPedalzonF& form, const char* name) {
    const ui::Control* c = form.findChild(name);
    return c ? c->y : 0;
}

void setY(TPedalzonF& form, const char* name, float y) {
    if (ui::Control* c = form.findChild(name)) c->setBounds(c->x, y, c->width, c->height);
}

}  // namespace

void cbWizardActiveAllFunctionalitiesChange(TPedalzonF& form, ui::Control* sender) {
    // Called before any position below is set, so these placements are the ones that stand for the
    // controls moved here.
    mainform::settingspage::setConfigPanelPosY(form);
    const auto* box = form.findChildAs<ui::CheckBox>("cbWizardActiveAllFunctionalities");
    // A missing box counts as the simple mode.
    bool full = box && box->isChecked();
    // With the clear-cache button as sender the mode read from the box is inverted, so the layout
    // below is built for the opposite of what the box shows.
    if (sender && sender->name == "btConfigClearPlayFileCache") full = !full;
    // Names not found on the form are skipped, so the list may hold controls that a layout lacks.
    for (const char* name : kFullModeControls)
        if (ui::Control* c = form.findChild(name)) c->visible = full;
    const ui::Control* split = form.findChild("cbConfigSplitToDown");
    // Three layouts follow. When cbConfigSplitToDown is missing or hidden, the audio-player box
    // takes its row. Otherwise both boxes follow rows that depend on the mode.
    if (!split || !split->visible) {
        setY(form, "cbConfigUseFFMPEGAudioPlayer", yOf(form, "cbConfigSplitToDown"));
        // In full mode a fixed row of 474; in simple mode the row of cbConfigVideoH265.
        setY(form, "cbConfigShowCompressedView", full ? 474 : yOf(form, "cbConfigVideoH265"));
    } else if (full) {
        setY(form, "cbConfigUseFFMPEGAudioPlayer", yOf(form, "cbConfigVideoHardwareAccelerated"));
        setY(form, "cbConfigShowCompressedView", yOf(form, "cbConfigSlowHardware"));
    } else {
        setY(form, "cbConfigUseFFMPEGAudioPlayer", yOf(form, "cbConfigVideoH265"));
        setY(form, "cbConfigShowCompressedView", yOf(form, "cbConfigSmallUpdates"));
    }
    const ui::Control* mediaInfo = form.findChild("cbConfigDisplayMediaInfo");
    // Must come after the compressed-view box is placed, since it sits 38 below that box whenever
    // the media-info box is shown; otherwise it takes the media-info row.
    setY(form, "cbConfigUseVulkan",
         !mediaInfo || !mediaInfo->visible ? yOf(form, "cbConfigDisplayMediaInfo")
                                           : yOf(form, "cbConfigShowCompressedView") + 38);
    // The full mode moves both boxes down by the same 114 (512 against 398, 550 against 436).
    setY(form, "cbConfigDeactivateNewAutoPause", full ? 512 : 398);
    setY(form, "cbConfigDeactivateLogging", full ? 550 : 436);
    // The hint describes switching to the mode the box does not show now.
    if (ui::Control* c = form.findChild("cbWizardActiveAllFunctionalities"))
        c->hint = full ? translation::get(7154, "Deactivate some functionalities again to have a more simple user "
                                                "interface - you can switch to the pro mode at any time again")
                       : translation::get(7153, "Activate more functionalities: they bring more buttons and are "
                                                "harder to understand, so beginners should prefer the simple mode. "
                                                "You can switch between both modes at any time.");
    // Resizing and saving happen only once the form has finished activating, so a call during
    // start-up lays out the controls without writing the settings.
    if (form.finishedFormActivated) {
        form.MyResize(sender);
        // Save is enabled before the save click so the click is not ignored.
        form.settingsHelp.configSaveEnabled(1);
        form.settingsHelp.btConfigSaveClick(sender);
    }
}

// Goes through settingsHelp's handlers rather than this file's functions, then refreshes the
// greeting; the hourglass spans both steps.
void applyAllFunctionalities(TPedalzonF& form, ui::Control* sender) {
    form.showHourglass();
    form.settingsHelp.cbWizardActiveAllFunctionalitiesChange(sender);
    form.settingsHelp.displayRiderHello(nullptr);
    form.hideHourglass();
}

// With wasChecked set, the change applies at once with no sender; otherwise only the question is
// shown and nothing changes here.
void btWizardActivateAllFunctsClick(TPedalzonF& form, bool wasChecked) {
    // The box has already turned when the click arrives: it shows the new mode.
    if (wasChecked) {
        applyAllFunctionalities(form, nullptr);
        return;
    }
    form.showQuestion(translation::get(3084,
                                       "You can activate more functionalities.|There are more buttons then,|so it´s more "
                                       "complex to understand and beginnner should prefer the simple mode.|You can "
                                       "switch between both modi at any time.||Should I proceed?"),
                      70, 70);
}

}  // namespace mainform::startpage
