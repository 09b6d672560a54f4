// Notification sequences found by fuzzing the decoders. Each must be decoded
// without an exception escaping; the last notification's result is checked.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLERPM.h"

namespace {

constexpr double kT0 = 45000.5;
constexpr double kMs = 1.0 / 86400000.0;

struct FuzzCase {
    const char* name;
    // Decodes one notification with the decoder that the sequence shares.
    std::function<std::function<int(TDateTime, const ble::Bytes&)>()> makeDecoder;
    std::vector<ble::Bytes> sequence;
    int expectedLast;
};

std::function<int(TDateTime, const ble::Bytes&)> cscCadence() {
    auto d = std::make_shared<TBluetoothLERPMDecoder>();
    d->resetDecoder();
    return [d](TDateTime, const ble::Bytes& data) { return d->getRPM(data); };
}

std::function<int(TDateTime, const ble::Bytes&)> powerMeterCsc() {
    auto d = std::make_shared<TBluetoothLEPowerDecoder>();
    d->resetDecoder();
    return [d](TDateTime, const ble::Bytes& data) { return d->getRPMForCSP(data); };
}

std::function<int(TDateTime, const ble::Bytes&)> powerMeterCrank() {
    auto d = std::make_shared<TBluetoothLEPowerDecoder>();
    d->resetDecoder();
    return [d](TDateTime date, const ble::Bytes& data) { return d->getRPM(date, data, false); };
}

TEST(DecoderFuzzCases, CadenceBeyondTheIntegerRange) {
    // 65535 revolutions in 1/1024 s: a cadence of about 4e9 rpm, past the 32-bit
    // range; the decoders answer "no usable value".
    const std::vector<FuzzCase> cases = {
        {"CSC sensor", cscCadence, {{0x02, 0x00, 0x00, 0x01, 0x00}, {0x02, 0xFF, 0xFF, 0x02, 0x00}}, -1},
        {"CSC sensor, counters wrapped",
         cscCadence,
         {{0x02, 0x10, 0x00, 0xFF, 0xFF}, {0x02, 0x0F, 0x00, 0x00, 0x00}},
         -1},
        {"CSC measurement of a power meter",
         powerMeterCsc,
         {{0x02, 0x00, 0x00, 0x01, 0x00}, {0x02, 0xFF, 0xFF, 0x02, 0x00}},
         -1},
        {"cycling power crank data",
         powerMeterCrank,
         {{0x20, 0x00, 0x64, 0x00, 0x00, 0x00, 0x01, 0x00}, {0x20, 0x00, 0x64, 0x00, 0xFF, 0xFF, 0x02, 0x00}},
         -1},
    };
    for (const auto& c : cases) {
        auto decode = c.makeDecoder();
        constexpr int kThrown = -100;
        int last = kThrown;
        double t = kT0;
        for (const auto& data : c.sequence) {
            t += 1000 * kMs;
            last = kThrown;
            EXPECT_NO_THROW(last = decode(t, data)) << c.name;
        }
        EXPECT_EQ(last, c.expectedLast) << c.name;
    }
}

}  // namespace
