// The display options of the result graphs: eight boxes on a panel that drops down below
// "Display options", the rider's stored choice and the last choice for the next start.

#include <algorithm>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/history/RideHistory.h"
#include "mainform/history/RideHistoryResult.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "ride/Training.h"

namespace mainform::results {

namespace {

// Eight boxes, named cbTrainingsDisplayInfo0 to cbTrainingsDisplayInfo7. The stored choice is
// their eight flags joined by '|'.
constexpr int kBoxes = 8;
// A stored DisplayTrainingInfo equal to exactly these seven falses counts as unset in
// setCbTrainingsDisplayInfo.
const char* const kAllFalseSeven = "false|false|false|false|false|false|false";

// Looks a box up by its numbered name and returns null when the form lacks it, so every caller
// skips or counts a missing box as off.
ui::CheckBox* box(TPedalzonF& form, int i) {
    return form.findChildAs<ui::CheckBox>(("cbTrainingsDisplayInfo" + std::to_string(i)).c_str());
}

const char* boolText(bool b) { return b ? "true" : "false"; }

// Splits on every '|' and keeps empty fields: "a||b" gives three parts, a trailing bar gives a
// trailing empty part, and "" gives one empty part.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t bar = s.find('|', from);
        parts.push_back(s.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    return parts;
}

}  // namespace

// Joins the eight box states as "true"/"false" with '|', a missing box counting as false. With
// only boxes 0 and 3 checked the result is "true|false|false|true|false|false|false|false".
std::string ResultPage::displayInfoString() const {
    std::string out;
    for (int i = 0; i < kBoxes; ++i) {
        const ui::CheckBox* b = box(form_, i);
        if (i) out += "|";
        out += boolText(b && b->isChecked());
    }
    return out;
}

// Sets or clears every box's onChange handler. setCbTrainingsDisplayInfo clears them while it sets
// the boxes from code, then sets them again.
void ResultPage::attachDisplayOptions(bool attach) {
    for (int i = 0; i < kBoxes; ++i) {
        if (ui::CheckBox* b = box(form_, i))
            b->onChange = attach ? ui::NotifyEvent([this](ui::Control* s) { cbTrainingsDisplayInfoChange(s); })
                                 : ui::NotifyEvent();
    }
}

// While a run is shown, box 1 and the threshold field's prompt read as pace; otherwise they read
// as watt and FTP.
void ResultPage::displayPaceOrWatt(bool isRun) {
    if (auto* box = form_.findChildAs<ui::TextControl>("cbTrainingsDisplayInfo1"))
        box->setText("  " + (isRun ? translation::get(1766, "Display Pace") : translation::get(1074, "Display Watt")));
    if (auto* ftp = form_.findChildAs<ui::Edit>("eTrainingsFTP")) {
        ftp->textPrompt = isRun ? translation::get(1761, "Pace") : translation::get(1087, "FTP");
        ftp->repaint();
    }
}

// Wires the result page's display-option controls. The lambdas capture this, so the page must
// outlive the controls' handlers.
void ResultPage::bindDisplayOptions() {
    attachDisplayOptions(true);
    // The power box and the threshold field read "Pace" while a run is shown.
    form_.settingsHelp.displayPaceOrWatt = [this](bool isRun) { displayPaceOrWatt(isRun); };
    if (auto* choice = form_.findChildAs<ui::ComboBox>("cbTrainingsDisplayInfoY")) {
        choice->onClick = [this](ui::Control* s) { cbTrainingsDisplayInfoYClick(s); };
        choice->onPopup = [this](ui::Control* s) { cbTrainingsDisplayInfoYClick(s); };
        // The box only opens the panel; it takes no typing.
        choice->onKeyDown = [](ui::Control*, std::uint16_t& key, char32_t& keyChar, ui::ShiftState) {
            key = 0;
            keyChar = 0;
        };
    }
    // Both the exit rectangle and its image close the panel.
    for (const char* name : {"rTrainingsDisplayInfoExit", "iTrainingsDisplayInfoExit"})
        if (ui::Control* c = form_.findChild(name)) c->onClick = [this](ui::Control* s) { rTrainingsDisplayInfoExitClick(s); };
    // A click on the info area or on one of the graphs closes the panel while it is open
    // (iTrainingClick).
    for (const char* name : {"pTrainingsInfo", "iTraining", "iTrainingBPM", "iTrainingWatt"})
        if (ui::Control* c = form_.findChild(name)) c->onClick = [this](ui::Control* s) { iTrainingClick(s); };
}

// Picks the choice to show. It uses the rider's displayConfig when non-empty, else the config's
// DisplayTrainingInfoX, whose fallback is the older DisplayTrainingInfo.
void ResultPage::setCbTrainingsDisplayInfo(TRider* rider) {
    const std::string current = displayInfoString();
    WorkoutRun& run = form_.workoutRun;
    // Log tag: whether the rider is run rider 1 or rider 2, and the boxes' current string.
    const auto who = [&] {
        return std::string(boolText(rider && rider == run.rider1)) + "/" + boolText(rider && rider == run.rider2) +
               " vs " + current;
    };
    std::string wanted;
    if (rider && !rider->displayConfig.empty()) {
        wanted = rider->displayConfig;
        mlog::info("setCbTrainingsDisplayInfo: " + wanted + " " + who());
    } else {
        mlog::info("setCbTrainingsDisplayInfo empty");
        std::string old = form_.configList.getStringValue("DisplayTrainingInfo", "");
        // With the seven-falses value cleared and no DisplayTrainingInfoX, wanted becomes "". It
        // splits into one part, and every box ends up on.
        if (old == kAllFalseSeven) old.clear();
        wanted = form_.configList.getStringValue("DisplayTrainingInfoX", old);
        mlog::info("setCbTrainingsDisplayInfo\xc2\xb2: " + wanted + " " + who());
    }
    // Already shown: the boxes stay untouched and only the last-choice record is updated.
    if (wanted == current) {
        lastDisplayTrainingInfo = current;
        return;
    }
    attachDisplayOptions(false);
    const std::vector<std::string> parts = split(wanted);
    const std::size_t n = parts.size();
    for (int i = 0; i < kBoxes; ++i) {
        ui::CheckBox* b = box(form_, i);
        if (!b) continue;
        const auto index = static_cast<std::size_t>(i);
        // A shorter string of an earlier version leaves the newer boxes on.
        const bool fromString = (n == 8) || (n == 7 && i < 7) || (n == 6 && i < 6);
        b->setChecked(fromString ? parts[index] == "true" : true);
    }
    // The exit click compares the boxes against this record to tell whether anything changed while
    // the panel was open.
    lastDisplayTrainingInfo = displayInfoString();
    attachDisplayOptions(true);
    mlog::info("setCbTrainingsDisplayInfo(done): " + lastDisplayTrainingInfo);
}

// A null sender only redraws the graphs of the checked rider or loaded ride. A non-null sender
// also stores the new string to those riders and, once the form has finished activating, to
// DisplayTrainingInfoX.
void ResultPage::cbTrainingsDisplayInfoChange(ui::Control* sender) {
    auto* senderBox = dynamic_cast<ui::CheckBox*>(sender);
    const bool wasEnabled = senderBox && senderBox->enabled;
    // The changed box stays disabled while the graphs are redrawn and stored, then gets its
    // previous enabled state back.
    if (senderBox) senderBox->enabled = false;
    const std::string value = sender ? displayInfoString() : std::string();
    const ui::TabControl* tabs = form_.TabControl;
    const ui::Control* active = tabs ? tabs->activeTab() : nullptr;
    const auto radio = [this](const char* name) {
        const auto* r = form_.findChildAs<ui::RadioButton>(name);
        return r && r->isChecked();
    };
    WorkoutRun& run = form_.workoutRun;
    // Graphs and riders are touched only while the trainings tab is active. The config store below
    // runs on any tab.
    if (active && active->name == "tiTrainings") {
        for (int r = 1; r <= 2; ++r) {
            if (!radio(r == 1 ? "rbTrainingRider1X" : "rbTrainingRider2X")) continue;
            history_.displayTrainingRects(r == 1 ? run.trainingRider1.load() : run.trainingRider2.load());
            TRider* rider = r == 1 ? run.rider1 : run.rider2;
            const std::string tag = "(" + std::to_string(r) + "): ";
            if (sender && rider) {
                rider->displayConfig = value;
                mlog::info("new DisplayTrainingInfo" + tag + value);
                form_.sensorIntake.enableConnectionsSave();
            } else {
                mlog::info("new DisplayTrainingInfo" + tag + "nothing to do " + boolText(sender != nullptr) + "/" +
                           boolText(rider != nullptr));
            }
        }
        if (radio("rbTrainingLoadedX")) {
            const std::shared_ptr<TTraining> loaded = history_.loadedTraining;
            history_.displayTrainingRects(loaded);
            // The loaded ride's choice goes to the rider found by its riderID. A ride without a
            // riderID stores nothing to any rider.
            if (sender && loaded && !loaded->riderID.empty()) {
                if (TRider* rider = form_.riderList ? form_.riderList->getRider(loaded->riderID) : nullptr) {
                    rider->displayConfig = value;
                    mlog::info("new DisplayTrainingInfo(L): " + value);
                    form_.sensorIntake.enableConnectionsSave();
                } else {
                    mlog::info("new DisplayTrainingInfo(L): rider not found");
                }
            } else {
                mlog::info(std::string("new DisplayTrainingInfo(L): nothing to do ") + boolText(sender != nullptr) +
                           "/" + boolText(loaded != nullptr));
            }
        }
    }
    // Before the form has finished activating, changes are not written to the config.
    if (sender && form_.finishedFormActivated) {
        // "Save Config" writes the last choice for the next start.
        form_.configList.storeStringValue("DisplayTrainingInfoX", value);
        form_.settingsHelp.configSaveEnabled(1);
    }
    if (senderBox) senderBox->enabled = wasEnabled;
}

// Toggles the options panel: an open panel is closed through the exit handler. Otherwise the panel
// is placed under the choice box, half its width to the left and 1.5 times as wide.
void ResultPage::cbTrainingsDisplayInfoYClick(ui::Control* sender) {
    ui::Control* panel = form_.findChild("rTrainingsDisplayInfo");
    ui::Control* choice = form_.findChild("cbTrainingsDisplayInfoY");
    const ui::Control* info = form_.findChild("pTrainingsInfo");
    if (!panel || !choice || !info) return;
    if (panel->visible) {
        rTrainingsDisplayInfoExitClick(sender);
        return;
    }
    mlog::info("cbTrainingsDisplayInfoYClick: " + displayInfoString());
    // The panel is at most 340 high, or 90% of the room below the choice box. With tab height 600,
    // info y 100, choice y 20 and choice height 30, the room gives 405, so 340 is used.
    const float height =
        std::min(340.0f, (form_.getTabHeight() - info->y - choice->y - choice->height) * 0.9f);
    const float width = 1.5f * choice->width;
    panel->setBounds(choice->x - choice->width / 2, info->y + choice->y + choice->height + 1, width, height);
    // The eight boxes start half a box down, so they end at 8.5 box heights, which equals height -
    // 10. For 340 each box is about 38.8 high.
    const float boxHeight = (height - 10) / 8.5f;
    for (int i = 0; i < kBoxes; ++i)
        if (ui::CheckBox* b = box(form_, i)) b->setBounds(0, boxHeight / 2 + i * boxHeight, width, boxHeight);
    if (ui::Control* exit = form_.findChild("rTrainingsDisplayInfoExit"))
        exit->setPosition(width - exit->width - 4, 4);
    panel->bringToFront();
    // The choice box stays disabled while the panel is open; the exit handler enables it again.
    choice->enabled = false;
    panel->visible = true;
    panel->repaint();
}

void ResultPage::rTrainingsDisplayInfoExitClick(ui::Control*) {
    const std::string value = displayInfoString();
    // Unchanged boxes store nothing. A change is passed on with the exit control as sender, so it
    // is stored, and since that sender is no checkbox nothing is disabled.
    if (value != lastDisplayTrainingInfo) {
        lastDisplayTrainingInfo = value;
        cbTrainingsDisplayInfoChange(form_.findChild("rTrainingsDisplayInfoExit"));
    }
    if (ui::Control* panel = form_.findChild("rTrainingsDisplayInfo")) panel->visible = false;
    if (ui::Control* choice = form_.findChild("cbTrainingsDisplayInfoY")) choice->enabled = true;
}

void ResultPage::iTrainingClick(ui::Control* sender) {
    const ui::Control* panel = form_.findChild("rTrainingsDisplayInfo");
    if (panel && panel->visible) rTrainingsDisplayInfoExitClick(sender);
}

}  // namespace mainform::results
