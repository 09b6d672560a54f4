/*
 * Connects a trainer or power object and drives it. GetServiceAndCharacteristics resets every
 * capability field, finds the device's services, picks the protocol family (provider) with its
 * notify, write and init characteristics, and requests the range, location, manufacturer and
 * battery reads. After it, init, start, setWatt, setResistance, shift and keepAlive build frames
 * with the sensors:: builders from one frameSettings snapshot and only queue them through
 * TBluetoothLEService. The service thread later calls writeValue or writeValueInit, which do the
 * platform write in doWrite. The read* methods and getBPM parse replies that arrive later and fill
 * the range fields. nextWritePossible is shared with the service thread, while lastWriteStr, the
 * virtual gear values and the sensor location table each have their own mutex.
 */
#include "sensors/BluetoothLETrainer.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/PerformanceInfo.h"
#include "core/StringUtils.h"
#include "sensors/MyBluetoothManager.h"

namespace {

// TDateTime values here count in days, so a span in ms is divided by this; 58000.0 / kMsPerDay is
// 58 seconds as a fraction of a day.
constexpr double kMsPerDay = 86400000.0;

void connLog(const std::string& text) { mlog::connectionsInfo(text, true); }
std::string boolText(bool value) { return TStringUtils::BoolToStr(value); }
std::string num(double value) { return core::floatToStr(value, core::fileFormatSettings()); }

// Lowers only A to Z, independent of locale, so the sportType compare matches "Run", "RUN" and
// "run" alike.
std::string asciiLower(std::string text) {
    for (auto& ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

// A text that fails to parse yields a default-constructed Uuid rather than an error, so a lookup
// with it simply finds nothing.
ble::Uuid uuidOf(const char* text) { return ble::Uuid::parse(text).value_or(ble::Uuid()); }

// Function-local statics are built once on first use, and their initialisation is serialised by
// the language even when several threads call at once.
const ble::Uuid& ftmsService() {
    static const ble::Uuid u = ble::Uuid::fromShort(0x1826);
    return u;
}
const ble::Uuid& ftmsControlPoint() {
    static const ble::Uuid u = ble::Uuid::fromShort(0x2AD9);
    return u;
}
const ble::Uuid& nordicUartService() {
    static const ble::Uuid u = uuidOf("6E400001-B5A3-F393-E0A9-E50E24DCCA9E");
    return u;
}
const ble::Uuid& nordicUartWrite() {
    static const ble::Uuid u = uuidOf("6E400002-B5A3-F393-E0A9-E50E24DCCA9E");
    return u;
}

// Guards sensorLocationTable, which setSensorLocationNames may replace while getSensorLocation
// reads it on another thread.
std::mutex sensorLocationMutex;
// Index i holds the name for location value i read from the sensor; getSensorLocation accepts 0 to
// 16, exactly these 17 slots.
std::array<std::string, 17> sensorLocationTable = {
    "Other",       "Top of shoe", "in shoe",     "hip",       "Front Wheel",  "Left Crank",
    "Right Crank", "Left Pedal",  "Right Pedal", "Front Hub", "Rear Dropout", "Chainstay",
    "Rear Wheel",  "Rear Hub",    "Chest",       "Spider",    "Chain Ring"};

// Returns a pointer into services, valid only while that vector lives unchanged; null when no
// service has the uuid.
const ble::Service* findService(const std::vector<ble::Service>& services, const ble::Uuid& uuid) {
    for (const auto& s : services)
        if (s.uuid == uuid) return &s;
    return nullptr;
}

// Little-endian 16-bit read without a bounds check; callers test data.size() first. Bytes E8 03
// give 1000.
std::int32_t u16At(const ble::Bytes& d, std::size_t offset) {
    return static_cast<std::int32_t>(d[offset] | (d[offset + 1] << 8));
}
// Same as u16At but sign-extended through int16_t: bytes FF FF give -1, bytes 9C FF give -100.
std::int32_t s16At(const ble::Bytes& d, std::size_t offset) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(d[offset] | (d[offset + 1] << 8)));
}

}  // namespace

// Returns a copy taken under the lock, so the caller never sees a half-replaced table.
std::array<std::string, 17> sensorLocationNames() {
    std::lock_guard lock(sensorLocationMutex);
    return sensorLocationTable;
}

void setSensorLocationNames(const std::array<std::string, 17>& names) {
    std::lock_guard lock(sensorLocationMutex);
    sensorLocationTable = names;
}

TBluetoothLETrainer::~TBluetoothLETrainer() = default;

// ---------------------------------------------------------------- UUIDs

ble::Uuid TBluetoothLETrainer::serviceUUIDOf(TProvider family) {
    // STANDARD and any value not listed fall through to the fitness-machine service; WAHOO maps to
    // a 16-bit short UUID, the others to full 128-bit ones.
    switch (family) {
        case TProvider::TACX:
            return uuidOf("6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E");
        case TProvider::WAHOO:
            return ble::Uuid::fromShort(0x1818);
        case TProvider::CYCLEOPS:
            return uuidOf("C0F4013A-A837-4165-BAB9-654EF70747C6");
        case TProvider::BKOOL:
            return uuidOf("F03EEE01-4910-473C-BE46-960948C2F59C");
        case TProvider::STANDARD:
            break;
    }
    return ftmsService();
}

// Only TACX has separate notify and write characteristics; for every other family the write flag
// is ignored and one characteristic serves both.
ble::Uuid TBluetoothLETrainer::characteristicUUIDOf(TProvider family, bool write) {
    switch (family) {
        case TProvider::TACX:
            return write ? uuidOf("6E40FEC3-B5A3-F393-E0A9-E50E24DCCA9E")
                         : uuidOf("6E40FEC2-B5A3-F393-E0A9-E50E24DCCA9E");
        case TProvider::WAHOO:
            return uuidOf("A026E005-0A7D-4AB3-97FA-F1500F9FEB8B");
        case TProvider::CYCLEOPS:
            return uuidOf("CA31A533-A858-4DC7-A650-FDEB6DAD4C14");
        case TProvider::BKOOL:
            return uuidOf("F03EE002-4910-473C-BE46-960948C2F59C");
        case TProvider::STANDARD:
            break;
    }
    return ftmsControlPoint();
}

ble::Uuid TBluetoothLETrainer::getTrainerServiceUUID() const { return serviceUUIDOf(provider); }

ble::Uuid TBluetoothLETrainer::getPowerWriteUUID(bool write) const {
    return characteristicUUIDOf(provider, write);
}

// ---------------------------------------------------------------- protocol selection

bool TBluetoothLETrainer::GetServiceAndCharacteristics() {
    // Every capability flag and range starts from unknown (-1, resistance -990, gear 11) so values
    // from an earlier connection cannot leak into this one; the read replies later fill the ranges
    // through the read* methods.
    targetWattSupported = false;
    hasPowerReadService = false;
    hasPowerReadServiceFTMS = false;
    useLevelResistanceERG = false;
    useLevelResistanceSIM = false;
    isXplova = false;
    virtShift = false;
    isTreadmill = false;
    noWriteServiceFound = false;
    nextWritePossible = true;
    virtGear = 11;
    minWatt = -1;
    maxWatt = -1;
    minWattLevel = -1;
    maxWattLevel = -1;
    wattSteps = -1;
    currentWatt = -1;
    pmlWatt = -1;
    minResistance = -1;
    maxResistance = -1;
    currentResistance = -990;
    nextLogBPM = 0;
    treadmillFix = -1.0;

    ble::Central* c = central();
    std::vector<ble::Service> services;
    try {
        // Discovery is skipped when the caller asked for it or this device was already discovered;
        // the platform's list is then used as it stands.
        if (!skipDiscoverServices && !servicesDiscoveredIds.contains(bleDevice))
            discoverServices("Trainer", 2);
        if (c) services = c->services(bleDevice);
    } catch (const std::exception& e) {
        mlog::connectionsError("Error for Trainer Device " + getDeviceName() + ": " + e.what());
        checkError(e);
        return false;
    }
    // With skipDiscoverServices the count is forced to 1, so selection goes on even with an empty
    // list; every lookup below then finds nothing, yet the method still returns true.
    const std::size_t serviceCount = skipDiscoverServices ? 1 : services.size();
    connLog("Trainer Device: " + getDeviceName());
    if (serviceCount == 0) {
        connLog("No services found!");
        return false;
    }
    servicesDiscoveredIds.add(bleDevice);
    FMeasurementGattCharact.clear();
    FMeasurementGattCharactWrite.clear();
    FBatteryLevelGattCharact.clear();

    // A device first taken for WAHOO that also offers the BKOOL service is switched to BKOOL
    // before its service is looked up.
    if (provider == TProvider::WAHOO && findService(services, serviceUUIDOf(TProvider::BKOOL)))
        provider = TProvider::BKOOL;

    const ble::Service* service = findService(services, getTrainerServiceUUID());
    if (!service) {
        connLog("Trainer-Service not found");
    } else {
        // Only when device-type overwrite is enabled and the family is STANDARD does a present
        // TACX service win over the fitness-machine service.
        if (bleManager && bleManager->overwriteDeviceType && provider == TProvider::STANDARD) {
            if (const ble::Service* tacx = findService(services, serviceUUIDOf(TProvider::TACX))) {
                connLog("Overwrite FTMS with TACX-Service");
                provider = TProvider::TACX;
                service = tacx;
            }
        }
        // Cleared for every family; only a TACX device that also offers the UART service gets an
        // init characteristic, which init() targets for TACX.
        FMeasurementGattCharactWriteInit.clear();
        if (provider == TProvider::TACX) {
            if (const ble::Service* uart = findService(services, nordicUartService())) {
                if (const ble::Characteristic* w = uart->find(nordicUartWrite()))
                    FMeasurementGattCharactWriteInit.set(*w);
                isXplova = true;
                connLog("Found Xplova-Service");
            }
        }
        const ble::Uuid notifyUuid = getPowerWriteUUID(false);
        // For TACX notify and write are two separate characteristics; for any other family the
        // notify characteristic is also the write target.
        if (const ble::Characteristic* n = service->find(notifyUuid)) {
            FMeasurementGattCharact.set(*n);
            connLog("Trainer-Service/Characteristic found (" + n->uuid.toString() + ")");
            if (provider == TProvider::TACX) {
                if (const ble::Characteristic* w = service->find(getPowerWriteUUID(true)))
                    FMeasurementGattCharactWrite.set(*w);
            } else {
                FMeasurementGattCharactWrite.set(*n);
            }
            connLog("Write Characteristic found");
        } else if (provider == TProvider::WAHOO && findService(services, ftmsService())) {
            connLog("Wahoo-Trainer-Characteristic not found (" + getServiceName(*service) + " " +
                    notifyUuid.toString() + "), try switch to FTMS");
            service = findService(services, ftmsService());
            if (const ble::Characteristic* cp = service->find(ftmsControlPoint())) {
                // The control point speaks the fitness-machine protocol.
                provider = TProvider::STANDARD;
                FMeasurementGattCharact.set(*cp);
                FMeasurementGattCharactWrite.set(*cp);
                connLog("Trainer-Service/Characteristic found² (" + cp->uuid.toString() + ")");
                connLog("Write Characteristic found");
            } else {
                noWriteServiceFound = true;
                connLog("Trainer-Service/Characteristic not found² " + getServiceName(*service) + " " +
                        ftmsControlPoint().toString());
            }
        } else {
            noWriteServiceFound = true;
            connLog("Trainer-Service/Characteristic not found " + getServiceName(*service) + " " +
                    notifyUuid.toString());
        }
        // service may by now be the fitness-machine service after the WAHOO fallback, so the
        // Indoor Bike Data lookup follows that switch.
        if (useFTMSBPM) {
            if (const ble::Characteristic* bike = service->find(ble::Uuid::fromShort(0x2AD2))) {
                FMeasurementGattCharact2nd.set(*bike);
                connLog("Found Indoor Bike Data for Heartrate");
            } else {
                connLog("Can´t find Indoor Bike Data for Heartrate");
            }
        }
        // Notifications are enabled only when a write characteristic was found.
        if (!noWriteServiceFound) EnableMonitorize(true);

        // Requests an asynchronous read; true only when the characteristic exists, a central
        // exists and the request was accepted. Exceptions are logged and count as false.
        auto requestRead = [&](const ble::Service& s, std::uint32_t uuid, const std::string& name) {
            if (const ble::Characteristic* ch = s.find(ble::Uuid::fromShort(uuid))) {
                bool ok = false;
                try {
                    ok = c && c->read(bleDevice, s.uuid, ch->uuid);
                } catch (const std::exception& e) {
                    mlog::connectionsError(name + ": " + e.what());
                }
                return ok;
            }
            return false;
        };
        if (service->find(ble::Uuid::fromShort(0x2A5D)))
            connLog("Request FSensorLocationGattCharact " +
                    boolText(requestRead(*service, 0x2A5D, "SensorLocation")));
        else
            connLog("FSensorLocationGattCharact not found");

        auto readRange = [&](std::uint32_t uuid, const std::string& name) {
            if (service->find(ble::Uuid::fromShort(uuid))) {
                connLog(name + " found");
                requestRead(*service, uuid, name);
            } else {
                connLog(name + " not found");
            }
        };
        const bool hasBike =
            service->find(ble::Uuid::fromShort(0x2AD2)) || service->find(ble::Uuid::fromShort(0x2AD1));
        const bool hasTreadmill = service->find(ble::Uuid::fromShort(0x2ACD)) != nullptr;
        // The treadmill branch is taken only when the treadmill characteristic exists and either
        // sportType is "run" or no bike characteristic exists: sportType "Run" with both present
        // gives treadmill, "Ride" with both gives bike, neither present gives bike.
        if ((asciiLower(sportType) != "run" && hasBike) || !hasTreadmill) {
            connLog("isBike/Rower/Kayak/Swim/Ski/...");
            readRange(0x2AD8, "FPowerRangeGattCharact");
            readRange(0x2AD5, "FInclinationRangeGattCharact");
            readRange(0x2AD6, "FResistanceRangeGattCharact");
        } else {
            connLog("isTreadmill");
            isTreadmill = true;
            readRange(0x2AD4, "FSpeedRangeGattCharact");
            readRange(0x2AD5, "FInclinationRangeGattCharact");
        }
    }

    // Manufacturer
    std::string maker;
    // Reached even when the trainer service was missing; a manufacturer already known to the
    // manager is used directly, otherwise the device information service is read.
    if (bleManager) maker = bleManager->manufacturerFor(bleDevice);
    if (!maker.empty()) {
        setManufacturer(maker);
    } else if (const ble::Service* info = findService(services, ble::Uuid::fromShort(0x180A))) {
        connLog("INFO-Service found");
        if (const ble::Characteristic* m = info->find(ble::Uuid::fromShort(0x2A29))) {
            FMeasurementGattCharact.set(*m);
            bool ok = false;
            try {
                ok = c && c->read(bleDevice, info->uuid, m->uuid);
            } catch (const std::exception& e) {
                mlog::connectionsError(std::string("ManufacturerCharact: ") + e.what());
            }
            connLog("Request ManufacturerCharact " + boolText(ok));
        } else {
            connLog("ManufacturerCharact not found");
        }
    } else {
        connLog("INFO-Service not found");
    }

    // Battery
    if (const ble::Service* battery = findService(services, ble::Uuid::fromShort(0x180F))) {
        connLog("Battery-Service found");
        if (const ble::Characteristic* level = battery->find(ble::Uuid::fromShort(0x2A19))) {
            FBatteryLevelGattCharact.set(*level);
            bool ok = false;
            try {
                ok = c && c->read(bleDevice, battery->uuid, level->uuid);
            } catch (const std::exception& e) {
                mlog::connectionsError(std::string("FBatteryLevelGattCharact: ") + e.what());
            }
            connLog("Request FBatteryLevelGattCharact " + boolText(ok));
        } else {
            connLog("FBatteryLevelGattCharact not found");
        }
    } else {
        connLog("Battery-Service not found");
    }

    // These flags only record which power services exist; they are set even when no trainer
    // service was found, and the method returns true from here on.
    hasPowerReadService = findService(services, ble::Uuid::fromShort(0x1818)) != nullptr;
    if (hasPowerReadService) connLog("Power-Service (CP) found");
    hasPowerReadServiceFTMS = findService(services, ftmsService()) != nullptr;
    if (hasPowerReadServiceFTMS) connLog("Power-Service (FTMS) found");
    return true;
}

// ---------------------------------------------------------------- frames

sensors::TrainerFrameSettings TBluetoothLETrainer::frameSettings() const {
    // One snapshot of the fields the sensors:: builders read, so each frame is built from a single
    // consistent set of settings.
    sensors::TrainerFrameSettings s;
    s.family = provider;
    s.isTreadmill = isTreadmill;
    s.useLevelResistanceERG = useLevelResistanceERG;
    s.useLevelResistanceSIM = useLevelResistanceSIM;
    s.virtShift = virtShift;
    s.isXplova = isXplova;
    s.riderWeight = riderWeight;
    s.maxSlope = maxSlope;
    s.treadmillFix = treadmillFix;
    return s;
}

// shared_from_this throws bad_weak_ptr when this object is not owned by a shared_ptr; the queue
// needs shared ownership of its target, so the frame is dropped with a log line instead.
std::shared_ptr<IBluetoothLETrainer> TBluetoothLETrainer::self() {
    try {
        return std::static_pointer_cast<TBluetoothLETrainer>(shared_from_this());
    } catch (const std::bad_weak_ptr&) {
        mlog::connectionsError("Trainer " + bleDevice + " is not shared, frame dropped");
        return nullptr;
    }
}

// Frames never go to the sensor from the calling thread: they are queued, and the service thread
// later calls writeValue or writeValueInit on this object in queue order.
void TBluetoothLETrainer::queueFrame(const ble::Bytes& frame, bool setWritePossible, bool init) {
    auto target = self();
    if (!target) return;
    if (init)
        TBluetoothLEService::writeValueInit(frame, setWritePossible, std::move(target));
    else
        TBluetoothLEService::writeValue(frame, setWritePossible, std::move(target));
}

// A failing send log is logged and ignored, so logging never stops a frame from being queued.
void TBluetoothLETrainer::logFrameText(const std::string& text) {
    if (performanceInfo) {
        try {
            performanceInfo->addSendLogsEntry(text);
        } catch (const std::exception& e) {
            mlog::info(std::string("can´t use addSendLogsInfo: ") + e.what());
        }
    }
    if (mlog::connectionsInfoLevel > 0) connLog(text);
}

// Polls every 50 ms; after 100 polls, about 5 s, it forces nextWritePossible true so a lost write
// result cannot block the caller forever.
void TBluetoothLETrainer::waitForWritePossible(const std::string& tag) {
    int waits = 0;
    while (!nextWritePossible) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (++waits >= 100) {
            connLog("ignore next write possible (for " + tag + ")");
            nextWritePossible = true;
        }
    }
}

// Every frame is queued with setWritePossible true; an empty list logs nothing and still counts as
// success.
bool TBluetoothLETrainer::sendAll(const std::vector<ble::Bytes>& frames, const std::string& text) {
    if (frames.empty()) return true;
    logFrameText(text);
    for (const auto& f : frames) queueFrame(f, true, false);
    return true;
}

bool TBluetoothLETrainer::setWatt(std::int32_t wattValue, bool setWritePossible, bool isPmlValue,
                                  bool isKeepAlive, bool isForceValue, bool isForceSimMode) {
    // Negative watt values are ignored but reported as success.
    if (wattValue < 0) return true;
    // A force value is sent without touching currentWatt, pmlWatt or the mode; a PML value updates
    // only pmlWatt, so currentWatt keeps the rider's own target.
    if (!isForceValue) {
        if (!isPmlValue) currentWatt = wattValue;
        pmlWatt = wattValue;
        if (!isForceSimMode) inWattMode = true;
    }
    // In forced SIM mode no watt frame is queued at all; only the keep-alive time below is
    // updated.
    if (!isForceSimMode) {
        const sensors::TrainerFrameSettings s = frameSettings();
        const std::int32_t level = levelResistance;
        const ble::Bytes frame = sensors::wattFrame(s, wattValue, level);
        std::string text = "setWatt " + std::to_string(wattValue);
        if (s.family == TProvider::STANDARD) {
            if (s.isTreadmill) {
                const std::int32_t speed = sensors::treadmillSpeed(wattValue, s.treadmillFix);
                const std::string pace = TStringUtils::getInMinSecs(wattValue) + "=" + num(speed / 100.0);
                text = s.treadmillFix > 0 ? "setPace (fixed by " + num(s.treadmillFix) + ") " + pace
                                          : "setPace " + pace;
            } else if (s.useLevelResistanceERG) {
                // In level-resistance ERG mode the log shows the level, the second byte of the
                // built frame.
                text += "->" + std::to_string(frame[1]);
            }
        }
        logFrameText(text);
        queueFrame(frame, setWritePossible, false);
    }
    // Setting lastKeepAlive 58 s back makes keepAlive fire about 2 s later, since it waits for
    // more than 60 s; a keep-alive call itself leaves the time for keepAlive to set.
    if (isForceValue || !isKeepAlive) lastKeepAlive = core::Clock::now() - 58000.0 / kMsPerDay;
    lastWasForceValue = isForceValue;
    return true;
}

bool TBluetoothLETrainer::setResistance(std::int32_t percent10, bool setWritePossible, bool isForceSimMode) {
    // Leaving watt mode sends the SIM switch frames first, each followed by a wait for the write
    // result, before the grade frame is queued.
    if (inWattMode && !isTreadmill) {
        if (riderWeight == 0) {
            connLog("Overwrite riderWeight=0 with 70.0");
            // riderWeight is kept in tenths, so 700 is the 70.0 the log line shows.
            riderWeight = 700;
        }
        inWattMode = false;
        if (!isForceSimMode) currentWatt = -1;
        const auto frames = sensors::simSwitchFrames(frameSettings());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const std::string tag = "initResistance(" + std::to_string(i + 1) + ")";
            if (mlog::connectionsInfoLevel > 0) connLog(tag + " " + getValueString(frames[i]));
            queueFrame(frames[i], setWritePossible, false);
            waitForWritePossible(tag);
        }
    }
    currentResistance = percent10;
    // With virtual shifting the grade sent is derived from gear and requested grade;
    // currentResistance keeps the requested value so a later shift recomputes from it.
    const std::int32_t g = getVirtResistance(percent10);
    const sensors::TrainerFrameSettings s = frameSettings();
    const ble::Bytes frame = sensors::gradeFrame(s, g);
    std::string text;
    if (s.family == TProvider::STANDARD && s.isTreadmill) {
        text = s.treadmillFix > 0 ? "setInclination (fixed by " + num(s.treadmillFix) + ") " +
                                        num(sensors::treadmillInclination(g, s.treadmillFix) / 10.0)
                                  : "setInclination " + num(g / 10.0);
    } else {
        if (s.family == TProvider::STANDARD && !s.useLevelResistanceSIM && s.virtShift)
            connLog("switch to SIM-Mode with reduced Rolling Resistance");
        text = s.virtShift ? "setResistance " + std::to_string(virtGear) + " " + num(percent10 / 10.0) +
                                 "->" + num(g / 10.0)
                           : "setResistance " + num(g / 10.0);
    }
    logFrameText(text);
    queueFrame(frame, setWritePossible, false);
    return true;
}

bool TBluetoothLETrainer::renewWatt(std::int32_t value, bool isPmlValue) {
    // Resends only in watt mode; in SIM mode the call does nothing but return true.
    if (inWattMode) setWatt(value, false, isPmlValue, false, false, false);
    return true;
}

void TBluetoothLETrainer::renewTargetAfterReconnect() {
    // currentWatt is -1 before any target and after a switch to SIM, so nothing is resent then.
    if (currentWatt > 0) renewWatt(currentWatt, false);
}

bool TBluetoothLETrainer::addWatt(std::int32_t wattValue, bool forceSIMMode, bool recalcLevelResistance) {
    // currentWatt starts at -1, so adding 10 before any target gives max(9, 0) = 9; the result
    // never drops below 0.
    const std::int32_t n = std::max(currentWatt + wattValue, 0);
    // The level is recomputed only for changes of 10 W or more, so small steps keep the current
    // level.
    if (recalcLevelResistance && useLevelResistanceERG && std::abs(wattValue) > 9)
        calcLevelResistanceForWatt(n);
    return setWatt(n, false, false, false, false, forceSIMMode);
}

bool TBluetoothLETrainer::addResistance(std::int32_t addValue, bool forceSIMMode) {
    // currentResistance starts at -990, so an add before any real target clamps to 0.
    return setResistance(std::max(currentResistance + addValue, 0), false, forceSIMMode);
}

void TBluetoothLETrainer::calcLevelResistanceForWatt(std::int32_t watt) {
    // The level range when one was given, else the trainer's power range.
    std::int32_t low = minWattLevel;
    std::int32_t high = maxWattLevel;
    // Falls back when the level range is unset or empty: minWattLevel -1 with minWatt -1 and
    // maxWatt -1 gives the range 0 to 500.
    if (low < 0 || high <= low) {
        low = std::max<std::int32_t>(minWatt, 0);
        high = maxWatt <= 0 ? 500 : static_cast<std::int32_t>(maxWatt);
    }
    const std::int32_t level = sensors::levelForWatt(watt, low, high);
    levelResistance = level;
    connLog("Calc LevelResistance for Watt: " + std::to_string(watt) + "->" + std::to_string(level));
}

std::int32_t TBluetoothLETrainer::calcVirtResistance(const TIntegerList* setting, std::int32_t gear,
                                                     std::int32_t curPercent10) {
    // Fewer than three values, or no setting, leave the grade unchanged; only the first three
    // values are passed on.
    if (!setting || setting->count() < 3) return curPercent10;
    std::vector<std::int32_t> values;
    for (int i = 0; i < 3; ++i) values.push_back(static_cast<std::int32_t>(setting->getValue(i)));
    return sensors::virtualGearGrade(values, gear, curPercent10);
}

std::int32_t TBluetoothLETrainer::getVirtResistance(std::int32_t curPercent10) const {
    // Without virtual shifting, or with fewer than three stored values, the requested grade is
    // sent as it is.
    if (!virtShift) return curPercent10;
    const std::vector<std::int32_t> values = virtGearValues();
    if (values.size() < 3) return curPercent10;
    return sensors::virtualGearGrade(values, virtGear, curPercent10);
}

// A null pointer removes the setting, turning getVirtResistance back into a pass-through;
// otherwise the values are copied under virtGearMutex.
void TBluetoothLETrainer::setVirtGearValues(const std::vector<std::int32_t>* values) {
    std::lock_guard lock(virtGearMutex);
    if (!values) {
        virtGearSetting.reset();
        return;
    }
    if (!virtGearSetting) virtGearSetting = std::make_unique<TIntegerList>();
    virtGearSetting->clear();
    for (std::int32_t v : *values) virtGearSetting->addValue(v);
}

// Returns a copy, so callers on other threads never read the list while it is being refilled.
std::vector<std::int32_t> TBluetoothLETrainer::virtGearValues() const {
    std::lock_guard lock(virtGearMutex);
    std::vector<std::int32_t> values;
    if (!virtGearSetting) return values;
    for (int i = 0; i < virtGearSetting->count(); ++i)
        values.push_back(static_cast<std::int32_t>(virtGearSetting->getValue(i)));
    return values;
}

std::int32_t TBluetoothLETrainer::shift(std::int32_t change, bool isForceSimMode) {
    // Gears stay within 1 to 21 (11 after selection): from 20, shift(+3) gives 21. The current
    // grade is resent at once with the new gear.
    const std::int32_t gear = std::clamp(virtGear + change, 1, 21);
    virtGear = gear;
    connLog("shift: " + std::to_string(gear));
    setResistance(currentResistance, true, isForceSimMode);
    return gear;
}

bool TBluetoothLETrainer::init() {
    // init always puts the trainer in watt mode; for TACX the frames go to the init
    // characteristic, for other families to the write characteristic.
    inWattMode = true;
    const sensors::TrainerFrameSettings s = frameSettings();
    const auto frames = sensors::initFrames(s);
    if (frames.empty()) return true;
    const bool toAddOn = s.family == TProvider::TACX;
    logFrameText("init");
    for (const auto& f : frames) queueFrame(f, true, toAddOn);
    return true;
}

bool TBluetoothLETrainer::start() { return sendAll(sensors::startFrames(frameSettings()), "start"); }
bool TBluetoothLETrainer::stop() { return sendAll(sensors::stopFrames(frameSettings()), "stop"); }
bool TBluetoothLETrainer::pause() { return sendAll(sensors::pauseFrames(frameSettings()), "pause"); }
bool TBluetoothLETrainer::resume() { return sendAll(sensors::resumeFrames(frameSettings()), "resume"); }

void TBluetoothLETrainer::keepAlive(const TTrainerRideState* obj, std::int32_t watt,
                                    std::int32_t resistance10, bool isForceValue, bool forceSIMMode) {
    // No keep-alive before initialisation has finished, nor when a watt value is given while the
    // trainer is in SIM mode.
    if (!finishedInitialisation) return;
    if (watt > 0 && !inWattMode) return;
    const TDateTime now = core::Clock::now();
    // The first call only starts the clock, so the first keep-alive goes out after 60 s.
    if (lastKeepAlive == 0) lastKeepAlive = now;
    // During a running ride with neither watt nor resistance given there is nothing to repeat, so
    // nothing is sent and the timer is not reset.
    if (obj && watt <= 0 && resistance10 <= -990 && obj->isStarted() && !obj->isPause() && !obj->isStopped())
        return;
    if ((now - lastKeepAlive) * kMsPerDay <= 60000.0) return;
    connLog(isForceValue ? "keep alive*" : (obj ? "Keep alive" : "keep alive"));
    // A treadmill gets no frame, but its timer is still reset below.
    if (!isTreadmill) {
        if (inWattMode)
            setWatt(watt, true, false, true, isForceValue, forceSIMMode);
        else
            setResistance(resistance10, true, forceSIMMode);
    }
    // After a forced value with a ride state the next keep-alive is due in about 2 s instead of 60
    // s.
    lastKeepAlive = (obj && isForceValue) ? now - 58000.0 / kMsPerDay : now;
}

// ---------------------------------------------------------------- writing

void TBluetoothLETrainer::setLastWriteStr(const std::string& text) {
    // Guarded by lastWriteMutex_ so a set and a get on different threads always see a whole
    // string.
    std::lock_guard lock(lastWriteMutex_);
    lastWriteStr_ = text;
}

std::string TBluetoothLETrainer::getLastWriteStr() const {
    std::lock_guard lock(lastWriteMutex_);
    return lastWriteStr_;
}

// Reached from writeValue or writeValueInit, which the service thread calls for each queued write
// entry.
void TBluetoothLETrainer::doWrite(const TGattCharactRef& target, const ble::Bytes& value, bool init) {
    const std::string text =
        std::string(init ? "Write Value (Init) " : "Write Value ") + getValueString(value);
    if (performanceInfo) {
        try {
            performanceInfo->addSendLogsEntry(text);
        } catch (const std::exception& e) {
            mlog::info(
                std::string(init ? "can´t use addSendLogsInfo (Init): " : "can´t use addSendLogsInfo: ") +
                e.what());
        }
    }
    if (init)
        connLog(text);
    else if (mlog::connectionsDebugLevel > 0)
        mlog::connectionsDebug(text);
    try {
        const auto ch = target.get();
        ble::Central* c = central();
        if (!ch || !c) throw std::runtime_error("no write characteristic");
        // A characteristic with the Write property is written with response, whose result later
        // sets nextWritePossible again; otherwise the write goes without response.
        const bool withResponse = ble::hasProperty(ch->properties, ble::Property::Write);
        if (!c->write(bleDevice, ch->serviceUuid, ch->uuid, value, withResponse))
            throw std::runtime_error("write refused");
    } catch (const std::exception& e) {
        mlog::connectionsError(std::string(init ? "WriteError a (Init): " : "WriteError a: ") + e.what());
        // No write result follows a failed write, so the flag is set here; otherwise the service
        // thread would keep waiting for it before the next write.
        nextWritePossible = true;
    }
}

void TBluetoothLETrainer::writeValue(const ble::Bytes& value) {
    doWrite(FMeasurementGattCharactWrite, value, false);
}

void TBluetoothLETrainer::writeValueInit(const ble::Bytes& value) {
    doWrite(FMeasurementGattCharactWriteInit, value, true);
}

// ---------------------------------------------------------------- readers

std::string TBluetoothLETrainer::readPowerRange(const ble::Bytes& data) {
    // Needs six bytes, minimum, maximum and step as u16: 00 00 E8 03 01 00 gives minWatt 0,
    // maxWatt 1000, wattSteps 1 and "0-1000 Watt [1]". Shorter data is logged and yields an empty
    // text.
    if (data.size() < 6) {
        mlog::info("readPowerRange: " + getValueString(data));
        return {};
    }
    minWatt = u16At(data, 0);
    maxWatt = u16At(data, 2);
    wattSteps = u16At(data, 4);
    const std::string text = std::to_string(minWatt) + "-" + std::to_string(maxWatt) + " Watt" + " [" +
                             std::to_string(wattSteps) + "]";
    mlog::info("readPowerRange: " + text);
    return text;
}

std::string TBluetoothLETrainer::readSpeedRange(const ble::Bytes& data) {
    if (data.size() < 6) {
        mlog::info("readSpeedRange: " + getValueString(data));
        return {};
    }
    // All three values are in hundredths, so a raw 1000 is shown as 10; nothing is stored.
    const std::string text = num(u16At(data, 0) / 100.0) + "-" + num(u16At(data, 2) / 100.0) + " kmh" + " [" +
                             num(u16At(data, 4) / 100.0) + "]";
    mlog::info("readSpeedRange: " + text);
    return text;
}

std::string TBluetoothLETrainer::readResistanceRange(const ble::Bytes& data) {
    if (data.size() < 4) {
        mlog::info("readResistanceRange: " + getValueString(data));
        return {};
    }
    // Both values are stored in tenths; the text shows them divided by ten.
    minResistance = u16At(data, 0);
    maxResistance = u16At(data, 2);
    const std::string text = num(minResistance / 10.0) + "-" + num(maxResistance / 10.0) + "l";
    mlog::info("readResistanceRange: " + text);
    return text;
}

std::string TBluetoothLETrainer::readInclinationRange(const ble::Bytes& data) {
    if (data.size() < 4) {
        mlog::info("readInclinationRange: " + getValueString(data));
        return {};
    }
    const std::int32_t low = s16At(data, 0);
    const std::int32_t high = s16At(data, 2);
    // Signed values in tenths; when both are negative only "-" is shown, as for bytes 9C FF 9C FF
    // (-100 and -100).
    const std::string text = (low < 0 && high < 0) ? "-" : num(low / 10.0) + "-" + num(high / 10.0) + "%";
    mlog::info("readInclinationRange: " + text);
    return text;
}

std::int32_t TBluetoothLETrainer::getBPM(const ble::Bytes& data) {
    // In test mode a random value from 120 to 139 is returned without looking at data.
    if (trainerTestMode) {
        thread_local std::minstd_rand random{std::random_device{}()};
        return 120 + static_cast<std::int32_t>(random() % 20);
    }
    const TDateTime now = core::Clock::now();
    // Logging is throttled to once per 30 s through nextLogBPM.
    const bool mayLog = now >= nextLogBPM;
    // -2 means the flags do not announce a heart rate: fewer than two bytes, or bit 0x02 of the
    // second flag byte clear.
    if (data.size() < 2 || (data[1] & 0x02) == 0) {
        if (mayLog) {
            nextLogBPM = now + 30000.0 / kMsPerDay;
            connLog("getBPM-Bike (Trainer) not set " + getValueString(data) + "/-2");
        }
        return -2;
    }
    const std::uint8_t f = data[0];
    // The offset starts past a frame with every optional field present and shrinks by each absent
    // field's size. With data[0] = 0x00 and data[1] = 0x02: 24, minus 6 × 2 is 12, minus 3 is 9,
    // minus 5 is 4, so the heart rate is data[4].
    std::size_t offset = 24;
    // Bit 0x01 works the other way round: when set it removes two bytes.
    if (f & 0x01) offset -= 2;
    for (std::uint8_t bit : {0x02, 0x04, 0x08, 0x20, 0x40, 0x80})
        if ((f & bit) == 0) offset -= 2;
    if ((f & 0x10) == 0) offset -= 3;
    if ((data[1] & 0x01) == 0) offset -= 5;
    if (mayLog) {
        nextLogBPM = now + 30000.0 / kMsPerDay;
        connLog("getBPM-Bike (Trainer) with flag " + std::to_string(offset) + "/" +
                std::to_string(data.size()) + " " + getValueString(data));
    }
    // -1 when the field lies past the end of the data or holds a value above 250.
    if (offset >= data.size()) return -1;  // announced but not carried
    return data[offset] > 250 ? -1 : data[offset];
}

std::string TBluetoothLETrainer::getSensorLocation(std::int32_t index) {
    // Indexes outside 0 to 16 get "Unknown (n)" instead of reading the table.
    if (index < 0 || index > 16) return "Unknown (" + std::to_string(index) + ")";
    std::lock_guard lock(sensorLocationMutex);
    return sensorLocationTable[static_cast<std::size_t>(index)];
}

void TBluetoothLETrainer::setManufacturer(const std::string& manufacturer) {
    // The base class stores the name; this override only adds the log line.
    TMyBluetoothLE::setManufacturer(manufacturer);
    connLog("Trainer-Manufacturer: " + manufacturer);
}
