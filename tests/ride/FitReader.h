/*
 * Turns the bytes of one FIT file into header facts and an ordered list of records for the tests
 * to inspect. readFit walks from the end of the header up to the header size plus the declared
 * data size, keeping for each local message number the latest definition, so that each data record
 * is cut into fields by that definition's sizes and byte order. Definition and data records stay
 * in file order in FitFile::records; data() and definitions() pick them out by global message
 * number, and Record::u and s find a field by number and decode it. Both CRC checks only set
 * flags.
 */
#pragma once
// A small FIT file reader for the tests, written from the public file layout:
// a 12- or 14-byte header, definition and data records addressed by local
// message number (normal and compressed-timestamp record headers, developer
// fields skipped), little- or big-endian field values, and the file CRC.
// Its CRC is computed bit by bit, independently of the writer's nibble table.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fittest {

// Thrown by readFit, readBytes and Record::field on bad or short input or a missing field; a CRC
// mismatch never throws.
class FitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// CRC-16 (polynomial 0x8005 reflected, initial value 0), one bit at a time.
inline std::uint16_t crc16(const std::string& bytes, std::size_t from = 0, std::size_t to = std::string::npos,
                           std::uint16_t crc = 0) {
    // With no end given the CRC runs to the end of the bytes; passing an earlier result as crc
    // continues it over a further range.
    if (to == std::string::npos) to = bytes.size();
    for (std::size_t i = from; i < to; ++i) {
        crc ^= static_cast<std::uint8_t>(bytes[i]);
        // Each bit shifts the register right and, when the bit shifted out was 1, XORs in 0xA001,
        // the bit-reversed form of 0x8005.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

// The three bytes of one field definition in file order: field number, size in bytes and base type
// byte; the comparison lets two definitions be checked field by field.
struct FieldDef {
    std::uint8_t number = 0;
    std::uint8_t size = 0;
    std::uint8_t baseType = 0;
    bool operator==(const FieldDef&) const = default;
};

struct Definition {
    std::uint8_t local = 0;
    bool bigEndian = false;
    std::uint16_t global = 0;
    std::vector<FieldDef> fields;
    // Total size of the developer fields, which every data record of this definition skips after
    // its own fields.
    std::size_t developerBytes = 0;
};

struct Field {
    FieldDef def;
    std::string raw;  // bytes as stored
    bool bigEndian = false;

    // The value of a 1-, 2-, 4- or 8-byte integer field in its file's byte order.
    std::uint64_t asUnsigned() const {
        std::uint64_t v = 0;
        const std::size_t n = raw.size();
        // Builds the value most significant byte first, so a little-endian field is read from its
        // last byte backwards: bytes 0x34 0x12 give 0x1234; an empty field gives 0.
        for (std::size_t i = 0; i < n; ++i) {
            const auto b = static_cast<std::uint8_t>(raw[bigEndian ? i : n - 1 - i]);
            v = (v << 8) | b;
        }
        return v;
    }
    std::int64_t asSigned() const {
        const std::uint64_t v = asUnsigned();
        const std::size_t bits = raw.size() * 8;
        if (bits == 0 || bits >= 64) return static_cast<std::int64_t>(v);
        const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
        // A set top bit means negative: subtracting 2^bits turns a 1-byte 0xFF into 255 - 256 =
        // -1, while 0x7FFF in two bytes stays 32767.
        return (v & sign) ? static_cast<std::int64_t>(v) - static_cast<std::int64_t>(sign << 1)
                          : static_cast<std::int64_t>(v);
    }
    // A string field up to its first zero byte.
    std::string asString() const { return raw.substr(0, raw.find('\0')); }
};

struct Record {
    std::size_t offset = 0;  // of the record header byte in the file
    std::uint8_t headerByte = 0;
    bool isDefinition = false;
    std::uint8_t local = 0;
    std::uint16_t global = 0;
    Definition definition;      // definition records: what was defined; data records: what applied
    std::vector<Field> fields;  // data records

    // Returns the first field with that number and throws FitError when there is none, so u() and
    // s() throw on an absent field unless has() is asked first.
    const Field& field(std::uint8_t number) const {
        for (const Field& f : fields)
            if (f.def.number == number) return f;
        throw FitError("no field " + std::to_string(number) + " in message " + std::to_string(global));
    }
    bool has(std::uint8_t number) const {
        for (const Field& f : fields)
            if (f.def.number == number) return true;
        return false;
    }
    std::uint64_t u(std::uint8_t number) const { return field(number).asUnsigned(); }
    std::int64_t s(std::uint8_t number) const { return field(number).asSigned(); }
};

struct FitFile {
    std::uint8_t headerSize = 0;
    std::uint8_t protocolVersion = 0;
    std::uint16_t profileVersion = 0;
    std::uint32_t dataSize = 0;
    std::string signature;
    bool hasHeaderCrc = false;
    std::uint16_t headerCrc = 0;
    // Stays false for a 12-byte header, which holds no CRC.
    bool headerCrcOk = false;
    std::uint16_t fileCrc = 0;  // as stored at the end
    bool fileCrcOk = false;     // the CRC over header, records and stored CRC is 0
    std::vector<Record> records;

    // The pointers point into records and are valid only while that vector is neither changed nor
    // destroyed.
    std::vector<const Record*> data(std::uint16_t global) const {
        std::vector<const Record*> out;
        for (const Record& r : records)
            if (!r.isDefinition && r.global == global) out.push_back(&r);
        return out;
    }
    std::vector<const Record*> definitions(std::uint16_t global) const {
        std::vector<const Record*> out;
        for (const Record& r : records)
            if (r.isDefinition && r.global == global) out.push_back(&r);
        return out;
    }
};

namespace detail {

inline std::uint8_t byteAt(const std::string& b, std::size_t i) {
    // Header and record reads go through this bound check, so a short file throws with the offset
    // instead of reading past the end.
    if (i >= b.size()) throw FitError("unexpected end of file at byte " + std::to_string(i));
    return static_cast<std::uint8_t>(b[i]);
}

inline std::uint32_t le(const std::string& b, std::size_t i, int n) {
    std::uint32_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = (v << 8) | byteAt(b, i + static_cast<std::size_t>(k));
    return v;
}

}  // namespace detail

// Walks one FIT file; throws FitError on a malformed header or record, or a
// file that ends early. CRC results are reported, not thrown.
inline FitFile readFit(const std::string& bytes) {
    using detail::byteAt;
    FitFile file;
    file.headerSize = byteAt(bytes, 0);
    if (file.headerSize != 12 && file.headerSize != 14)
        throw FitError("bad header size " + std::to_string(file.headerSize));
    // Guarantees the twelve bytes that the signature substring and the header fields need.
    if (bytes.size() < file.headerSize) throw FitError("file shorter than its header");
    file.protocolVersion = byteAt(bytes, 1);
    file.profileVersion = static_cast<std::uint16_t>(detail::le(bytes, 2, 2));
    file.dataSize = detail::le(bytes, 4, 4);
    file.signature = bytes.substr(8, 4);
    if (file.signature != ".FIT") throw FitError("no .FIT signature");
    if (file.headerSize == 14) {
        file.hasHeaderCrc = true;
        file.headerCrc = static_cast<std::uint16_t>(detail::le(bytes, 12, 2));
        // A stored 0 is accepted as well as a match over the first 12 bytes.
        file.headerCrcOk = file.headerCrc == 0 || file.headerCrc == crc16(bytes, 0, 12);
    }
    const std::size_t end = std::size_t{file.headerSize} + file.dataSize;
    // Records end at headerSize + dataSize and the two file CRC bytes must follow: a 14-byte
    // header with data size 100 needs at least 116 bytes.
    if (bytes.size() < end + 2) throw FitError("file shorter than header, data size and CRC");

    // A later definition of the same local number replaces the earlier one, so each data record
    // uses the definition last seen before it.
    std::map<std::uint8_t, Definition> defined;
    std::size_t pos = file.headerSize;
    while (pos < end) {
        Record rec;
        rec.offset = pos;
        rec.headerByte = byteAt(bytes, pos++);
        // Bit 7 marks a compressed-timestamp header, read here as a data record with its local
        // number in bits 5 and 6 (0 to 3); otherwise bit 6 marks a definition and the local number
        // is in the low four bits.
        const bool compressed = (rec.headerByte & 0x80) != 0;
        rec.isDefinition = !compressed && (rec.headerByte & 0x40) != 0;
        rec.local = compressed ? static_cast<std::uint8_t>((rec.headerByte >> 5) & 0x03)
                               : static_cast<std::uint8_t>(rec.headerByte & 0x0F);
        if (rec.isDefinition) {
            Definition def;
            def.local = rec.local;
            ++pos;  // reserved
            // Architecture 0 means little-endian, 1 big-endian; any other value throws.
            const std::uint8_t arch = byteAt(bytes, pos++);
            if (arch > 1) throw FitError("bad architecture byte at " + std::to_string(pos - 1));
            def.bigEndian = arch == 1;
            // The global message number is stored in the definition's own byte order.
            const std::uint8_t g0 = byteAt(bytes, pos), g1 = byteAt(bytes, pos + 1);
            def.global = def.bigEndian ? static_cast<std::uint16_t>(g0 << 8 | g1)
                                       : static_cast<std::uint16_t>(g1 << 8 | g0);
            pos += 2;
            const std::uint8_t count = byteAt(bytes, pos++);
            for (int i = 0; i < count; ++i, pos += 3)
                def.fields.push_back({byteAt(bytes, pos), byteAt(bytes, pos + 1), byteAt(bytes, pos + 2)});
            // Bit 5 of a definition header flags developer fields; their definitions are three
            // bytes each too, and only the middle byte, the size, is summed.
            if (rec.headerByte & 0x20) {
                const std::uint8_t devCount = byteAt(bytes, pos++);
                for (int i = 0; i < devCount; ++i, pos += 3) def.developerBytes += byteAt(bytes, pos + 1);
            }
            rec.global = def.global;
            rec.definition = def;
            defined[rec.local] = def;
        } else {
            const auto it = defined.find(rec.local);
            // A data record needs an earlier definition of its local number.
            if (it == defined.end())
                throw FitError("data record at " + std::to_string(rec.offset) +
                               " uses undefined local message " + std::to_string(rec.local));
            rec.definition = it->second;
            rec.global = it->second.global;
            for (const FieldDef& fd : it->second.fields) {
                if (pos + fd.size > end)
                    throw FitError("record at " + std::to_string(rec.offset) + " runs past the data");
                rec.fields.push_back({fd, bytes.substr(pos, fd.size), it->second.bigEndian});
                pos += fd.size;
            }
            // Developer data is skipped unread; the check after the branch catches it running past
            // the end.
            pos += it->second.developerBytes;
        }
        if (pos > end) throw FitError("record at " + std::to_string(rec.offset) + " runs past the data");
        file.records.push_back(std::move(rec));
    }
    // The stored CRC sits in the two bytes right after the data, least significant byte first.
    file.fileCrc = static_cast<std::uint16_t>(detail::le(bytes, end, 2));
    // Running the CRC over header, records and the stored CRC gives 0 when the stored value
    // matches the CRC of everything before it.
    file.fileCrcOk = crc16(bytes, 0, end + 2) == 0;
    return file;
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file in binary mode; a file that cannot be opened throws FitError.
    if (!in) throw FitError("cannot open " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace fittest
