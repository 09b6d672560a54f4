#pragma once
// TSystemCritical: keeps the computer and its display awake while a ride needs
// the screen.

#include <memory>

namespace platform {
class KeepAwake;
}

class TSystemCritical {
public:
    // IsCritical false; the system is not called.
    TSystemCritical();
    // Clears a request still held.
    virtual ~TSystemCritical();
    TSystemCritical(const TSystemCritical&) = delete;
    TSystemCritical& operator=(const TSystemCritical&) = delete;

    bool getIsCritical() const { return FIsCritical; }
    // A new value is stored and applied; the current value again does nothing.
    void setIsCritical(bool value);

protected:
    // Tells the system the new state. A failure is logged as one line; the
    // program goes on.
    virtual void apply(bool on);

private:
    bool FIsCritical = false;
    std::unique_ptr<platform::KeepAwake> keepAwake;
};

namespace core {

// The program's one guard. initSystemCritical creates it at start-up (a plain
// TSystemCritical unless one is given); finalizeSystemCritical sets IsCritical
// false and frees it. systemCritical() is null outside that span.
void initSystemCritical(std::unique_ptr<TSystemCritical> guard = nullptr);
TSystemCritical* systemCritical();
void finalizeSystemCritical();

}  // namespace core
