#pragma once
// Reads up to eight ANT+ heart-rate straps through the receiver library and
// hands each of the two riders the newest heart rate of its strap.
//
// A polling thread reads the library once a second. A rider's strap is bound
// by its exact device number ("ANT+ 12345" binds strap 12345 only). Closing
// stops and joins the polling thread before the library is closed.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/Clock.h"
#include "platform/AntPlusLibrary.h"

class TAntPlusConnector {
public:
    static constexpr int kSlots = platform::AntPlusLibrary::kSlots;
    // Setting that names the receiver library, and its default.
    static constexpr const char* kLibrarySetting = "AntPlusLibrary";

    // Loads the receiver library; a missing one is logged once and leaves ANT+ off.
    explicit TAntPlusConnector(const std::string& libraryName = platform::AntPlusLibrary::kDefaultName);
    ~TAntPlusConnector();
    TAntPlusConnector(const TAntPlusConnector&) = delete;
    TAntPlusConnector& operator=(const TAntPlusConnector&) = delete;

    bool isLibraryLoaded() const { return library_->isLoaded(); }

    bool startOrResetAntPlus();
    bool initAntPlusConnector();
    bool resetAntPlusConnector();
    bool startAntPlusThread();
    bool closeAntPlusConnector();

    bool setHRMRider1ID(const std::string& value);
    bool setHRMRider2ID(const std::string& value);
    bool hasHRMRider1ID() const;
    bool hasHRMRider2ID() const;
    bool hasHRMRider1Index() const;
    bool hasHRMRider2Index() const;
    bool isHRMRider1Connected() const;
    bool isHRMRider2Connected() const;
    // Heart rate when a new beat came since the last call; -1 no strap bound,
    // -2 no new beat.
    std::int16_t getHRMRider1();
    std::int16_t getHRMRider2();
    TDateTime getHRMRiderLastBeat1() const;
    TDateTime getHRMRiderLastBeat2() const;
    void switchDevices();

    // One polling round (the polling thread runs these one after the other).
    void pollRound();

    std::string getHRMRider1ID() const;
    std::string getHRMRider2ID() const;
    std::int16_t getHRMRider1Index() const;
    std::int16_t getHRMRider2Index() const;

    // Written by the polling thread, read by any thread.
    std::atomic<std::int16_t> hrmCount{0};
    std::array<std::atomic<std::uint8_t>, kSlots> hrmValue{};
    std::array<std::atomic<std::int16_t>, kSlots> hrmBeatCount{};
    std::array<std::atomic<TDateTime>, kSlots> hrmLastBeat{};
    std::array<std::atomic<std::uint16_t>, kSlots> hrmID{};
    std::atomic<std::int32_t> rqCount{0};
    std::atomic<bool> isRunning{false};
    std::atomic<bool> isStopped{false};
    std::atomic<bool> isInitialised{false};
    std::atomic<bool> hasHRMRiderID{false};
    std::atomic<TDateTime> lastInit{0};
    // Set and cleared by the main window while it searches a rider's strap.
    std::atomic<bool> searchHRM1{false};
    std::atomic<bool> searchHRM2{false};
    // Pause between two polling rounds.
    std::atomic<int> pollIntervalMs{1000};

private:
    struct Rider {
        std::string id;
        std::int16_t index = -1;
        std::int16_t lastBeatCount = 0;
    };

    void initValues();
    void stopThread();
    void threadLoop();
    bool setRiderID(Rider& rider, const Rider& other, const std::string& value);
    std::int16_t getRider(Rider& rider);
    bool isConnected(const Rider& rider) const;
    TDateTime lastBeatOf(const Rider& rider) const;
    // Slot whose strap the identifier names, among the first `count`; -1 for none.
    std::int16_t matchSlot(const std::string& id, int count) const;

    std::unique_ptr<platform::AntPlusLibrary> library_;
    std::mutex libraryMutex_;  // one library call at a time
    mutable std::mutex riderMutex_;
    Rider rider1_;
    Rider rider2_;
    std::mutex waitMutex_;
    std::condition_variable waitCondition_;
    std::thread thread_;
};
