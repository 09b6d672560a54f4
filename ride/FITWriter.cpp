/*
 * Writes FIT activity files. Each message class lists its fields once in a fields() template: a
 * DefinitionCollector turns that list into a definition record, and a DataWriter turns it into a
 * big-endian data record. TFITWriter appends bytes to a string, keeps a running CRC when keepCrc
 * is set, and passes the string to a sink once it reaches sinkChunk. It also keeps per-writer
 * marks, so the repeating message kinds write their definition only once. TFITFile writes file_id,
 * sport, the optional file_creator, device_info and then the listed messages. It leaves room for
 * the header, fills the header in once the record byte count is known, and ends with the data CRC,
 * low byte first; toBytes builds the file in memory and writeFile streams it in chunks.
 */
#include "ride/FITWriter.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "core/Utf16.h"

namespace {

using Kind = TFITWriter::TDefinitionKind;

// FIT CRC-16 nibble table, as the protocol defines it.
constexpr std::array<std::uint16_t, 16> kCrcTable = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00,
                                                     0x2800, 0xE401, 0xA001, 0x6C00, 0x7800, 0xB401,
                                                     0x5000, 0x9C01, 0x8801, 0x4400};

// Feeds one byte into the CRC a nibble at a time, low nibble first; each half step shifts four
// bits out and mixes in the table entries for the dropped CRC nibble and for the data nibble. It
// is constexpr so that the byte tables below can be built at compile time.
constexpr std::uint16_t nibbleStep(std::uint16_t crc, std::uint8_t b) {
    std::uint16_t t = kCrcTable[crc & 0xF];
    crc = static_cast<std::uint16_t>((crc >> 4) & 0x0FFF);
    crc = static_cast<std::uint16_t>(crc ^ t ^ kCrcTable[b & 0xF]);
    t = kCrcTable[crc & 0xF];
    crc = static_cast<std::uint16_t>((crc >> 4) & 0x0FFF);
    return static_cast<std::uint16_t>(crc ^ t ^ kCrcTable[(b >> 4) & 0xF]);
}

// The same CRC a byte at a time: kByteTables[0][x] is the CRC of byte x from 0, so that
// crc' = (crc >> 8) ^ table[(crc ^ b) & 0xFF]; table k takes the byte k places further
// back (sixteen bytes per step, the lookups of a step independent of each other).
constexpr int kSlices = 16;
using ByteTables = std::array<std::array<std::uint16_t, 256>, kSlices>;
constexpr ByteTables makeByteTables() {
    ByteTables t{};
    // Table 0 is the one-byte step from a zero CRC. Table k pushes table k-1 through one more zero
    // byte, so t[k][x] is the effect of byte x followed by k zero bytes.
    for (int x = 0; x < 256; ++x) t[0][x] = nibbleStep(0, static_cast<std::uint8_t>(x));
    for (int k = 1; k < kSlices; ++k)
        for (int x = 0; x < 256; ++x)
            t[k][x] = static_cast<std::uint16_t>((t[k - 1][x] >> 8) ^ t[0][t[k - 1][x] & 0xFF]);
    return t;
}
constexpr ByteTables kByteTables = makeByteTables();

std::uint16_t crcUpdate(std::uint16_t crc, const std::uint8_t* p, std::size_t n) {
    const auto& t = kByteTables;
    while (n >= kSlices) {
        // The 16-bit CRC can only meet the first two bytes, so it is XORed into them. They then go
        // through tables 15 and 14 as the low and high halves of a. Byte p[i] is followed by 15-i
        // bytes in the block, hence table 15-i, ending with p[15] in table 0.
        const unsigned a = crc ^ (p[0] | (p[1] << 8));
        const unsigned head = t[15][a & 0xFF] ^ t[14][a >> 8] ^ t[13][p[2]] ^ t[12][p[3]] ^ t[11][p[4]] ^
                              t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]];
        const unsigned tail = t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^ t[4][p[11]] ^ t[3][p[12]] ^
                              t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]];
        crc = static_cast<std::uint16_t>(head ^ tail);
        p += kSlices;
        n -= kSlices;
    }
    // The 0 to 15 leftover bytes go one at a time through table 0; with n = 0 the start CRC comes
    // back unchanged.
    for (; n > 0; --n, ++p) crc = static_cast<std::uint16_t>((crc >> 8) ^ t[0][(crc ^ *p) & 0xFF]);
    return crc;
}

// Exactly n bytes: the low 8 bits of each UTF-16 code unit of s, then zeros.
template <class Put>
void putString(const std::string& s, std::uint8_t n, Put&& put) {
    const std::u16string units = core::toUtf16(s);
    // A string longer than n is cut at n units, and a shorter one is padded: "ab" with n = 4 gives
    // 'a', 'b', 0, 0.
    for (std::size_t i = 0; i < n; ++i) put(i < units.size() ? static_cast<std::uint8_t>(units[i] & 0xFF) : 0);
}

// A message's bytes collected on the stack and handed to the writer in one piece.
class MessageBuffer {
public:
    explicit MessageBuffer(TFITWriter& w) : w_(w) {}
    // The destructor flushes, so a message's bytes reach the writer at the latest when the buffer
    // leaves scope. Anything written to the writer while the buffer is still alive would land
    // ahead of its pending bytes.
    ~MessageBuffer() { flush(); }
    MessageBuffer(const MessageBuffer&) = delete;
    MessageBuffer& operator=(const MessageBuffer&) = delete;

    void put(std::uint8_t b) {
        // A full buffer is flushed before the next byte, so a message longer than 256 bytes
        // reaches the writer in several pieces, still in order.
        if (used_ == bytes_.size()) flush();
        bytes_[used_++] = b;
    }
    void put16(std::uint16_t v) {
        // High byte first: 0x1234 gives 12 34, matching the big-endian flag that emit declares.
        put(static_cast<std::uint8_t>(v >> 8));
        put(static_cast<std::uint8_t>(v));
    }
    void put32(std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) put(static_cast<std::uint8_t>(v >> shift));
    }
    void flush() {
        // An empty buffer writes nothing, so calling flush again, or from the destructor, adds no
        // bytes.
        if (used_ > 0) w_.writeBytes(bytes_.data(), used_);
        used_ = 0;
    }

private:
    TFITWriter& w_;
    std::array<std::uint8_t, 256> bytes_{};
    std::size_t used_ = 0;
};

constexpr std::int64_t kMsPerDay = 86400000;
// Date-times of the years 1 to 9999.
constexpr double kMinDateTime = -693594.0;
// convertDatetime rejects anything outside these bounds with -1.
constexpr double kMaxDateTime = 2958466.0;

// Collects the field definitions of a message.
struct DefinitionCollector {
    std::vector<std::array<std::uint8_t, 3>> defs;

    template <class N>
    void operator()(std::uint8_t number, const N&) {
        // Each definition is the triple (field number, byte size, base type), taken from the field
        // type's static size and baseType.
        defs.push_back({number, N::size, static_cast<std::uint8_t>(N::baseType)});
    }
    void operator()(std::uint8_t number, const std::string&, std::uint8_t size) {
        // A string field has no fixed size of its own, so the message supplies its byte count, and
        // DataWriter pads or cuts the text to the same count.
        defs.push_back({number, size, static_cast<std::uint8_t>(TFITBaseType::String)});
    }

    void emit(TFITWriter& w, std::uint8_t localNumber, std::uint16_t globalNumber) const {
        MessageBuffer out(w);
        // The 0x40 bit marks a definition record; data records from DataWriter carry the same
        // local number without it.
        out.put(static_cast<std::uint8_t>(0x40 | localNumber));
        out.put(0);  // reserved
        // Architecture 1 declares every field value big-endian, as DataWriter writes them.
        out.put(1);  // big-endian
        out.put16(globalNumber);
        // The field count is stored in one byte.
        out.put(static_cast<std::uint8_t>(defs.size()));
        for (const auto& d : defs)
            for (std::uint8_t b : d) out.put(b);
    }
};

// Writes the record header byte and the field values of a message, big-endian, into a
// buffer on the stack that goes to the writer in one piece. Room is checked per field.
class DataWriter {
public:
    // The record starts with the header byte: the bare local number, without the 0x40 bit of a
    // definition.
    DataWriter(TFITWriter& w, std::uint8_t localNumber) : w_(w) { *p_++ = localNumber; }
    // write() passes a temporary DataWriter to fields(), so the final flush happens at the end of
    // that full expression, after every field has been added.
    ~DataWriter() { flush(); }
    DataWriter(const DataWriter&) = delete;
    DataWriter& operator=(const DataWriter&) = delete;

    template <class N>
    void operator()(std::uint8_t, const N& field) {
        using T = typename N::ValueType;
        room(sizeof(T));
        // Casting to the unsigned type of the same width keeps a signed value's two's-complement
        // bits, so an int16 of -2 comes out as FF FE.
        const auto v = static_cast<std::make_unsigned_t<T>>(field.value());
        for (int shift = 8 * (static_cast<int>(sizeof(T)) - 1); shift >= 0; shift -= 8)
            *p_++ = static_cast<std::uint8_t>(v >> shift);
    }
    void operator()(std::uint8_t, const std::string& text, std::uint8_t size) {
        putString(text, size, [this](std::uint8_t b) {
            room(1);
            *p_++ = b;
        });
    }

private:
    void room(std::size_t n) {
        // A field's bytes are flushed out ahead of it when they would overrun the 256-byte buffer.
        // The record may then reach the writer in several calls, but the byte stream is the same.
        if (p_ + n > bytes_.data() + bytes_.size()) flush();
    }
    void flush() {
        if (p_ != bytes_.data()) w_.writeBytes(bytes_.data(), static_cast<std::size_t>(p_ - bytes_.data()));
        p_ = bytes_.data();
    }

    TFITWriter& w_;
    std::array<std::uint8_t, 256> bytes_;
    // This initialiser relies on bytes_ being declared before p_, so that bytes_ exists when p_
    // takes its address.
    std::uint8_t* p_ = bytes_.data();
};

template <class M, class F>
void writeDefinitionRecord(TFITWriter& w, const F& collect) {
    DefinitionCollector c;
    // The collector runs the same fields() list that DataWriter later runs. As a result, the
    // definition names the fields in exactly the order and at exactly the sizes of the data
    // record.
    collect(c);
    c.emit(w, M::localNumber, M::globalNumber);
}

// A date-time argument as FIT time; the invalid value when it has none.
TFITUInt32 fitTime(TDateTime dateTime) {
    TFITUInt32 field;
    const std::int64_t seconds = TFITTool::convertDatetime(dateTime);
    // Only a non-negative count is stored; otherwise the field keeps its default state.
    if (seconds >= 0) field.setBits(static_cast<std::uint64_t>(seconds));
    return field;
}

}  // namespace

// ---- TFITWriter -------------------------------------------------------------------

TFITWriter::TFITWriter(std::string* bw) : bw(bw) {}

// Folds a byte into crc without writing it anywhere.
void TFITWriter::byteCRC(std::uint8_t b) { crc = crcUpdate(crc, &b, 1); }

std::uint16_t TFITWriter::crcOf(const void* bytes, std::size_t count, std::uint16_t start) {
    return crcUpdate(start, static_cast<const std::uint8_t*>(bytes), count);
}

void TFITWriter::writeByte(std::uint8_t b) {
    // The running CRC is kept only when keepCrc is set; the file writers turn it off and take one
    // CRC over the records at the end.
    if (keepCrc) crc = crcUpdate(crc, &b, 1);
    bw->push_back(static_cast<char>(b));
    // The sink receives the whole buffer once it holds sinkChunk bytes or more. In writeFile the
    // sink empties the buffer, which keeps it near one chunk in size.
    if (sink && bw->size() >= sinkChunk) sink(*bw);
}

void TFITWriter::writeBytes(const void* bytes, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    if (keepCrc) crc = crcUpdate(crc, p, count);
    bw->append(reinterpret_cast<const char*>(p), count);
    if (sink && bw->size() >= sinkChunk) sink(*bw);
}

void TFITWriter::writeWordLE(std::uint16_t w) {
    // Low byte first: 0x1234 is written as 34 12.
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)};
    writeBytes(b, 2);
}

void TFITWriter::writeWordBE(std::uint16_t w) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w)};
    writeBytes(b, 2);
}

void TFITWriter::writeLongwordLE(std::uint32_t c) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                               static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 24)};
    writeBytes(b, 4);
}

void TFITWriter::writeLongwordBE(std::uint32_t c) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(c >> 24), static_cast<std::uint8_t>(c >> 16),
                               static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
    writeBytes(b, 4);
}

void TFITWriter::writeIntegerLE(std::int32_t i) { writeLongwordLE(static_cast<std::uint32_t>(i)); }

void TFITWriter::writeIntegerBE(std::int32_t i) { writeLongwordBE(static_cast<std::uint32_t>(i)); }

void TFITWriter::writeString(const std::string& s, std::uint8_t n) {
    // Goes through a MessageBuffer, so the n bytes reach writeBytes in pieces of up to 256 bytes
    // instead of one call per byte.
    MessageBuffer out(*this);
    putString(s, n, [&out](std::uint8_t b) { out.put(b); });
}

void TFITWriter::clearDefinitions() {
    // After this, the next writeDefinition of each tracked kind writes its definition again.
    for (bool& d : defined_) d = false;
}

// ---- TFITTool ---------------------------------------------------------------------

std::int64_t TFITTool::convertDatetime(TDateTime dateTime) {
    // Non-finite dates, and dates outside the years 1 to 9999, give -1, which fitTime turns into a
    // field without a time.
    if (!std::isfinite(dateTime) || dateTime < kMinDateTime || dateTime > kMaxDateTime) return -1;
    // Days are turned into milliseconds and rounded half to even, so a result exactly halfway
    // between two milliseconds goes to the even one.
    const std::int64_t localMs = static_cast<std::int64_t>(fitRoundHalfEven(dateTime * kMsPerDay));
    // The zone difference is counted in minutes, hence the factor of 60000 ms.
    const std::int64_t utcMs = localMs + static_cast<std::int64_t>(core::zuluTimeDifference()) * 60000;
    const std::int64_t epochMs = static_cast<std::int64_t>(fitEpoch) * kMsPerDay;
    const std::int64_t diff = utcMs >= epochMs ? utcMs - epochMs : epochMs - utcMs;
    // Integer division drops the milliseconds: 1999 ms give 1 s.
    return diff / 1000;
}

TDateTime TFITTool::convertDatetimeReverse(std::int64_t seconds) {
    const double epochAsUtc = (fitEpoch - 25569.0) * 86400.0;
    const double epochAsLocal = core::localDateTimeToUnix(fitEpoch);
    // This is the zone offset at the epoch date itself, computed as the epoch read as UTC minus
    // the epoch read as local time. It is removed before the seconds are turned back into days.
    const double offsetSeconds = epochAsUtc - epochAsLocal;  // local time minus UTC
    return fitEpoch + (static_cast<double>(seconds) - offsetSeconds) / 86400.0;
}

// ---- TFITHeader -------------------------------------------------------------------

void TFITHeader::write(TFITWriter& writer) const {
    writer.crc = 0;  // the header CRC covers the header alone
    // Nothing may be written between resetting crc and the header bytes, since writeWordLE below
    // writes crc as the CRC of exactly these bytes.
    writer.writeByte(headerSize);
    writer.writeByte(protocolVersion);
    writer.writeWordLE(profileVersion);
    writer.writeLongwordLE(dataSize);
    // Exactly four bytes, with no terminator.
    writer.writeString(".FIT", 4);
    writer.writeWordLE(writer.crc);
}

// ---- Messages ---------------------------------------------------------------------

TFITFileIdMesg::TFITFileIdMesg(std::int64_t serialNumber, TDateTime timeCreated, std::string productName,
                               std::int64_t manufacturer, std::int64_t product, std::int64_t number,
                               std::int64_t numType)
    : serialNumber(serialNumber),
      timeCreated(fitTime(timeCreated)),
      manufacturer(manufacturer),
      product(product),
      numType(numType),
      number(number),
      productName(std::move(productName)) {}

template <class F>
void TFITFileIdMesg::fields(F&& f) const {
    // Fields follow this listed order rather than numeric order; the definition and the data
    // record share it.
    f(3, serialNumber);
    f(4, timeCreated);
    f(1, manufacturer);
    f(2, product);
    f(0, numType);
    f(5, number);
    f(8, productName, productNameSize);
}

void TFITFileIdMesg::writeDefinition(TFITWriter& writer) const {
    // No defined-mark check is made here: writeMessages writes this message once per file,
    // definition first.
    writeDefinitionRecord<TFITFileIdMesg>(writer, [this](auto& c) { fields(c); });
}

void TFITFileIdMesg::write(TFITWriter& writer) const {
    fields(DataWriter(writer, localNumber));
}

TFITSportMesg::TFITSportMesg(std::int64_t sport, std::int64_t subSport) : sport(sport), subSport(subSport) {}

template <class F>
void TFITSportMesg::fields(F&& f) const {
    f(0, sport);
    f(1, subSport);
}

void TFITSportMesg::writeDefinition(TFITWriter& writer) const {
    writeDefinitionRecord<TFITSportMesg>(writer, [this](auto& c) { fields(c); });
}

void TFITSportMesg::write(TFITWriter& writer) const {
    fields(DataWriter(writer, localNumber));
}

TFITFileCreatorMesg::TFITFileCreatorMesg(std::int64_t softwareVersion, std::int64_t hardwareVersion)
    : softwareVersion(softwareVersion), hardwareVersion(hardwareVersion) {}

template <class F>
void TFITFileCreatorMesg::fields(F&& f) const {
    f(0, softwareVersion);
    f(1, hardwareVersion);
}

void TFITFileCreatorMesg::writeDefinition(TFITWriter& writer) const {
    writeDefinitionRecord<TFITFileCreatorMesg>(writer, [this](auto& c) { fields(c); });
}

void TFITFileCreatorMesg::write(TFITWriter& writer) const {
    fields(DataWriter(writer, localNumber));
}

TFITDeviceInfoMesg::TFITDeviceInfoMesg(TDateTime timestamp, std::int64_t manufacturer,
                                       std::int64_t softwareVersion, std::int64_t hardwareVersion,
                                       std::int64_t deviceType, std::int64_t sourceType, std::int64_t product,
                                       std::int64_t serialNumber)
    : timestamp(fitTime(timestamp)),
      deviceType(deviceType),
      manufacturer(manufacturer),
      serialNumber(serialNumber),
      product(product),
      softwareVersion(softwareVersion),
      hardwareVersion(hardwareVersion),
      sourceType(sourceType) {}

template <class F>
void TFITDeviceInfoMesg::fields(F&& f) const {
    f(253, timestamp);
    // Fields that the constructor does not set are written with whatever their members hold.
    f(0, deviceIndex);
    f(1, deviceType);
    f(2, manufacturer);
    f(3, serialNumber);
    f(4, product);
    f(5, softwareVersion);
    f(6, hardwareVersion);
    f(25, sourceType);
    f(11, batteryStatus);
    f(21, antDeviceNumber);
    f(10, batteryVoltage);
    f(7, cumOperatingTime);
}

void TFITDeviceInfoMesg::writeDefinition(TFITWriter& writer) const {
    writeDefinitionRecord<TFITDeviceInfoMesg>(writer, [this](auto& c) { fields(c); });
}

void TFITDeviceInfoMesg::write(TFITWriter& writer) const {
    fields(DataWriter(writer, localNumber));
}

TFITEventMesg::TFITEventMesg(TDateTime timestamp, std::int64_t event, std::int64_t eventType,
                             std::int64_t eventGroup, std::int64_t data)
    : timestamp(fitTime(timestamp)), event(event), eventType(eventType), eventGroup(eventGroup), data(data) {}

template <class F>
void TFITEventMesg::fields(F&& f) const {
    f(253, timestamp);
    f(0, event);
    f(1, eventType);
    f(4, eventGroup);
    f(3, data);
}

void TFITEventMesg::writeDefinition(TFITWriter& writer) {
    // Event, Record, Lap, Session and Activity messages repeat inside one file. The writer's marks
    // keep one definition per kind per writer, and later messages of that kind reuse it.
    if (writer.isDefined(Kind::Event)) return;
    writeDefinitionRecord<TFITEventMesg>(writer, [this](auto& c) { fields(c); });
    writer.setDefined(Kind::Event);
}

void TFITEventMesg::write(TFITWriter& writer) {
    fields(DataWriter(writer, localNumber));
}

TFITRecordMesg::TFITRecordMesg(TDateTime timestamp) : timestamp(fitTime(timestamp)) {}

template <class F>
void TFITRecordMesg::fields(F&& f) const {
    f(253, timestamp);
    f(5, distance);
    f(6, speed);
    f(7, power);
    f(4, cadence);
    f(3, heartRate);
    f(30, leftRightBalance);
    f(0, positionLat);
    f(1, positionLong);
    f(2, altitude);
    f(139, core);
    f(9, grade);
    f(57, saturatedHemoglobinPercent);
    f(54, totalHemoglobinConc);
}

void TFITRecordMesg::writeDefinition(TFITWriter& writer) {
    // Records are the bulk of a file, so this check keeps the definition from being repeated
    // before every record.
    if (writer.isDefined(Kind::Record)) return;
    writeDefinitionRecord<TFITRecordMesg>(writer, [this](auto& c) { fields(c); });
    writer.setDefined(Kind::Record);
}

void TFITRecordMesg::write(TFITWriter& writer) {
    fields(DataWriter(writer, localNumber));
}

TFITLapMesg::TFITLapMesg(TDateTime timestamp, TDateTime startTime, std::int64_t messageIndex,
                         std::int64_t event, std::int64_t eventType, std::int64_t eventGroup,
                         std::int64_t sport, std::int64_t subSport)
    : timestamp(fitTime(timestamp)),
      messageIndex(messageIndex),
      event(event),
      eventType(eventType),
      eventGroup(eventGroup),
      sport(sport),
      subSport(subSport),
      startTime(fitTime(startTime)) {}

template <class F>
void TFITLapMesg::fields(F&& f) const {
    f(253, timestamp);
    f(254, messageIndex);
    f(0, event);
    f(1, eventType);
    f(26, eventGroup);
    f(25, sport);
    f(39, subSport);
    f(2, startTime);
    f(7, totalElapsedTime);
    f(8, totalTimerTime);
    f(9, totalDistance);
    f(52, totalMovingTime);
    f(11, totalCalories);
    f(21, totalAscent);
    f(22, totalDescent);
    f(13, avgSpeed);
    f(14, maxSpeed);
    f(15, avgHeartRate);
    f(16, maxHeartRate);
    f(19, avgPower);
    f(20, maxPower);
    f(17, avgCadence);
    f(18, maxCadence);
    f(33, normalizedPower);
    f(24, lapTrigger);
    f(3, startPositionLat);
    f(4, startPositionLong);
    f(5, endPositionLat);
    f(6, endPositionLong);
    f(34, leftRightBalance);
    f(158, avgCore);
    f(159, minCore);
    f(160, maxCore);
    f(87, avgSaturatedHemoglobinPercent);
    f(88, minSaturatedHemoglobinPercent);
    f(89, maxSaturatedHemoglobinPercent);
}

void TFITLapMesg::writeDefinition(TFITWriter& writer) {
    if (writer.isDefined(Kind::Lap)) return;
    writeDefinitionRecord<TFITLapMesg>(writer, [this](auto& c) { fields(c); });
    writer.setDefined(Kind::Lap);
}

void TFITLapMesg::write(TFITWriter& writer) {
    fields(DataWriter(writer, localNumber));
}

TFITSessionMesg::TFITSessionMesg(TDateTime timestamp, TDateTime startTime, std::int64_t messageIndex,
                                 std::int64_t event, std::int64_t eventType, std::int64_t sport,
                                 std::int64_t subSport)
    : timestamp(fitTime(timestamp)),
      messageIndex(messageIndex),
      event(event),
      eventType(eventType),
      startTime(fitTime(startTime)),
      sport(sport),
      subSport(subSport) {}

template <class F>
void TFITSessionMesg::fields(F&& f) const {
    f(253, timestamp);
    f(254, messageIndex);
    f(0, event);
    f(1, eventType);
    f(2, startTime);
    f(3, startPositionLat);
    f(4, startPositionLong);
    f(5, sport);
    f(6, subSport);
    f(7, totalElapsedTime);
    f(8, totalTimerTime);
    f(9, totalDistance);
    f(11, totalCalories);
    f(14, avgSpeed);
    f(15, maxSpeed);
    f(16, avgHeartRate);
    f(17, maxHeartRate);
    f(22, totalAscent);
    f(23, totalDescent);
    f(25, firstLapIndex);
    f(26, numLaps);
    f(20, avgPower);
    f(21, maxPower);
    f(18, avgCadence);
    f(19, maxCadence);
    f(59, totalMovingTime);
    f(34, normalizedPower);
    f(35, trainingStressScore);
    f(36, intensityFactor);
    f(37, leftRightBalance);
    f(210, maxCore);
    f(208, avgCore);
    f(209, minCore);
    f(98, avgSaturatedHemoglobinPercent);
    f(99, minSaturatedHemoglobinPercent);
    f(100, maxSaturatedHemoglobinPercent);
}

void TFITSessionMesg::writeDefinition(TFITWriter& writer) {
    if (writer.isDefined(Kind::Session)) return;
    writeDefinitionRecord<TFITSessionMesg>(writer, [this](auto& c) { fields(c); });
    writer.setDefined(Kind::Session);
}

void TFITSessionMesg::write(TFITWriter& writer) {
    fields(DataWriter(writer, localNumber));
}

TFITActivityMesg::TFITActivityMesg(TDateTime timestamp, std::int64_t activityType, std::int64_t event,
                                   std::int64_t eventType, std::int64_t eventGroup)
    : timestamp(fitTime(timestamp)),
      activityType(activityType),
      event(event),
      eventType(eventType),
      eventGroup(eventGroup) {}

template <class F>
void TFITActivityMesg::fields(F&& f) const {
    f(253, timestamp);
    f(0, totalTimerTime);
    f(5, localTimestamp);
    f(1, numSessions);
    f(2, activityType);
    f(3, event);
    f(4, eventType);
    f(6, eventGroup);
}

void TFITActivityMesg::writeDefinition(TFITWriter& writer) {
    if (writer.isDefined(Kind::Activity)) return;
    writeDefinitionRecord<TFITActivityMesg>(writer, [this](auto& c) { fields(c); });
    writer.setDefined(Kind::Activity);
}

void TFITActivityMesg::write(TFITWriter& writer) {
    fields(DataWriter(writer, localNumber));
}

// ---- TFITMessageList --------------------------------------------------------------

TFITRecordMesg& TFITMessageList::addRecord(TDateTime timestamp) {
    // Records live in blocks whose capacity is reserved up front. A new block starts only when the
    // last one is full, so emplace_back never reallocates and the pointers in order_ stay valid.
    if (recordBlocks_.empty() || recordBlocks_.back().size() == recordBlocks_.back().capacity()) {
        recordBlocks_.emplace_back();
        recordBlocks_.back().reserve(kRecordBlock);
    }
    TFITRecordMesg& record = recordBlocks_.back().emplace_back(timestamp);
    order_.push_back(&record);
    return record;
}

void TFITMessageList::reserveRecords(std::size_t count) {
    // When the last block already has room for count records, nothing changes. Otherwise a new
    // block of max(count, kRecordBlock) is started, and addRecord leaves the old block's remaining
    // room unused.
    if (!recordBlocks_.empty() && recordBlocks_.back().capacity() - recordBlocks_.back().size() >= count) return;
    recordBlocks_.emplace_back();
    recordBlocks_.back().reserve(std::max(count, kRecordBlock));
}

void TFITMessageList::clear() {
    // All three are cleared together, because order_ points into the other two.
    order_.clear();
    owned_.clear();
    recordBlocks_.clear();
}

// ---- TFITFile ---------------------------------------------------------------------

TFITFile::TFITFile(std::string filename) : filename(std::move(filename)) {}

void TFITFile::checkComplete() const {
    // writeMessages dereferences these three without checking, so both toBytes and writeFile call
    // this first.
    if (!fitFileIdMesg || !fitSportMesg || !fitDeviceInfoMesg)
        throw std::logic_error("FIT file " + filename + ": file_id, sport and device_info must be set");
}

void TFITFile::writeMessages(TFITWriter& writer) {
    fitFileIdMesg->writeDefinition(writer);
    fitFileIdMesg->write(writer);
    fitSportMesg->writeDefinition(writer);
    fitSportMesg->write(writer);
    // file_creator is the only optional fixed message; the others always precede the listed
    // messages in this order.
    if (fitFileCreatorMesg) {
        fitFileCreatorMesg->writeDefinition(writer);
        fitFileCreatorMesg->write(writer);
    }
    fitDeviceInfoMesg->writeDefinition(writer);
    fitDeviceInfoMesg->write(writer);
    for (TFITMessage* message : fitMessages) {
        message->writeDefinition(writer);
        message->write(writer);
    }
}

std::string TFITFile::headerBytes(std::uint64_t recordBytes) {
    // The header's dataSize field has 32 bits, so larger record counts are refused rather than
    // cut.
    if (recordBytes > 0xFFFFFFFFu) throw std::length_error("FIT file " + filename + " is too large");
    std::string header;
    // A throwaway writer keeps the header's own CRC apart from the record CRC.
    TFITWriter writer(&header);
    fitHeader.dataSize = static_cast<std::uint32_t>(recordBytes);
    fitHeader.write(writer);
    // The callers reserve exactly byteCount bytes for the header, so a header of any other size
    // would overwrite or leave record bytes.
    if (header.size() != TFITHeader::byteCount) throw std::logic_error("FIT header of an unexpected size");
    return header;
}

std::string TFITFile::toBytes() {
    checkComplete();
    // The records follow room for the header, which is filled in once their size is
    // known; their CRC is taken over the whole of them at the end.
    std::string bytes;
    // About the size of a record message each: spares the regrowth of long files.
    bytes.reserve(TFITHeader::byteCount + fitMessages.count() * 48 + 1024);
    // Placeholder bytes for the header; writing starts after them.
    bytes.resize(TFITHeader::byteCount);
    TFITWriter writer(&bytes);  // fresh definition marks for this file
    // The record CRC is taken once afterwards over the finished bytes, so a running CRC is not
    // needed.
    writer.keepCrc = false;
    writeMessages(writer);
    const std::size_t recordBytes = bytes.size() - TFITHeader::byteCount;
    // Covers the record bytes only, from after the header to the current end, before the CRC bytes
    // are added.
    const std::uint16_t dataCrc = TFITWriter::crcOf(bytes.data() + TFITHeader::byteCount, recordBytes);
    const std::string header = headerBytes(recordBytes);
    // The finished header overwrites the placeholder at the start.
    std::copy(header.begin(), header.end(), bytes.begin());
    // The data CRC goes last, low byte first.
    bytes.push_back(static_cast<char>(dataCrc & 0xFF));
    bytes.push_back(static_cast<char>(dataCrc >> 8));
    return bytes;
}

void TFITFile::writeFile() {
    checkComplete();
    TAtomicFileWriter file(filename);
    // Room for the header, written once the records' size is known.
    file.write(std::string(TFITHeader::byteCount, '\0'));
    std::uint64_t recordBytes = 0;
    std::uint16_t dataCrc = 0;
    std::string chunk;
    chunk.reserve(TFITWriter::sinkChunk + 256);
    TFITWriter writer(&chunk);  // fresh definition marks for this file
    writer.keepCrc = false;
    writer.sink = [&](std::string& bytes) {
        // Each chunk's CRC starts from the previous result, so the chained value equals one CRC
        // over all records. recordBytes counts the same bytes for the header.
        dataCrc = TFITWriter::crcOf(bytes.data(), bytes.size(), dataCrc);
        recordBytes += bytes.size();
        file.write(bytes);
        bytes.clear();
    };
    writeMessages(writer);
    // Sends what is left below sinkChunk. An empty remainder leaves dataCrc and recordBytes
    // unchanged.
    writer.sink(chunk);
    const char crcBytes[2] = {static_cast<char>(dataCrc & 0xFF), static_cast<char>(dataCrc >> 8)};
    file.write(std::string_view(crcBytes, 2));
    // The header is written at offset 0 last, since only now are recordBytes and the header CRC
    // known.
    file.writeAt(0, headerBytes(recordBytes));
    file.commit(true);
}
