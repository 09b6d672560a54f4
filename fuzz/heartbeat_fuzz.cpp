// Feeds heart-rate measurements to the heart-rate decoder.

#include <cstddef>
#include <cstdint>

#include "core/Clock.h"
#include "fuzz/FuzzInput.h"
#include "sensors/BluetoothLEHeartbeat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static core::FakeClock clock;
    fuzz::Input in(data, size);
    // The first byte's low bit turns on detailed logging, so the decoder's log paths are run too.
    heartbeatLogDetails = (in.byte() & 1) != 0;
    TBluetoothLEHeartbeatDecoder d;
    TBluetoothLEHeartbeatDecoder::getSensorLocation(static_cast<std::int8_t>(in.byte()));
    while (!in.empty()) {
        clock.advanceMs(in.u16());
        const ble::Bytes n = in.notification();
        // GetFlags takes only the flags byte, and an empty notification has none to give.
        if (!n.empty()) d.GetFlags(n[0]);
        d.getHeartRate(n);
    }
    return 0;
}
