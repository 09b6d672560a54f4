#pragma once
// Bluetooth LE central on the system's BlueZ stack. Its Qt objects live on a
// thread of their own with its own event loop; events are delivered by a
// separate event thread.

#include <memory>

#include "platform/ble/Central.h"

namespace ble {

std::unique_ptr<Central> makeBluez();

}  // namespace ble
