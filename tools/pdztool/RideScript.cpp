/*
 * Runs a ride script against real rides. Runner first reads the rider headers of all lines and
 * builds one ride per rider, wired to a trainer that records its commands and to a stub that holds
 * the speed clock. It then steps through the timed lines in order, moving a fake clock to each
 * line's time before acting. Control lines drive the ride, target lines set leg targets, and
 * sample lines feed sensor values, with merges and journal appends at intervals. A crash swaps the
 * ride for a blank one and keeps the journal text; the next resume rebuilds the ride from it.
 */
#include "tools/pdztool/RideScript.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string_view>

#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "core/IntegerUtils.h"
#include "core/Numbers.h"
#include "model/SpeedCalculator.h"
#include "ride/WorkoutInfo.h"

namespace ridescript {

namespace {

constexpr double kMsPerDay = 86400000.0;

// The script time and the trainer calls, shared by the run and its trainers
// (which outlive the run with the rides).
struct ScriptState {
    // step sets this before any command runs, so each call noted during a line carries that line's
    // time.
    std::int64_t nowMs = 0;
    std::vector<TrainerCall> calls;
};

// A trainer that takes every command at once and notes it with the script time.
class ScriptTrainer : public TRideTrainerLink {
public:
    // Every trainer gets the same state, so the calls of both riders land in one list in the order
    // they happened.
    ScriptTrainer(std::shared_ptr<ScriptState> state, std::int32_t rider)
        : state_(std::move(state)), rider_(rider) {}

    void start() override { note("start"); }
    void stop() override { note("stop"); }
    void pause() override { note("pause"); }
    void resume() override { note("resume"); }
    void reset() override { note("reset"); }
    // The second argument is ignored. pml_ follows every value, but watt_ follows only non-pml
    // values. Any non-sim call switches watt mode on.
    void setWatt(std::int32_t w, bool, bool isPml, bool isKeepAlive, bool isForce, bool sim) override {
        note("setWatt " + std::to_string(w) + (isPml ? " pml" : "") + (isKeepAlive ? " keepalive" : "") +
             (isForce ? " force" : "") + (sim ? " sim" : ""));
        pml_ = w;
        if (!isPml) watt_ = w;
        wattMode_ = !sim;
    }
    // A resistance command always leaves watt mode, whether simulated or not.
    void setResistance(std::int32_t p10, bool, bool sim) override {
        note("setResistance " + std::to_string(p10) + (sim ? " sim" : ""));
        resistance_ = p10;
        wattMode_ = false;
    }
    void renewWatt(std::int32_t v, bool isPml) override {
        note("renewWatt " + std::to_string(v) + (isPml ? " pml" : ""));
        pml_ = v;
        if (!isPml) watt_ = v;
    }
    // Only recorded; level_ changes only through setLevelResistance.
    void calcLevelResistanceForWatt(std::int32_t w) override { note("calcLevel " + std::to_string(w)); }
    std::int32_t currentWatt() const override { return watt_; }
    void setCurrentWatt(std::int32_t v) override { watt_ = v; }
    std::int32_t pmlWatt() const override { return pml_; }
    std::int32_t currentResistance() const override { return resistance_; }
    bool inWattMode() const override { return wattMode_; }
    bool useLevelResistanceERG() const override { return false; }
    std::int32_t levelResistance() const override { return level_; }
    void setLevelResistance(std::int32_t v) override { level_ = v; }

private:
    // Stamps the command with the shared script time and this trainer's rider number.
    void note(std::string command) { state_->calls.push_back({state_->nowMs, rider_, std::move(command)}); }

    std::shared_ptr<ScriptState> state_;
    std::int32_t rider_;
    std::int32_t watt_ = 0;
    std::int32_t pml_ = 0;
    std::int32_t resistance_ = 0;
    std::int32_t level_ = 0;
    bool wattMode_ = false;
};

// The speed sensor's clock of its last reading.
class ScriptPower : public TRidePowerLink {
public:
    TDateTime lastSpeedTimeExt() const override { return last_; }
    void setLastSpeedTimeExt(TDateTime v) override { last_ = v; }
    bool isRower() const override { return false; }
    bool isSwim() const override { return false; }

private:
    // 0 means no speed reading yet; addSample then gives the first sample 0 ms.
    TDateTime last_ = 0;
};

struct Rider {
    std::int32_t nr = 1;
    RiderSetup setup;
    std::unique_ptr<TTraining> ride;
    std::shared_ptr<ScriptTrainer> trainer;
    std::shared_ptr<ScriptPower> power;
    // Script time of the last merge, reset on start and restore, so the first merge comes one
    // interval after either.
    std::int64_t lastMergeMs = 0;
    std::int64_t lastJournalMs = 0;
    // Counts "target" lines, including those given while down; position uses it as the current leg
    // number.
    std::int32_t legs = 0;
    // Set by "crash": the journal as the program left it.
    bool down = false;
    // Taken at crash from the ride being dropped, because the blank replacement ride has no
    // journal of its own.
    std::string journalPath;
    std::vector<std::string> journalLines;
};

// Strips spaces, tabs and carriage returns, so lines from CRLF files also compare cleanly; an
// all-blank line gives an empty view.
std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The words of a line (a script line has a handful).
struct Words {
    // Views into the line passed in, which must outlive this object.
    std::array<std::string_view, 8> w{};
    std::size_t size = 0;
    // Set when a ninth word appears; scanning stops there, so size stays at 8.
    bool overflow = false;

    explicit Words(std::string_view line) {
        std::size_t at = 0;
        while (at < line.size()) {
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
            if (at >= line.size()) break;
            std::size_t end = at;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
            if (size == w.size()) {
                overflow = true;
                break;
            }
            w[size++] = line.substr(at, end - at);
            at = end;
        }
    }
    std::string_view operator[](std::size_t i) const { return w[i]; }
};

[[noreturn]] void failAt(std::size_t lineNo, const std::string& what) {
    throw ScriptError("line " + std::to_string(lineNo) + ": " + what);
}

// Rejects text that does not parse and also infinite or NaN results, so a header weight or speed
// is always finite.
double decimalAt(std::string_view text, std::size_t lineNo) {
    double v = 0;
    if (!core::tryStrToFloat(text, v, core::fileFormatSettings()) || !std::isfinite(v))
        failAt(lineNo, "not a number: " + std::string(text));
    return v;
}

// The line without its comment and its rider prefix; `rider` gets 1 or 2
// ("rider2" names rider 2 as well).
std::string_view lineBody(std::string_view raw, std::int32_t& rider) {
    // Cuts at the first "#" before trimming, so "100 watt 200 # note" reads as "100 watt 200".
    std::string_view line = trim(raw.substr(0, raw.find('#')));
    rider = 1;
    // "r1 x" or "r2 x" drops the prefix. "r2" alone is too short, so it falls through and later
    // fails as a non-number.
    if (line.size() > 3 && line[0] == 'r' && (line[1] == '1' || line[1] == '2') && line[2] == ' ') {
        rider = line[1] - '0';
        line = trim(line.substr(3));
    } else if (line.substr(0, 6) == "rider2" && (line.size() == 6 || line[6] == ' ')) {
        // Unlike the r1/r2 prefix, the word stays in the line, so callers still see "rider2" as
        // the header command.
        rider = 2;
    }
    return line;
}

class Runner {
public:
    Runner(const Options& options) : options_(options), clock_(options.startTime) {}

    Result run(const std::vector<std::string>& lines) {
        // The merge interval is a process-wide setting. It is overridden for the run and restored
        // on both the normal and the throwing path, so later rides keep their own interval.
        const std::int32_t intervalBefore = TTrainingValueList::combineBecauseOfTimeRatio.load();
        TTrainingValueList::combineBecauseOfTimeRatio = options_.combineIntervalMs;
        try {
            // Every line passes through readScriptLine here, which throws on overflowing lines;
            // step can therefore use Words without checking overflow.
            readHeaders(lines);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                lineNo_ = i + 1;
                step(lines[i]);
            }
        } catch (...) {
            TTrainingValueList::combineBecauseOfTimeRatio = intervalBefore;
            throw;
        }
        TTrainingValueList::combineBecauseOfTimeRatio = intervalBefore;
        Result result;
        for (Rider& r : riders_) {
            result.riders.push_back(r.setup);
            result.rides.push_back(std::move(r.ride));
        }
        // Calls are copied. The trainers stay owned through each ride's trainerLink, so they may
        // keep appending to the shared state afterwards.
        result.trainerCalls = state_->calls;
        // The time of the last timed line, or 0 when the script has none.
        result.endMs = nowMs_;
        return result;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw ScriptError("line " + std::to_string(lineNo_) + ": " + what);
    }

    std::int64_t number(std::string_view text) const { return scriptNumber(std::string(text), lineNo_); }

    double decimal(std::string_view text) const { return decimalAt(text, lineNo_); }

    static std::string_view body(std::string_view raw, std::int32_t& rider) { return lineBody(raw, rider); }

    // Rider 2 takes part when a line names it; headers are read first.
    void readHeaders(const std::vector<std::string>& lines) {
        // One setup per rider, 1 or 2, so riders_[riderNr - 1] in step is always in range.
        const std::vector<RiderSetup> setups = readRiderSetups(lines);
        for (std::int32_t nr = 1; nr <= static_cast<std::int32_t>(setups.size()); ++nr) {
            Rider r;
            r.nr = nr;
            r.setup = setups[static_cast<std::size_t>(nr - 1)];
            r.trainer = std::make_shared<ScriptTrainer>(state_, nr);
            r.power = std::make_shared<ScriptPower>();
            r.ride = newRide(r);
            riders_.push_back(std::move(r));
        }
    }

    std::unique_ptr<TTraining> newRide(const Rider& r) const {
        const std::string id = "rider-" + std::to_string(r.nr);
        auto ride = std::make_unique<TTraining>(
            id, "Rider " + std::to_string(r.nr), "", "", "", "", "Script", r.setup.hrmax, r.setup.ftp,
            static_cast<std::int32_t>(std::lround(r.setup.weightKg * 10)), 0, nullptr, true, nullptr);
        ride->sportType = r.setup.sport;
        ride->exerciseCode = r.setup.code;
        ride->exerciseOriginalCode = r.setup.code;
        // isRun is true only when the sport header is exactly "Run"; the default "BIKE" and any
        // other text leave it false.
        ride->setIsBike();
        ride->isRun = r.setup.sport == "Run";
        ride->myFormatSettings = core::fileFormatSettings();
        ride->trainerLink = r.trainer;
        ride->powerLink = r.power;
        return ride;
    }

    std::unique_ptr<TWorkoutInfo> position(const Rider& r) const {
        auto info = std::make_unique<TWorkoutInfo>();
        // The leg is the number of targets so far, but at least 1; the next leg is always one
        // more.
        info->curLegNr = std::max(r.legs, 1);
        info->curSeqNr = 1;
        info->curLoopNr = 1;
        info->nextLegNr = info->curLegNr + 1;
        info->nextSeqNr = 1;
        info->nextLoopNr = 1;
        // Elapsed workout time in seconds from script time; e.g. 90000 ms gives 90.0, the same for
        // planned and real.
        info->exerciseDurationGonePlanned = static_cast<double>(nowMs_) / 1000.0;
        info->exerciseDurationGoneReal = info->exerciseDurationGonePlanned;
        return info;
    }

    void step(const std::string& raw) {
        std::int32_t riderNr = 1;
        const std::string_view line = body(raw, riderNr);
        if (line.empty()) return;
        const Words w(line);
        // Header lines were already applied by readHeaders. A rider2 header keeps its first word
        // because lineBody does not strip it.
        if (w[0] == "rider" || w[0] == "rider2" || w[0] == "sport" || w[0] == "code") return;  // read before
        const std::int64_t ms = number(w[0]);
        // Equal times are allowed, so several commands can share one millisecond. A smaller time
        // fails before anything changes.
        if (ms < nowMs_) fail("the time goes back: " + std::string(w[0]));
        if (w.size < 2) fail("a time needs a command");
        nowMs_ = ms;
        state_->nowMs = ms;
        // The clock moves before the command, so everything the ride stamps with
        // core::Clock::now() gets this line's time.
        clock_.set(options_.startTime + static_cast<double>(ms) / kMsPerDay);
        Rider& r = riders_[static_cast<std::size_t>(riderNr - 1)];
        const std::string_view command = w[1];
        const auto argument = [&]() -> std::string_view {
            if (w.size != 3) fail(std::string(command) + " needs one value");
            return w[2];
        };
        if (command == "start" || command == "pause" || command == "resume" || command == "lap" ||
            command == "stop" || command == "crash") {
            if (w.size != 2) fail(std::string(command) + " takes no value");
            control(r, command);
        } else if (command == "target") {
            const auto watt = static_cast<std::int32_t>(number(argument()));
            ++r.legs;
            // While down, the leg still counts, so legs stay aligned after restore, but the blank
            // ride gets no target.
            if (!r.down) r.ride->setTargets(0, watt, -1, -99, 0, -1, -1, true, false, position(r));
        } else if (isSampleCommand(std::string(command))) {
            const std::string value(argument());
            // The value is read even when no ride takes it.
            if (command == "speed")
                decimal(value);
            else
                number(value);
            // addSample takes the last speed time by reference, so the lambda copies it out of the
            // power stub and writes the updated value back.
            sample(r, [&](TTraining& ride, TDateTime now) {
                TDateTime last = r.power->lastSpeedTimeExt();
                addSample(ride, std::string(command), value, now, last, lineNo_);
                r.power->setLastSpeedTimeExt(last);
            });
        } else {
            fail("unknown command: " + std::string(command));
        }
    }

    // A sensor value reaches a started ride; then the periodic merge and journal.
    template <typename Add>
    void sample(Rider& r, Add add) {
        TTraining& ride = *r.ride;
        // Samples are dropped while crashed, before start, or without an open lap; nothing is
        // merged or journalled then either.
        if (r.down || !ride.isStarted || !ride.currentLap) return;
        add(ride, core::Clock::now());
        // With the default 3000 ms, a start at 0 and samples at 2000 and 3000 merge only at 3000.
        if (nowMs_ - r.lastMergeMs < options_.combineIntervalMs) return;
        ride.combineValues(false, 4 + r.nr);
        r.lastMergeMs = nowMs_;
        // Checked only on a merge, so a journal line follows the first merge at least 60 s after
        // the last one, and only when a journal file exists.
        if (nowMs_ - r.lastJournalMs >= 60000 && !ride.getCrashFilename().empty()) {
            ride.appendToCrashFile(position(r).get());
            r.lastJournalMs = nowMs_;
        }
    }

    void control(Rider& r, std::string_view command) {
        // Resume is the only command accepted while down; it rebuilds the ride instead of resuming
        // the blank one.
        if (command == "resume" && r.down) {
            restore(r);
            return;
        }
        if (r.down) fail(std::string(command) + " while the program is down");
        TTraining& ride = *r.ride;
        if (command == "start") {
            ride.start(0, false);
            r.lastMergeMs = nowMs_;
            r.lastJournalMs = nowMs_;
            // Without a journal folder no crash file is made, so later crash lines fail and sample
            // never appends.
            if (!options_.journalFolder.empty())
                ride.initCrashFile(true, true, options_.journalFolder, 0, position(r), "",
                                   options_.journalFolder, "", "");
        } else if (command == "pause") {
            ride.pause(position(r));
        } else if (command == "resume") {
            ride.resume(position(r), ride.isCrashed);
        } else if (command == "lap") {
            ride.lap(true, position(r));
        } else if (command == "stop") {
            ride.stop(position(r));
        } else {  // crash
            r.journalPath = ride.getCrashFilename();
            if (r.journalPath.empty()) fail("crash needs a journal (--journal)");
            // The journal is read at crash time, so the restore sees it as the program left it.
            r.journalLines = TFileUtils::readFileUTF8(r.journalPath);
            r.ride.reset();
            // The new ride keeps the same trainer and power stub, so trainer calls and the last
            // speed time carry across the crash.
            r.ride = newRide(r);
            r.down = true;
        }
    }

    // The program is back: the ride from its journal, resumed.
    void restore(Rider& r) {
        TWorkoutInfo info;
        TIntegerList firstTimes;
        std::vector<std::string> startTimes;
        TTrainingGPXValueListList parts("parts", true);
        std::string lastGpxInfo;
        try {
            r.ride->initTrainingFromCrashFile(r.journalLines, core::fileFormatSettings(), info, firstTimes,
                                              startTimes, parts, lastGpxInfo, r.nr, r.journalPath);
        } catch (const std::exception& e) {
            // Any standard exception from reading the journal becomes a ScriptError naming the
            // resume line.
            fail(std::string("the journal cannot be read: ") + e.what());
        }
        r.down = false;
        // The empty line goes into the journal before resume, so what follows is kept apart from
        // the restored part.
        r.ride->addEmptyLineCrashFile();
        r.ride->resume(position(r), r.ride->isCrashed);
        // Timers restart at resume time, so the next merge comes a full interval after it.
        r.lastMergeMs = nowMs_;
        r.lastJournalMs = nowMs_;
    }

    Options options_;
    const TFormatSettings fs_ = core::fileFormatSettings();
    core::FakeClock clock_;
    std::shared_ptr<ScriptState> state_ = std::make_shared<ScriptState>();
    std::vector<Rider> riders_;
    std::int64_t nowMs_ = 0;
    std::size_t lineNo_ = 0;
};

}  // namespace

ScriptLine readScriptLine(const std::string& raw, std::size_t lineNo) {
    ScriptLine result;
    const std::string_view line = lineBody(raw, result.rider);
    if (line.empty()) return result;
    const Words w(line);
    // Only here is overflow turned into an error; the nine-word case never reaches step.
    if (w.overflow) failAt(lineNo, "too many words");
    for (std::size_t k = 0; k < w.size; ++k) result.words.emplace_back(w[k]);
    return result;
}

std::int64_t scriptNumber(const std::string& word, std::size_t lineNo) {
    std::int64_t v = 0;
    if (!core::tryStrToInt64(word, v)) failAt(lineNo, "not a whole number: " + word);
    return v;
}

std::vector<RiderSetup> readRiderSetups(const std::vector<std::string>& lines) {
    std::int32_t count = 1;
    // Room for both riders; trimmed to the highest rider named, so rider 2 appears only when a
    // line uses r2 or rider2.
    std::vector<RiderSetup> setups(2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t lineNo = i + 1;
        const ScriptLine line = readScriptLine(lines[i], lineNo);
        if (line.words.empty()) continue;
        // Any line, not only headers, counts, so "r2 100 start" alone adds rider 2 with default
        // values.
        count = std::max(count, line.rider);
        const std::vector<std::string>& w = line.words;
        RiderSetup& s = setups[static_cast<std::size_t>(line.rider - 1)];
        if (w[0] == "rider" || w[0] == "rider2") {
            // The header word plus name/value pairs gives an odd count; e.g. "rider ftp 250 weight
            // 72.5" has 5 words.
            if (w.size() % 2 == 0) failAt(lineNo, "rider needs pairs of a name and a value");
            for (std::size_t k = 1; k + 1 < w.size(); k += 2) {
                if (w[k] == "ftp")
                    s.ftp = static_cast<std::int32_t>(scriptNumber(w[k + 1], lineNo));
                else if (w[k] == "weight")
                    s.weightKg = decimalAt(w[k + 1], lineNo);
                else if (w[k] == "hrmax")
                    s.hrmax = static_cast<std::int32_t>(scriptNumber(w[k + 1], lineNo));
                else
                    failAt(lineNo, "unknown rider value: " + w[k]);
            }
        } else if (w[0] == "sport") {
            if (w.size() != 2) failAt(lineNo, "sport needs one sport type");
            s.sport = w[1];
        } else if (w[0] == "code") {
            if (w.size() != 2) failAt(lineNo, "code needs one workout code");
            s.code = w[1];
        }
    }
    setups.resize(static_cast<std::size_t>(count));
    return setups;
}

bool isSampleCommand(const std::string& command) {
    return command == "watt" || command == "rpm" || command == "bpm" || command == "pace" || command == "speed";
}

void addSample(TTraining& ride, const std::string& command, const std::string& value, TDateTime now,
               TDateTime& lastSpeedTime, std::size_t lineNo) {
    if (command == "speed") {
        const double kmh = decimalAt(value, lineNo);
        auto speed = std::make_unique<TMySpeed>();
        // The gap to the previous reading in ms; e.g. 1 s after the last reading at 36 km/h gives
        // millis 1000 and lastDistance 10 m.
        speed->millis = lastSpeedTime > 0 ? static_cast<std::int32_t>(std::llround((now - lastSpeedTime) * kMsPerDay)) : 0;
        speed->curKmH = kmh;
        speed->lastDistance = kmh / 3.6 * speed->millis / 1000.0;
        ride.addSpeed(now, std::move(speed), true, false);
        lastSpeedTime = now;
        return;
    }
    // Every non-speed sample must be a whole number, even before its command is checked.
    const auto v = static_cast<std::int32_t>(scriptNumber(value, lineNo));
    if (command == "watt")
        ride.addWatt(now, v, -1);
    else if (command == "rpm")
        ride.addRPM(now, v);
    else if (command == "bpm")
        ride.addBPM(now, v);
    else if (command == "pace")
        ride.addRun(now, v, 0, -1.0);
    else
        failAt(lineNo, "unknown command: " + command);
}

std::vector<std::string> scriptLines(std::istream& script) {
    std::vector<std::string> lines;
    // getline drops the newline but keeps any carriage return, which trim removes later.
    for (std::string line; std::getline(script, line);) lines.push_back(line);
    return lines;
}

Result runRideScript(const std::vector<std::string>& lines, const Options& options) {
    Runner runner(options);
    return runner.run(lines);
}

Result runRideScript(std::istream& script, const Options& options) {
    // All lines are read first, since the headers of every line are needed before the first step.
    return runRideScript(scriptLines(script), options);
}

}  // namespace ridescript
