// Pending control updates queued by other threads, applied by the ride display tick: label
// texts (step 25), the on-screen log lines (step 38) and check-box states (step 41).

#include <array>
#include <cctype>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "core/MyLog.h"
#include "mainform/display/RideDisplay.h"
#include "mainform/shell/PedalzonF.h"
#include "model/UpdateLists.h"
#include "sensors/MyBluetoothManager.h"

namespace {

// While processEnableCheckBoxList sets these boxes, their change handlers are detached, so the
// queued state does not run them.
constexpr std::array<std::string_view, 22> kSilentBoxes = {
    "cbConnectionsTrainer1", "cbConnectionsTrainer2", "cbConnectionsPower1", "cbConnectionsPower2",
    "cbConnectionsBPM1",     "cbConnectionsBPM2",     "cbConnectionsRPM1",   "cbConnectionsRPM2",
    "cbConnectionsRPM1II",   "cbConnectionsRPM2II",   "cbConnectionsRider1", "cbConnectionsRider2",
    "cbRSRider1",            "cbRSRider2",            "cbRSTrainer1",        "cbRSTrainer2",
    "cbRSPower1",            "cbRSPower2",            "cbRSBPM1",            "cbRSBPM2",
    "cbRSRPM1",              "cbRSRPM2"};

// Builds a name for the log from the control's kind: "T" plus the kind name with its first letter
// upper-cased.
std::string className(const ui::Control& control) {
    std::string name = ui::kindName(control.kind());
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return "T" + name;
}

// Sets each font flag from its bit, so flags absent from style are cleared.
void applyFontStyle(ui::Font& font, TFontStyles style) {
    font.bold = (style & fsBold) != 0;
    font.italic = (style & fsItalic) != 0;
    font.underline = (style & fsUnderline) != 0;
    font.strikeOut = (style & fsStrikeOut) != 0;
}

// Text, hint, colour and style of one entry on a control with its own text settings.
void applyEntry(ui::Control& control, std::string& text, ui::TextSettings& settings, unsigned& styled,
                const TUpdateLabel& entry) {
    // Writes the text to the caller's field, and it always replaces it. An empty hint keeps the
    // old one.
    text = entry.text;
    if (!entry.hint.empty()) control.hint = entry.hint;
    if (entry.setColor && settings.fontColor != entry.color) {
        // The styled font-colour bit is raised only for the style's own colour, and dropped for
        // any other explicit colour.
        if (entry.color == model::kStyleFontColor) styled |= ui::StyledFontColor;
        else styled &= ~static_cast<unsigned>(ui::StyledFontColor);
        settings.fontColor = entry.color;
    }
    if (entry.setStyle) {
        control.setStyleLookup(entry.styleLookup);
        applyFontStyle(settings.font, entry.style);
    }
    // Repaints even when only the text changed, since the caller sets the text after this.
    control.repaint();
}

// Reports false when there is no Bluetooth manager.
bool deviceBindingRuns(TPedalzonF& form) {
    const TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get();
    return manager && manager->processNewDeviceRunning;
}

}  // namespace

// A linear match against the fixed names.
bool RideDisplay::isSilentConnectionBox(const std::string& name) {
    for (std::string_view box : kSilentBoxes)
        if (box == name) return true;
    return false;
}

// Drains all queued label updates and applies them walking from the back of the drained list.
// Combo entries are held back while device binding runs and are re-queued at the end.
void RideDisplay::processUpdateLabelList() {
    TUpdateLabelList* list = form.updateLabelList.get();
    if (!list) return;
    std::vector<TUpdateLabel> entries = list->drain();
    if (entries.empty()) return;
    const bool binding = deviceBindingRuns(form);
    std::vector<TUpdateLabel> heldBack;
    try {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            ui::Control* control = it->controlElement;
            if (!control) continue;
            switch (control->kind()) {
                case ui::Kind::Label:
                case ui::Kind::Button:
                case ui::Kind::CornerButton:
                case ui::Kind::CheckBox:
                case ui::Kind::Edit: {
                    // These kinds share a text control, so the text goes through setText rather
                    // than being written to the field.
                    auto& t = static_cast<ui::TextControl&>(*control);
                    std::string text;
                    applyEntry(t, text, t.textSettings, t.styledSettings, *it);
                    t.setText(std::move(text));
                    break;
                }
                case ui::Kind::ComboEdit: {
                    if (binding) {
                        // Inserting at the front keeps the held-back entries in their drained
                        // order after the reverse walk.
                        heldBack.insert(heldBack.begin(), *it);
                        break;
                    }
                    auto& combo = static_cast<ui::ComboEdit&>(*control);
                    // The change handlers are moved out and nulled so that writing the text and
                    // settings fires no change event, then restored.
                    ui::NotifyEvent change = std::move(combo.onChange);
                    ui::NotifyEvent tracking = std::move(combo.onChangeTracking);
                    combo.onChange = nullptr;
                    combo.onChangeTracking = nullptr;
                    applyEntry(combo, combo.text, combo.textSettings, combo.styledSettings, *it);
                    combo.onChange = std::move(change);
                    combo.onChangeTracking = std::move(tracking);
                    break;
                }
                default:
                    // An unsupported kind is logged and its entry is lost.
                    mlog::error("Unknown Label-Type " + control->name + " " + className(*control));
                    break;
            }
        }
    } catch (const std::exception& e) {
        // The rest of the list is dropped; the owners queue their updates again.
        mlog::error(std::string("processUpdateLabelList: pending labels dropped: ") + e.what());
        // Returns before the put-back, so held-back combo entries are dropped too.
        return;
    }
    if (!heldBack.empty()) list->putBack(std::move(heldBack));
}

// Moves the captured debug and connection log lines into their memos. A missing taker counts as no
// lines.
void RideDisplay::processMemoLines() {
    if (!mlog::memoCapture && !mlog::connectionsMemoCapture) return;
    std::vector<std::string> debugLines = takeDebugMemoLines ? takeDebugMemoLines() : std::vector<std::string>{};
    std::vector<std::string> connectionLines =
        takeConnectionsMemoLines ? takeConnectionsMemoLines() : std::vector<std::string>{};
    if (debugLines.empty() && connectionLines.empty()) return;
    if (c.mDebug && !debugLines.empty()) {
        for (std::string& line : debugLines) c.mDebug->addLine(std::move(line));
        // Debug lines auto-scroll only when their box is checked and the debug panel is visible.
        // Connection lines do so only when logging is checked and their tab is active.
        if (c.cbDebugAutoScroll && c.cbDebugAutoScroll->isChecked() && form.pDebug && form.pDebug->visible)
            form.sensorIntake.scrollConnectionsLog(c.mDebug);
    }
    if (c.mConnections && !connectionLines.empty()) {
        for (std::string& line : connectionLines) c.mConnections->addLine(std::move(line));
        if (c.cbConnectionsLogging && c.cbConnectionsLogging->isChecked() && form.TabControl && c.tiConnections &&
            form.TabControl->activeTab() == c.tiConnections)
            form.sensorIntake.scrollConnectionsLog(c.mConnections);
    }
}

// While device binding runs, nothing is drained, so the entries wait for a later tick.
void RideDisplay::processEnableCheckBoxList() {
    TEnableCheckBoxList* list = form.enableCheckBoxList.get();
    if (!list || deviceBindingRuns(form) || list->count() == 0) return;
    std::vector<TEnableCheckBox> entries = list->drain();
    try {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            // Entries whose control is not a check box are skipped.
            auto* box = dynamic_cast<ui::CheckBox*>(it->controlElement);
            if (!box) continue;
            // Held true only around each state change. The catch resets it, so an exception cannot
            // leave it set.
            skipRestartPreBLESearch = true;
            const bool silent = isSilentConnectionBox(box->name);
            ui::NotifyEvent handler;
            if (silent) handler = std::exchange(box->onChange, nullptr);
            box->setChecked(it->isChecked);
            box->enabled = it->isEnabled;
            if (silent) box->onChange = std::move(handler);
            skipRestartPreBLESearch = false;
        }
    } catch (const std::exception& e) {
        skipRestartPreBLESearch = false;
        mlog::error(std::string("processEnableCheckBoxList: pending check boxes dropped: ") + e.what());
    }
}
