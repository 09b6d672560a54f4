#pragma once
// Helpers of the TCX and GPX export tests: value entries by hand, the UTC
// difference, reading the written lines and XML checks.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "ride/Training.h"
#include "tests/ride/GpsbabelRun.h"
#include "tests/support/TestSupport.h"

namespace exporttest {

using testsupport::ZuluGuard;

inline constexpr double kMs = 1.0 / 86400000.0;

// One merged value entry (or a pause or target entry) of a lap.
struct Entry {
    std::int32_t ms = 0;
    std::int32_t msEnd = 0;
    std::int32_t watt = -1;
    std::int32_t rpm = -1;
    std::int32_t bpm = -1;
    double distance = -1;
    bool pause = false;
    bool target = false;
};

inline void addEntry(TLap& lap, const Entry& e) {
    auto v = std::make_unique<TTrainingValue>();
    v->milliseconds = e.ms;
    v->millisecondsEnd = e.msEnd;
    v->watt = e.watt;
    v->rpm = e.rpm;
    v->bpm = e.bpm;
    v->distance = e.distance;
    v->isPause = e.pause;
    v->isTarget = e.target;
    v->toDisplay = true;
    v->reason = e.target ? "Target" : (e.pause ? "PauseStart" : "Time");
    lap.trainingValueList->add(v.release());
}

// A riding entry of one second ending at `msEnd`.
inline Entry riding(std::int32_t msEnd, std::int32_t watt, double distance, std::int32_t rpm = 90,
                    std::int32_t bpm = 130) {
    return Entry{msEnd - 1000, msEnd, watt, rpm, bpm, distance, false, false};
}

inline Entry paused(std::int32_t msEnd, std::int32_t bpm = 110) {
    return Entry{msEnd - 1000, msEnd, -1, -1, bpm, 0, true, false};
}

// A ride of the bike with an empty first lap, started at `started`.
inline std::unique_ptr<TTraining> emptyRide(TDateTime started, const std::string& riderName = "Eva") {
    auto ride = std::make_unique<TTraining>("{rider}", riderName, "", "", "", "", "Free ride", 185, 250, 700,
                                            172, nullptr, true, nullptr);
    ride->started = started;
    ride->myFormatSettings = core::fileFormatSettings();
    return ride;
}

// Appends a lap that began at ride time `startedMs` and lasted `durationMs`.
inline TLap& addLap(TTraining& ride, std::int64_t startedMs, std::int64_t durationMs) {
    auto* lap = new TLap(0, startedMs);
    lap->durationBrutto = durationMs;
    ride.lapList->add(lap);
    ride.currentLap = lap;
    return *lap;
}

// The file's lines, after checking the byte-order mark and the CR LF line ends.
inline std::vector<std::string> crlfLines(const std::string& path) {
    const std::string bytes = testsupport::readFile(path);
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u) << path << " has no byte-order mark";
    EXPECT_GE(bytes.size(), 2u);
    if (bytes.size() >= 2) {
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << "the last line ends in CR LF";
    }
    std::vector<std::string> lines;
    std::size_t from = 3;
    while (from < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", from);
        const std::string line = bytes.substr(from, end == std::string::npos ? std::string::npos : end - from);
        EXPECT_EQ(line.find('\n'), std::string::npos) << "a line break without CR in: " << line;
        lines.push_back(line);
        if (end == std::string::npos) break;
        from = end + 2;
    }
    return lines;
}

// Parses the file with pugixml; fails the test when it is not well-formed.
inline std::unique_ptr<pugi::xml_document> parseXml(const std::string& path) {
    auto doc = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result result = doc->load_file(path.c_str());
    EXPECT_TRUE(result) << path << ": " << result.description() << " at " << result.offset;
    return doc;
}

// Checks well-formedness with xmllint too, when it is installed.
inline void expectXmllintAccepts(const std::string& path) {
    const auto xmllint = gpsbabelrun::findOnPath("xmllint");
    if (!xmllint) return;
    EXPECT_EQ(gpsbabelrun::runProgram({*xmllint, "--noout", path}), 0) << path;
}

}  // namespace exporttest
