/*
 * Asks which kind of sensor to search for, then starts that search through the main window.
 * translate picks the question, up to six button and label texts and the enabled states for a
 * kind, and myResizeTab lays out the visible buttons. A click maps the stored kind and the button
 * number to search flags on the Bluetooth manager, a combo index and a search or reconnect call on
 * the host. Every click and Cancel ends in close, which restores the background or the connections
 * page and hides the panel.
 */
#include "forms/SensorSelector.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include <cctype>
#include "model/UpdateLists.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/FormLoader.h"

namespace {

// A translation id paired with its default text.
struct Choice {
    int id;
    const char* text;
};
// Texts for one kind: count says how many of the six buttons and labels are shown; entries past
// count stay empty.
struct KindTexts {
    Choice question;
    std::array<Choice, 6> buttons;
    std::array<Choice, 6> labels;
    int count;
};

// Translated texts mark line breaks with '|', so "A|B" becomes two lines.
std::string bars(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '|')
            out += '\n';
        else
            out += c;
    }
    return out;
}

std::string tr(const Choice& c) { return bars(translation::get(c.id, c.text)); }

const Choice kRpmQuestion{3123, "What kind of sensor should we search for?"};
const Choice kSpeedLabel{7474,
                         "you have no powermeter but a speed sensor|you cannot ride a gpx-route in the dynamic "
                         "duration mode and upload the course data to Strava&Co without a powermeter"};
const Choice kBleButton{1754, "Heartrate-Sensor BluetoothLE (BLE)"};
const Choice kBleLabel{7475, "If the sensor is not found, please check if it supports BluetoothLE (BLE) at all"};
const Choice kViaFtms{1757, "Heartrate via FTMS"};
const Choice kFtmsPowerLabel{7473,
                             "FTMS power meter, as typically found on spinning bikes|(some powermeter are using the "
                             "BLE-FitnessMachine-Protocol)"};

// Kinds 0 and 3 share one button set; with showRPMQuestion the first label asks whether a separate
// RPM device is wanted. Any other unlisted kind gets count 0, so no sensor buttons are shown.
KindTexts textsOf(int kind, bool showRPMQuestion) {
    switch (kind) {
        case 0:
        case 3:
            return {kRpmQuestion,
                    {Choice{1735, "Cadence"}, {1750, "Speed-Sensor"}, {1736, "Core Body Temperature"},
                     {1792, "Shimano Di2"}, {1807, "Muscle Oxygen"}, {1803, "RemoteClick"}},
                    {showRPMQuestion ? Choice{3016, "Your Powermeter is getting the RPM also, do you really want a "
                                                    "dedicated RPM device?"}
                                     : Choice{7464, "get the cadence and/or the speed"},
                     kSpeedLabel, Choice{7465, "Measure the body temperatur during your training"},
                     Choice{7504, "newer generations of Shimano Di2 drivetrain can interact with the app"},
                     Choice{7509, "Muscle-Oxygen-Sensor (e.g. Train.Red/Moxy) to measure the muscle oxygen "
                                  "saturation (SmO²)"},
                     Choice{7507, "RemoteClick|please click once to enable the virtual gear-shifter"}},
                    6};
        case 1:
            return {{3071, "Please define the type of trainer-bike/turbo-trainer you use"},
                    {Choice{1744, "Wahoo KICKR >=V6/KICKR Bike >=V2"}, {1745, "Wahoo KICKR <=V5/KICKR Bike V1"},
                     {1746, "Wahoo KICKR Core/Snap, BKool"}, {1747, "Elite, Zwift Hub, JetBlack, FTMS"},
                     {1748, "Tacx, Saris, CycleOps, Dare2Ride, Xplova, Stages, Zycle, Cycplus, Magene, ..."},
                     {1749, "Spinning-Bike with Power-Info at the bike"}},
                    {Choice{7466, "starting 2022 the FTMS-Protocol has to be used"},
                     {7467, "until 2021 we use a Wahoo-Protocol"}, {7468, "also here we use a Wahoo-Protocol"},
                     {7469, "here we are using the FTMS-protocol"}, {7470, "misc protocols"},
                     {7471, "resistance is controlled on the bike"}},
                    6};
        case 2:
            return {{3124, "What type of powermeter are you using?|If it won´t work with CyclingPower please check "
                           "with FitnessMachine additional."},
                    {Choice{1464, "Standard (CyclingPower)"}, {1465, "FTMS (FitnessMachine)"}, {1750, "Speedsensor"}},
                    {Choice{7472, "Pedal/crank/hub power meter on the bike or trainer|(the most powermeter are using "
                                  "the BLE-CyclingPower-Protocol)"},
                     kFtmsPowerLabel, kSpeedLabel},
                    3};
        case 4:
            return {kRpmQuestion,
                    {kBleButton, Choice{1755, "Heartrate-Sensor ANT+"}, kViaFtms},
                    {kBleLabel, Choice{7476, "An ANT+ USB stick is required to connect to ANT+"},
                     Choice{7477, "If you have an FTMS-enabled roller trainer, you may connect the heart rate monitor "
                                  "to it via ANT+|and this will then be passed through via BluetoothLE-FTMS (e.g. Zwft "
                                  "Hub)"}},
                    3};
        case 5:
            return {kRpmQuestion, {kBleButton, kViaFtms}, {kBleLabel, kFtmsPowerLabel}, 2};
        case 6:
            return {{3133, "What type of treadmill you are using?"},
                    {Choice{1776, "Treadmill (FTMS)"}, {1777, "Treadmill (FTMS: R)"}},
                    {Choice{7501, "Pedalzon controls the Treadmill-Pace for structured workouts"},
                     {7502, "Pedalzon get the pace and the grade from the Treadmill but you control it onn the "
                            "Treadmill"}},
                    2};
        default:
            return {kRpmQuestion, {}, {}, 0};
    }
}

// Lower-cases byte by byte; the cast to unsigned char keeps tolower defined for bytes above 127.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Controls that are null or not text controls are left unchanged.
void setTextOf(ui::Control* c, const std::string& text) {
    if (auto* t = dynamic_cast<ui::TextControl*>(c)) t->setText(text);
}

// The trainer and power flags a trainer, power or treadmill choice sets; the rest keep
// their value.
struct FlagSet {
    // Text written to the log when the choice is made.
    const char* log;
    int on;   // bits of the flags switched on
    int off;  // bits of the flags switched off
    // Which reconnect button runs: 'T' the rider's trainer slot, any other value its power slot.
    char search;  // 'T' trainer, 'P' power
    bool more;    // the rider's More Sensors runs first when visible
};
// Bit values for the six search flags applyFlags sets.
enum : int { FTMS = 1, WAHOO = 2, OTHER = 4, TREAD = 8, FMPOWER = 16, CPPOWER = 32 };

// On bits are applied before off bits, so a bit in both ends up off, and bits in neither keep
// their value. E.g. on FTMS|TREAD with off FMPOWER|CPPOWER|WAHOO|OTHER sets all six flags.
void applyFlags(TMyBluetoothManager& m, int on, int off) {
    auto set = [&](std::atomic<bool>& flag, int bit) {
        if (on & bit) flag = true;
        if (off & bit) flag = false;
    };
    set(m.searchFTMSTrainer, FTMS);
    set(m.searchWahooTrainer, WAHOO);
    set(m.searchOtherTrainer, OTHER);
    set(m.searchTreadmill, TREAD);
    set(m.searchFitnessMachinePowerMeter, FMPOWER);
    set(m.searchCyclingPWPowerMeter, CPPOWER);
}

// button is 1-based. Kind 1 has six trainer choices, kinds 2 and 6 two each; any other pair gives
// null, and btSensorTypClick then tries its remaining branches, as for kind 2 button 3.
const FlagSet* flagSetOf(int kind, int button) {
    // The sixth trainer choice leaves the FTMS and other-trainer flags as they are, reconnects the
    // power slot and may run More Sensors first.
    static const FlagSet trainer[6] = {
        {"Select search for Trainer FTMS (Wahoo)", FTMS, FMPOWER | CPPOWER | WAHOO | OTHER | TREAD, 'T', false},
        {"Select search for Trainer Wahoo-Trainer", WAHOO, FMPOWER | CPPOWER | FTMS | OTHER | TREAD, 'T', false},
        {"Select search for Trainer Wahoo-Trainer²", WAHOO, FMPOWER | CPPOWER | FTMS | OTHER | TREAD, 'T', false},
        {"Select search for FTMS-Trainer", FTMS, FMPOWER | CPPOWER | WAHOO | OTHER | TREAD, 'T', false},
        {"Select search for all Trainer", FTMS | OTHER, FMPOWER | CPPOWER | WAHOO | TREAD, 'T', false},
        {"Select search for FTMS- or Cycling-Powermeter", FMPOWER | CPPOWER, WAHOO | TREAD, 'P', true}};
    static const FlagSet power[2] = {
        {"Select search for CyclingPower-Powermeter", CPPOWER, FMPOWER | WAHOO | FTMS | OTHER, 'P', false},
        {"Select search for FitnessMachine-Powermeter", FMPOWER, CPPOWER | WAHOO | FTMS | OTHER, 'P', false}};
    // The second treadmill choice leaves the FTMS and other-trainer flags unchanged and reconnects
    // the power slot.
    static const FlagSet treadmill[2] = {
        {"Select search for Treadmill FTMS (R+W)", FTMS | TREAD, FMPOWER | CPPOWER | WAHOO | OTHER, 'T', false},
        {"Select search for FTMS-Treadmill (R)", FMPOWER | TREAD, WAHOO | CPPOWER, 'P', true}};
    if (kind == 1 && button >= 1 && button <= 6) return &trainer[button - 1];
    if (kind == 2 && (button == 1 || button == 2)) return &power[button - 1];
    if (kind == 6 && (button == 1 || button == 2)) return &treadmill[button - 1];
    return nullptr;
}

}  // namespace

// Controls are looked up by name after the form file is loaded, and any of them may be missing;
// each sensor button's click passes its 1-based number.
TfSensorSelector::TfSensorSelector(const std::string& formFile) : ui::Form("TfSensorSelector") {
    ui::FormLoader::loadInto(*this, formFile);
    ui::Binder(*this)(pSensorSelector, "pSensorSelector")(mSensorQuestion, "mSensorQuestion")(
        btSensorSelectorCancel, "btSensorSelectorCancel");
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i + 1);
        btSensorTyp[i] = findChild("btSensorTyp" + n);
        lSensorTyp[i] = findChild("lSensorTyp" + n);
        // i is captured by value, so each handler keeps its own button number.
        if (btSensorTyp[i]) btSensorTyp[i]->onClick = [this, i](ui::Control*) { btSensorTypClick(i + 1); };
    }
    if (btSensorSelectorCancel)
        btSensorSelectorCancel->onClick = [this](ui::Control* s) { btSensorSelectorCancelClick(s); };
}

// Must run before the panel is shown: it stores the kind, rider and background mode that clicks
// and close read later, and sets the texts and enabled states.
void TfSensorSelector::translate(int kind, bool showRPMQuestion, bool rider1, bool hide, int rpmDeviceType) {
    sensorType = kind;
    isRider1 = rider1;
    hideBackground = hide;
    const KindTexts texts = textsOf(kind, showRPMQuestion);
    const std::string question = tr(texts.question);
    // The host's improvedText is applied only when a host is set.
    if (mSensorQuestion) mSensorQuestion->setText(mainForm ? mainForm->improvedText(question) : question);
    setTextOf(btSensorSelectorCancel, translation::get(1002, "Cancel"));
    // The RPM-class kind each button offers (kinds 0 and 3).
    static const int kOffered[6] = {0, 1, 2, 4, 5, 3};
    for (int i = 0; i < 6; ++i) {
        const bool shown = i < texts.count;
        if (btSensorTyp[i]) {
            btSensorTyp[i]->visible = shown;
            if (shown) setTextOf(btSensorTyp[i], tr(texts.buttons[i]));
            bool enabled = shown;
            // For kinds 0 and 3 only the button whose offered type equals rpmDeviceType is
            // disabled; e.g. rpmDeviceType 4 disables the fourth button, whose kOffered entry is
            // 4.
            if (kind == 0 || kind == 3) enabled = rpmDeviceType != kOffered[i];
            // For kind 4 the third button and for kind 5 the second button are enabled only when
            // showRPMQuestion is set.
            if (kind == 4 && i == 2) enabled = showRPMQuestion;
            if (kind == 5 && i == 1) enabled = showRPMQuestion;
            btSensorTyp[i]->enabled = enabled;
        }
        if (lSensorTyp[i]) {
            lSensorTyp[i]->visible = shown;
            if (shown) setTextOf(lSensorTyp[i], tr(texts.labels[i]));
        }
    }
}

// Buttons start 60 high with 30 between. When that does not fit the page, the spacing shrinks,
// then the height drops by 5 until the spacing reaches 8 or the height 20. E.g. six buttons on a
// 540-high page: content 520 gives spacing 4, so the height becomes 55, content 490, spacing 10.
void TfSensorSelector::myResizeTab(float tabWidth, float tabHeight) {
    if (!pSensorSelector) return;
    int n = 0;
    for (ui::Control* b : btSensorTyp) n += b && b->visible ? 1 : 0;
    float content = 160.0f + 60.0f * static_cast<float>(n);
    float buttonHeight = 60;
    float spacing = 30;
    if (n > 1 && content + static_cast<float>(n - 1) * 30.0f > tabHeight) {
        spacing = (tabHeight - content) / static_cast<float>(n - 1);
        // A very low page would drive the buttons below any usable height: stop at 20.
        while (spacing < 8 && buttonHeight > 20) {
            buttonHeight -= 5;
            content -= 5.0f * static_cast<float>(n);
            spacing = (tabHeight - content) / static_cast<float>(n - 1);
        }
    }
    // The panel is as tall as content plus the gaps; with no visible button it is 160.
    const float panelHeight = content + static_cast<float>(std::max(n - 1, 0)) * spacing;
    for (int i = 0; i < 6; ++i) {
        if (btSensorTyp[i]) btSensorTyp[i]->height = buttonHeight;
        if (lSensorTyp[i]) lSensorTyp[i]->height = buttonHeight;
    }
    // Each visible button is placed below the previous one, so the first button keeps its y from
    // the form file and every later position depends on it.
    for (int i = 1; i < 6; ++i) {
        if (!btSensorTyp[i] || !btSensorTyp[i]->visible || !btSensorTyp[i - 1]) continue;
        btSensorTyp[i]->y = btSensorTyp[i - 1]->y + btSensorTyp[i - 1]->height + spacing;
        if (lSensorTyp[i]) lSensorTyp[i]->y = btSensorTyp[i]->y;
    }
    // Cancel sits 10 above the panel's bottom edge.
    if (btSensorSelectorCancel) btSensorSelectorCancel->y = panelHeight - btSensorSelectorCancel->height - 10;
    pSensorSelector->setSize(0.9f * tabWidth, panelHeight);
    pSensorSelector->x = (tabWidth - pSensorSelector->width) / 2;
    // Centered vertically, but never above the page top when the panel is taller than the page.
    pSensorSelector->y = std::max(0.0f, (tabHeight - pSensorSelector->height) / 2);
    if (mSensorQuestion) mSensorQuestion->width = pSensorSelector->width - 2 * mSensorQuestion->x;
    ui::Control* first = btSensorTyp[0];
    if (!first) return;
    // Buttons take 40% of the panel width, and the first button's x is the margin left of the
    // buttons, between buttons and labels, and right of the labels. E.g. panel 900 with x 10:
    // buttons 360 wide, labels at 380 and 510 wide, ending 10 before the edge.
    first->width = 0.4f * pSensorSelector->width;
    const float labelWidth = pSensorSelector->width - first->width - 3 * first->x;
    const float labelLeft = 2 * first->x + first->width;
    for (int i = 0; i < 6; ++i) {
        if (btSensorTyp[i]) btSensorTyp[i]->width = first->width;
        if (lSensorTyp[i]) {
            lSensorTyp[i]->width = labelWidth;
            lSensorTyp[i]->x = labelLeft;
        }
    }
    if (btSensorSelectorCancel) {
        btSensorSelectorCancel->width = first->width;
        // Cancel is right-aligned with the same margin.
        btSensorSelectorCancel->x = pSensorSelector->width - first->x - btSensorSelectorCancel->width;
    }
}

// Builds the rider's control name, e.g. "btConnectionsRPM" with suffix "Reconnect" for rider 2
// gives "btConnectionsRPM2Reconnect"; null without a host.
ui::Control* TfSensorSelector::slot(const std::string& prefix, const std::string& suffix) const {
    if (!mainForm) return nullptr;
    return mainForm->root().findChild(prefix + (isRider1 ? "1" : "2") + suffix);
}

// Needs a host. Clears the six RPM-class flags before flags sets the chosen ones, so only that
// class is searched. Kind 3 uses the rider's second RPM slot (combo index 10 or 11,
// "IIReconnect"), kind 0 the first (2 or 3).
void TfSensorSelector::rpmSearch(int kind, void (*flags)(TMyBluetoothManager&)) {
    TMyBluetoothManager* m = mainForm->bluetoothManager();
    if (m) {
        m->searchRPM = false;
        m->searchCore = false;
        m->searchShimano = false;
        m->searchZwiftClick = false;
        m->searchTrainRed = false;
        m->searchMoxy = false;
        flags(*m);
    }
    const bool second = kind == 3;
    const int target = second ? (isRider1 ? 10 : 11) : (isRider1 ? 2 : 3);
    if (auto* combo = dynamic_cast<ui::ComboBox*>(mainForm->root().findChild("cbConnectionsSearchFor")))
        combo->setItemIndex(target);
    mainForm->btConnectionsSearchNewClick(slot("btConnectionsRPM", second ? "IIReconnect" : "Reconnect"));
}

// Logs, then dispatches on the stored kind and the 1-based button; every path ends in close, also
// when no host is set.
void TfSensorSelector::btSensorTypClick(int button) {
    mlog::info("btSensorTyp" + std::to_string(button) + ": " + std::to_string(sensorType));
    if (!mainForm) {
        close();
        return;
    }
    const int kind = sensorType;
    if ((kind == 0 || kind == 3) && button >= 1 && button <= 6) {
        if (button == 1) mlog::info("Search for RPM");
        // Indexed by button minus one: buttons 1 and 2 both set searchRPM, and button 5 sets both
        // muscle-oxygen flags.
        static void (*const kFlags[6])(TMyBluetoothManager&) = {
            [](TMyBluetoothManager& m) { m.searchRPM = true; },
            [](TMyBluetoothManager& m) { m.searchRPM = true; },
            [](TMyBluetoothManager& m) { m.searchCore = true; },
            [](TMyBluetoothManager& m) { m.searchShimano = true; },
            [](TMyBluetoothManager& m) {
                m.searchTrainRed = true;
                m.searchMoxy = true;
            },
            [](TMyBluetoothManager& m) { m.searchZwiftClick = true; }};
        rpmSearch(kind, kFlags[button - 1]);
    } else if (const FlagSet* f = flagSetOf(kind, button)) {
        mlog::info(f->log);
        ui::Control* more = slot("btConnectionsMore");
        // More Sensors runs before the flags are set and the reconnect starts, only for choices
        // marked more and only when its button is visible.
        if (f->more && more && more->visible) mainForm->btConnectionsMore1Click(more);
        if (TMyBluetoothManager* m = mainForm->bluetoothManager()) applyFlags(*m, f->on, f->off);
        mainForm->btConnectionsBPM1ReconnectClick(
            slot(f->search == 'T' ? "btConnectionsTrainer" : "btConnectionsPower", "Reconnect"));
    } else if (kind == 2 && button == 3) {
        ui::Control* rpmLabel = slot("lConnectionsRPM");
        // With an empty RPM label in the first slot the speed sensor goes there (combo 2 or 3);
        // otherwise into the second slot (combo 10 or 11, "IIReconnect").
        const bool empty = !rpmLabel || static_cast<ui::TextControl*>(rpmLabel)->text.empty();
        const int target = empty ? (isRider1 ? 2 : 3) : (isRider1 ? 10 : 11);
        if (TMyBluetoothManager* m = mainForm->bluetoothManager()) {
            m->searchRPM = true;
            m->searchCore = false;
            m->searchShimano = false;
            m->searchZwiftClick = false;
        }
        if (auto* combo = dynamic_cast<ui::ComboBox*>(mainForm->root().findChild("cbConnectionsSearchFor")))
            combo->setItemIndex(target);
        mainForm->btConnectionsSearchNewClick(slot("btConnectionsRPM", empty ? "Reconnect" : "IIReconnect"));
    } else if (kind == 4 && (button == 1 || button == 2)) {
        // The host gets 10 for button 1 and 11 for button 2 before the heart rate reconnect.
        mainForm->setModalResultGiven(button == 1 ? 10 : 11);
        mainForm->btConnectionsBPM1ReconnectClick(slot("btConnectionsBPM", "Reconnect"));
    } else if (kind == 4 && button == 3) {
        heartRateViaFTMS();
    } else if (kind == 5 && button == 1) {
        // Picks combo index 0 or 1 by rider and starts a new search in the heart rate slot.
        if (auto* combo = dynamic_cast<ui::ComboBox*>(mainForm->root().findChild("cbConnectionsSearchFor")))
            combo->setItemIndex(isRider1 ? 0 : 1);
        mainForm->btConnectionsSearchNewClick(slot("btConnectionsBPM", "Reconnect"));
    } else if (kind == 5 && button == 2) {
        if (auto* power = dynamic_cast<ui::ComboEdit*>(slot("eConnectionsPower"))) {
            // Appends " ftms" only when the text lacks "ftms" in any case, e.g. "Power" becomes
            // "Power ftms" while "Power FTMS" stays.
            if (lower(power->text).find("ftms") == std::string::npos) power->text += " ftms";
        }
        mainForm->enableConnectionsSave();
    }
    close();
}

// Takes as source the device of the power slot (a power device for rider 1, a trainer device for
// rider 2) only if it uses the fitness machine, else the trainer slot's device. It then reuses or
// creates a heart rate record with the source's id, marks it and fills the heart rate slot. Saving
// is enabled even when no source is found.
void TfSensorSelector::heartRateViaFTMS() {
    TDeviceList* devices = mainForm->deviceList();
    auto labelText = [&](const char* prefix) {
        const auto* label = dynamic_cast<const ui::TextControl*>(slot(prefix));
        return label ? label->text : std::string();
    };
    TDevice* source = nullptr;
    if (devices) {
        const std::string powerId = labelText("lConnectionsPower");
        if (!powerId.empty()) {
            TDevice* d =
                devices->getDevice(isRider1 ? TDeviceType::POWER : TDeviceType::TRAINER, powerId, true);
            if (d && d->useFitnessMachine) source = d;
        }
        // The trainer fallback takes the device whatever its useFitnessMachine value.
        if (!source) {
            const std::string trainerId = labelText("lConnectionsTrainer");
            if (!trainerId.empty()) source = devices->getDevice(TDeviceType::TRAINER, trainerId, true);
        }
    }
    if (source) {
        TDevice* record = devices->getDevice(TDeviceType::HEARTBEAT, source->deviceID, true);
        if (!record) {
            // A new record takes the source's id and description; release hands the pointer to the
            // list, so the unique_ptr no longer deletes it.
            auto created = std::make_unique<TDevice>(TDeviceType::HEARTBEAT, source->deviceID,
                                                     source->deviceDescription);
            record = created.get();
            devices->add(created.release());
        }
        record->useFitnessMachine = true;
        setTextOf(slot("lConnectionsBPM"), record->deviceID);
        if (auto* combo = dynamic_cast<ui::ComboEdit*>(slot("eConnectionsBPM"))) combo->text = record->deviceDescription;
        if (TEnableCheckBoxList* boxes = mainForm->enableCheckBoxList())
            boxes->addNewElementStatus2(slot("cbConnectionsBPM"), true, true);
        mainForm->enableReconnectRemoveButtons();
    }
    mainForm->enableConnectionsSave();
}

void TfSensorSelector::btSensorSelectorCancelClick(ui::Control*) { close(); }

// With hideBackground the shared background is hidden, otherwise the connections page is shown
// again; the panel is hidden in either case, also without a host.
void TfSensorSelector::close() {
    if (mainForm) {
        ui::Control& root = mainForm->root();
        if (hideBackground) {
            if (ui::Control* bg = root.findChild("rBackground")) bg->visible = false;
        } else if (ui::Control* page = root.findChild("pConnections")) {
            page->visible = true;
        }
    }
    if (pSensorSelector) pSensorSelector->visible = false;
}
