// The device setup dialog of a rider (virtual shifting, level emulation, trainer and power
// protocols, shifter buttons) and the battery levels of the connected sensors.

#include <cmath>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtils.h"
#include "core/StringUtilsDate.h"
#include "mainform/connections/Connections.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLERPM.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/Device.h"

namespace {

// Returns a lowercased copy of the text. The cast to unsigned char keeps std::tolower defined for
// bytes above 127. It is used to search device IDs and descriptions without regard to case.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// rfind with a start position of 0 can only match at index 0, so this is a prefix test that never
// scans past the start.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// One virtual shifting choice: the radio button name, the word at the start of the stored
// trainerVirtShifter value, and the default numbers for the edit field. A stored value has the
// form WORD/numbers when the numbers equal the default, and WORD+/numbers when they differ, e.g.
// "MEDIUM/14/6/120" or "MEDIUM+/14/7/120".
struct Preset {
    const char* radio;
    const char* word;
    const char* numbers;
};
// The three words differ before the slash, so a stored value matches at most one entry.
const Preset kPresets[] = {
    {"rbConnectionsSetupTrainerVirtShiftHard", "HARD", "18/8/120"},
    {"rbConnectionsSetupTrainerVirtShiftMedium", "MEDIUM", "14/6/120"},
    {"rbConnectionsSetupTrainerVirtShiftEasy", "EASY", "13/5/120"},
};

}  // namespace

// Selects the first item whose number, as read by getIntNumber, equals value, e.g. 1200 selects
// "max 1200 Watt". With no match the selection is cleared to -1, which selectedLimit later reports
// as its fallback. A control that is not a combo box is ignored.
void Connections::selectLimitItem(ui::Control* control, int value) {
    auto* combo = dynamic_cast<ui::ComboBox*>(control);
    if (!combo) return;
    for (int i = 0; i < combo->count(); ++i) {
        if (TStringUtils::getIntNumber(combo->items[i].text) == value) {
            combo->setItemIndex(i);
            return;
        }
    }
    combo->setItemIndex(-1);
}

namespace {

// A radio button or check box reports its check state. Any other control reads as unchecked, and
// so does null, because dynamic_cast of a null pointer yields null.
bool checked(const ui::Control* c) {
    if (const auto* r = dynamic_cast<const ui::RadioButton*>(c)) return r->isChecked();
    if (const auto* b = dynamic_cast<const ui::CheckBox*>(c)) return b->isChecked();
    return false;
}

// Controls other than radio buttons and check boxes, and null, are left unchanged.
void setChecked(ui::Control* c, bool value) {
    if (auto* r = dynamic_cast<ui::RadioButton*>(c)) r->setChecked(value);
    else if (auto* b = dynamic_cast<ui::CheckBox*>(c)) b->setChecked(value);
}

// Does nothing for null or for a control that has no text.
void setText(ui::Control* c, const std::string& text) {
    if (auto* t = dynamic_cast<ui::TextControl*>(c)) t->setText(text);
}

// Returns an empty string for null or for a control without text.
std::string textOf(const ui::Control* c) {
    if (const auto* t = dynamic_cast<const ui::TextControl*>(c)) return t->text;
    return {};
}

void setVisible(ui::Control* c, bool value) {
    if (c) c->visible = value;
}

// The limit lists hold "max 500 Watt" to "max 2500 Watt" and "max 10%" to "max 25%".
void fillLimits(ui::Control* erg, ui::Control* sim) {
    // Fills each combo only while it is empty, so opening the dialog again adds no duplicates. ERG
    // gets 21 items (500 to 2500 in steps of 100) and SIM gets 16 items (10 to 25).
    if (auto* combo = dynamic_cast<ui::ComboBox*>(erg); combo && combo->count() == 0)
        for (int w = 500; w <= 2500; w += 100) combo->addItem("max " + std::to_string(w) + " Watt");
    if (auto* combo = dynamic_cast<ui::ComboBox*>(sim); combo && combo->count() == 0)
        for (int p = 10; p <= 25; ++p) combo->addItem("max " + std::to_string(p) + "%");
}

// Returns the number of the selected item. It returns fallback when nothing is selected or when
// the control is not a combo box.
int selectedLimit(const ui::Control* control, int fallback) {
    const auto* combo = dynamic_cast<const ui::ComboBox*>(control);
    if (!combo || combo->itemIndex() < 0) return fallback;
    return TStringUtils::getIntNumber(combo->items[combo->itemIndex()].text);
}

}  // namespace

// A null sender or the rider 1 button opens the dialog for rider 1, and any other sender opens it
// for rider 2. The handler fills each section from the rider's stored devices, then shows only the
// sections that apply, and then swaps the connections panel for the setup panel.
void Connections::btConnections1DevicesSetupClick(ui::Control* sender) {
    const bool first = !sender || sender->name == "btConnections1DevicesSetup";
    // Kept so that btConnectionsSetupBackClickImpl writes the choices back to the same rider.
    setupDetailRider = first ? rider1 : rider2;
    TRider* rider = setupDetailRider;
    TDeviceList* devices = form.deviceList.get();
    // The limit lists must be filled before selectLimitItem below searches them.
    fillLimits(find("cbConnectionsSetupTrainerLevelERGmax"), find("cbConnectionsSetupTrainerLevelSIMmax"));
    bool shifterSection = false, levelSection = false, trainerSection = false, powerSection = false,
         buttonSection = false;
    // Only bike riders get sections; a null rider leaves every section hidden.
    const bool bike = rider && rider->isBike();
    TDevice* trainer = bike && devices && !rider->trainerDeviceID.empty()
                           ? devices->getDevice(TDeviceType::TRAINER, rider->trainerDeviceID, true)
                           : nullptr;
    // A configured trainer turns on both the virtual shifting section and the level emulation
    // section.
    if (trainer) {
        shifterSection = levelSection = true;
        if (trainer->hasPowerReadServiceFTMS) {
            // The protocol section needs a trainer with FTMS power reads whose ID or description
            // contains "wahoo" in any case.
            const bool wahoo = lower(trainer->deviceID).find("wahoo") != std::string::npos ||
                               lower(trainer->deviceDescription).find("wahoo") != std::string::npos;
            if (wahoo) {
                trainerSection = true;
                setText(find("rbConnectionsSetupTrainerProvider"), "WAHOO");
            }
        }
        // Finds the preset whose word, followed by "/" or "+/", starts the stored value;
        // "EASY+/13/6/120" matches EASY.
        const Preset* preset = nullptr;
        for (const Preset& p : kPresets)
            if (startsWith(trainer->trainerVirtShifter, (std::string(p.word) + "/").c_str()) ||
                startsWith(trainer->trainerVirtShifter, (std::string(p.word) + "+/").c_str())) {
                preset = &p;
                break;
            }
        ui::Control* edit = find("eConnectionsSetupTrainerVirtualShifter");
        if (preset) {
            setChecked(find(preset->radio), true);
            // Everything after the first slash goes into the edit. For "MEDIUM/14/6/120" and for
            // "MEDIUM+/14/6/120" alike this is "14/6/120", because the '+' comes before the slash.
            const auto slash = trainer->trainerVirtShifter.find('/');
            setText(edit, trainer->trainerVirtShifter.substr(slash + 1));
            setVisible(edit, true);
        } else {
            setChecked(find("rbConnectionsSetupTrainerVirtShiftOff"), true);
            setText(edit, "");
            setVisible(edit, false);
        }
        setChecked(find("cbConnectionsSetupTrainerLevelERG"), trainer->trainerERGModeEmulation);
        selectLimitItem(find("cbConnectionsSetupTrainerLevelERGmax"), trainer->trainerERGModeMax);
        setChecked(find("cbConnectionsSetupTrainerLevelSIM"), trainer->trainerSIMModeEmulation);
        // SIM emulation needs shifting. If SIM is on while Off is selected, the dialog switches to
        // Medium with its default numbers and runs the workout run's Medium click handler. The
        // stored value changes only when the back handler finds it differs.
        if (trainer->trainerSIMModeEmulation && checked(find("rbConnectionsSetupTrainerVirtShiftOff"))) {
            ui::Control* medium = find("rbConnectionsSetupTrainerVirtShiftMedium");
            setChecked(medium, true);
            setText(edit, "14/6/120");
            setVisible(edit, true);
            form.workoutRun.rbConnectionsSetupTrainerVirtShiftMediumClick(medium);
        }
        // The SIM limit is stored as ten times the percent shown. 150 selects "max 15%", and 147
        // rounds through 14.7 to 15.
        selectLimitItem(find("cbConnectionsSetupTrainerLevelSIMmax"),
                        static_cast<int>(std::nearbyint(trainer->trainerSIMModeMax / 10.0)));
        // When the protocol section is shown, the FTMS option is checked if the standard trainer
        // service is flagged, otherwise the provider option is checked.
        if (trainerSection) {
            if (trainer->hasTrainerServiceStandard)
                setChecked(find("rbConnectionsSetupTrainerFTMS"), true);
            else
                setChecked(find("rbConnectionsSetupTrainerProvider"), true);
        }
    }
    TDevice* power = bike && devices && !rider->powerDeviceID.empty()
                         ? devices->getDevice(TDeviceType::POWER, rider->powerDeviceID, true)
                         : nullptr;
    // The power protocol question only appears for meters that offer both CP and FTMS power reads.
    if (power && power->hasPowerReadServiceCP && power->hasPowerReadServiceFTMS) {
        std::pair<int, const char*> detail;
        // The detail text depends on whether the meter sends cadence in CP mode. Balance is only
        // mentioned once checkedRPMBalance is set.
        if (power->hasCPRPM) {
            if (!power->checkedRPMBalance)
                detail = {2729, "Your powermeter returns cadence in CP-Mode."};
            else if (power->hasBalance)
                detail = {2725, "Your powermeter returns cadence and balance in CP-Mode."};
            else
                detail = {2728, "Your powermeter returns cadence but no balance in CP-Mode."};
        } else {
            if (!power->checkedRPMBalance)
                detail = {2730, "Your powermeter returns no cadence in CP-Mode."};
            else if (power->hasBalance)
                detail = {2727, "Your powermeter returns no cadence but balance in CP-Mode."};
            else
                detail = {2726, "Your powermeter returns no cadence and no balance in CP-Mode."};
        }
        // The question and the detail are joined with '|', and every '|' then becomes a line
        // break, including any inside the translated texts.
        std::string text = translation::get(2724,
                                            "Your power meter supports two power transfer protocols. Which one "
                                            "should we use?") +
                           "|" + translation::get(detail.first, detail.second);
        for (char& c : text)
            if (c == '|') c = '\n';
        setText(find("lConnectionsSetupPower"), text);
        powerSection = true;
        setChecked(find(power->useFitnessMachine ? "rbConnectionsSetupPowerFTMS" : "rbConnectionsSetupPowerCP"), true);
    }
    // The shifter is the primary RPM device if it is a Shimano or Zwift Click sensor, otherwise
    // the second RPM device. The condition checks the type again, so a second device of another
    // kind shows no button section.
    if (TDevice* shifter = bike ? [&]() -> TDevice* {
            if (!devices) return nullptr;
            TDevice* d = rider->rpmDeviceID.empty() ? nullptr
                                                    : devices->getDevice(TDeviceType::RPM, rider->rpmDeviceID, true);
            if (d && (d->isShimanoSensor || d->isZwiftClickSensor)) return d;
            return rider->rpm2ndDeviceID.empty() ? nullptr
                                                 : devices->getDevice(TDeviceType::RPM, rider->rpm2ndDeviceID, true);
        }()
                                : nullptr;
        shifter && (shifter->isShimanoSensor || shifter->isZwiftClickSensor)) {
        setText(find("lConnectionsSetupShifter"),
                shifter->isShimanoSensor
                    ? translation::get(2697, "How do you want to use the buttons of the connected Di2 shifter?")
                    : translation::get(2766, "How do you want to use the buttons of the connected RemoteClick?"));
        // virtShifterUsage selects the shift option; otherwise the paging option is selected.
        setChecked(find(shifter->virtShifterUsage ? "rbConnectionsSetupShifterShift" : "rbConnectionsSetupShifterPaging"),
                   true);
        buttonSection = true;
    }
    // Visibility is set only after all values are filled, so check states changed above, such as
    // the forced Medium, decide the dependent controls.
    for (const char* name : {"lConnectionsSetupTrainerVirtualShifter", "rbConnectionsSetupTrainerVirtShiftOff",
                             "rbConnectionsSetupTrainerVirtShiftEasy", "rbConnectionsSetupTrainerVirtShiftMedium",
                             "rbConnectionsSetupTrainerVirtShiftHard"})
        setVisible(find(name), shifterSection);
    // Without a trainer the numbers edit was never touched above, so it is hidden here.
    if (!shifterSection) setVisible(find("eConnectionsSetupTrainerVirtualShifter"), false);
    for (const char* name : {"lConnectionsSetupTrainerLevel", "cbConnectionsSetupTrainerLevelERG",
                             "cbConnectionsSetupTrainerLevelSIM"})
        setVisible(find(name), levelSection);
    // Each limit combo appears only while its emulation box is checked.
    setVisible(find("cbConnectionsSetupTrainerLevelERGmax"),
               levelSection && checked(find("cbConnectionsSetupTrainerLevelERG")));
    setVisible(find("cbConnectionsSetupTrainerLevelSIMmax"),
               levelSection && checked(find("cbConnectionsSetupTrainerLevelSIM")));
    for (const char* name : {"lConnectionsSetupTrainer", "rbConnectionsSetupTrainerFTMS",
                             "rbConnectionsSetupTrainerProvider"})
        setVisible(find(name), trainerSection);
    for (const char* name : {"lConnectionsSetupPower", "rbConnectionsSetupPowerCP", "rbConnectionsSetupPowerFTMS"})
        setVisible(find(name), powerSection);
    // This is read after the possible forced Medium step, so turning on SIM emulation can make the
    // shift option visible and enabled.
    const bool shiftingOn = !checked(find("rbConnectionsSetupTrainerVirtShiftOff"));
    setVisible(find("lConnectionsSetupShifter"), buttonSection);
    setVisible(find("rbConnectionsSetupShifterPaging"), buttonSection);
    setVisible(find("rbConnectionsSetupShifterShift"), buttonSection && shiftingOn);
    for (const char* name : {"rbConnectionsSetupShifterPaging", "rbConnectionsSetupShifterShift"})
        if (ui::Control* c = find(name)) c->enabled = buttonSection && shiftingOn;
    // The setup panel replaces the connections panel; the back handler reverses this.
    setVisible(find("pConnections"), false);
    setVisible(find("pConnectionsSetup"), true);
}

// Writes the dialog back into the devices of setupDetailRider. Each section is read only if its
// controls are visible, which mirrors what the setup handler showed. Any change enables saving and
// calls btConnectionsSaveClick. The panels are swapped back in every case.
void Connections::btConnectionsSetupBackClickImpl(ui::Control*) {
    TRider* rider = setupDetailRider;
    TDeviceList* devices = form.deviceList.get();
    bool changed = false;
    auto visible = [&](const char* name) {
        const ui::Control* c = find(name);
        return c && c->visible;
    };
    TDevice* trainer = rider && devices && !rider->trainerDeviceID.empty()
                           ? devices->getDevice(TDeviceType::TRAINER, rider->trainerDeviceID, true)
                           : nullptr;
    // The Off radio is visible only when a trainer section was shown.
    if (visible("rbConnectionsSetupTrainerVirtShiftOff") && trainer) {
        bool gearChange = false;
        // Off is stored as "OFF". A checked preset is stored as its word plus "/" or "+/" plus the
        // edit text. Hard with "18/8/120" gives "HARD/18/8/120", and with "18/9/120" it gives
        // "HARD+/18/9/120".
        std::string preset = "OFF";
        const std::string numbers = textOf(find("eConnectionsSetupTrainerVirtualShifter"));
        if (!checked(find("rbConnectionsSetupTrainerVirtShiftOff"))) {
            for (const Preset& p : kPresets)
                if (checked(find(p.radio)))
                    preset = std::string(p.word) + (numbers == p.numbers ? "/" : "+/") + numbers;
        }
        // gearChange marks edits that affect the virtual gear table, which is rebuilt once at the
        // end.
        if (preset != trainer->trainerVirtShifter) {
            trainer->trainerVirtShifter = preset;
            changed = gearChange = true;
        }
        // Choosing FTMS clears the Tacx and Wahoo service flags. Choosing the provider only sets
        // the Wahoo flag.
        if (visible("rbConnectionsSetupTrainerFTMS")) {
            const bool ftms = checked(find("rbConnectionsSetupTrainerFTMS"));
            if (ftms != trainer->hasTrainerServiceStandard) {
                trainer->hasTrainerServiceStandard = ftms;
                if (ftms) {
                    trainer->hasTrainerServiceTacx = false;
                    trainer->hasTrainerServiceWahoo = false;
                } else {
                    trainer->hasTrainerServiceWahoo = true;
                }
                changed = true;
            }
        }
        const bool erg = checked(find("cbConnectionsSetupTrainerLevelERG"));
        if (erg != trainer->trainerERGModeEmulation) {
            trainer->trainerERGModeEmulation = erg;
            changed = gearChange = true;
        }
        if (erg) {
            // With no selection the ERG limit falls back to 500 W.
            const int max = selectedLimit(find("cbConnectionsSetupTrainerLevelERGmax"), 500);
            if (max != trainer->trainerERGModeMax) {
                trainer->trainerERGModeMax = max;
                changed = gearChange = true;
            }
        }
        const bool sim = checked(find("cbConnectionsSetupTrainerLevelSIM"));
        if (sim != trainer->trainerSIMModeEmulation) {
            trainer->trainerSIMModeEmulation = sim;
            changed = gearChange = true;
        }
        if (sim) {
            // The percent is multiplied by ten to match the stored form; no selection gives 10,
            // stored as 100.
            const int max = 10 * selectedLimit(find("cbConnectionsSetupTrainerLevelSIMmax"), 10);
            if (max != trainer->trainerSIMModeMax) {
                trainer->trainerSIMModeMax = max;
                changed = gearChange = true;
            }
        }
        // The gear setting is applied to the trainer bound to rider slot 1 or 2 and then printed.
        // printVirtGears receives null when no gear table is returned.
        if (gearChange) {
            const auto bound = form.workoutRun.trainer(rider == rider1 ? 1 : 2);
            const auto gears = form.workoutRun.setVirtGearSetting(bound.get(), trainer);
            WorkoutRun::printVirtGears(gears ? &*gears : nullptr);
        }
    }
    TDevice* power = rider && devices && !rider->powerDeviceID.empty()
                         ? devices->getDevice(TDeviceType::POWER, rider->powerDeviceID, true)
                         : nullptr;
    // The change flag follows the FTMS choice. Choosing CP also sets forceCyclingPower, which this
    // handler never clears.
    if (visible("rbConnectionsSetupPowerFTMS") && power) {
        const bool ftms = checked(find("rbConnectionsSetupPowerFTMS"));
        if (ftms != power->useFitnessMachine) changed = true;
        power->useFitnessMachine = ftms;
        if (!ftms && !power->forceCyclingPower) {
            power->forceCyclingPower = true;
            changed = true;
        }
    }
    // The primary RPM device is used if it is a Shimano or Zwift Click sensor. Otherwise the
    // second RPM device is used, and secondSlot records that choice so the matching live slot is
    // updated.
    if (visible("rbConnectionsSetupShifterShift") && rider && devices) {
        const bool first = rider == rider1;
        TDevice* shifter = nullptr;
        bool secondSlot = false;
        if (!rider->rpmDeviceID.empty())
            shifter = devices->getDevice(TDeviceType::RPM, rider->rpmDeviceID, true);
        if (!shifter || !(shifter->isShimanoSensor || shifter->isZwiftClickSensor)) {
            shifter = rider->rpm2ndDeviceID.empty() ? nullptr
                                                    : devices->getDevice(TDeviceType::RPM, rider->rpm2ndDeviceID, true);
            secondSlot = true;
        }
        const bool shift = checked(find("rbConnectionsSetupShifterShift"));
        if (shifter && shift != shifter->virtShifterUsage) {
            shifter->virtShifterUsage = shift;
            changed = true;
            SensorIntake& si = form.sensorIntake;
            // The connected device in the matching sensor intake slot also gets the new value, if
            // one is loaded.
            auto& slot = first ? (secondSlot ? si.rpm1IIBLEDevice : si.rpm1BLEDevice)
                               : (secondSlot ? si.rpm2IIBLEDevice : si.rpm2BLEDevice);
            if (auto live = slot.load()) live->virtShifterUsage = shift;
        }
    }
    // Saving is enabled before the save handler is called.
    if (changed) {
        form.sensorIntake.enableConnectionsSave();
        btConnectionsSaveClick(find("btConnectionsSave"));
    }
    setVisible(find("pConnectionsSetup"), false);
    setVisible(find("pConnections"), true);
}

// Clears the log memo and processes pending UI messages before scrolling. It then asks each listed
// BLE slot that currently holds a device for its battery level; empty slots are skipped.
void Connections::btConnectionsBatteryStatusXClick(ui::Control*) {
    if (auto* memo = dynamic_cast<ui::Memo*>(find("mConnections"))) {
        memo->clear();
        TPedalzonF::processMessages();
        form.sensorIntake.scrollConnectionsLog(memo);
    }
    mlog::connectionsInfo("Request for BluetoothLE-Battery-Level");
    SensorIntake& si = form.sensorIntake;
    // A generic lambda, because the slots hold different sensor types.
    auto ask = [](const auto& slot) {
        if (auto sensor = slot.load()) sensor->readBatteryLevel();
    };
    ask(si.bpm1BLEDevice);
    ask(si.bpm2BLEDevice);
    ask(si.rpm1BLEDevice);
    ask(si.rpm2BLEDevice);
    ask(si.power1BLEDevice);
    ask(si.power2BLEDevice);
    ask(si.power1IIBLEDevice);
    ask(si.power2IIBLEDevice);
    ask(si.trainer1BLEDevice);
    ask(si.trainer2BLEDevice);
}
