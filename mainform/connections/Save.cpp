// Save Connections: the one writer of the riders-and-devices file.

#include <exception>

#include "core/ConfigUtils.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/connections/Connections.h"
#include "mainform/intake/RiderDeviceText.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/App.h"

namespace {

// Only spaces and tabs are removed, from both ends.
std::string trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
    return s;
}

// Only ASCII A to Z are lowered; all other bytes stay as they are.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A null control or one that is not a checkbox counts as unchecked.
bool ownChecked(const ui::Control* c) {
    const auto* box = dynamic_cast<const ui::CheckBox*>(c);
    return box && box->isChecked();
}

// -1 for a null control or one that is not a combo box, which the callers map to their default
// value.
int itemOf(const ui::Control* c) {
    const auto* box = dynamic_cast<const ui::ComboBox*>(c);
    return box ? box->itemIndex() : -1;
}

// The product id of "Name [PID:123]": the digits after "[PID:" (its first "]" removed);
// none when that is not a run of digits that fits an int.
std::optional<std::int32_t> productId(const std::string& text) {
    // "Name [PID:123]" gives the rest "123]", then "123", then 123. Text after the bracket, as in
    // "[PID:12] x", leaves a space and gives none.
    const auto at = text.find("[PID:");
    if (at == std::string::npos) return std::nullopt;
    std::string rest = text.substr(at + 5);
    if (const auto close = rest.find(']'); close != std::string::npos) rest.erase(close, 1);
    // At most 10 digits, so the 64-bit sum cannot overflow before it is compared with INT32_MAX.
    if (rest.empty() || rest.size() > 10) return std::nullopt;
    std::int64_t value = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

// Reads rider n's controls, whose names end in n (and "II" for second slots), into the record.
// Device descriptions are also pushed into the device list.
void Connections::copyRider(TRider& rider, int n) {
    const std::string s = std::to_string(n);
    auto name = [&](const char* base) { return std::string(base) + s; };
    auto text = [&](const char* base) { return currentText(name(base).c_str()); };
    auto checked = [&](const char* base) { return currentChecked(name(base).c_str()); };

    // Name and product id.
    auto* riderEdit = dynamic_cast<ui::Edit*>(find(name("eConnectionsRider")));
    std::string riderName = text("eConnectionsRider");
    // A valid product id is stored and removed from the name, and the edit is rewritten: "Name
    // [PID:123]" leaves "Name" in the field and 123 in fitProductId.
    if (const auto id = productId(riderName)) {
        rider.fitProductId = *id;
        riderName = trim(riderName.substr(0, riderName.find("[PID:")));
        if (riderEdit) riderEdit->setText(riderName);
    }
    rider.name = riderName;
    rider.email = lower(text("eConnectionsEmail"));
    // The token sync runs after the new email is set, so it sees the changed address.
    if (rider.syncPlatformTokens && form.riderList) form.riderList->syncTokenForNewEmail(&rider);

    // A slot shows a stored device only once the window knows it: an empty slot keeps a stored
    // ID that it could not show, so a save before the devices are found loses none of them.
    auto takeId = [&](std::string& id, TDeviceType type, const std::string& label) {
        std::string shown = currentText(label.c_str());
        // Only the case "shown empty, stored id set, and no window text known for it" keeps the
        // old id. In every other case, including an empty slot whose stored device is known, the
        // shown text replaces it.
        if (shown.empty() && !id.empty() && riderDeviceText(form, type, id).empty()) return;
        id = std::move(shown);
    };
    rider.bpmDevice = checked("cbConnectionsBPM");
    takeId(rider.bpmDeviceID, TDeviceType::HEARTBEAT, name("lConnectionsBPM"));
    rider.rpmDevice = checked("cbConnectionsRPM");
    // The II checkbox name is built by hand because it ends in "II" after the number.
    rider.rpm2ndDevice = currentChecked(("cbConnectionsRPM" + s + "II").c_str());
    takeId(rider.rpmDeviceID, TDeviceType::RPM, name("lConnectionsRPM"));
    takeId(rider.rpm2ndDeviceID, TDeviceType::RPM, "lConnectionsRPM" + s + "II");
    rider.powerDevice = checked("cbConnectionsPower");
    takeId(rider.powerDeviceID, TDeviceType::POWER, name("lConnectionsPower"));
    takeId(rider.power2ndDeviceID, TDeviceType::POWER, "lConnectionsPower" + s + "II");
    rider.trainerDevice = checked("cbConnectionsTrainer");
    takeId(rider.trainerDeviceID, TDeviceType::TRAINER, name("lConnectionsTrainer"));
    rider.autoLap = ownChecked(find(name("cbConnectionsAutoLap")));
    // Combo index maps to a stored code. Out-of-range indexes, including -1, give "" for gender,
    // level and distance, but "Road" for type.
    static const char* const kGender[] = {"M", "F", "D"};
    const int gender = itemOf(find(name("cbConnectionsGender")));
    rider.gender = gender >= 0 && gender < 3 ? kGender[gender] : "";
    static const char* const kType[] = {"MTB", "Road", "Triathlon", "Rower", "Swim", "Kayak", "Ski", "Run"};
    const int type = itemOf(find(name("cbConnectionsRiderType")));
    rider.typeStr = type >= 0 && type < 8 ? kType[type] : "Road";
    static const char* const kLevel[] = {"Beginner", "Advanced"};
    const int level = itemOf(find(name("cbConnectionsRiderLevel")));
    rider.levelStr = level >= 0 && level < 2 ? kLevel[level] : "";
    static const char* const kDist[] = {"Short", "Middle", "Long"};
    const int dist = itemOf(find(name("cbConnectionsRiderDist")));
    rider.distStr = dist >= 0 && dist < 3 ? kDist[dist] : "";

    // Device descriptions from the slot combos.
    if (form.deviceList) {
        struct D {
            TDeviceType kind;
            std::string label;
            std::string combo;
        };
        // The power II slot takes its description from the first power combo, the one combo both
        // power slots share.
        for (const D& d : {D{TDeviceType::HEARTBEAT, name("lConnectionsBPM"), name("eConnectionsBPM")},
                           D{TDeviceType::RPM, name("lConnectionsRPM"), name("eConnectionsRPM")},
                           D{TDeviceType::RPM, "lConnectionsRPM" + s + "II", "eConnectionsRPM" + s + "II"},
                           D{TDeviceType::POWER, name("lConnectionsPower"), name("eConnectionsPower")},
                           D{TDeviceType::POWER, "lConnectionsPower" + s + "II", name("eConnectionsPower")},
                           D{TDeviceType::TRAINER, name("lConnectionsTrainer"), name("eConnectionsTrainer")}}) {
            const std::string id = currentText(d.label.c_str());
            // Slots whose text matches no known device are skipped.
            if (TDevice* device = form.deviceList->getDevice(d.kind, id, false))
                device->setDeviceIDDescription(id, currentText(d.combo.c_str()));
        }
    }

    // Body data.
    const std::int32_t maxBPM = TStringUtils::myStrToInt(text("eConnectionsMaxBPM"), 0);
    const std::int32_t ftp = TStringUtils::myStrToInt(text("eConnectionsFTP"), 0);
    const std::int32_t weight = TStringUtils::myStrToIntWithFactor(text("eConnectionsWeight"), 0, 10.0f, form.myFormatSettings);
    // Height uses factor 10 in metric mode and 25.4 otherwise; weight always uses 10.
    const std::int32_t height =
        TStringUtils::myStrToIntWithFactor(text("eConnectionsHeight"), 0, form.metricSystem ? 10.0f : 25.4f, form.myFormatSettings);
    rider.checkForNewRiderDetails(maxBPM, ftp, weight, height);

    // The flag is a per-rider member, so the warning appears at most once per rider while it stays
    // set.
    bool& warned = n == 1 ? weightHeight1NotDisplayed : weightHeight2NotDisplayed;
    const TDateTime now = core::Clock::now();
    if (!warned && rider.isBike() && rider.powerDevice && !rider.powerDeviceID.empty() &&
        (rider.getWeight(now) <= 0 || rider.getHeight(now) <= 0)) {
        warned = true;
        mlog::info("Rider " + s + ": Power device but no weight or no height info for speed calculation");
        form.showQuestion(rider.name + ": " +
                              translation::get(2363,
                                               "You have configured a powermeter but no info about your weight "
                                               "and/or your height.|This means we can't calculate your speed "
                                               "correclty.|Better you add this info also."),
                          117, 0);
    }
    const auto* birthday = dynamic_cast<const ui::DateEdit*>(find(name("eConnectionsBirthday")));
    // A missing date control, or a date that is not positive, stores 0.
    rider.dateOfBirth = birthday && birthday->date() > 0 ? birthday->date() : 0;
}

void Connections::btConnectionsSaveClickImpl(ui::Control* sender) {
    ui::App& app = ui::App::instance();
    // Calls from other threads are rerun synchronously on the UI thread.
    if (!app.isUiThread()) {
        // The save reads and writes controls: it runs on the UI thread.
        app.synchronize([this, sender] { btConnectionsSaveClickImpl(sender); });
        return;
    }
    // A save already running makes this one wait: it is queued to run again later rather than
    // overlapping. The guard below clears the flag on every exit, including early returns and
    // exceptions.
    if (inConnectionsSave.test_and_set()) {
        mlog::info("Wait for other save connections");
        app.queue([this, sender] { btConnectionsSaveClickImpl(sender); });
        return;
    }
    struct Guard {
        std::atomic_flag& flag;
        ~Guard() { flag.clear(); }
    } guard{inConnectionsSave};

    mlog::info("Save Connections");
    // Every sender except iTrainingsUpload, and a null sender in any case, asks for the rider
    // greeting.
    if (sender != find("iTrainingsUpload") || !sender) {
        form.doDisplayRiderHello = true;
        mlog::info("set doDisplayRiderHello");
    }
    // The save button is disabled here and is not enabled again in this method.
    if (ui::Control* save = find("btConnectionsSave")) save->enabled = false;

    TConfigList& list = form.connectionList;
    std::string makers;
    if (TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get()) {
        // Entries are written as "id|maker;", so a maker "A;B" with id "1" is stored as "1|AB;".
        for (auto [id, maker] : manager->manufacturerList->sortedEntries()) {
            // ";" ends an entry when read back.
            std::erase(maker, ';');
            makers += id + "|" + maker + ";";
        }
    }
    list.storeStringValue("ManufacturerList", makers);
    list.storeStringValue("RenewWatt", ownChecked(find("cbConnectionsRenewWatt")) ? "true" : "false");
    list.storeStringValue("OverwriteDeviceType", ownChecked(find("cbConnectionsOverwriteDT")) ? "true" : "false");
    // This key is stored as "1"/"0"; the other flags are stored as "true"/"false".
    list.storeStringValue("2ndPWDeviceX", ownChecked(find("cbConnectionsSecondPowerDevice")) ? "1" : "0");
    list.storeStringValue("RiderOne", currentChecked("cbConnectionsRider1") ? "true" : "false");
    auto storeEmpty = [&](const char* key, const char* flag) {
        list.storeStringValue(key, "");
        list.storeStringValue(flag, "false");
    };
    // The page shows the riders only once the rider page fills them; until then the
    // records are written as they are.
    const bool pageShowsRiders = static_cast<bool>(form.sensorIntake.displayRider);
    // The rider controls are copied only once displayRider is set; before that, the records are
    // stored unchanged.
    if (rider1 && pageShowsRiders) copyRider(*rider1, 1);
    const bool rider1Filled = rider1 && !rider1->isEmpty();
    // An absent or empty rider 1 clears both the Rider1 key and the RiderOne flag just stored.
    if (!rider1)
        storeEmpty("Rider1", "RiderOne");
    else if (!rider1Filled)
        storeEmpty("Rider1", "RiderOne");
    else
        list.storeStringValue("Rider1", rider1->riderID);
    list.storeStringValue("RiderTwo", currentChecked("cbConnectionsRider2") ? "true" : "false");
    // When rider 1 is empty, a filled rider 2 moves into the Rider1 key with its own checkbox
    // state, and the Rider2 entries are cleared.
    if (!rider2) {
        storeEmpty("Rider2", "RiderTwo");
    } else {
        if (pageShowsRiders) copyRider(*rider2, 2);
        if (rider2->isEmpty()) {
            storeEmpty("Rider2", "RiderTwo");
        } else if (!rider1Filled) {
            list.storeStringValue("Rider1", rider2->riderID);
            list.storeStringValue("RiderOne", currentChecked("cbConnectionsRider2") ? "true" : "false");
            storeEmpty("Rider2", "RiderTwo");
        } else {
            list.storeStringValue("Rider2", rider2->riderID);
            list.storeStringValue("RiderTwo", currentChecked("cbConnectionsRider2") ? "true" : "false");
        }
    }

    // The keys above are already set in memory; only the file write is skipped.
    if (form.programDataDirectory.empty()) {
        // No program-data folder yet: nothing is written (never into the working folder).
        mlog::error("can´t write user-profile-config: no program-data folder");
        return;
    }
    const std::string file = form.programDataDirectory + "Pedalzon.pzcc";
    try {
        // On success lastSaveError is emptied; on failure it holds the message. The failure path
        // skips the rider display refresh but still updates the BPM form.
        list.saveAs(file, form.deviceList.get(), form.riderList.get(), form.myFormatSettings);
        lastSaveError.clear();
    } catch (const std::exception& e) {
        lastSaveError = e.what();
        mlog::error(std::string("can´t write user-profile-config: ") + e.what());
        form.showNotice(translation::get(2240, "Pedalzon can´t write configuration file. Please check permissions for:") +
                        "|" + file + "|" + e.what());
        updateBPMFormAvailability();
        return;
    }
    int position = 0;
    // Positions are fixed: 0 for rider 1 and 1 for rider 2, whether or not either rider exists.
    for (TRider* rider : {rider1, rider2}) {
        if (rider && rider->updateDisplay) form.sensorIntake.displayRider(rider, position);
        ++position;
    }
    updateBPMFormAvailability();
    if (auto* status = dynamic_cast<ui::TextControl*>(find("lConnectionsStatus")))
        status->setText(translation::get(1296, "Saved connections."));
    mlog::info("Saved Connections");
    // Tokens are uploaded only when the store checkbox is ticked and a token changed. An upload
    // failure is only logged and does not undo the save.
    if (ownChecked(find("cbConfigStoreTokens")) && form.riderList && form.riderList->changedPlatformToken) {
        try {
            mlog::info("Write Platform Tokens to Cloud");
            writePlatformTokens();
            mlog::info("Written Platform Tokens to Cloud");
        } catch (const std::exception& e) {
            mlog::info(std::string("Ignore write platformToken Error: ") + e.what());
        }
    }
}
