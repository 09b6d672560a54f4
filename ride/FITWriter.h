#pragma once
// FIT activity file writer: CRC-keeping byte writer, FIT time, file header, the
// message layouts (file_id, sport, file_creator, device_info, event, record,
// lap, session, activity) and the file object that writes them in one go.
//
// Every multi-byte value of the records is written big-endian. A message field
// keeps the width of its FIT base type; a value it cannot hold (below 0 for an
// unsigned field, out of range, or not finite) becomes the field's invalid value.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/Clock.h"

// ---- Field values -----------------------------------------------------------------

// FIT base type numbers as written in a field definition.
enum class TFITBaseType : std::uint8_t {
    Enum = 0x00,
    UInt8 = 0x02,
    String = 0x07,
    SInt16 = 0x83,
    UInt16 = 0x84,
    SInt32 = 0x85,
    UInt32 = 0x86,
    UInt16z = 0x8B,
    UInt32z = 0x8C,
};

// `x` rounded to a whole number, halves to even. Adding and taking away 2^52 leaves
// the whole number the default rounding picks; from 2^52 up a double has no fraction.
inline double fitRoundHalfEven(double x) {
    constexpr double kWhole = 4503599627370496.0;  // 2^52
    if (!(std::fabs(x) < kWhole)) return x;
    return x >= 0 ? (x + kWhole) - kWhole : (x - kWhole) + kWhole;
}

// One numeric field: the stored integer of type T and, for a value it cannot
// hold, the invalid value of its base type. Floating-point values are rounded
// half to even.
template <class T, TFITBaseType Base, T Invalid>
class TFITNumber {
public:
    using ValueType = T;
    static constexpr TFITBaseType baseType = Base;
    static constexpr T invalid = Invalid;
    static constexpr std::uint8_t size = sizeof(T);

    constexpr TFITNumber() = default;

    template <class V, std::enable_if_t<std::is_arithmetic_v<V> && !std::is_same_v<V, bool>, int> = 0>
    TFITNumber(V v) : value_(convert(v)) {}  // NOLINT(google-explicit-constructor)

    template <class V, std::enable_if_t<std::is_arithmetic_v<V> && !std::is_same_v<V, bool>, int> = 0>
    TFITNumber& operator=(V v) {
        value_ = convert(v);
        return *this;
    }

    constexpr T value() const { return value_; }
    constexpr operator T() const { return value_; }  // NOLINT(google-explicit-constructor)
    constexpr bool isValid() const { return value_ != Invalid; }
    // Stores the low bits of `bits` as they are (FIT time stamps).
    void setBits(std::uint64_t bits) { value_ = static_cast<T>(bits); }

    template <class V>
    static T convert(V v) {
        constexpr auto lo = std::numeric_limits<T>::min();
        constexpr auto hi = std::numeric_limits<T>::max();
        if constexpr (std::is_floating_point_v<V>) {
            if (!std::isfinite(v)) return Invalid;
            const double r = fitRoundHalfEven(static_cast<double>(v));
            if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) return Invalid;
            return static_cast<T>(r);
        } else if constexpr (std::is_signed_v<V>) {
            if (static_cast<std::int64_t>(v) < static_cast<std::int64_t>(lo)) return Invalid;
            if (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(hi)) return Invalid;
            return static_cast<T>(v);
        } else {
            if (static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(hi)) return Invalid;
            return static_cast<T>(v);
        }
    }

private:
    T value_ = Invalid;
};

using TFITEnum = TFITNumber<std::uint8_t, TFITBaseType::Enum, 0xFF>;
using TFITUInt8 = TFITNumber<std::uint8_t, TFITBaseType::UInt8, 0xFF>;
using TFITSInt16 = TFITNumber<std::int16_t, TFITBaseType::SInt16, 0x7FFF>;
using TFITUInt16 = TFITNumber<std::uint16_t, TFITBaseType::UInt16, 0xFFFF>;
using TFITSInt32 = TFITNumber<std::int32_t, TFITBaseType::SInt32, 0x7FFFFFFF>;
using TFITUInt32 = TFITNumber<std::uint32_t, TFITBaseType::UInt32, 0xFFFFFFFFu>;
using TFITUInt16z = TFITNumber<std::uint16_t, TFITBaseType::UInt16z, 0>;
using TFITUInt32z = TFITNumber<std::uint32_t, TFITBaseType::UInt32z, 0>;

// ---- Byte writer ------------------------------------------------------------------

// Appends bytes to `bw` and keeps the running FIT CRC of them.
class TFITWriter {
public:
    // The message kinds whose definition record is written once per file.
    enum class TDefinitionKind { Event, Record, Lap, Session, Activity, Count };

    explicit TFITWriter(std::string* bw);

    // Target of the bytes (not owned; may be swapped between writes).
    std::string* bw = nullptr;
    // FIT CRC of every byte written since creation or since it was last set to 0,
    // while `keepCrc` is on (a caller that takes the CRC of the whole target at once
    // turns it off).
    std::uint16_t crc = 0;
    bool keepCrc = true;
    // When set, the target is handed over whenever it holds `sinkChunk` bytes or more;
    // the sink takes the bytes and empties it.
    std::function<void(std::string&)> sink;
    static constexpr std::size_t sinkChunk = 64 * 1024;

    // Folds one byte into `crc`; writes nothing.
    void byteCRC(std::uint8_t b);
    // The FIT CRC of `bytes` started from `start`.
    static std::uint16_t crcOf(const void* bytes, std::size_t count, std::uint16_t start = 0);

    void writeByte(std::uint8_t b);
    // Appends `count` bytes at once (one append, one CRC pass).
    void writeBytes(const void* bytes, std::size_t count);
    void writeWordLE(std::uint16_t w);
    void writeWordBE(std::uint16_t w);
    void writeLongwordLE(std::uint32_t c);
    void writeLongwordBE(std::uint32_t c);
    void writeIntegerLE(std::int32_t i);
    void writeIntegerBE(std::int32_t i);
    // Exactly n bytes: the low 8 bits of each UTF-16 code unit of s, then zeros.
    void writeString(const std::string& s, std::uint8_t n);

    // Definition records already written through this writer (one file).
    bool isDefined(TDefinitionKind kind) const { return defined_[static_cast<int>(kind)]; }
    void setDefined(TDefinitionKind kind) { defined_[static_cast<int>(kind)] = true; }
    void clearDefinitions();

private:
    bool defined_[static_cast<int>(TDefinitionKind::Count)] = {};
};

// ---- FIT time ---------------------------------------------------------------------

class TFITTool {
public:
    // Whole seconds between the local date-time shifted to UTC and 1989-12-31
    // 00:00:00 (absolute difference, the fraction dropped); -1 for a value that
    // is not finite.
    static std::int64_t convertDatetime(TDateTime dateTime);
    // The epoch as local time moved to UTC by the local zone's offset at that
    // date, plus `seconds`.
    static TDateTime convertDatetimeReverse(std::int64_t seconds);
    // The FIT epoch 1989-12-31 00:00:00 as a date-time.
    static constexpr TDateTime fitEpoch = 32873.0;
};

// ---- File header ------------------------------------------------------------------

class TFITHeader {
public:
    static constexpr std::size_t byteCount = 14;

    std::uint8_t headerSize = 14;
    std::uint8_t protocolVersion = 16;
    std::uint16_t profileVersion = 2194;
    std::uint32_t dataSize = 0;

    // The 14 header bytes, the last two the CRC of the first twelve.
    void write(TFITWriter& writer) const;
};

// ---- Messages ---------------------------------------------------------------------

// A message of the file's list (event, record, lap, session, activity).
class TFITMessage {
public:
    virtual ~TFITMessage() = default;
    // The data record.
    virtual void write(TFITWriter& writer) = 0;
    // The definition record, only when its kind is not yet defined in the file.
    virtual void writeDefinition(TFITWriter& writer) = 0;
};

class TFITFileIdMesg {
public:
    static constexpr std::uint16_t globalNumber = 0;
    static constexpr std::uint8_t localNumber = 0;
    static constexpr std::uint8_t productNameSize = 20;

    TFITFileIdMesg(std::int64_t serialNumber, TDateTime timeCreated, std::string productName,
                   std::int64_t manufacturer, std::int64_t product, std::int64_t number,
                   std::int64_t numType);

    TFITUInt32z serialNumber;
    TFITUInt32 timeCreated;
    TFITUInt16 manufacturer;
    TFITUInt16 product;
    TFITEnum numType;
    TFITUInt16 number;
    std::string productName;

    void writeDefinition(TFITWriter& writer) const;
    void write(TFITWriter& writer) const;

private:
    template <class F>
    void fields(F&& f) const;
};

class TFITSportMesg {
public:
    static constexpr std::uint16_t globalNumber = 12;
    static constexpr std::uint8_t localNumber = 0;

    TFITSportMesg(std::int64_t sport, std::int64_t subSport);

    TFITEnum sport;
    TFITEnum subSport;

    void writeDefinition(TFITWriter& writer) const;
    void write(TFITWriter& writer) const;

private:
    template <class F>
    void fields(F&& f) const;
};

class TFITFileCreatorMesg {
public:
    static constexpr std::uint16_t globalNumber = 49;
    static constexpr std::uint8_t localNumber = 0;

    TFITFileCreatorMesg(std::int64_t softwareVersion, std::int64_t hardwareVersion);

    TFITUInt16 softwareVersion;
    TFITUInt8 hardwareVersion;

    void writeDefinition(TFITWriter& writer) const;
    void write(TFITWriter& writer) const;

private:
    template <class F>
    void fields(F&& f) const;
};

class TFITDeviceInfoMesg {
public:
    static constexpr std::uint16_t globalNumber = 23;
    static constexpr std::uint8_t localNumber = 0;

    TFITDeviceInfoMesg(TDateTime timestamp, std::int64_t manufacturer, std::int64_t softwareVersion,
                       std::int64_t hardwareVersion, std::int64_t deviceType, std::int64_t sourceType,
                       std::int64_t product, std::int64_t serialNumber);

    TFITUInt32 timestamp;
    TFITUInt8 deviceIndex = 0;
    TFITUInt8 deviceType;
    TFITUInt16 manufacturer;
    TFITUInt32z serialNumber;
    TFITUInt16 product;
    TFITUInt16 softwareVersion;
    TFITUInt8 hardwareVersion;
    TFITEnum sourceType;
    TFITUInt8 batteryStatus = 255;
    TFITUInt16z antDeviceNumber = 0;
    TFITUInt16 batteryVoltage = 0xFFFF;
    TFITUInt32 cumOperatingTime = 0xFFFFFFFFu;

    void writeDefinition(TFITWriter& writer) const;
    void write(TFITWriter& writer) const;

private:
    template <class F>
    void fields(F&& f) const;
};

class TFITEventMesg : public TFITMessage {
public:
    static constexpr std::uint16_t globalNumber = 21;
    static constexpr std::uint8_t localNumber = 2;

    TFITEventMesg(TDateTime timestamp, std::int64_t event, std::int64_t eventType, std::int64_t eventGroup,
                  std::int64_t data);

    TFITUInt32 timestamp;
    TFITEnum event;
    TFITEnum eventType;
    TFITUInt8 eventGroup;
    TFITUInt32 data;

    void write(TFITWriter& writer) override;
    void writeDefinition(TFITWriter& writer) override;

private:
    template <class F>
    void fields(F&& f) const;
};

class TFITRecordMesg : public TFITMessage {
public:
    static constexpr std::uint16_t globalNumber = 20;
    static constexpr std::uint8_t localNumber = 4;

    explicit TFITRecordMesg(TDateTime timestamp);

    TFITUInt32 timestamp;
    TFITUInt32 distance = 0;
    TFITUInt16 speed = 0xFFFF;
    TFITUInt16 power = 0xFFFF;
    TFITUInt8 cadence = 255;
    TFITUInt8 heartRate = 255;
    TFITUInt8 leftRightBalance = 255;
    TFITSInt32 positionLat = 0x7FFFFFFF;
    TFITSInt32 positionLong = 0x7FFFFFFF;
    TFITUInt16 altitude = 0;
    TFITUInt16 core = 0xFFFF;
    TFITSInt16 grade = 0x7FFF;
    TFITUInt16 saturatedHemoglobinPercent = 0xFFFF;
    TFITUInt16 totalHemoglobinConc = 0xFFFF;

    void write(TFITWriter& writer) override;
    void writeDefinition(TFITWriter& writer) override;

private:
    template <class F>
    void fields(F&& f) const;
};

class TFITLapMesg : public TFITMessage {
public:
    static constexpr std::uint16_t globalNumber = 19;
    static constexpr std::uint8_t localNumber = 5;

    TFITLapMesg(TDateTime timestamp, TDateTime startTime, std::int64_t messageIndex, std::int64_t event,
                std::int64_t eventType, std::int64_t eventGroup, std::int64_t sport, std::int64_t subSport);

    TFITUInt32 timestamp;
    TFITUInt16 messageIndex;
    TFITEnum event;
    TFITEnum eventType;
    TFITUInt8 eventGroup;
    TFITEnum sport;
    TFITEnum subSport;
    TFITUInt32 startTime;
    TFITUInt32 totalElapsedTime = 0;
    TFITUInt32 totalTimerTime = 0;
    TFITUInt32 totalDistance = 0;
    TFITUInt32 totalMovingTime = 0;
    TFITUInt16 totalCalories = 0;
    TFITUInt16 totalAscent = 0;
    TFITUInt16 totalDescent = 0;
    TFITUInt16 avgSpeed = 0;
    TFITUInt16 maxSpeed = 0;
    TFITUInt8 avgHeartRate = 255;
    TFITUInt8 maxHeartRate = 255;
    TFITUInt16 avgPower = 0xFFFF;
    TFITUInt16 maxPower = 0xFFFF;
    TFITUInt8 avgCadence = 255;
    TFITUInt8 maxCadence = 255;
    TFITUInt16 normalizedPower = 0;
    TFITEnum lapTrigger = 0;
    TFITSInt32 startPositionLat = 0x7FFFFFFF;
    TFITSInt32 startPositionLong = 0x7FFFFFFF;
    TFITSInt32 endPositionLat = 0x7FFFFFFF;
    TFITSInt32 endPositionLong = 0x7FFFFFFF;
    TFITUInt16 leftRightBalance = 0xFFFF;
    TFITUInt16 avgCore = 0xFFFF;
    TFITUInt16 minCore = 0xFFFF;
    TFITUInt16 maxCore = 0xFFFF;
    TFITUInt16 avgSaturatedHemoglobinPercent = 0xFFFF;
    TFITUInt16 minSaturatedHemoglobinPercent = 0xFFFF;
    TFITUInt16 maxSaturatedHemoglobinPercent = 0xFFFF;

    void write(TFITWriter& writer) override;
    void writeDefinition(TFITWriter& writer) override;

private:
    template <class F>
    void fields(F&& f) const;
};

class TFITSessionMesg : public TFITMessage {
public:
    static constexpr std::uint16_t globalNumber = 18;
    static constexpr std::uint8_t localNumber = 6;

    TFITSessionMesg(TDateTime timestamp, TDateTime startTime, std::int64_t messageIndex, std::int64_t event,
                    std::int64_t eventType, std::int64_t sport, std::int64_t subSport);

    TFITUInt32 timestamp;
    TFITUInt16 messageIndex;
    TFITEnum event;
    TFITEnum eventType;
    TFITUInt32 startTime;
    TFITSInt32 startPositionLat = 0x7FFFFFFF;
    TFITSInt32 startPositionLong = 0x7FFFFFFF;
    TFITEnum sport;
    TFITEnum subSport;
    TFITUInt32 totalElapsedTime = 0;
    TFITUInt32 totalTimerTime = 0;
    TFITUInt32 totalDistance = 0;
    TFITUInt16 totalCalories = 0;
    TFITUInt16 avgSpeed = 0;
    TFITUInt16 maxSpeed = 0;
    TFITUInt8 avgHeartRate = 255;
    TFITUInt8 maxHeartRate = 255;
    TFITUInt16 totalAscent = 0xFFFF;
    TFITUInt16 totalDescent = 0xFFFF;
    TFITUInt16 firstLapIndex = 0;
    TFITUInt16 numLaps = 0;
    TFITUInt16 avgPower = 0xFFFF;
    TFITUInt16 maxPower = 0xFFFF;
    TFITUInt8 avgCadence = 255;
    TFITUInt8 maxCadence = 255;
    TFITUInt32 totalMovingTime = 0;
    TFITUInt16 normalizedPower = 0xFFFF;
    TFITUInt16 trainingStressScore = 0xFFFF;
    TFITUInt16 intensityFactor = 0xFFFF;
    TFITUInt16 leftRightBalance = 0xFFFF;
    TFITUInt16 maxCore = 0xFFFF;
    TFITUInt16 avgCore = 0xFFFF;
    TFITUInt16 minCore = 0xFFFF;
    TFITUInt16 avgSaturatedHemoglobinPercent = 0xFFFF;
    TFITUInt16 minSaturatedHemoglobinPercent = 0xFFFF;
    TFITUInt16 maxSaturatedHemoglobinPercent = 0xFFFF;

    void write(TFITWriter& writer) override;
    void writeDefinition(TFITWriter& writer) override;

private:
    template <class F>
    void fields(F&& f) const;
};

class TFITActivityMesg : public TFITMessage {
public:
    static constexpr std::uint16_t globalNumber = 34;
    static constexpr std::uint8_t localNumber = 0;

    TFITActivityMesg(TDateTime timestamp, std::int64_t activityType, std::int64_t event,
                     std::int64_t eventType, std::int64_t eventGroup);

    TFITUInt32 timestamp;
    TFITUInt32 totalTimerTime = 0;
    TFITUInt32 localTimestamp = 0;
    TFITUInt16 numSessions = 0;
    TFITEnum activityType;
    TFITEnum event;
    TFITEnum eventType;
    TFITUInt8 eventGroup;

    void write(TFITWriter& writer) override;
    void writeDefinition(TFITWriter& writer) override;

private:
    template <class F>
    void fields(F&& f) const;
};

// Owning list of messages in file order. Record messages, one a second of a ride,
// live in blocks of the list itself rather than one allocation each.
class TFITMessageList {
public:
    template <class M>
    M& add(std::unique_ptr<M> message) {
        M& ref = *message;
        order_.push_back(&ref);
        owned_.push_back(std::move(message));
        return ref;
    }
    TFITRecordMesg& addRecord(TDateTime timestamp);
    // Room for `count` more records in one piece (a hint; more can be added).
    void reserveRecords(std::size_t count);
    std::size_t count() const { return order_.size(); }
    TFITMessage& operator[](std::size_t i) const { return *order_.at(i); }
    void clear();
    // Over the messages as TFITMessage*.
    auto begin() const { return order_.begin(); }
    auto end() const { return order_.end(); }

private:
    static constexpr std::size_t kRecordBlock = 256;

    std::vector<TFITMessage*> order_;
    std::vector<std::unique_ptr<TFITMessage>> owned_;
    // Each block keeps its capacity, so that no record moves.
    std::vector<std::vector<TFITRecordMesg>> recordBlocks_;
};

// ---- The file ---------------------------------------------------------------------

// One FIT file: header, file_id, sport, optional file_creator, device_info,
// the list messages, CRC. Built in memory, written under a temporary name and
// renamed into place.
class TFITFile {
public:
    explicit TFITFile(std::string filename);

    std::string filename;
    TFITHeader fitHeader;
    std::unique_ptr<TFITFileIdMesg> fitFileIdMesg;
    std::unique_ptr<TFITSportMesg> fitSportMesg;
    std::unique_ptr<TFITFileCreatorMesg> fitFileCreatorMesg;  // optional
    std::unique_ptr<TFITDeviceInfoMesg> fitDeviceInfoMesg;
    TFITMessageList fitMessages;

    // The whole file's bytes: header, records, CRC. Throws std::logic_error when
    // file_id, sport or device_info is not set.
    std::string toBytes();
    // Writes the file through a buffer of its own; throws std::runtime_error when it
    // cannot be written (an existing file of that name is then left as it was).
    void writeFile();

private:
    void checkComplete() const;
    // The messages after the header, without CRC.
    void writeMessages(TFITWriter& writer);
    // The header of `recordBytes` record bytes.
    std::string headerBytes(std::uint64_t recordBytes);
};
