/*
 * Keeps named timing statistics behind one mutex and renders them as a table with CR LF between
 * lines. Each add method first turns a pair of times into milliseconds, then takes the lock and
 * updates either an entry of the name-keyed map, created on first use, or one of the two
 * tool-timer entries. getOutput writes the time since construction, the header, the tool-timer
 * rows, the map rows in UTF-16 order and then the extra lines, which it clears. The time-stamped
 * notes are a separate list, read with getSendLogsInfo or takeSendLogsInfo.
 */
#include "core/PerformanceInfo.h"

#include <cmath>
#include <cstdlib>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "core/Utf16.h"

namespace {

const char* const kCrLf = "\r\n";

// Rounded to four decimals, halves to even.
double roundTo4(double value) { return std::nearbyint(value * 10000.0) / 10000.0; }

// One table row; the widths given to minLength match the header columns. Average: a sum of 10 over
// 3 calls gives 3.3333, shown with one decimal. Share: 250 ms of an overall 1000 ms gives 25,
// shown with two decimals.
std::string row(const TPerformanceEntry& e, std::int64_t overall, const TFormatSettings& fs) {
    using TStringUtils::IntToStrFormated;
    using TStringUtils::minLength;
    // A zero counter or a zero overall time gives 0 rather than a division by zero.
    const double average = e.counter > 0 ? roundTo4(static_cast<double>(e.millisecondsSum) / e.counter) : 0.0;
    const double share =
        overall != 0 ? roundTo4(static_cast<double>(e.millisecondsSum) * 100.0 / static_cast<double>(overall))
                     : 0.0;
    return "  " + minLength(IntToStrFormated(e.counter), 10) +
           minLength(IntToStrFormated(e.millisecondsSum), 15) +
           minLength(core::floatToStrNumber(average, 15, 1, fs), 14) +
           minLength(IntToStrFormated(e.millisecondsMax), 10) +
           minLength(core::floatToStrNumber(share, 15, 2, fs), 6) + "  " + e.name;
}

}  // namespace

// The maximum starts at 0, so it stays 0 until a positive duration is recorded.
void TPerformanceEntry::add(std::int64_t duration) {
    ++counter;
    millisecondsSum += duration;
    if (duration > millisecondsMax) millisecondsMax = duration;
}

// Orders the map, and so the report rows, by UTF-16 code units rather than by bytes.
bool TPerformanceInfo::Utf16Less::operator()(const std::string& a, const std::string& b) const {
    return core::utf16Compare(a, b) < 0;
}

// Copies the user's settings but fixes the separators and time formats, so note stamps read like
// "hh:mm:ss.zzz" whatever the user's settings are.
TPerformanceInfo::TPerformanceInfo() : startTime_(core::Clock::now()) {
    myFormatSettings = core::userFormatSettings();
    myFormatSettings.dateSeparator = "-";
    myFormatSettings.timeSeparator = ":";
    myFormatSettings.shortTimeFormat = "hh:mm:ss.zzz";
    myFormatSettings.longTimeFormat = "hh:mm:ss.zzz";
}

// Each time is rounded to whole milliseconds before subtracting, and the difference is taken as
// absolute, so argument order does not matter: half a day and half a day plus one second give
// 43200000 and 43201000, thus 1000.
std::int64_t TPerformanceInfo::millisecondsBetween(TDateTime a, TDateTime b) {
    const auto ms = [](TDateTime t) { return std::llround(t * core::kMSecsPerDay); };
    return std::llabs(ms(b) - ms(a));
}

void TPerformanceInfo::addEntry(const std::string& name, TDateTime beginTime, TDateTime endTime) {
    const std::int64_t duration = millisecondsBetween(beginTime, endTime);
    std::lock_guard<std::mutex> lock(mutex_);
    // try_emplace builds the entry from the name only when it is absent, so an existing statistic
    // keeps its totals.
    performanceList.try_emplace(name, name).first->second.add(duration);
}

void TPerformanceInfo::addEntryDur(const std::string& name, std::int32_t duration) {
    std::lock_guard<std::mutex> lock(mutex_);
    performanceList.try_emplace(name, name).first->second.add(duration);
}

void TPerformanceInfo::addToolTimerTime(TDateTime beginTime, TDateTime endTime) {
    const std::int64_t duration = millisecondsBetween(beginTime, endTime);
    std::lock_guard<std::mutex> lock(mutex_);
    toolTimerTime_.add(duration);
}

void TPerformanceInfo::addToolTimerDiff(TDateTime beginTime, TDateTime endTime) {
    const std::int64_t duration = millisecondsBetween(beginTime, endTime);
    std::lock_guard<std::mutex> lock(mutex_);
    toolTimerDiff_.add(duration);
}

void TPerformanceInfo::addToolTimerTimeDur(std::int32_t duration) {
    std::lock_guard<std::mutex> lock(mutex_);
    toolTimerTime_.add(duration);
}

void TPerformanceInfo::addToolTimerDiffDur(std::int32_t duration) {
    std::lock_guard<std::mutex> lock(mutex_);
    toolTimerDiff_.add(duration);
}

void TPerformanceInfo::removeEntry(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    performanceList.erase(name);
}

void TPerformanceInfo::addSendLogsEntry(const std::string& text) {
    // The stamp is formatted before locking; myFormatSettings is only written by the constructor.
    const std::string stamp =
        core::formatDateTime(myFormatSettings.longTimeFormat, core::Clock::now(), myFormatSettings);
    std::lock_guard<std::mutex> lock(mutex_);
    addSendLogsInfo.push_back(stamp + " " + text);
}

std::vector<std::string> TPerformanceInfo::getSendLogsInfo() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return addSendLogsInfo;
}

std::vector<std::string> TPerformanceInfo::takeSendLogsInfo() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> notes;
    // Swapping under the lock hands over every note so far; notes added afterwards start a fresh
    // list.
    notes.swap(addSendLogsInfo);
    return notes;
}

void TPerformanceInfo::addString(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    addStrings.push_back(line);
}

TDateTime TPerformanceInfo::lastTimerToolTimer() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastTimerToolTimer_;
}

void TPerformanceInfo::setLastTimerToolTimer(TDateTime value) {
    std::lock_guard<std::mutex> lock(mutex_);
    lastTimerToolTimer_ = value;
}

TPerformanceEntry TPerformanceInfo::entry(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = performanceList.find(name);
    // An absent name gives a zeroed copy without adding it to the map.
    return it != performanceList.end() ? it->second : TPerformanceEntry(name);
}

TPerformanceEntry TPerformanceInfo::toolTimerTime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return toolTimerTime_;
}

TPerformanceEntry TPerformanceInfo::toolTimerDiff() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return toolTimerDiff_;
}

std::string TPerformanceInfo::getOutput(const TFormatSettings& callerFormatSettings) {
    const std::int64_t overall = millisecondsBetween(startTime_, core::Clock::now());
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out = "Performance-Info: Overall-Time " + TStringUtils::IntToStrFormated(overall) + "ms";
    // The header and dash line appear only when named statistics exist; tool-timer rows are
    // written even without them.
    if (!performanceList.empty()) {
        out += kCrLf;
        out += "     Counter       Time-Sum  Time-Average  Time-Max     %  Name";
        out += kCrLf;
        out += std::string(78, '-');
    }
    if (toolTimerTime_.counter > 0) out += kCrLf + row(toolTimerTime_, overall, callerFormatSettings);
    if (toolTimerDiff_.counter > 0) out += kCrLf + row(toolTimerDiff_, overall, callerFormatSettings);
    for (const auto& [name, e] : performanceList) out += kCrLf + row(e, overall, callerFormatSettings);
    if (!addStrings.empty()) {
        out += kCrLf;
        for (const std::string& line : addStrings) out += kCrLf + line;
        // Cleared, so each extra line appears in one report only.
        addStrings.clear();
    }
    return out;
}
