// Feeds sequences of notifications to the power decoder in every machine mode.

#include <cstddef>
#include <cstdint>

#include "core/Clock.h"
#include "fuzz/FuzzInput.h"
#include "sensors/BluetoothLEPower.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static core::FakeClock clock;
    fuzz::Input in(data, size);
    // Bit 7 of the first byte turns on detailed logging, and bits 0 to 6 set the seven mode flags
    // below, so each input runs one combination of modes.
    const std::uint8_t mode = in.byte();
    powerLogDetails = (mode & 0x80) != 0;

    TBluetoothLEPowerDecoder d;
    d.resetDecoder();
    d.useFitnessMachine = (mode & 0x01) != 0;
    d.useFitnessMachineForRPM = (mode & 0x02) != 0;
    d.useCSPForRPM = (mode & 0x04) != 0;
    d.isRower = (mode & 0x08) != 0;
    d.isSwim = (mode & 0x10) != 0;
    d.isRun = (mode & 0x20) != 0;
    d.isBkool = (mode & 0x40) != 0;
    // The speed fix is set only when the next byte's low bit is set, and it then comes from a
    // third byte: 0 to 255 gives 0.0 to 2.55.
    if (in.byte() & 1) d.speedFix = in.byte() / 100.0;
    d.getSensorLocation(in.byte());

    while (!in.empty()) {
        clock.advanceMs(in.u16());
        const TDateTime now = clock.now();
        const ble::Bytes n = in.notification();
        // Every reader gets the same notification with the same time, so each one meets bytes laid
        // out for the others; getRPM runs with both flag values.
        d.getWatt(now, n);
        d.getBalance(n);
        d.getRPM(now, n, false);
        d.getRPM(now, n, true);
        d.getRPMForCSP(n);
        d.getBPM(n);
        d.getBPMForTreadmill(n);
        d.getClimbForTreadmill(n);
        d.getSpeedForTreadmill(now, n);
        d.getSpeedForRower(now, n);
        d.getTotalDistanceForRower(n);
        d.getInstaneousPaceForRower(n);
    }
    return 0;
}
