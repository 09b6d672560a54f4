// Decoding one notification: each decoder should take well under 200 ns.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLERPM.h"

namespace {

// One millisecond as a fraction of a day; the loops below advance now in step with the time field
// they write.
constexpr double kMs = 1.0 / 86400000.0;

void BM_HeartRate(benchmark::State& state) {
    TBluetoothLEHeartbeatDecoder decoder;
    const ble::Bytes data = {0x16, 0x48, 0x00, 0x04};
    // The same four bytes are decoded on every iteration.
    for (auto _ : state) benchmark::DoNotOptimize(decoder.getHeartRate(data));
}
BENCHMARK(BM_HeartRate);

void BM_IndoorBikePowerCadence(benchmark::State& state) {
    TBluetoothLEPowerDecoder decoder;
    decoder.useFitnessMachine = true;
    const ble::Bytes data = {0x44, 0x02, 0x10, 0x0E, 0xB4, 0x00, 0xFA, 0x00, 130};
    for (auto _ : state) {
        // One packet at one fixed time goes through three getters on the same decoder.
        benchmark::DoNotOptimize(decoder.getWatt(45000.5, data));
        benchmark::DoNotOptimize(decoder.getRPM(45000.5, data, false));
        benchmark::DoNotOptimize(decoder.getBPM(data));
    }
}
BENCHMARK(BM_IndoorBikePowerCadence);

void BM_CyclingPowerCrank(benchmark::State& state) {
    TBluetoothLEPowerDecoder decoder;
    // Reset once, before the loop, so any state carried from packet to packet starts from the
    // reset decoder.
    decoder.resetDecoder();
    ble::Bytes data = {0x21, 0x00, 0xC8, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00};
    std::uint16_t revolutions = 0, time = 0;
    double now = 45000.5;
    for (auto _ : state) {
        // Per packet, revolutions rise by 1 and the 16-bit time by 700 while now moves 700 ms;
        // time wraps after 94 packets (65800 becomes 264).
        ++revolutions;
        time = static_cast<std::uint16_t>(time + 700);
        now += 700 * kMs;
        // Each counter is stored low byte first: revolutions in bytes 5 and 6, time in bytes 7 and
        // 8.
        data[5] = static_cast<std::uint8_t>(revolutions);
        data[6] = static_cast<std::uint8_t>(revolutions >> 8);
        data[7] = static_cast<std::uint8_t>(time);
        data[8] = static_cast<std::uint8_t>(time >> 8);
        benchmark::DoNotOptimize(decoder.getWatt(now, data));
        benchmark::DoNotOptimize(decoder.getRPM(now, data, false));
    }
}
BENCHMARK(BM_CyclingPowerCrank);

void BM_RowerSpeed(benchmark::State& state) {
    TBluetoothLEPowerDecoder decoder;
    decoder.useFitnessMachine = true;
    decoder.isRower = true;
    std::uint32_t distance = 100;
    double now = 45000.5;
    for (auto _ : state) {
        ++distance;
        now += 1000 * kMs;
        // Only the low two bytes of distance reach the packet, in bytes 5 and 6; byte 7 stays 0,
        // and now moves one second per packet.
        const ble::Bytes data = {0x2C,
                                 0x00,
                                 40,
                                 3,
                                 0,
                                 static_cast<std::uint8_t>(distance),
                                 static_cast<std::uint8_t>(distance >> 8),
                                 0,
                                 0x78,
                                 0x00,
                                 0x96,
                                 0x00};
        benchmark::DoNotOptimize(decoder.getSpeedForRower(now, data));
    }
}
BENCHMARK(BM_RowerSpeed);

void BM_CadenceSpeedSensor(benchmark::State& state) {
    TBluetoothLERPMDecoder decoder;
    decoder.resetDecoder();
    // wheel is set once, before any packet.
    decoder.wheel = 2.1;
    // Starts as 11 zero bytes; bytes 3 and 4 are never written, so the upper half of the wheel
    // count stays zero.
    ble::Bytes data(11, 0);
    data[0] = 0x03;
    std::uint32_t wheel = 0;
    std::uint16_t crank = 0, time = 0;
    for (auto _ : state) {
        wheel += 3;
        ++crank;
        time = static_cast<std::uint16_t>(time + 800);
        data[1] = static_cast<std::uint8_t>(wheel);
        data[2] = static_cast<std::uint8_t>(wheel >> 8);
        // The same time goes into both byte pairs, 5–6 and 9–10, so the wheel and crank times move
        // together by 800 per packet.
        data[5] = data[9] = static_cast<std::uint8_t>(time);
        data[6] = data[10] = static_cast<std::uint8_t>(time >> 8);
        data[7] = static_cast<std::uint8_t>(crank);
        data[8] = static_cast<std::uint8_t>(crank >> 8);
        benchmark::DoNotOptimize(decoder.getRPM(data));
        benchmark::DoNotOptimize(decoder.getSpeed(data));
    }
}
BENCHMARK(BM_CadenceSpeedSensor);

}  // namespace
