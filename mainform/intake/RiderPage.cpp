// The rider page: a rider's panel filled from the rider record, the slot buttons' states,
// the reduced first-device view, the info label, the button row, the Reconnect Some
// selectors and the Auto Lap and run wording of a rider.

#include <algorithm>
#include <cctype>
#include <string>

#include "core/Clock.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "mainform/connections/Connections.h"
#include "mainform/display/DisplayUnits.h"
#include "mainform/intake/RiderDeviceText.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothManager.h"

namespace {

using mainform::setCheckedQuietly;
using mainform::setTextOf;

// Returns the text of a TextControl or ComboEdit. Any other control, or null, gives an empty
// string, which callers treat as unassigned.
std::string textOf(const ui::Control* c) {
    if (const auto* t = dynamic_cast<const ui::TextControl*>(c)) return t->text;
    if (const auto* e = dynamic_cast<const ui::ComboEdit*>(c)) return e->text;
    return {};
}

// Gives 0 for null or for a control that is not a ComboBox.
int comboCount(const ui::Control* c) {
    const auto* combo = dynamic_cast<const ui::ComboBox*>(c);
    return combo ? combo->count() : 0;
}

void setBold(ui::Control* c, bool bold) {
    if (auto* t = dynamic_cast<ui::TextControl*>(c)) t->textSettings.font.bold = bold;
}

// Lowercases the type before comparing. "Road", "ROAD" and "MTB" match, while "Run" and "Rower" do
// not.
bool isBikeType(const std::string& type) {
    std::string t;
    for (char ch : type) t += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return t == "road" || t == "triathlon" || t == "mtb";
}

// Fallback hint texts used when the translation of the search button hints is missing.
const char* kTrainerHint = "Search a new smart turbo trainer/indoor trainer";
const char* kPowerHint =
    "Search for a new powermeter (this can be also a non smart turbo traineras Elite Turno or Elite Turbo Muin)";
const char* kRPMHint = "Search for a new cadence/speed sensor";
const char* kBPMHint = "Search for a new heart rate sensor";

}  // namespace

// ---- Filling a rider's panel

std::string riderDeviceText(const TPedalzonF& form, TDeviceType type, const std::string& id) {
    if (id.empty()) return {};
    // With a Bluetooth manager, its text for the ID is used unchanged.
    if (TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get()) return manager->getDeviceIDText(type, id);
    // Without a manager, the raw ID is returned only when the device list knows a device of this
    // type with that ID. Otherwise the result is empty.
    return form.deviceList && form.deviceList->getDevice(type, SensorIntake::parseIdentifier(id), true) ? id : std::string();
}

void SensorIntake::displayRiderImpl(TRider* rider, int index) {
    // The guard resets inDisplayRider on every exit path. While the flag is set,
    // cbConnectionsAutoLapChange does not enable the save button.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{inDisplayRider};
    inDisplayRider = true;
    const int n = index + 1;
    const std::string ns = std::to_string(n);
    auto find = [this](const std::string& name) { return form.findChild(name); };
    auto edit = [&](const std::string& name) { return form.findChildAs<ui::TextControl>(name); };
    auto setEdit = [&](const std::string& name, const std::string& text) {
        if (auto* e = edit(name)) e->text = text;
    };
    WorkoutRun& run = form.workoutRun;
    Connections& con = form.connections;
    const TFormatSettings& fs = form.myFormatSettings;

    if (rider)
        mlog::info("Display Rider " + ns + " " + rider->name + " " +
                   std::to_string(rider->getFTP(core::Clock::now())));
    else
        mlog::info("Display Rider " + ns + " true");

    // The type, level and distance combo handlers of both riders are detached while filling.
    // Setting their indexes then fires nothing, and the handlers are attached again near the end.
    const char* riderCombos[] = {"cbConnectionsRiderType", "cbConnectionsRiderLevel", "cbConnectionsRiderDist"};
    for (int r = 1; r <= 2; ++r)
        for (const char* c : riderCombos)
            if (auto* combo = form.findChildAs<ui::ComboBox>(c + std::to_string(r))) combo->onChange = nullptr;

    // These are references to the pointers themselves, so assigning them updates both the
    // connections page and the run.
    TRider*& pageRider = index == 0 ? con.rider1 : con.rider2;
    TRider*& runRider = index == 0 ? run.rider1 : run.rider2;
    TRiderGrid& grid = index == 0 ? run.riderGrid1 : run.riderGrid2;
    // A device label is set at once and queued too, so that no older queued text wins.
    auto setLabel = [&](const std::string& name, const std::string& text) {
        ui::Control* label = find(name);
        setTextOf(label, text);
        if (form.updateLabelList && label) form.updateLabelList->addNewElement(label, text);
    };
    // The handler is detached while the text is set. Every slot combo then gets the same
    // eConnectionsBPM1Change handler.
    auto setCombo = [&](const std::string& name, const std::string& text) {
        auto* combo = form.findChildAs<ui::ComboEdit>(name);
        if (!combo) return;
        combo->onChange = nullptr;
        combo->text = text;
        combo->onChange = [this](ui::Control* s) { form.connections.eConnectionsBPM1Change(s); };
    };
    // Member pointers select each slot's ID and active flag from TRider. The power slot's second
    // ID is filled separately inside the loop.
    struct SlotFill {
        const char* kind;
        const char* suffix;
        TDeviceType type;
        std::string TRider::*id;
        bool TRider::*active;
    };
    const SlotFill slots[] = {
        {"BPM", "", TDeviceType::HEARTBEAT, &TRider::bpmDeviceID, &TRider::bpmDevice},
        {"RPM", "", TDeviceType::RPM, &TRider::rpmDeviceID, &TRider::rpmDevice},
        {"RPM", "II", TDeviceType::RPM, &TRider::rpm2ndDeviceID, &TRider::rpm2ndDevice},
        {"Power", "", TDeviceType::POWER, &TRider::powerDeviceID, &TRider::powerDevice},
        {"Trainer", "", TDeviceType::TRAINER, &TRider::trainerDeviceID, &TRider::trainerDevice},
    };
    auto idText = [&](TDeviceType type, const std::string& id) { return riderDeviceText(form, type, id); };
    auto description = [&](TDeviceType type, const std::string& id) -> std::string {
        return form.deviceList ? form.deviceList->getDeviceDescription(type, parseIdentifier(id), "") : std::string();
    };
    // With an enable list, the state is queued. Otherwise it is set directly, and a checked box
    // stays enabled. Example: active is true but the ID is empty, and the box stays enabled so it
    // can be unchecked.
    auto queueBox = [&](ui::Control* box, bool checked, bool enabled) {
        if (form.enableCheckBoxList) form.enableCheckBoxList->addNewElementStatus2(box, checked, enabled);
        else if (box) {
            setCheckedQuietly(box, checked);
            box->enabled = enabled || checked;
        }
    };
    // The first matching flag wins, so the order of the checks matters. An empty ID gives
    // "Additional Sensor", and an unknown device gives "Cadence/Speed". A speed-only device gets
    // the unit text for the metric setting.
    auto cadenceCaption = [&](const std::string& id) -> std::string {
        if (id.empty()) return translation::get(1737, "Additional Sensor");
        const TDevice* d = form.deviceList ? form.deviceList->getDevice(TDeviceType::RPM, id, true) : nullptr;
        if (!d) return translation::get(1163, "Cadence/Speed");
        if (d->isZwiftClickSensor) return " " + translation::get(1803, "Zwift Click");
        if (d->isTrainRedSensor || d->isMoxySensor) return " " + translation::get(1807, "Muscle Oxygen Sensor");
        if (d->isShimanoSensor) return " " + translation::get(1792, "Shimano Di2");
        if (d->isCoreSensor) return translation::get(1738, "Core Temp");
        if (d->hasRPM && !d->hasSpeed) return translation::get(1269, "Cadence (RPM)");
        if (d->hasSpeed && !d->hasRPM) return translation::getUnit(1270, form.metricSystem);
        return translation::get(1163, "Cadence/Speed");
    };

    if (rider) {
        rider->updateDisplay = false;
        pageRider = rider;
        runRider = rider;
        if (form.deviceList) {
            sensors::DeviceListLookup lookup(*form.deviceList);
            // The setup button shows only when calcSetupDetails, using a lookup over the device
            // list, says so.
            if (ui::Control* c = find("btConnections" + ns + "DevicesSetup")) c->visible = rider->calcSetupDetails(&lookup);
        }
        if (ui::Control* c = find("btConnections" + ns + "Cloud")) c->visible = !rider->email.empty();
        setTextOf(find("rbTrainingRider" + ns),
                  !rider->name.empty() ? rider->name
                  : index == 0         ? translation::get(1090, "Training Rider 1")
                                       : translation::get(1091, "Training Rider 2"));
        grid.riderHeader = form.rideDisplay.getRiderLabel(rider, n);
        grid.hasHeaderChanges = true;
        setEdit("eConnectionsRider" + ns, rider->name);
        setEdit("eConnectionsEmail" + ns, rider->email);
        const bool runner = rider->typeStr == "Run";
        setRunLabels(runner, index == 0);
        if (auto* birthday = form.findChildAs<ui::DateEdit>("eConnectionsBirthday" + ns))
            birthday->setDate(rider->dateOfBirth > 0 ? rider->dateOfBirth : 0);
        const std::int32_t f = rider->getFTP(0);
        setEdit("eConnectionsFTP" + ns, f < 1 ? std::string() : std::to_string(f));
        // The pace field shows the FTP as minutes and seconds only for a runner with an FTP. Every
        // other case shows "0:00".
        setEdit("eConnectionsTPace" + ns, runner && f >= 1 ? TStringUtils::getInMinSecs(f) : std::string("0:00"));
        const std::int32_t bpm = rider->getMaxBPM(0);
        setEdit("eConnectionsMaxBPM" + ns, bpm < 1 ? std::string() : std::to_string(bpm));
        const std::int32_t height = rider->getHeight(0);
        setEdit("eConnectionsHeight" + ns,
                height < 1 ? std::string() : mainform::getLengthValue(static_cast<float>(height), form.metricSystem, fs));
        const std::int32_t weight = rider->getWeight(0);
        // Weight is stored in tenths, for example 725 becomes "72.5".
        setEdit("eConnectionsWeight" + ns, weight < 1 ? std::string() : core::floatToStrFixed(weight / 10.0, 4, 1, fs));
        run.eConnectionsHeight1Exit(find("eConnectionsWeight" + ns));
        // Each slot box is checked from the rider's active flag and enabled when an ID is stored.
        // The power slot fills both power labels, the second one from power2ndDeviceID.
        for (const SlotFill& s : slots) {
            const std::string id = rider->*s.id;
            queueBox(find(std::string("cbConnections") + s.kind + ns + s.suffix), rider->*s.active,
                     !id.empty());
            if (s.type == TDeviceType::POWER) {
                setLabel("lConnectionsPower" + ns, idText(s.type, rider->powerDeviceID));
                setLabel("lConnectionsPower" + ns + "II", idText(s.type, rider->power2ndDeviceID));
            } else {
                setLabel(std::string("lConnections") + s.kind + ns + s.suffix, idText(s.type, id));
            }
            setCombo(std::string("eConnections") + s.kind + ns + s.suffix, description(s.type, id));
        }
        setCheckedQuietly(find("cbConnectionsAutoLap" + ns), rider->autoLap);
        if (auto text = getUploadPlatformsText(rider))
            if (auto* strava = form.findChildAs<ui::ComboBox>("cbConnectionsStrava" + ns + "X"); strava && strava->count())
                strava->items[0].text = *text;
        const std::string& g = rider->gender;
        // Gender maps M, F and D to indexes 0 to 2. Anything else gives -1, which means no
        // selection.
        mainform::setItemIndexQuietly(find("cbConnectionsGender" + ns), g == "M" ? 0 : g == "F" ? 1 : g == "D" ? 2 : -1);
        const std::string& t = rider->typeStr;
        // An unlisted type such as "Road" maps to index 1. Indexes 0, 1, 2 and 7 are therefore
        // MTB, the default, Triathlon and Run.
        const int type = t == "MTB" ? 0 : t == "Triathlon" ? 2 : t == "Rower" ? 3 : t == "Swim" ? 4
                       : t == "Kayak" ? 5 : t == "Ski" ? 6 : t == "Run" ? 7 : 1;
        mainform::setItemIndexQuietly(find("cbConnectionsRiderType" + ns), type);
        const std::string& l = rider->levelStr;
        mainform::setItemIndexQuietly(find("cbConnectionsRiderLevel" + ns), l == "Beginner" ? 0 : l == "Advanced" ? 1 : -1);
        const std::string& d = rider->distStr;
        mainform::setItemIndexQuietly(find("cbConnectionsRiderDist" + ns),
                                      d == "Short" ? 0 : d == "Middle" ? 1 : d == "Long" ? 2 : -1);
        // A non-runner without an active cadence slot gets the "Watt&RPM" power caption when the
        // stored power device reports RPM.
        if (!runner && (rider->rpmDeviceID.empty() || !rider->rpmDevice)) {
            const TDevice* power =
                form.deviceList ? form.deviceList->getDevice(TDeviceType::POWER, rider->powerDeviceID, true) : nullptr;
            if (power && power->hasRPM) setTextOf(find("cbConnectionsPower" + ns), translation::get(1161, " Power (Watt&RPM)"));
        }
        setTextOf(find("cbConnectionsRPM" + ns), cadenceCaption(rider->rpmDeviceID));
        setTextOf(find("cbConnectionsRPM" + ns + "II"), !rider->rpm2ndDeviceID.empty() && rider->rpm2ndDevice
                                                            ? cadenceCaption(rider->rpm2ndDeviceID)
                                                            : translation::get(1737, "Additional Sensor"));
        // A sport that is neither a bike type nor Run, for example "Rower" or "Swim", has its
        // trainer controls disabled.
        if (!isBikeType(t) && t != "Run") updateAutoLapText(index == 0);
    } else {
        // Without a rider, both pointers are cleared and every field, label, box and caption
        // returns to its empty default.
        pageRider = nullptr;
        runRider = nullptr;
        setTextOf(find("rbTrainingRider" + ns), index == 0 ? translation::get(1090, "Training Rider 1")
                                                           : translation::get(1091, "Training Rider 2"));
        (index == 0 ? run.ftp1s : run.ftp2s) = -1;
        (index == 0 ? run.ftp1m : run.ftp2m) = -1;
        for (const char* e : {"eConnectionsRider", "eConnectionsEmail", "eConnectionsHeight", "eConnectionsWeight",
                              "eConnectionsMaxBPM", "eConnectionsFTP"})
            setEdit(e + ns, "");
        setEdit("eConnectionsTPace" + ns, "0:00");
        for (const char* l : {"lConnectionsBPM", "lConnectionsRPM", "lConnectionsPower", "lConnectionsTrainer"})
            setLabel(l + ns, "");
        setLabel("lConnectionsRPM" + ns + "II", "");
        setLabel("lConnectionsPower" + ns + "II", "");
        for (const SlotFill& s : slots) setCombo(std::string("eConnections") + s.kind + ns + s.suffix, "");
        if (auto* birthday = form.findChildAs<ui::DateEdit>("eConnectionsBirthday" + ns)) birthday->setDate(0);
        setCheckedQuietly(find("cbConnectionsAutoLap" + ns), false);
        for (const SlotFill& s : slots) queueBox(find(std::string("cbConnections") + s.kind + ns + s.suffix), false, false);
        queueBox(find("cbConnectionsRider" + ns), false, false);
        mainform::setItemIndexQuietly(find("cbConnectionsRiderType" + ns), 1);
        for (const char* c : {"cbConnectionsRiderLevel", "cbConnectionsRiderDist", "cbConnectionsGender"})
            mainform::setItemIndexQuietly(find(c + ns), -1);
        if (auto* strava = form.findChildAs<ui::ComboBox>("cbConnectionsStrava" + ns + "X"); strava && strava->count())
            strava->items[0].text = translation::get(1447, "Choose: Strava,...");
        setTextOf(find("cbConnectionsPower" + ns), translation::get(1160, "Power (Watt)"));
        setTextOf(find("cbConnectionsRPM" + ns), translation::get(1737, "Additional Sensor"));
        setTextOf(find("cbConnectionsRPM" + ns + "II"), translation::get(1163, "Cadence/Speed"));
        setTextOf(find("lConnectionsFTP" + ns), "FTP");
        if (ui::Control* c = find("eConnectionsFTP" + ns)) c->visible = true;
        if (ui::Control* c = find("eConnectionsTPace" + ns)) c->visible = false;
    }

    // With or without a rider.
    cbConnectionsAutoLapChange(n, nullptr);
    // A status label reads "not connected" when its device label holds text and stays empty
    // otherwise. For a missing rider, every label was just emptied, so every status is empty.
    const char* statusLabels[][2] = {{"BPM", ""}, {"RPM", ""}, {"RPM", "II"}, {"Power", ""}, {"Power", "II"}, {"Trainer", ""}};
    for (const auto& s : statusLabels) {
        const std::string label = std::string("lConnections") + s[0] + ns + s[1];
        const std::string status = textOf(find(label)).empty() ? std::string() : translation::get(1178, "not connected");
        if (form.updateLabelList)
            form.updateLabelList->addNewElementWithColor(find(label + "Status"), status, model::kStyleFontColor);
        else
            setTextOf(find(label + "Status"), status);
    }
    // An empty or unparsable field gives -1.
    auto number = [&](const std::string& name) {
        const std::string text = textOf(find(name));
        return text.empty() ? -1 : TStringUtils::myStrToInt(text, -1);
    };
    (index == 0 ? run.maxBPM1 : run.maxBPM2) = number("eConnectionsMaxBPM" + ns);
    (index == 0 ? run.ftp1 : run.ftp2) = number("eConnectionsFTP" + ns);
    (index == 0 ? run.ftp1s : run.ftp2s) = rider ? rider->best5sec : -1;
    (index == 0 ? run.ftp1m : run.ftp2m) = rider ? rider->best1min : -1;
    form.rideDisplay.setRiderGridTitles(grid);

    // All rider data controls are enabled only when a rider is shown.
    const bool has = rider != nullptr;
    for (const std::string& name :
         {"cbConnectionsRider" + ns, "cbRSRider" + ns, "eConnectionsRider" + ns, "lConnectionsFTP" + ns,
          "eConnectionsFTP" + ns, "eConnectionsTPace" + ns, "lConnectionsMaxBPM" + ns, "eConnectionsMaxBPM" + ns,
          "cbConnectionsAutoLap" + ns, "lConnectionsWeight" + ns, "eConnectionsWeight" + ns, "lConnectionsHeight" + ns,
          "eConnectionsHeight" + ns, "lConnectionsEmail" + ns, "eConnectionsEmail" + ns, "lConnectionsBirthday" + ns,
          "eConnectionsBirthday" + ns, "btConnectionsBirthdayClean" + ns, "cbConnectionsRiderType" + ns,
          "cbConnectionsRiderLevel" + ns, "cbConnectionsRiderDist" + ns})
        if (ui::Control* c = find(name)) c->enabled = has;
    auto labelSet = [&](const std::string& name) { return !textOf(find(name)).empty(); };
    auto enable = [&](const std::string& name, bool on) {
        if (ui::Control* c = find(name)) c->enabled = on;
    };
    const bool bpm = has && labelSet("lConnectionsBPM" + ns);
    const bool rpm = has && labelSet("lConnectionsRPM" + ns);
    const bool rpm2 = has && labelSet("lConnectionsRPM" + ns + "II");
    const bool power = has && (labelSet("lConnectionsPower" + ns) || labelSet("lConnectionsPower" + ns + "II"));
    // A sport without a trainer keeps the trainer slot locked (see updateAutoLapText).
    const auto* typeCombo = form.findChildAs<ui::ComboBox>("cbConnectionsRiderType" + ns);
    // A missing type combo counts as index 1. The trainer is allowed only for indexes 0 to 2 and
    // 7, the same rule as the sport check used for the slot buttons.
    const int typeIndex = typeCombo ? typeCombo->itemIndex() : 1;
    const bool trainer = has && labelSet("lConnectionsTrainer" + ns) && (typeIndex < 3 || typeIndex == 7);
    enable("cbConnectionsBPM" + ns, bpm);
    enable("cbRSBPM" + ns, bpm);
    enable("cbConnectionsRPM" + ns, rpm);
    enable("cbConnectionsRPM" + ns + "II", rpm2);
    enable("cbRSRPM" + ns, rpm || rpm2);
    enable("cbConnectionsPower" + ns, power);
    enable("cbRSPower" + ns, power);
    enable("cbConnectionsTrainer" + ns, trainer);
    enable("cbRSTrainer" + ns, trainer);

    // The combo handlers detached at the start are attached again, now that the indexes are set.
    for (int r = 1; r <= 2; ++r)
        for (const char* c : riderCombos)
            if (auto* combo = form.findChildAs<ui::ComboBox>(c + std::to_string(r)))
                combo->onChange = [this](ui::Control* s) { cbConnectionsRiderType1Change(s); };
    run.setSpeedCalculatorRider();
    displayConnectionsMore(1, false, nullptr);
    // The second rider's view is refreshed only when the rider list holds more than one rider.
    if (form.riderList && form.riderList->count() > 1) displayConnectionsMore(2, false, nullptr);
}

// ---- Slot buttons

void SensorIntake::updateSlotButtons(ui::Control* label, ui::Control* label2, ui::Control* combo, ui::Control* button,
                                     ui::Control* remove, ui::Control* riderBox, ui::Control* slotBox, TRider* rider,
                                     bool sportFlag, int hintId, const char* hint) {
    // Queued text is preferred over painted text, so a label updated this pass already counts.
    auto current = [this](const ui::Control* c) -> std::string {
        if (!c) return {};
        return form.updateLabelList ? form.updateLabelList->getCurrentText(c) : textOf(c);
    };
    auto checked = [this](const ui::Control* c) {
        if (!c) return false;
        if (form.enableCheckBoxList) return form.enableCheckBoxList->getCurrentState(c);
        return mainform::isCheckedBox(c);
    };
    auto queueCaption = [this](ui::Control* c, const std::string& text, const std::string& h) {
        if (!c) return;
        if (form.updateLabelList) form.updateLabelList->addNewElementWithColorAndHint(c, text, h, model::kStyleFontColor);
        else {
            setTextOf(c, text);
            c->hint = h;
        }
    };
    // The second label, passed only for power, makes the slot count as assigned when only the
    // second power device is stored.
    const bool assigned = !current(label).empty() || (label2 && !current(label2).empty());
    if (assigned) {
        if (button) {
            // Reconnect is enabled only when both the rider box and the slot box are checked.
            button->enabled = checked(riderBox) && checked(slotBox);
            queueCaption(button, translation::get(1166, "Reconnect"), translation::get(7236, "Reconnect this device again"));
            button->tagString = "Reconnect";
        }
        if (remove) remove->enabled = sportFlag;
        if (combo) combo->enabled = sportFlag;
    } else {
        // Search is enabled only when the sport allows the slot and a rider is set. The combo is
        // enabled only when it has items.
        if (button) {
            button->enabled = sportFlag && rider != nullptr;
            queueCaption(button, translation::get(1164, "Search New"), translation::get(hintId, hint));
            button->tagString = "Search New";
        }
        if (remove) remove->enabled = false;
        if (combo) combo->enabled = comboCount(combo) > 0 && sportFlag;
    }
}

void SensorIntake::enableReconnectRemoveButtonsImpl() {
    Connections& con = form.connections;
    auto find = [this](const std::string& name) { return form.findChild(name); };
    for (int n = 1; n <= 2; ++n) {
        const std::string ns = std::to_string(n);
        TRider* rider = n == 1 ? con.rider1 : con.rider2;
        const auto* type = form.findChildAs<ui::ComboBox>("cbConnectionsRiderType" + ns);
        const int t = type ? type->itemIndex() : 1;
        // These are the same sport indexes as the trainer rule in displayRiderImpl: 0 to 2 and 7.
        const bool sport = t < 3 || t == 7;
        ui::Control* riderBox = find("cbConnectionsRider" + ns);
        auto slot = [&](const std::string& kind, const std::string& suffix, bool flag, int hintId, const char* hint,
                        bool withSecond) {
            const std::string s = kind + ns + suffix;
            updateSlotButtons(find("lConnections" + s), withSecond ? find("lConnections" + s + "II") : nullptr,
                              find("eConnections" + s), find("btConnections" + s + "Reconnect"),
                              find("btConnections" + s + "Remove"), riderBox, find("cbConnections" + s), rider, flag,
                              hintId, hint);
        };
        // The heart-rate and power slots are always allowed. Cadence and trainer depend on the
        // sport.
        slot("BPM", "", true, 7235, kBPMHint, false);
        slot("RPM", "", sport, 7234, kRPMHint, false);
        slot("RPM", "II", sport, 7234, kRPMHint, false);
        slot("Power", "", true, 7233, kPowerHint, true);
        slot("Trainer", "", sport, 7232, kTrainerHint, false);
    }
    bool reconnect = false;
    // Reconnect All and the battery status are enabled when some checked rider has at least one
    // checked slot box. The search stops at the first such box.
    for (int n = 1; n <= 2 && !reconnect; ++n) {
        const std::string ns = std::to_string(n);
        if (!con.currentChecked(("cbConnectionsRider" + ns).c_str())) continue;
        for (const std::string& box : {"cbConnectionsBPM" + ns, "cbConnectionsRPM" + ns, "cbConnectionsRPM" + ns + "II",
                                       "cbConnectionsPower" + ns, "cbConnectionsTrainer" + ns})
            if (con.currentChecked(box.c_str())) reconnect = true;
    }
    if (ui::Control* c = find("btConnectionsReconnectAll")) c->enabled = reconnect;
    if (ui::Control* c = find("btConnectionsBatteryStatusY")) c->enabled = reconnect;
    if (ui::Control* c = find("btConnectionsClearAll")) c->enabled = form.deviceList && form.deviceList->count() > 0;
    const bool anyRider = con.rider1 || con.rider2;
    if (ui::Control* c = find("btConnectionsSearchNew")) c->enabled = anyRider;
    if (ui::Control* c = find("cbConnectionsSearchFor")) c->enabled = anyRider;
}

// ---- Reduced view, info label and button row

void SensorIntake::displayConnectionsMore(int r, bool forceFull, ui::Control* sender) {
    const std::string ns = std::to_string(r);
    auto find = [this](const std::string& name) { return form.findChild(name); };
    auto show = [&](const std::string& name, bool on) {
        if (ui::Control* c = find(name)) c->visible = on;
    };
    auto empty = [&](const std::string& name) { return textOf(find(name)).empty(); };
    // The reduced view is used when no device label is filled and a full view was not forced.
    const bool reduced = !forceFull && empty("lConnectionsTrainer" + ns) && empty("lConnectionsPower" + ns) &&
                         empty("lConnectionsPower" + ns + "II") && empty("lConnectionsRPM" + ns) &&
                         empty("lConnectionsRPM" + ns + "II") && empty("lConnectionsBPM" + ns);
    if (ui::Control* trainer = find("btConnectionsTrainer" + ns + "Reconnect")) {
        trainer->setStyleLookup(reduced ? "ButtonCStyle_Pink" : "ButtonCStyle_Black");
        setBold(trainer, reduced);
    }
    show("btConnectionsMore" + ns, reduced);
    TRider* rider = r == 1 ? form.connections.rider1 : form.connections.rider2;
    const ui::Control* panel = find("pConnections" + ns);
    ui::Control* startPage = find("btConnectionsStartPage");
    ui::Control* tutorial = find("btConnectionsTutorial");
    // The info label and the start buttons are adjusted only while this rider's panel is visible.
    if (panel && panel->visible) {
        const int notEmpty = form.riderList ? form.riderList->countNotEmpty() : 0;
        bool info = reduced;
        if (r == 1) {
            // For rider 1 the info is hidden when, without a sender, any non-empty rider exists,
            // or when the sender is this rider's wizard button and the rider is not empty. Rider 2
            // also requires panel 1 to be visible in the no-sender case.
            if ((!sender && notEmpty > 0) ||
                (sender && sender->name == "btWizardConfigureRider1" && rider && !rider->isEmpty()))
                info = false;
        } else {
            const ui::Control* panel1 = find("pConnections1");
            if ((!sender && notEmpty > 0 && panel1 && panel1->visible) ||
                (sender && sender->name == "btWizardConfigureRider2" && rider && !rider->isEmpty()))
                info = false;
        }
        showConnectionsInfoImpl(info, false);
        const ui::Control* background = find("rBackground");
        // The start and tutorial buttons show for a reduced view with no rider or an empty one, or
        // whenever rBackground is visible.
        const bool startVisible = (reduced && (!rider || rider->isEmpty())) || (background && background->visible);
        if (startPage) startPage->visible = startVisible;
        if (tutorial) tutorial->visible = startVisible;
    }
    const bool labels = form.connections.showConnectionLabels;
    show("lConnectionsTrainer" + ns, !reduced && labels);
    for (const char* kind : {"Power", "RPM", "BPM"}) {
        const std::string s = kind + ns;
        const bool items = comboCount(find("eConnections" + s)) > 0;
        show("cbConnections" + s, !reduced);
        show("btConnections" + s + "Reconnect", !reduced);
        show("btConnections" + s + "Remove", !reduced && items);
        show("eConnections" + s, !reduced && items);
        show("lConnections" + s, !reduced && items && labels);
        // The power status labels are skipped here and set just below, together with the second
        // power row.
        if (std::string(kind) != "Power") show("lConnections" + s + "Status", !reduced && items);
    }
    const bool powerItems = comboCount(find("eConnectionsPower" + ns)) > 0;
    show("lConnectionsPower" + ns + "II", !reduced && powerItems && labels);
    show("lConnectionsPower" + ns + "IIStatus", !reduced && powerItems);
    // The second cadence row shows only when the first cadence label holds a device.
    const bool second = !reduced && !empty("lConnectionsRPM" + ns);
    for (const std::string& name : {"cbConnectionsRPM" + ns + "II", "eConnectionsRPM" + ns + "II",
                                    "btConnectionsRPM" + ns + "IIRemove", "btConnectionsRPM" + ns + "IIReconnect",
                                    "lConnectionsRPM" + ns + "II", "lConnectionsRPM" + ns + "IIStatus"})
        show(name, second);
    const bool allFunctions = mainform::isCheckedBox(find("cbWizardActiveAllFunctionalities"));
    show("cbConnectionsAutoLap" + ns, !reduced && allFunctions && !(startPage && startPage->visible));
    // The tutorial button sits right of the start page button, with a 20 px gap for rider 1 and a
    // 10 px gap for rider 2.
    if (startPage && tutorial) tutorial->x = startPage->x + startPage->width + (r == 1 ? 20 : 10);
    setTextOf(find("cbConnectionsAutoLap" + ns), " " + translation::get(1278, "Auto Lap"));
}

void SensorIntake::showConnectionsInfoImpl(bool show, bool force) {
    ui::Control* info = form.findChild("lConnectionsInfo");
    ui::Control* p1 = form.findChild("pConnections1");
    ui::Control* p2 = form.findChild("pConnections2");
    if (!info || !p1) return;
    // The geometry is reset only when the visibility changes or is forced. Panels go 5 px below
    // the info label, or to y 10 when it is hidden. Example: info at y 10 with height 120 puts the
    // panels at 135.
    if (force || show != info->visible) {
        info->visible = show;
        info->setPosition(10, 10);
        info->height = 120;
    }
    const float y = info->visible ? info->y + info->height + 5 : 10;
    if (p1->y != y) {
        p1->y = y;
        if (p2) p2->y = y;
    }
}

void SensorIntake::arrangeConnectionsButtons() {
    auto find = [this](const char* name) { return form.findChild(name); };
    ui::Control* page = find("pConnections");
    ui::Control* p1 = find("pConnections1");
    ui::Control* general = find("pConnections1General");
    ui::Control* riderBox = find("cbConnectionsRider1");
    if (!page || !p1 || !general || !riderBox) return;
    const float w = page->width;
    // The button width is a fifth of the page width minus 50, capped at 250. Example: width 1000
    // gives 190, and width 1400 gives 250.
    const float c = std::min((w - 50) / 5, 250.0f);
    const char* row[] = {"btConnectionsNewRider", "btConnectionsDeleteRider", "btConnectionsClearAll",
                         "btConnectionsBatteryStatusY", "btConnectionsReconnectAll", "btConnectionsStartPage",
                         "btConnectionsTutorial"};
    const float y = p1->y + p1->height + 13;
    for (const char* name : row)
        if (ui::Control* b = find(name)) {
            b->width = c;
            b->y = y;
        }
    const float left = general->x + riderBox->x + 5;
    ui::Control* create = find("btConnectionsNewRider");
    ui::Control* del = find("btConnectionsDeleteRider");
    ui::Control* all = find("btConnectionsReconnectAll");
    ui::Control* battery = find("btConnectionsBatteryStatusY");
    ui::Control* clear = find("btConnectionsClearAll");
    ui::Control* start = find("btConnectionsStartPage");
    ui::Control* tutorial = find("btConnectionsTutorial");
    if (!create || !del || !all || !battery || !clear || !start || !tutorial) return;
    // Action 0 places New and Delete on the left and chains Reconnect All, Battery and Clear from
    // the right edge leftward. Those three show only when devices exist. Any other action shows
    // just the start and tutorial buttons.
    if (form.connections.connectionAction == 0) {
        create->x = left;
        create->visible = true;
        del->x = create->x + create->width + 10;
        const ui::Control* p2 = find("pConnections2");
        // Delete shows when exactly one rider panel is visible. A missing second panel counts as
        // hidden.
        del->visible = p1->visible != (p2 && p2->visible);
        all->x = w - general->x - riderBox->x - all->width - 5;
        battery->x = all->x - battery->width - 10;
        clear->x = battery->x - clear->width - 10;
        const bool devices = form.deviceList && form.deviceList->count() > 0;
        all->visible = battery->visible = clear->visible = devices;
        start->visible = tutorial->visible = false;
    } else {
        start->x = left;
        tutorial->x = start->x + start->width + 10;
        start->visible = tutorial->visible = true;
        create->visible = del->visible = all->visible = battery->visible = clear->visible = false;
    }
    ui::Control* searchFor = find("cbConnectionsSearchFor");
    ui::Control* search = find("btConnectionsSearchNew");
    ui::Control* founds = find("cbConnectionsSearchFounds");
    // The search row is positioned only while the search selector is visible. The create button's
    // y has already been set in the button row.
    if (searchFor && searchFor->visible) {
        searchFor->setBounds(left, create->y + searchFor->height + 5, c, searchFor->height);
        if (search && founds) search->setBounds(searchFor->x + searchFor->width + 10, create->y + founds->height + 5, c,
                                                search->height);
    }
}

void SensorIntake::mConnectionsDblClick(ui::Control* sender) { form.rideDisplay.btHideExerciseClick(sender); }

// ---- Reconnect Some selectors

void SensorIntake::cbRSBPM1Change(ui::Control* sender) {
    // Maps a Reconnect Some selector to its page box, queues the new state when an enable list
    // exists, and runs the page box's handler on it. An unknown sender name does nothing.
    if (!sender) return;
    static const std::pair<const char*, const char*> kMap[] = {
        {"cbRSBPM1", "cbConnectionsBPM1"},       {"cbRSBPM2", "cbConnectionsBPM2"},
        {"cbRSRPM1", "cbConnectionsRPM1"},       {"cbRSRPM2", "cbConnectionsRPM2"},
        {"cbRSPower1", "cbConnectionsPower1"},   {"cbRSPower2", "cbConnectionsPower2"},
        {"cbRSTrainer1", "cbConnectionsTrainer1"}, {"cbRSTrainer2", "cbConnectionsTrainer2"}};
    for (const auto& [selector, box] : kMap) {
        if (sender->name != selector) continue;
        ui::Control* target = form.findChild(box);
        const bool on = mainform::isCheckedBox(sender);
        if (form.enableCheckBoxList) form.enableCheckBoxList->addNewElementStatus(target, on);
        cbConnectionsBPM1Change(target);
        return;
    }
}

void SensorIntake::cbRSRider1Change(ui::Control* sender) {
    if (!sender) return;
    // Any sender other than the two rider selectors is ignored.
    const bool first = sender->name == "cbRSRider1";
    if (!first && sender->name != "cbRSRider2") return;
    const std::string ns = first ? "1" : "2";
    if (form.enableCheckBoxList)
        form.enableCheckBoxList->addNewElementStatus(form.findChild("cbConnectionsRider" + ns), mainform::isCheckedBox(sender));
    cbConnectionsRider1Change(form.findChild("pConnections" + ns));
}

// ---- Run wording and Auto Lap

void SensorIntake::setRunLabels(bool isRun, bool forRider1) {
    const std::string ns = forRider1 ? "1" : "2";
    // A runner sees "FTPa" and the pace field, and the trainer and power boxes are captioned as
    // treadmill control and treadmill read.
    setTextOf(form.findChild("lConnectionsFTP" + ns), isRun ? "FTPa" : "FTP");
    if (ui::Control* c = form.findChild("eConnectionsFTP" + ns)) c->visible = !isRun;
    if (ui::Control* c = form.findChild("eConnectionsTPace" + ns)) c->visible = isRun;
    setTextOf(form.findChild("cbConnectionsTrainer" + ns),
              isRun ? translation::get(1774, "Treadmill (control)") : translation::get(1159, "Trainer (Bike)"));
    setTextOf(form.findChild("cbConnectionsPower" + ns),
              isRun ? translation::get(1775, "Treadmill (read)") : translation::get(1160, "Power (Watt)"));
}

void SensorIntake::updateAutoLapText(bool firstRider) {
    const std::string ns = firstRider ? "1" : "2";
    // A '%' in a name is replaced by the rider number, and otherwise the number is appended.
    // Example: "btConnectionsTrainer%Remove" becomes "btConnectionsTrainer1Remove".
    for (const char* name : {"cbConnectionsTrainer", "eConnectionsTrainer", "btConnectionsTrainer%Remove",
                             "btConnectionsTrainer%Reconnect"}) {
        std::string full = name;
        if (const auto p = full.find('%'); p != std::string::npos) full.replace(p, 1, ns);
        else full += ns;
        if (ui::Control* c = form.findChild(full)) c->enabled = false;
    }
    setTextOf(form.findChild("cbConnectionsAutoLap" + ns), " " + translation::get(1278, "Auto Lap"));
}

void SensorIntake::cbConnectionsAutoLapChange(int r, ui::Control* sender) {
    const std::string ns = std::to_string(r);
    // Only a user change enables saving. Calls without a sender, or made while a rider is being
    // displayed, do not.
    if (sender && !inDisplayRider) enableConnectionsSave();
    ui::Control* lap = form.findChild("btLap" + ns);
    ui::Control* play = form.findChild("btRider" + ns + "Play");
    ui::Control* minus = form.findChild("btWattMinus" + ns);
    ui::Control* plus = form.findChild("btWattPlus" + ns);
    ui::Control* panel = form.findChild("pRider" + ns);
    if (!lap || !play) return;
    // The manual lap button shows only while Auto Lap is unchecked.
    lap->visible = !mainform::isCheckedBox(form.findChild("cbConnectionsAutoLap" + ns));
    // The normal view uses fixed x positions. Play moves right to 109 when the lap button is
    // hidden.
    if (!form.inCompressedView) {
        play->x = lap->visible ? 78 : 109;
        lap->x = 138;
        return;
    }
    if (!minus || !plus || !panel) return;
    const float three = minus->width + plus->width + play->width;
    // The compressed view spreads the buttons over the panel. Example: panel 400 and four 40 px
    // buttons give a gap of (400 − 120 − 40) / 3 = 80. Play sits 80 px after minus, and lap 80 px
    // after play.
    const float gap = lap->visible ? (panel->width - three - lap->width) / 3 : (panel->width - three) / 2;
    play->x = minus->x + minus->width + gap;
    lap->x = play->x + play->width + (panel->width - three - lap->width) / 3;
}
