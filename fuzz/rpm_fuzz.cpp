// Feeds sequences of notifications to the cadence/speed decoder and its
// special-sensor decoders.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Clock.h"
#include "fuzz/FuzzInput.h"
#include "sensors/BluetoothLERPM.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static core::FakeClock clock;
    fuzz::Input in(data, size);
    // Bit 7 of the first byte turns on detailed logging; bits 0 to 2 set the sensor-kind flags and
    // gear switching, and bit 3 the ignoreLast flag passed to every gear read.
    const std::uint8_t mode = in.byte();
    rpmLogDetails = (mode & 0x80) != 0;

    TBluetoothLERPMDecoder d;
    d.resetDecoder();
    d.isTrainRedSensor = (mode & 0x01) != 0;
    d.isMoxySensor = (mode & 0x02) != 0;
    d.switchGear = (mode & 0x04) != 0;
    const bool ignoreLast = (mode & 0x08) != 0;
    // Wheel-size text of the slot.
    const ble::Bytes wheelText = in.notification();
    // The wheel text is taken whole from the input's first notification, so any length and any
    // bytes reach setWheel.
    d.setWheel(std::string(wheelText.begin(), wheelText.end()));
    TBluetoothLERPMDecoder::getSensorLocation(static_cast<std::int8_t>(in.byte()));

    while (!in.empty()) {
        clock.advanceMs(in.u16());
        const TDateTime now = clock.now();
        const ble::Bytes n = in.notification();
        // All seven readers get each notification, whatever sensor kind the flags chose, so each
        // meets bytes laid out for the others.
        d.getRPM(n);
        d.getSpeed(n);
        d.getCore(n);
        d.getShimanoGear(n, ignoreLast);
        d.getShimanoAction(n);
        d.getZwiftClick(now, n);
        d.getMuscleOxygen(n);
    }
    return 0;
}
