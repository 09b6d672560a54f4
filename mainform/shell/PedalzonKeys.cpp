// Keys, mouse wheel, window caption and the modifier-key queries of the main window.

#include <algorithm>
#include <string>

#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"

namespace {

// Modifier mask for the Ctrl+F test: masking the shift state with it and comparing to CtrlKey
// accepts Ctrl alone, so Ctrl+Shift+F or Ctrl+Alt+F does not match.
constexpr ui::ShiftState kModifierKeys = ui::ShiftKey | ui::AltKey | ui::CtrlKey;

}  // namespace

void TPedalzonF::FormKeyUp(ui::Control*, std::uint16_t& key, char32_t&, ui::ShiftState shift) {
    // Escape in fullscreen only leaves fullscreen; no other key handling runs for it.
    if (inFullscreenMode && key == ui::Key::Escape) {
        settingsHelp.resetFullScreen();
        return;
    }
    const bool tabsShown = TabControl && TabControl->visible;
    const ui::TabItem* active = tabsShown ? TabControl->activeTab() : nullptr;
    // Ctrl is read from the live keyboard state, not from the shift argument. With no selection
    // (-1) or row 0 the code falls through to the later checks instead of returning.
    if (active && active->name == "tiEditor" && (key == 80 || key == ui::Key::F1) && isControlKeyPressed()) {
        auto* grid = findChildAs<ui::Grid>("sgPlayList");
        const int row = grid ? grid->selectedRow() : -1;
        if (row > 0) {
            // The entry above the selected grid row becomes a pause.
            if (auto entry = media.setPlayListEntryFilename(row - 1, "Pause.p"); entry && *entry) {
                // Entry index row - 1 is renamed but grid row `row` is redrawn, so grid rows and
                // playlist entries are offset by one here. Example: selected row 3 changes entry 2
                // and redraws grid row 3.
                media.setPlaylistGridRow(row, *entry, 0);
                workoutLibrary.refreshPlaylistGrids(0, true);
            }
            return;
        }
    }
    // Key codes 70 and 102 are both accepted, and only while the tab control is visible.
    if (tabsShown && (key == 70 || key == 102) && (shift & kModifierKeys) == ui::CtrlKey) {
        const auto* player = findChildAs<ui::TabItem>("tiPlayer");
        if (player && player->visible) {
            media.pVideoDblClick(this);
            return;
        }
    }
    const bool listShown = pWorkouts && pWorkouts->visible;
    // With the workout list shown, the keys scroll it through the up/down image controls.
    // Otherwise Up/Down press the rider's single-step button, and PageUp/PageDown press the
    // "Double" one.
    switch (key) {
        case ui::Key::PageUp:
        case ui::Key::Up:
            if (listShown) workoutLibrary.sgExercisesUpClick(findChild("iExercisesUp"));
            else pressPowerButton(key == ui::Key::Up ? "Up" : "DoubleUp");
            break;
        case ui::Key::PageDown:
        case ui::Key::Down:
            if (listShown) workoutLibrary.sgExercisesUpClick(findChild("iExercisesDown"));
            else pressPowerButton(key == ui::Key::Down ? "Down" : "DoubleDown");
            break;
        default:
            break;
    }
}

void TPedalzonF::pressPowerButton(const char* kind) {
    // Rider 1's button when it can be used, else rider 2's.
    for (const char* rider : {"1", "2"}) {
        // Example: rider "1" with kind "DoubleUp" looks up "rRider1DoubleUp" and
        // "btRider1DoubleUp". If neither rider has a visible box and an enabled button, nothing
        // happens.
        const std::string suffix = std::string(rider) + kind;
        ui::Control* box = findChild("rRider" + suffix);
        ui::Control* button = findChild("btRider" + suffix);
        if (box && button && box->visible && button->enabled) {
            workoutRun.manualChangeWatt(button);
            return;
        }
    }
}

void TPedalzonF::FormMouseWheel(ui::Control*, ui::ShiftState, int wheelDelta, bool&) {
    // The wheel changes volume only while audio or video is displayed and one of the three listed
    // tabs is active.
    if (!media.displayAudio && !media.displayVideo) return;
    const ui::TabItem* active = TabControl ? TabControl->activeTab() : nullptr;
    if (!active || (active->name != "tiCompressedView" && active->name != "tiTrainings" && active->name != "tiPlayer"))
        return;
    if (auto* volume = findChildAs<ui::TrackBar>("tbPlayVolume")) {
        // Each wheel unit adds a tenth to the volume, clamped to 0–100. Example: delta 120 on
        // value 95 gives 107, stored as 100; delta -120 on 5 gives 0.
        const float value = volume->value() + static_cast<float>(wheelDelta) / 10.0f;
        volume->setValue(std::clamp(value, 0.0f, 100.0f));
    }
}

std::string TPedalzonF::getFormCaption() const {
    // The caption copy is read under the mutex, so other threads can query it without touching the
    // window.
    std::lock_guard lock(captionMutex_);
    return captionCopy_;
}

void TPedalzonF::setFormCaption(const std::string& text, bool) {
    setCaption(text);
    std::lock_guard lock(captionMutex_);
    captionCopy_ = text;
}

// Equal text returns early without queuing work. Otherwise the update is marshalled to the UI
// thread through synchronize, with the text captured by value.
void TPedalzonF::setFormCaptionSync(const std::string& text, bool flag) {
    {
        std::lock_guard lock(captionMutex_);
        if (captionCopy_ == text) return;
    }
    ui::App::instance().synchronize([this, text, flag] { setFormCaption(text, flag); });
}

// Both queries read the application's current modifier state, so they work outside a key event
// too.
bool TPedalzonF::isControlKeyPressed() { return (ui::App::instance().keyboardModifiers() & ui::CtrlKey) != 0; }

bool TPedalzonF::isAltKeyPressed() { return (ui::App::instance().keyboardModifiers() & ui::AltKey) != 0; }
