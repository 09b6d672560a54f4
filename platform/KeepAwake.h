#pragma once
// Keeps the display and the system awake through the desktop's screen-saver
// service (org.freedesktop.ScreenSaver on the session bus).

#include <cstdint>
#include <string>

namespace platform {

class KeepAwake {
public:
    KeepAwake() = default;
    // Releases a request still held.
    ~KeepAwake();
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;

    // Asks the desktop to stay awake. Returns the empty text on success, else a
    // one-line reason (no session bus, no screen-saver service, call failed).
    // A second call while a request is held does nothing.
    std::string inhibit(const std::string& application, const std::string& reason);
    // Withdraws the request; same result convention. Nothing to do gives "".
    std::string release();

    bool active() const { return active_; }

    // Bus to use instead of the session bus, by D-Bus address; empty for the session bus.
    static void useBusAddress(const std::string& address);

private:
    bool active_ = false;
    std::uint32_t cookie_ = 0;
};

}  // namespace platform
