#pragma once
// Named timing statistics collected while the program runs, rendered as a
// fixed-width text table for the log. All operations may be called from any
// thread.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"

// One statistic.
class TPerformanceEntry {
public:
    explicit TPerformanceEntry(std::string pname) : name(std::move(pname)) {}

    // Records one duration in milliseconds.
    void add(std::int64_t duration);

    std::string name;
    std::int64_t millisecondsSum = 0;
    std::int64_t millisecondsMax = 0;
    std::int64_t counter = 0;
};

class TPerformanceInfo {
public:
    // Sets startTime to now.
    TPerformanceInfo();
    TPerformanceInfo(const TPerformanceInfo&) = delete;
    TPerformanceInfo& operator=(const TPerformanceInfo&) = delete;

    // Records the whole milliseconds between the two times under `name`.
    void addEntry(const std::string& name, TDateTime beginTime, TDateTime endTime);
    void addEntryDur(const std::string& name, std::int32_t duration);
    void addToolTimerTime(TDateTime beginTime, TDateTime endTime);
    void addToolTimerDiff(TDateTime beginTime, TDateTime endTime);
    void addToolTimerTimeDur(std::int32_t duration);
    void addToolTimerDiffDur(std::int32_t duration);
    // Drops the statistic of that name, when there is one.
    void removeEntry(const std::string& name);

    // Appends the current time ("hh:mm:ss.zzz"), a blank and `text` to the notes.
    void addSendLogsEntry(const std::string& text);
    // The time-stamped notes; takeSendLogsInfo also empties them.
    std::vector<std::string> getSendLogsInfo() const;
    std::vector<std::string> takeSendLogsInfo();
    // Appends an extra line to the next report.
    void addString(const std::string& line);

    // The report (lines separated by CR LF); numbers use the caller's separators.
    std::string getOutput(const TFormatSettings& callerFormatSettings);

    TDateTime startTime() const { return startTime_; }
    // The previous tool timer tick; 0 at start.
    TDateTime lastTimerToolTimer() const;
    void setLastTimerToolTimer(TDateTime value);
    // A copy of the statistic, or one with zero values under that name when absent.
    TPerformanceEntry entry(const std::string& name) const;
    TPerformanceEntry toolTimerTime() const;
    TPerformanceEntry toolTimerDiff() const;
    const TFormatSettings& formatSettings() const { return myFormatSettings; }

    // Whole milliseconds between two times, each taken to the nearest millisecond.
    static std::int64_t millisecondsBetween(TDateTime a, TDateTime b);

private:
    struct Utf16Less {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    mutable std::mutex mutex_;
    TDateTime startTime_;
    TDateTime lastTimerToolTimer_ = 0;
    std::map<std::string, TPerformanceEntry, Utf16Less> performanceList;
    TPerformanceEntry toolTimerDiff_{"toolTimerDiff"};
    TPerformanceEntry toolTimerTime_{"toolTimerTime"};
    std::vector<std::string> addStrings;
    std::vector<std::string> addSendLogsInfo;
    TFormatSettings myFormatSettings;
};
