/*
 * Reads ANT+ heart-rate straps through a receiver library and ties up to two riders to strap
 * slots. A background thread polls the library every pollIntervalMs. Each round copies every
 * slot's strap number, beat count and rate into the hrm arrays, zeroes a rate whose beats stopped,
 * and matches riders whose index is -1 to a slot by strap number. Rider state is guarded by
 * riderMutex_ and library calls by libraryMutex_. startOrResetAntPlus initialises and starts the
 * thread, and closeAntPlusConnector stops the thread before closing the library.
 */
#include "sensors/AntPlusConnector.h"

#include <chrono>
#include <cmath>
#include <exception>

#include "core/MyLog.h"
#include "sensors/Device.h"

namespace {

// This prefix is stripped from an identifier before its digits are read.
constexpr std::string_view kAntPlusPrefix = "ANT+ ";

// Whole seconds between two date-times, truncated.
std::int64_t wholeSecondsBetween(TDateTime a, TDateTime b) {
    // The difference is in days. Times 86400000 gives ms, which are rounded and then divided down
    // to whole seconds, so 10.9 s gives 10.
    const double ms = std::fabs(a - b) * 86400000.0;
    return static_cast<std::int64_t>(std::llround(ms)) / 1000;
}

std::string boolText(bool value) { return value ? "true" : "false"; }

// The strap number an identifier names ("ANT+ 12345", decorated or bare
// digits); none when it names no number.
std::optional<std::uint32_t> strapNumber(const std::string& id) {
    std::string text = TDeviceList::parseDeviceIdentifier(id);
    if (text.rfind(kAntPlusPrefix, 0) == 0) text.erase(0, kAntPlusPrefix.size());
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // At most nine digits, so value*10 stays within uint32. Example: "ANT+ 12345 " gives 12345,
    // and "12a" gives none.
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

}  // namespace

TAntPlusConnector::TAntPlusConnector(const std::string& libraryName)
    : library_(std::make_unique<platform::AntPlusLibrary>(libraryName)) {
    // Strap numbers and beat times are zeroed only here. initValues leaves them alone, so they
    // survive a close.
    for (auto& t : hrmLastBeat) t = 0;
    for (auto& id : hrmID) id = 0;
    initValues();
    // A missing library does not throw; it is logged, and a later init returns false.
    if (!library_->isLoaded())
        mlog::connectionsInfo("ANT+ off, receiver library not available: " + library_->loadError(), true);
}

TAntPlusConnector::~TAntPlusConnector() {
    stopThread();
    // stopThread runs first, so the polling thread makes no library call while the library closes.
    if (isInitialised) {
        try {
            std::lock_guard lock(libraryMutex_);
            library_->closeANTplus();
        } catch (const std::exception& e) {
            mlog::connectionsError(std::string("closeAntPlusConnector: ") + e.what(), true);
        }
    }
}

void TAntPlusConnector::initValues() {
    hrmCount = 0;
    for (auto& v : hrmValue) v = 0;
    // With -1 stored, the first beat count a poll reads, unless it is -1, counts as a new beat and
    // takes the rate.
    for (auto& b : hrmBeatCount) b = -1;
    {
        std::lock_guard lock(riderMutex_);
        rider1_.index = -1;
        rider2_.index = -1;
    }
    searchHRM1 = false;
    searchHRM2 = false;
    isStopped = false;
    isInitialised = false;
    hasHRMRiderID = false;
    rqCount = 0;
}

bool TAntPlusConnector::startOrResetAntPlus() {
    // On an initialised connector this resets the library instead, and the running thread is left
    // as it is.
    if (isInitialised) return resetAntPlusConnector();
    if (!initAntPlusConnector()) return false;
    return startAntPlusThread();
}

bool TAntPlusConnector::initAntPlusConnector() {
    if (isInitialised) return true;
    if (!library_->isLoaded()) return false;
    bool result = false;
    mlog::connectionsInfo("try to initANTplus", true);
    try {
        std::lock_guard lock(libraryMutex_);
        result = library_->initANTplus();
    } catch (const std::exception& e) {
        mlog::connectionsError(std::string("initAntPlus-Error: ") + e.what(), true);
        result = false;
    }
    mlog::connectionsInfo(result ? "initANTplus done" : "initANTplus not successful", true);
    {
        std::lock_guard lock(riderMutex_);
        rider1_.index = -1;
        rider2_.index = -1;
    }
    lastInit = core::Clock::now();
    // A failed init leaves isInitialised false, so startOrResetAntPlus starts no thread.
    isInitialised = result;
    return result;
}

bool TAntPlusConnector::resetAntPlusConnector() {
    bool result = false;
    try {
        mlog::connectionsInfo("try to resetANTplus", true);
        {
            std::lock_guard lock(libraryMutex_);
            result = library_->resetANTplus();
        }
        mlog::connectionsInfo("resetANTplus done", true);
        lastInit = core::Clock::now();
    } catch (const std::exception& e) {
        mlog::connectionsError(std::string("resetANTplusError: ") + e.what(), true);
        result = false;
    }
    std::lock_guard lock(riderMutex_);
    rider1_.index = -1;
    rider2_.index = -1;
    return result;
}

bool TAntPlusConnector::startAntPlusThread() {
    // An existing thread is kept, and the result is true either way.
    if (thread_.joinable()) return true;
    isRunning = true;
    thread_ = std::thread([this] { threadLoop(); });
    return true;
}

void TAntPlusConnector::stopThread() {
    if (!thread_.joinable()) return;
    {
        // isRunning is cleared under waitMutex_, so the thread cannot check the predicate, miss
        // the notify and then sleep a full interval.
        std::lock_guard lock(waitMutex_);
        isRunning = false;
    }
    waitCondition_.notify_all();
    thread_.join();
}

bool TAntPlusConnector::closeAntPlusConnector() {
    if (!isInitialised) return false;
    stopThread();
    bool result = false;
    {
        std::lock_guard lock(libraryMutex_);
        result = library_->closeANTplus();
    }
    mlog::connectionsInfo("closeAntPlusConnector " + boolText(result), true);
    // initValues clears isInitialised, so a later startOrResetAntPlus initialises again and starts
    // a new thread.
    initValues();
    return result;
}

void TAntPlusConnector::threadLoop() {
    while (isRunning) {
        try {
            // An exception from one round is logged, and polling goes on with the next round.
            pollRound();
        } catch (const std::exception& e) {
            mlog::connectionsError(std::string("startAntPlusThread: ") + e.what(), true);
        }
        std::unique_lock lock(waitMutex_);
        // The interval is read again each round. The wait ends early as soon as stopThread clears
        // isRunning.
        waitCondition_.wait_for(lock, std::chrono::milliseconds(pollIntervalMs.load()),
                                [this] { return !isRunning; });
    }
    isStopped = true;
}

std::int16_t TAntPlusConnector::matchSlot(const std::string& id, int count) const {
    const auto number = strapNumber(id);
    if (!number) return -1;
    // Only the first count slots, at most kSlots, are searched, and the lowest matching slot wins.
    for (int n = 0; n < count && n < kSlots; ++n)
        if (hrmID[n] == *number) return static_cast<std::int16_t>(n);
    return -1;
}

void TAntPlusConnector::pollRound() {
    ++rqCount;
    bool needsMatching = false;
    {
        std::lock_guard lock(riderMutex_);
        // A rider with an id but no slot needs matching. This is decided once per round, before
        // the poll.
        needsMatching =
            (rider1_.index == -1 && !rider1_.id.empty()) || (rider2_.index == -1 && !rider2_.id.empty());
    }
    if (needsMatching) mlog::connectionsInfo("ANTPlusThread.isRunning", true);

    // The library lock is held through the rest of the round, matching included, so init, reset
    // and close wait for it.
    std::lock_guard libraryLock(libraryMutex_);
    const int count = library_->getHRMCount();
    hrmCount = static_cast<std::int16_t>(count);
    for (int n = 0; n < count && n < kSlots; ++n) {
        hrmID[n] = library_->getHRMID(n);
        const std::int16_t beatCount = library_->getHRMBeatCount(n);
        const TDateTime now = core::Clock::now();
        // An unchanged beat count means no new beat, and after more than 10 whole seconds without
        // one the rate drops to 0. A changed count takes the library's rate and stamps the time.
        if (beatCount == hrmBeatCount[n]) {
            if (wholeSecondsBetween(now, hrmLastBeat[n]) > 10) hrmValue[n] = 0;
        } else {
            hrmValue[n] = library_->getHRMValue(n);
            hrmBeatCount[n] = beatCount;
            hrmLastBeat[n] = now;
        }
    }

    if (!needsMatching) return;
    std::lock_guard lock(riderMutex_);
    mlog::connectionsInfo("Check for ANT+-IDs " + rider1_.id + " | " + std::to_string(rider1_.index) + "/" +
                              rider2_.id + " | " + std::to_string(rider2_.index) + "/" +
                              std::to_string(count),
                          true);
    for (int n = 0; n < count && n < kSlots; ++n) {
        mlog::connectionsInfo("Check " + std::to_string(hrmID[n].load()), true);
        // A matched rider is skipped in later checks, so each rider takes the first slot whose
        // strap number fits.
        for (Rider* rider : {&rider1_, &rider2_}) {
            if (rider->index != -1 || rider->id.empty()) continue;
            const auto number = strapNumber(rider->id);
            if (number && *number == hrmID[n]) {
                mlog::connectionsInfo("Matched", true);
                rider->index = static_cast<std::int16_t>(n);
            }
        }
    }
}

// A new id clears the rider's slot and beat count. An empty id returns true and clears
// hasHRMRiderID only when the other rider has no id either. Otherwise the result tells whether the
// strap is among the last polled slots; when it is not, the poll thread keeps trying.
bool TAntPlusConnector::setRiderID(Rider& rider, const Rider& other, const std::string& value) {
    rider.id = value;
    rider.index = -1;
    rider.lastBeatCount = -1;
    if (value.empty()) {
        if (other.id.empty()) hasHRMRiderID = false;
        return true;
    }
    hasHRMRiderID = true;
    rider.index = matchSlot(value, hrmCount);
    return rider.index >= 0;
}

bool TAntPlusConnector::setHRMRider1ID(const std::string& value) {
    std::lock_guard lock(riderMutex_);
    return setRiderID(rider1_, rider2_, value);
}

bool TAntPlusConnector::setHRMRider2ID(const std::string& value) {
    std::lock_guard lock(riderMutex_);
    return setRiderID(rider2_, rider1_, value);
}

bool TAntPlusConnector::hasHRMRider1ID() const {
    std::lock_guard lock(riderMutex_);
    return !rider1_.id.empty();
}

bool TAntPlusConnector::hasHRMRider2ID() const {
    std::lock_guard lock(riderMutex_);
    return !rider2_.id.empty();
}

bool TAntPlusConnector::hasHRMRider1Index() const { return getHRMRider1Index() >= 0; }
bool TAntPlusConnector::hasHRMRider2Index() const { return getHRMRider2Index() >= 0; }

std::string TAntPlusConnector::getHRMRider1ID() const {
    std::lock_guard lock(riderMutex_);
    return rider1_.id;
}

std::string TAntPlusConnector::getHRMRider2ID() const {
    std::lock_guard lock(riderMutex_);
    return rider2_.id;
}

std::int16_t TAntPlusConnector::getHRMRider1Index() const {
    std::lock_guard lock(riderMutex_);
    return rider1_.index;
}

std::int16_t TAntPlusConnector::getHRMRider2Index() const {
    std::lock_guard lock(riderMutex_);
    return rider2_.index;
}

bool TAntPlusConnector::isConnected(const Rider& rider) const {
    // A rider counts as connected only with a slot and a beat within the last 60 whole seconds.
    if (rider.index < 0 || rider.index >= kSlots) return false;
    return wholeSecondsBetween(core::Clock::now(), hrmLastBeat[rider.index]) < 60;
}

bool TAntPlusConnector::isHRMRider1Connected() const {
    std::lock_guard lock(riderMutex_);
    return isConnected(rider1_);
}

bool TAntPlusConnector::isHRMRider2Connected() const {
    std::lock_guard lock(riderMutex_);
    return isConnected(rider2_);
}

// Returns -1 without a slot and -2 when no new beat came since this rider's last call. Otherwise
// it returns the rate and records the beat count, so each beat is handed out once.
std::int16_t TAntPlusConnector::getRider(Rider& rider) {
    if (rider.index < 0 || rider.index >= kSlots) return -1;
    const std::int16_t beatCount = hrmBeatCount[rider.index];
    if (beatCount == rider.lastBeatCount) return -2;
    rider.lastBeatCount = beatCount;
    return hrmValue[rider.index];
}

std::int16_t TAntPlusConnector::getHRMRider1() {
    std::lock_guard lock(riderMutex_);
    return getRider(rider1_);
}

std::int16_t TAntPlusConnector::getHRMRider2() {
    std::lock_guard lock(riderMutex_);
    return getRider(rider2_);
}

TDateTime TAntPlusConnector::lastBeatOf(const Rider& rider) const {
    // 0 stands for a rider with no slot.
    if (rider.index < 0 || rider.index >= kSlots) return 0;
    return hrmLastBeat[rider.index];
}

TDateTime TAntPlusConnector::getHRMRiderLastBeat1() const {
    std::lock_guard lock(riderMutex_);
    return lastBeatOf(rider1_);
}

TDateTime TAntPlusConnector::getHRMRiderLastBeat2() const {
    std::lock_guard lock(riderMutex_);
    return lastBeatOf(rider2_);
}

// Exchanges the straps read as rider 1 and rider 2, together with their ids, indexes, last beat
// counts and search flags.
void TAntPlusConnector::switchDevices() {
    std::lock_guard lock(riderMutex_);
    std::swap(rider1_, rider2_);
    const bool search1 = searchHRM1;
    searchHRM1 = searchHRM2.load();
    searchHRM2 = search1;
}
