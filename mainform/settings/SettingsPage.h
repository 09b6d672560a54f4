#pragma once
// The settings page's controls: the handlers of the Preferences, Config, Audio and Browser
// pages, their layout and a few small shared operations. A handler without a sender only
// applies the state (the start-up calls several); with a sender it is the user's change and
// also marks the settings changed.

#include <any>
#include <utility>
#include <string>
#include <vector>

#include "ui/Control.h"

class TPedalzonF;

namespace mainform::settingspage {

// Fills the settings hooks of SettingsHelp (made with the form, before its controls exist).
void fillHooks(TPedalzonF& form);
// Binds the handlers to the page's controls (after the form file is loaded).
void bindControls(TPedalzonF& form);

// ---- Handlers with steps
void cbConfigLoggingChange(TPedalzonF& form, ui::Control* sender);
void cbConfigLanguageChange(TPedalzonF& form, ui::Control* sender);
void cbConfigUnitsChange(TPedalzonF& form, ui::Control* sender);
void cbConfigPhoneModeChange(TPedalzonF& form, ui::Control* sender);
void cbConfigShowAllControlsClick(TPedalzonF& form, ui::Control* sender);
void cbConfigShowEditorClick(TPedalzonF& form, ui::Control* sender);
void cbConfigActivateFullScreenClick(TPedalzonF& form, ui::Control* sender);
void cbConfigAllowRemoteChange(TPedalzonF& form, ui::Control* sender);
void cbConfigVideoPlayerChange(TPedalzonF& form, ui::Control* sender);
void cbConfigVideoH265Click(TPedalzonF& form, ui::Control* sender);
void cbConfigMicroEnabledChange(TPedalzonF& form, ui::Control* sender);
void cbConfigMicroSourceChange(TPedalzonF& form, ui::Control* sender);
void cbConfigAudioDeviceChange(TPedalzonF& form, ui::Control* sender);
void btConfigAudioDeviceRefreshClick(TPedalzonF& form, ui::Control* sender);
void btConfigClearPlayFileCacheClick(TPedalzonF& form, ui::Control* sender);
void cbConfigStoreTokensClick(TPedalzonF& form, ui::Control* sender);
// Shared by the new auto-pause and the compressed-view boxes.
void cbConfigDeactivateNewAutoPauseClick(TPedalzonF& form, ui::Control* sender);
void cbConfigSimplePlayModusChange(TPedalzonF& form, ui::Control* sender);
void cbConfigShowTimeClick(TPedalzonF& form, ui::Control* sender);
void cbConfigStylesChange(TPedalzonF& form, ui::Control* sender);
void cbConfigWidthFixChange(TPedalzonF& form, ui::Control* sender);
void cbConfigUseVulkanChange(TPedalzonF& form, ui::Control* sender);
void cbConfigDeactivateLoggingChange(TPedalzonF& form, ui::Control* sender);
void tbConfigMicroVolumeChange(TPedalzonF& form, ui::Control* sender);
void btConfigInitMicroClick(TPedalzonF& form, ui::Control* sender);

// ---- Folder and file choosers of the Config page
void btConfigExerciseFileClick(TPedalzonF& form, ui::Control* sender);
void btConfigExerciseFileCurClick(TPedalzonF& form, ui::Control* sender);
void btConfigMyExerciseDirectoryClick(TPedalzonF& form, ui::Control* sender);
void btConfigMyTrainingsDirectoryClick(TPedalzonF& form, ui::Control* sender);
void btConfigMyMediaDirectoryClick(TPedalzonF& form, ui::Control* sender);
// An emptied folder field gets its default back without marking a change.
void eConfigMyExerciseDirectoryExit(TPedalzonF& form, ui::Control* sender);
void eConfigMyTrainingsDirectoryExit(TPedalzonF& form, ui::Control* sender);

// ---- Small shared operations
// Selects the entry whose object is the given one (none: index -1) without running the
// box's change handler.
template <class T>
void selectComboItemByObject(ui::ComboBox& combo, const T& object) {
    ui::NotifyEvent handler = std::move(combo.onChange);
    combo.onChange = nullptr;
    int found = -1;
    for (int i = 0; i < combo.count() && found < 0; ++i) {
        const T* held = std::any_cast<T>(&combo.items[static_cast<std::size_t>(i)].object);
        if (held && *held == object) found = i;
    }
    combo.setItemIndex(found);
    combo.onChange = std::move(handler);
}
void applyLoggingVisibility(TPedalzonF& form);
void setConfigPanelPosY(TPedalzonF& form);
void defaultVideoCheckSettings(TPedalzonF& form);
// The layout pass of the settings pages; deferred while none of them is shown.
void myResizeConfig(TPedalzonF& form);

// The entry texts of the output device list: the system default marked with " *".
std::vector<std::string> audioDeviceEntries(const std::vector<std::string>& names, int defaultIndex);
// The entry to select: the current device, else the default one.
int audioDeviceSelection(int current, int defaultIndex, int count);
// The two steps of a video-check entry ("10/20"); entry 0 or an unreadable text: 20 and 20.
std::pair<int, int> videoCheckSteps(const std::string& entry, int index);
// Milliseconds of a download-details entry; -1 for entry 0 (not shown).
int downloadDetailsMs(int index);

}  // namespace mainform::settingspage
