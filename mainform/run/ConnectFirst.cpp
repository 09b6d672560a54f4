// Before a run starts: the configured devices of the active riders that are not connected,
// offered to be connected first, and the hint to start a treadmill.

#include <string>
#include <vector>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtils.h"
#include "mainform/connections/Connections.h"
#include "mainform/settings/SettingsHelp.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "sensors/AntPlusConnector.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLERPM.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/Device.h"

namespace {

// Before a run, collects the configured sensors of each ticked rider that are not yet connected,
// and offers to connect them or tells the user to start the treadmill. A slot counts as connected
// when its shared sensor has finished initialisation. Labels already listed are skipped, so a
// device used by two slots appears once. The device list, a Shimano shift hint and the treadmill
// text make up one question, and in an open race connecting starts at once without asking.
// doConnectAllDevicesFirst stops a running start-up search, sets startAfterReconnectAll and
// triggers Reconnect All.
template <class Sensor>
bool connected(const std::atomic<std::shared_ptr<Sensor>>& slot) {
    // The slot is atomic. Loading it once means the null check and the flag read both use the same
    // sensor.
    const auto sensor = slot.load();
    return sensor && sensor->finishedInitialisation;
}

// Case-insensitive for ASCII letters only: "shimano x" and "SHIMANO X" match, while "Shimano"
// without the trailing space is too short and fails.
bool startsWithShimano(const std::string& text) {
    static const std::string kShimano = "SHIMANO ";
    if (text.size() < kShimano.size()) return false;
    for (std::size_t i = 0; i < kShimano.size(); ++i) {
        char ch = text[i];
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (ch != kShimano[i]) return false;
    }
    return true;
}

}  // namespace

void WorkoutRun::doConnectAllDevicesFirst() {
    // Play stays disabled until the reconnect, and the log line pairs with the enabledPlay line
    // written when a workout is displayed.
    setPlayButtons(false);
    mlog::info("disabledPlay (modalFollowUpYes=1)");
    // A running start-up search ends first: pressed during it, Reconnect All would only stop
    // it, and its end would start the run without the devices asked for.
    if (form.sensorIntake.inPreBLESearch) form.sensorIntake.stopPreBLESearch();
    form.preBLESearch = false;
    // Set before the click, so the flag is already in place when Reconnect All runs.
    form.rideDisplay.startAfterReconnectAll = 1;
    form.connections.btConnectionsReconnectAllClick(form.findChild("btConnectionsReconnectAll"));
}

bool WorkoutRun::runCheckDevicesToConnectFirst(bool askOnly) {
    // In an open race, the organizer and a runner without a lane are never asked. value_or(false)
    // treats an unknown organizer state as no, so the lane check follows, while an unknown lane
    // state stops here.
    if (raceOpen()) {
        if (form.groupRemote.isOrganizer().value_or(false)) {
            mlog::info("isEventOrganizer");
            return false;
        }
        if (!form.groupRemote.myRunHasLane().value_or(false)) {
            mlog::info("not active lane");
            return false;
        }
    }
    Connections& con = form.connections;
    SensorIntake& si = form.sensorIntake;
    std::vector<std::string> devices;
    std::vector<std::string> hints;
    bool trainer = false;

    // listed matches by substring, so a label contained in any earlier entry counts as listed; an
    // empty label never does.
    auto listed = [&](const std::string& label) {
        if (label.empty()) return false;
        for (const std::string& d : devices)
            if (d.find(label) != std::string::npos) return true;
        return false;
    };
    // A configured slot: its box ticked and its label naming a device.
    auto configured = [&](const std::string& box, const std::string& label) {
        return con.currentChecked(box.c_str()) && !con.currentText(label.c_str()).empty();
    };
    // Stores the slot's display text built from its kind, edit and label, and returns it for the
    // Shimano check. The callers below pass kind 0 for heart rate, 1 for cadence, 2 for power and
    // 3 for the trainer.
    auto list = [&](int kind, const std::string& edit, const std::string& label) {
        const std::string text = con.getSlotDeviceText(kind, con.find(edit), con.find(label));
        devices.push_back(text);
        return text;
    };

    for (int rider = 1; rider <= 2; ++rider) {
        const std::string n = std::to_string(rider);
        // Only riders whose rider box is ticked are checked.
        if (!con.currentChecked(("cbConnectionsRider" + n).c_str())) continue;
        const bool first = rider == 1;

        const std::string trainerLabel = "lConnectionsTrainer" + n;
        // trainer becomes true when this rider's trainer is connected or newly listed. A label
        // already listed by rider 1 leaves it as rider 1 set it.
        if (configured("cbConnectionsTrainer" + n, trainerLabel)) {
            if (connected(first ? si.trainer1BLEDevice : si.trainer2BLEDevice)) {
                trainer = true;
            } else if (!listed(con.currentText(trainerLabel.c_str()))) {
                list(3, "eConnectionsTrainer" + n, trainerLabel);
                trainer = true;
            }
        }

        const std::string powerBox = "cbConnectionsPower" + n;
        const std::string powerLabel = "lConnectionsPower" + n;
        if (configured(powerBox, powerLabel) && !connected(first ? si.power1BLEDevice : si.power2BLEDevice) &&
            !listed(con.currentText(powerLabel.c_str())))
            list(2, "eConnectionsPower" + n, powerLabel);
        // The second power slot shares the first slot's checkbox and edit; only its label and
        // sensor differ.
        const std::string power2Label = "lConnectionsPower" + n + "II";
        if (configured(powerBox, power2Label) && !connected(first ? si.power1IIBLEDevice : si.power2IIBLEDevice) &&
            !listed(con.currentText(power2Label.c_str())))
            list(2, "eConnectionsPower" + n, power2Label);

        const std::string bpmLabel = "lConnectionsBPM" + n;
        if (configured("cbConnectionsBPM" + n, bpmLabel)) {
            const std::string text = con.currentText(bpmLabel.c_str());
            // A label without "ANT+" is handled as a BLE strap.
            if (text.find("ANT+") == std::string::npos) {
                std::optional<TDevice> known;
                if (form.deviceList)
                    known = form.deviceList->getDeviceCopy(TDeviceType::HEARTBEAT,
                                                           SensorIntake::parseIdentifier(text), true);
                // A strap whose heart rate comes through the trainer's fitness-machine service
                // connects with the trainer.
                if ((!known || !known->useFitnessMachine) &&
                    !connected(first ? si.bpm1BLEDevice : si.bpm2BLEDevice) && !listed(text))
                    list(0, "eConnectionsBPM" + n, bpmLabel);
            } else {
                const TAntPlusConnector* ant = form.antPlusConnector.get();
                // For ANT+, the strap counts as connected once the connector has a heart-rate
                // index for this rider; without a connector, the strap is listed.
                const bool matched = ant && (first ? ant->hasHRMRider1Index() : ant->hasHRMRider2Index());
                if (!matched && !listed(text)) list(0, "eConnectionsBPM" + n, bpmLabel);
            }
        }

        // Each rider has two cadence slots, RPMn and RPMnII, each with its own box, label and
        // sensor.
        for (const bool second : {false, true}) {
            const std::string slot = "RPM" + n + (second ? "II" : "");
            const std::string label = "lConnections" + slot;
            const auto& sensor = first ? (second ? si.rpm1IIBLEDevice : si.rpm1BLEDevice)
                                       : (second ? si.rpm2IIBLEDevice : si.rpm2BLEDevice);
            if (!configured("cbConnections" + slot, label) || connected(sensor) ||
                listed(con.currentText(label.c_str())))
                continue;
            const std::string text = list(1, "eConnections" + slot, label);
            // The Shimano hint is added once, for the first matching cadence sensor of either
            // rider, so hints never holds more than one entry.
            if (startsWithShimano(text) && hints.empty())
                hints.push_back(translation::get(7506, "please shift once to use the shimano-functionality"));
        }
    }

    const TExercise* exercise = form.workoutLibrary.exercise.get();
    const bool course = exercise && exercise->containsGPXParts();
    // A lambda, so the translation is fetched only when the hint is shown. The text depends on
    // whether the workout has GPX parts.
    auto treadmillHint = [&] {
        return course ? translation::get(2586, "Please start the treadmill so that Pedalzon can take over the "
                                               "control for the target slope.|Hint: As the workout contains real "
                                               "course data, the target speed is not set by the app "
                                               "automatically.|You have to change this on the Treadmill or with "
                                               "the +/- buttons.")
                      : translation::get(2547, "Please start the treadmill so that Pedalzon can take over the "
                                               "control.|Attention: As soon as the timer runs down, the treadmill "
                                               "will pick up its target-speed.|You can control the speed on your "
                                               "treadmill and in Pedalzon.");
    };

    // Example: with power and heart rate missing and a Shimano hint, the list becomes the two
    // devices, an empty line, then "Hint: ..." with the hint text.
    if (!devices.empty()) {
        mlog::info("Found devices to connect first (" + std::to_string(devices.size()) + "/" +
                   TStringUtils::BoolToStr(askOnly) + "): " + TStringUtils::listToString(devices, ", "));
        if (!hints.empty()) {
            // The empty entry becomes a blank line between the devices and the hints, and the
            // first hint gets the "Hint" prefix.
            devices.emplace_back();
            devices.push_back(translation::get(7505, "Hint") + ": " + hints.front());
            devices.insert(devices.end(), hints.begin() + 1, hints.end());
        }
        // askOnly only reports whether anything needs connecting, and true is returned either way.
        if (!askOnly) {
            const std::string lf = "\n";
            std::string question =
                devices.size() == 1 ? translation::get(3044, "Should I connect first the following device?")
                                    : translation::get(3012, "Should I connect first the following devices?");
            question += lf + TStringUtils::listToString(devices, lf);
            if (form.runDisplay && trainer) {
                // Uses "|" separators as in the translated texts; outside phone mode an extra "|"
                // leaves a blank line before the treadmill hint.
                if (!form.settingsHelp.isPhoneMode) question += "|";
                question += "|" + treadmillHint();
            }
            // In an open race no question is shown, and connecting starts right away.
            if (raceOpen())
                doConnectAllDevicesFirst();
            else
                form.showQuestion(question, 1, 1);
        }
        return true;
    }
    // Nothing to connect but a trainer is set: only the treadmill hint is shown, with a leading
    // "|" for course workouts, and true reports that something was shown.
    if (form.runDisplay && trainer && !askOnly) {
        mlog::info("Info to start treadmill first");
        form.showQuestion(course ? "|" + treadmillHint() : treadmillHint(), 110, 0);
        return true;
    }
    // false means nothing to connect and nothing shown, so the caller can go on.
    return false;
}
