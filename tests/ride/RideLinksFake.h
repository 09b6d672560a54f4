/*
 * Test doubles for a ride's trainer and power-sensor links, plus helpers that make a ride and
 * shift times. RecordingTrainer appends one text line to commands for each command it receives, so
 * a test can compare the exact order of commands sent. It keeps the last watt, PML watt,
 * resistance and level in plain fields, which its getters return. FakePowerSensor only stores the
 * speed time and the rower and swim flags that it reports back.
 */
#pragma once
// Recording trainer and power-sensor links for ride tests, and a small ride maker.

#include <memory>
#include <string>
#include <vector>

#include "ride/Training.h"

class RecordingTrainer : public TRideTrainerLink {
public:
    void start() override { commands.push_back("start"); }
    void stop() override { commands.push_back("stop"); }
    void pause() override { commands.push_back("pause"); }
    void resume() override { commands.push_back("resume"); }
    void reset() override { commands.push_back("reset"); }
    // pml always takes the new value, but watt only changes when the call is not a PML call. A
    // simulated call adds " sim" to the recorded line.
    void setWatt(std::int32_t w, bool, bool isPml, bool, bool, bool sim) override {
        commands.push_back("setWatt " + std::to_string(w) + (sim ? " sim" : ""));
        pml = w;
        if (!isPml) watt = w;
    }
    void setResistance(std::int32_t p10, bool, bool sim) override {
        commands.push_back("setResistance " + std::to_string(p10) + (sim ? " sim" : ""));
        resistance = p10;
    }
    // Only pml changes here, so currentWatt keeps whatever the last non-PML setWatt stored.
    void renewWatt(std::int32_t v, bool isPml) override {
        commands.push_back("renewWatt " + std::to_string(v) + (isPml ? " pml" : ""));
        pml = v;
    }
    void calcLevelResistanceForWatt(std::int32_t w) override {
        commands.push_back("calcLevel " + std::to_string(w));
    }
    std::int32_t currentWatt() const override { return watt; }
    void setCurrentWatt(std::int32_t v) override { watt = v; }
    std::int32_t pmlWatt() const override { return pml; }
    std::int32_t currentResistance() const override { return resistance; }
    bool inWattMode() const override { return wattMode; }
    bool useLevelResistanceERG() const override { return levelERG; }
    std::int32_t levelResistance() const override { return level; }
    void setLevelResistance(std::int32_t v) override { level = v; }

    // The field values below are what the getters return until some command changes them.
    std::vector<std::string> commands;
    std::int32_t watt = -1;
    std::int32_t pml = -1;
    std::int32_t resistance = -990;
    std::int32_t level = -1;
    bool wattMode = false;
    bool levelERG = false;
};

class FakePowerSensor : public TRidePowerLink {
public:
    TDateTime lastSpeedTimeExt() const override { return lastSpeedTime; }
    void setLastSpeedTimeExt(TDateTime v) override { lastSpeedTime = v; }
    bool isRower() const override { return rower; }
    bool isSwim() const override { return swim; }

    TDateTime lastSpeedTime = 0;
    bool rower = false;
    bool swim = false;
};

// A run ride clears isBike as well, so the two sport flags never both read true.
inline std::unique_ptr<TTraining> makeRide(bool run = false) {
    auto ride = std::make_unique<TTraining>("r1", "Rider", "", "", "", "", "", 0, 0, 700, 1800, nullptr, true,
                                            nullptr);
    if (run) {
        ride->isRun = true;
        ride->isBike = false;
    }
    return ride;
}

// There are 86,400,000 ms in a day, so addMs(t, 1500) adds 1500 / 86400000 of a day.
constexpr double kTestMsPerDay = 86400000.0;
inline TDateTime addMs(TDateTime t, double ms) { return t + ms / kTestMsPerDay; }
