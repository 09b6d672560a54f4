#pragma once
// Splits a fuzzer input into settings bytes and a sequence of notifications.

#include <cstddef>
#include <cstdint>

#include "platform/ble/Central.h"

namespace fuzz {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }

    // The next byte, 0 once the input is used up.
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

    std::uint16_t u16() {
        const std::uint16_t lo = byte();
        return static_cast<std::uint16_t>(lo | (byte() << 8));
    }

    // A notification: a length byte (0 to 31, so that short and truncated
    // messages are common) followed by that many bytes, fewer at the end.
    ble::Bytes notification() {
        const std::size_t want = byte() & 0x1F;
        ble::Bytes out;
        while (out.size() < want && pos_ < size_) out.push_back(data_[pos_++]);
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace fuzz
