/*
 * Keeps one process-wide TSystemCritical behind a mutex. Turning IsCritical on or off asks a
 * platform KeepAwake, created on first need, to inhibit or release sleep. Failures are logged and
 * never thrown. systemCritical() is null before initSystemCritical and after
 * finalizeSystemCritical, which moves the guard out under the lock and switches it off only after
 * unlocking.
 */
#include "core/SystemCriticalUtils.h"

#include <mutex>
#include <string>

#include "core/MyLog.h"
#include "platform/KeepAwake.h"

namespace {

const char* const kApplication = "Pedalzon";
const char* const kReason = "Training in progress";

std::mutex gGuardMutex;
std::unique_ptr<TSystemCritical> gGuard;

}  // namespace

TSystemCritical::TSystemCritical() = default;

TSystemCritical::~TSystemCritical() {
    if (FIsCritical && keepAwake) {
        const std::string failure = keepAwake->release();
        if (!failure.empty()) mlog::info("SystemCritical: " + failure);
    }
}

void TSystemCritical::setIsCritical(bool value) {
    if (value == FIsCritical) return;
    FIsCritical = value;
    apply(value);
}

void TSystemCritical::apply(bool on) {
    try {
        // Created on the first change, so a guard that is never made critical never calls the
        // platform.
        if (!keepAwake) keepAwake = std::make_unique<platform::KeepAwake>();
        const std::string failure = on ? keepAwake->inhibit(kApplication, kReason) : keepAwake->release();
        if (!failure.empty()) mlog::info("SystemCritical: " + failure);
    } catch (const std::exception& e) {
        mlog::exception("SystemCritical", e);
    }
}

namespace core {

void initSystemCritical(std::unique_ptr<TSystemCritical> guard) {
    std::lock_guard<std::mutex> lock(gGuardMutex);
    gGuard = guard ? std::move(guard) : std::make_unique<TSystemCritical>();
}

TSystemCritical* systemCritical() {
    std::lock_guard<std::mutex> lock(gGuardMutex);
    return gGuard.get();
}

void finalizeSystemCritical() {
    std::unique_ptr<TSystemCritical> guard;
    {
        std::lock_guard<std::mutex> lock(gGuardMutex);
        // Moved out so that the release and the destruction run without the mutex held.
        guard = std::move(gGuard);
    }
    if (guard) guard->setIsCritical(false);
}

}  // namespace core
