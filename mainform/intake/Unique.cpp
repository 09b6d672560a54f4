// One device per rider: a device one rider is about to use that the other rider has
// configured deactivates the other rider and moves a live sensor across (UI thread).

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/intake/Slots.h"
#include "mainform/questions/QuestionSlots.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "sensors/AntPlusConnector.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLERPM.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/Device.h"

namespace {

// Colour of the own rider's status label after a sensor has come across from the other rider (see
// mark below).
constexpr std::uint32_t kMovedColor = 0xFF006400;
// Colour of the other rider's status label after its sensor was taken; it goes with the text
// "Disconnected (Switched)".
constexpr std::uint32_t kSwitchedColor = 0xFFA95DE4;

// Notifications off when initialised, then the slot cleared.
template <class T>
void release(std::atomic<std::shared_ptr<T>>& slot) {
    // exchange empties the slot and hands back the previous object in one step, so no other thread
    // can read the old object from the slot afterwards. Notifications are turned off only on an
    // object that finished initialisation, and an empty slot simply stays empty.
    if (const auto old = slot.exchange(nullptr); old && old->finishedInitialisation) old->EnableMonitorize(false);
}

// The other rider's object moves into the own slot; the own one is released first.
template <class T>
bool move(std::atomic<std::shared_ptr<T>>& own, std::atomic<std::shared_ptr<T>>& other) {
    // With nothing in the other slot, the own slot is left as it is and false tells the caller not
    // to mark the status labels.
    if (!other.load()) return false;
    // The own object is released first, so its notifications stop before the slot is overwritten.
    release(own);
    // The other rider's object is not released, so its notifications stay as they are when it
    // changes owner.
    own.store(other.load());
    other.store(nullptr);
    return true;
}

}  // namespace

// Scans the other rider's six connection labels for the device identifier. takeOver copies the
// other rider's label and entry texts to the own rider and drops the own live sensor. When the own
// rider is active, the other rider's live sensor or ANT+ heart-rate device is moved across, and
// switched is set. Returns true only when both riders were active; the other rider is then
// deactivated and the status line is written.
bool SensorIntake::checkDeviceOfOtherRider(bool forRider1, bool takeOver, bool showWarning, std::string deviceID,
                                           std::string identifier, bool& switched) {
    // An empty identifier, or one that parses to empty, changes nothing and leaves switched
    // untouched.
    if (identifier.empty()) return false;
    identifier = parseIdentifier(identifier);
    if (identifier.empty()) return false;
    // The rider numbers as text, used to build control names.
    const std::string own = forRider1 ? "1" : "2";
    const std::string other = forRider1 ? "2" : "1";
    bool deactivate = false;
    // Six slots, of which RPMII and PowerII share their kind text with the first slot and differ
    // only by the "II" suffix.
    enum { BPM, RPM, RPMII, Trainer, Power, PowerII };
    const char* const kinds[] = {"BPM", "RPM", "RPM", "Trainer", "Power", "Power"};
    for (int k = BPM; k <= PowerII; ++k) {
        const std::string suffix = (k == RPMII || k == PowerII) ? "II" : "";
        // Builds control names, e.g. k = RPMII, prefix "lConnections", rider "2", tail "Status"
        // gives "lConnectionsRPM2IIStatus".
        auto name = [&](const std::string& prefix, const std::string& rider, const char* tail = "") {
            return prefix + kinds[k] + rider + suffix + tail;
        };
        // A substring match: the slot counts when the other rider's label contains the identifier
        // anywhere in its text.
        if (binding::text(form, name("lConnections", other)).find(identifier) == std::string::npos) continue;
        // For heart rate, the slot counts only while both riders' heart-rate boxes are checked.
        if (k == BPM && !(binding::checked(form, "cbConnectionsBPM1") && binding::checked(form, "cbConnectionsBPM2")))
            continue;
        // Deactivation needs both riders active, but the loop still goes on and moves the
        // remaining slots either way.
        if (binding::checked(form, "cbConnectionsRider1") && binding::checked(form, "cbConnectionsRider2")) {
            deactivate = true;
            mlog::info("Deactivate (" + own + ") because of " + identifier + " " +
                       binding::text(form, name("lConnections", other)));
        }
        // Chooses the own and other field pair for kind k, with default covering PowerII.
        // releaseOnly just drops the own object; otherwise the other rider's object is moved in.
        // The result is true only when an object actually moved.
        auto moveSlot = [&](bool releaseOnly) {
            bool moved = false;
            switch (k) {
            case BPM:
                if (releaseOnly) release(forRider1 ? bpm1BLEDevice : bpm2BLEDevice);
                else moved = move(forRider1 ? bpm1BLEDevice : bpm2BLEDevice, forRider1 ? bpm2BLEDevice : bpm1BLEDevice);
                break;
            case RPM:
                if (releaseOnly) release(forRider1 ? rpm1BLEDevice : rpm2BLEDevice);
                else moved = move(forRider1 ? rpm1BLEDevice : rpm2BLEDevice, forRider1 ? rpm2BLEDevice : rpm1BLEDevice);
                break;
            case RPMII:
                if (releaseOnly) release(forRider1 ? rpm1IIBLEDevice : rpm2IIBLEDevice);
                else moved = move(forRider1 ? rpm1IIBLEDevice : rpm2IIBLEDevice,
                                  forRider1 ? rpm2IIBLEDevice : rpm1IIBLEDevice);
                break;
            case Trainer:
                if (releaseOnly) release(forRider1 ? trainer1BLEDevice : trainer2BLEDevice);
                else moved = move(forRider1 ? trainer1BLEDevice : trainer2BLEDevice,
                                  forRider1 ? trainer2BLEDevice : trainer1BLEDevice);
                break;
            case Power:
                if (releaseOnly) release(forRider1 ? power1BLEDevice : power2BLEDevice);
                else moved = move(forRider1 ? power1BLEDevice : power2BLEDevice,
                                  forRider1 ? power2BLEDevice : power1BLEDevice);
                break;
            default:
                if (releaseOnly) release(forRider1 ? power1IIBLEDevice : power2IIBLEDevice);
                else moved = move(forRider1 ? power1IIBLEDevice : power2IIBLEDevice,
                                  forRider1 ? power2IIBLEDevice : power1IIBLEDevice);
            }
            return moved;
        };
        // For PowerII only the label is copied, not the entry. After the copy, the own live object
        // is dropped, and for heart rate the own ANT+ id is cleared when one is set.
        if (takeOver) {
            binding::queueText(form, name("lConnections", own), binding::text(form, name("lConnections", other)));
            if (k != PowerII)
                binding::queueText(form, name("eConnections", own), binding::text(form, name("eConnections", other)));
            moveSlot(true);
            if (k == BPM && form.antPlusConnector) {
                if (forRider1 ? form.antPlusConnector->hasHRMRider1ID() : form.antPlusConnector->hasHRMRider2ID())
                    forRider1 ? form.antPlusConnector->setHRMRider1ID("") : form.antPlusConnector->setHRMRider2ID("");
            }
        }
        // Moving and marking happen only for an active own rider, whether or not both riders are
        // active.
        if (binding::checked(form, "cbConnectionsRider" + own)) {
            const std::string ownStatus = name("lConnections", own, "Status");
            const std::string otherStatus = name("lConnections", other, "Status");
            auto mark = [&] {
                // The own status takes over the other rider's status text, so a connected sensor
                // keeps showing as connected after the move.
                binding::queueTextColor(form, ownStatus, binding::text(form, otherStatus), kMovedColor);
                binding::queueTextColor(form, otherStatus, "Disconnected (Switched)", kSwitchedColor);
                switched = true;
            };
            if (moveSlot(false)) mark();
            if (k == BPM && form.antPlusConnector) {
                TAntPlusConnector& ant = *form.antPlusConnector;
                // For ANT+, the status labels are marked only when the other rider's device also
                // has an index. After switchDevices, the other rider's id is cleared if it still
                // holds one.
                if (forRider1 ? ant.hasHRMRider2ID() : ant.hasHRMRider1ID()) {
                    if (forRider1 ? ant.hasHRMRider2Index() : ant.hasHRMRider1Index()) mark();
                    ant.switchDevices();
                    if (forRider1 ? ant.hasHRMRider2ID() : ant.hasHRMRider1ID())
                        forRider1 ? ant.setHRMRider2ID("") : ant.setHRMRider1ID("");
                }
            }
        }
    }
    const TRider* r1 = form.workoutRun.rider1;
    const TRider* r2 = form.workoutRun.rider2;
    // The warning dialog is suppressed when the riders differ in kind: one is a bike and the other
    // is not, or neither is a bike and their typeStr differs.
    if (r1 && r2 && ((r1->isBike() != r2->isBike()) || (!r1->isBike() && !r2->isBike() && r1->typeStr != r2->typeStr)))
        showWarning = false;
    // Without deactivation the result is false, even when slots were moved or texts copied above.
    if (!deactivate) return false;
    // Both of the other rider's boxes are queued unchecked; the rider change handler then runs
    // with the own rider's cbRSRider control as sender.
    binding::queueChecked(form, "cbConnectionsRider" + other, false);
    binding::queueChecked(form, "cbRSRider" + other, false);
    cbConnectionsRider1Change(form.findChild("cbRSRider" + own));
    enableConnectionsSave();
    // A description is looked up, with the UNKNOWN type, only when the caller gave none and a
    // device list exists.
    if (deviceID.empty() && form.deviceList)
        deviceID = form.deviceList->getDeviceDescription(TDeviceType::UNKNOWN, identifier, "");
    // The status line uses the translated text; the log line below keeps the English text.
    const std::string tail = forRider1
                                 ? translation::get(2147, "can be used activly only for one rider, so I deactivate Rider 2")
                                 : translation::get(2148, "can be used activly only for one rider, so I deactivate Rider 1");
    binding::queueText(form, "lConnectionsStatus",
                       translation::get(2146, "Device") + " " + identifier + " " + deviceID + " " + tail);
    mlog::connectionsInfo("Device " + identifier + " " + deviceID + " " +
                              (forRider1 ? "can be used activly only for one rider, so I deactivate Rider 2"
                                         : "can be used activly only for one rider, so I deactivate Rider 1"),
                          true);
    // The dialog appears only when the caller asked for it and the riders are of the same kind
    // (see above).
    if (showWarning)
        form.showInfo(translation::get(2330, "Both user have minimum one same device configured so they can´t "
                                             "activated parallel"),
                      mtWarning);
    return true;
}

// Checks each of the own rider's six labels without takeOver and returns true if any of them led
// to a deactivation. It returns false at once when device checks are skipped or neither rider is
// active.
bool SensorIntake::checkRiderDevicesUnique(bool forRider1, bool showWarning) {
    if (form.workoutRun.skipCheckDeviceUsage) return false;
    if (!binding::checked(form, "cbConnectionsRider1") && !binding::checked(form, "cbConnectionsRider2")) return false;
    const std::string r = forRider1 ? "1" : "2";
    bool result = false;
    for (const std::string& label : {"lConnectionsBPM" + r, "lConnectionsRPM" + r, "lConnectionsRPM" + r + "II",
                                     "lConnectionsPower" + r, "lConnectionsPower" + r + "II",
                                     "lConnectionsTrainer" + r}) {
        // A label that is missing or not a text control passes an empty identifier, which returns
        // false at once; each label's switched flag is discarded.
        ui::Control* c = form.findChild(label);
        const auto* t = dynamic_cast<const ui::TextControl*>(c);
        bool switched = false;
        if (checkDeviceOfOtherRider(forRider1, false, showWarning, "", t ? t->text : std::string(), switched))
            result = true;
    }
    return result;
}
