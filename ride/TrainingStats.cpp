// Statistics of a ride: best mean powers, the best powers kept per test
// workout, normalized power, training stress, energy, and the duration at which
// a lap reached its distance target.

#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "ride/Training.h"
#include "ride/TrainingEntries.h"

namespace {

// Normalized power from 30-second blocks: each block adds mean^4 x weight,
// with the weight its time span in units of 30 s.
class NPBlocks {
public:
    // Adds mean^4 × weight; for example, a mean of 200 with weight 1 adds 1.6e9.
    void add(double mean, double weight) {
        total_ += std::pow(mean, 4) * weight;
        weight_ += weight;
    }
    // Rounded fourth root of the weighted mean; 0 without weight.
    double result() const {
        // Two blocks of 100 W and 300 W with weight 1 each give (1e8 + 8.1e9) / 2 = 4.1e9, whose
        // fourth root rounds to 253. Zero weight, or a sum that is not positive or not finite,
        // yields 0.
        if (!(weight_ > 0)) return 0;
        const double value = total_ / weight_;
        if (!(value > 0) || !std::isfinite(value)) return 0;
        return static_cast<double>(core::roundHalfEven(std::pow(value, 0.25)));
    }

private:
    double total_ = 0;
    double weight_ = 0;
};

// The entry method: power entries outside pauses and targets fill a running
// block that closes when its last entry ends more than 30 s after the block's
// start; a block is weighted by its whole span, pauses included.
class NPEntryBlocks {
public:
    // The ride starts its blocks at 0 and a lap starts them at its own start time.
    explicit NPEntryBlocks(std::int64_t start) : begin_(start) {}

    void add(const TTrainingValue& v) {
        // Pause entries, target entries and entries with no positive power are skipped and never
        // end a block.
        if (v.isPause || v.isTarget || v.watt <= 0) return;
        sum_ += v.watt;
        ++count_;
        end_ = v.millisecondsEnd;
        // For example, with a block begun at 0, entries of 200, 220 and 240 W ending at 10000,
        // 20000 and 31000 close a block with mean 220 and weight 31000 / 30000, and the next block
        // begins at 31000.
        if (end_ - begin_ > 30000) close();
    }
    double finish() {
        // A partial last block counts with its fractional weight, while a block with no entries is
        // dropped.
        if (end_ > begin_ && count_ > 0) close();
        return blocks_.result();
    }

private:
    void close() {
        blocks_.add(static_cast<double>(sum_) / static_cast<double>(count_),
                    static_cast<double>(end_ - begin_) / 30000.0);
        sum_ = 0;
        count_ = 0;
        begin_ = end_;
    }

    NPBlocks blocks_;
    std::int64_t begin_;
    std::int64_t end_ = 0;
    std::int64_t sum_ = 0;
    std::int64_t count_ = 0;
};

// The planned method: one lap per planned leg with its target power, a ramp
// sampled every 3 s.
void addPlannedLeg(NPBlocks& blocks, const TLap& lap) {
    // The lap stands for one planned leg: watt is its start power, and a wattEnd of 0 or more
    // makes it a ramp.
    const double duration = static_cast<double>(lap.durationNetto);
    if (lap.wattEnd < 0 || lap.durationNetto < 3000) {
        // A ramp shorter than one 3-s step counts as a constant leg at its mean.
        const double power = lap.wattEnd < 0 ? static_cast<double>(lap.watt)
                                             : (static_cast<double>(lap.watt) + lap.wattEnd) / 2.0;
        if (duration > 0) blocks.add(power, duration / 30000.0);
        return;
    }
    // There are n = duration / 3000 steps and n + 1 samples at watt + round(j × step), and each
    // run of 10 samples closes a block of weight 1, that is 30 s. For example, 100 to 200 W over
    // 60000 ms gives n = 20 and step 5, with blocks of 122.5 and 172.5 W and a last one of 200 W
    // at weight 0.1.
    const std::int64_t n = lap.durationNetto / 3000;
    const double step = static_cast<double>(lap.wattEnd - lap.watt) / static_cast<double>(n);
    double sum = 0;
    double count = 0;
    for (std::int64_t j = 0; j <= n; ++j) {
        if (j > 0 && j % 10 == 0) {
            blocks.add(sum / count, 1.0);
            sum = 0;
            count = 0;
        }
        sum += static_cast<double>(lap.watt) + static_cast<double>(core::roundHalfEven(j * step));
        count += 1;
    }
    const std::int64_t r = lap.durationNetto % 3000;
    // A remainder under 3000 ms adds a fractional sample at the end power, weighted by its share
    // of a step.
    if (r > 0) {
        sum += static_cast<double>(lap.wattEnd) * r / 3000.0;
        count += r / 3000.0;
    }
    if (count > 0) blocks.add(sum / count, count / 10.0);
}

// kcal of `average` watts over `durationNetto` ms.
std::int32_t bikeKcal(std::int32_t average, std::int64_t durationNetto) {
    // For example, 200 W for 3600000 ms gives 200 × 3600 / 1046.5, which rounds to 688.
    return ride_detail::roundClamped(average * (static_cast<double>(durationNetto) / 1000.0) / 1046.5);
}

std::int32_t averageOf(std::int64_t sum, std::int64_t count) {
    if (count > 0) return ride_detail::roundClamped(static_cast<double>(sum) / static_cast<double>(count));
    // With no count the sum itself is returned.
    return static_cast<std::int32_t>(sum);
}

}  // namespace

// ---- Best mean powers -----------------------------------------------------------

namespace {

// A non-negative field is taken as the cached value. A new value is cached only once the ride is
// stopped or stored, so during a live ride it is recomputed on each call.
std::int32_t bestPower(TTraining& t, std::int32_t TTraining::*field, std::int32_t millis) {
    auto guard = t.lock();
    if (t.*field >= 0) return t.*field;
    const std::int32_t v = t.getMaxWattMin(millis);
    if (t.isStopped || t.isStored) t.*field = v;
    return v;
}

}  // namespace

std::int32_t TTraining::get5SecondMax() { return bestPower(*this, &TTraining::max5SecondsWatt, 5000); }
std::int32_t TTraining::get10SecondMax() { return bestPower(*this, &TTraining::max10SecondsWatt, 10000); }
std::int32_t TTraining::get20SecondMax() { return bestPower(*this, &TTraining::max20SecondsWatt, 20000); }
std::int32_t TTraining::get30SecondMax() { return bestPower(*this, &TTraining::max30SecondsWatt, 30000); }
std::int32_t TTraining::get1MinMax() { return bestPower(*this, &TTraining::max1MinWatt, 60000); }
std::int32_t TTraining::get2MinMax() { return bestPower(*this, &TTraining::max2MinWatt, 120000); }
std::int32_t TTraining::get3MinMax() { return bestPower(*this, &TTraining::max3MinWatt, 180000); }
std::int32_t TTraining::get4MinMax() { return bestPower(*this, &TTraining::max4MinWatt, 240000); }
std::int32_t TTraining::get5MinMax() { return bestPower(*this, &TTraining::max5MinWatt, 300000); }
std::int32_t TTraining::get8MinMax() { return bestPower(*this, &TTraining::max8MinWatt, 480000); }
std::int32_t TTraining::get10MinMax() { return bestPower(*this, &TTraining::max10MinWatt, 600000); }
std::int32_t TTraining::get20MinMax() { return bestPower(*this, &TTraining::max20MinWatt, 1200000); }
std::int32_t TTraining::get60MinMax() { return bestPower(*this, &TTraining::max60MinWatt, 3600000); }
std::int32_t TTraining::get90MinMax() { return bestPower(*this, &TTraining::max90MinWatt, 5400000); }

void TTraining::setMaxValues(bool checkPowerList) {
    auto guard = lock();
    // With checkPowerList set, an empty or absent power list leaves every field unchanged.
    const bool allowed = !checkPowerList || (powerAllValueList && powerAllValueList->count() > 0);
    if (!allowed) return;
    using Getter = std::int32_t (TTraining::*)();
    struct Best {
        std::int32_t TTraining::*field;
        Getter getter;
    };
    const Best s5{&TTraining::max5SecondsWatt, &TTraining::get5SecondMax};
    const Best s10{&TTraining::max10SecondsWatt, &TTraining::get10SecondMax};
    const Best s20{&TTraining::max20SecondsWatt, &TTraining::get20SecondMax};
    const Best s30{&TTraining::max30SecondsWatt, &TTraining::get30SecondMax};
    const Best m1{&TTraining::max1MinWatt, &TTraining::get1MinMax};
    const Best m2{&TTraining::max2MinWatt, &TTraining::get2MinMax};
    const Best m3{&TTraining::max3MinWatt, &TTraining::get3MinMax};
    const Best m4{&TTraining::max4MinWatt, &TTraining::get4MinMax};
    const Best m5{&TTraining::max5MinWatt, &TTraining::get5MinMax};
    const Best m8{&TTraining::max8MinWatt, &TTraining::get8MinMax};
    const Best m10{&TTraining::max10MinWatt, &TTraining::get10MinMax};
    const Best m20{&TTraining::max20MinWatt, &TTraining::get20MinMax};

    std::vector<Best> list;
    // The exercise code picks which best powers a test workout keeps, and any other code gets 5 s,
    // 1, 5 and 20 min.
    const std::string& code = exerciseOriginalCode;
    if (code == "pdt67") {
        list = {s5, s10, s20, s30, m1, m2};
    } else if (code == "pdtl5") {
        list = {m3, m5, m8};
    } else if (code == "diysd") {
        list = {s20, m4, m20};
    } else if (code == "ftpvo") {
        list = {s20, m1};
    } else if (code == "ftpfs" || code == "inscy") {
        list = {s5, m1, m5, m10};
    } else {
        list = {s5, m1, m5, m20};
    }
    for (const Best& b : list) {
        // Only fields that are still negative are filled, so values already set are never
        // overwritten.
        if (this->*b.field < 0) this->*b.field = (this->*b.getter)();
    }
}

void TTraining::setAllMaxValues() {
    auto guard = lock();
    if (!powerAllValueList) return;
    // At least one sample with a power of 0 or more is needed before anything is computed; then
    // all fourteen durations still unset are filled.
    bool samples = false;
    for (const TPowerValue& v : powerAllValueList->values()) {
        if (v.watt >= 0) {
            samples = true;
            break;
        }
    }
    if (!samples) return;
    using Getter = std::int32_t (TTraining::*)();
    const std::pair<std::int32_t TTraining::*, Getter> all[] = {
        {&TTraining::max5SecondsWatt, &TTraining::get5SecondMax},
        {&TTraining::max10SecondsWatt, &TTraining::get10SecondMax},
        {&TTraining::max20SecondsWatt, &TTraining::get20SecondMax},
        {&TTraining::max30SecondsWatt, &TTraining::get30SecondMax},
        {&TTraining::max1MinWatt, &TTraining::get1MinMax},
        {&TTraining::max2MinWatt, &TTraining::get2MinMax},
        {&TTraining::max3MinWatt, &TTraining::get3MinMax},
        {&TTraining::max4MinWatt, &TTraining::get4MinMax},
        {&TTraining::max5MinWatt, &TTraining::get5MinMax},
        {&TTraining::max8MinWatt, &TTraining::get8MinMax},
        {&TTraining::max10MinWatt, &TTraining::get10MinMax},
        {&TTraining::max20MinWatt, &TTraining::get20MinMax},
        {&TTraining::max60MinWatt, &TTraining::get60MinMax},
        {&TTraining::max90MinWatt, &TTraining::get90MinMax}};
    for (const auto& [field, getter] : all) {
        if (this->*field < 0) this->*field = (this->*getter)();
    }
}

// ---- Normalized power, training stress, energy ---------------------------------------

double TTraining::calcNP() const {
    auto guard = lock();
    if (!lapList || lapList->count() == 0) return 0;
    // A planned ride holds one target entry per lap; a recorded ride may hold
    // as few entries (a short ride, a long merge interval) and still takes
    // its entries: the planned method would read its laps' sums as targets.
    bool hasEntries = false;
    bool anyEntry = false;
    for (const TLap* lap : *lapList) {
        if (!lap || !lap->trainingValueList) continue;
        auto listGuard = lap->trainingValueList->lock();
        anyEntry = anyEntry || lap->trainingValueList->count() > 0;
        if (lap->trainingValueList->count() > 1) {
            hasEntries = true;
            break;
        }
    }
    const bool recorded = isStarted || started > 0;
    if (recorded) hasEntries = anyEntry;
    if (recorded && !hasEntries) return 0;
    if (hasEntries) {
        NPEntryBlocks blocks(0);
        // Entry blocks run over the whole ride from time 0, so they can span lap boundaries.
        ride_detail::forEachRideEntry(lapList.get(), "calcNP",
                                      [&](const TTrainingValue& v) { blocks.add(v); });
        return blocks.finish();
    }
    NPBlocks blocks;
    for (const TLap* lap : *lapList) {
        try {
            // A lap that throws is logged and left out, and the other laps still count.
            if (lap) addPlannedLeg(blocks, *lap);
        } catch (const std::exception& e) {
            mlog::info(std::string("calcNP-ignore error: ") + e.what());
        }
    }
    return blocks.result();
}

double TLap::calcNP() const {
    if (!trainingValueList) return 0;
    {
        // The list lock is only held for the emptiness test and is released before the entries are
        // walked.
        auto guard = trainingValueList->lock();
        if (trainingValueList->count() == 0) return 0;
    }
    NPEntryBlocks blocks(started);
    ride_detail::forEachEntry(trainingValueList.get(), "calcNP",
                              [&](const TTrainingValue& v) { blocks.add(v); });
    return blocks.finish();
}

std::int32_t TTraining::calcTSS(double NP) const {
    auto guard = lock();
    // Returns 0 without laps, without a positive NP or without a positive FTP.
    if (!lapList || lapList->count() == 0 || !(NP > 0) || ftp <= 0) return 0;
    // ftp x 3600 in 64 bits: an FTP beyond 596523 W would overflow 32.
    const double hourWork = static_cast<double>(static_cast<std::int64_t>(ftp) * 3600);
    // Seconds × NP × (NP / FTP) / (FTP × 3600) × 100; for example, one hour at NP equal to an FTP
    // of 250 gives 3600 × 250 × 1 / 900000 × 100 = 100.
    return ride_detail::roundClamped((static_cast<double>(durationNetto) / 1000.0) * NP * (NP / ftp) /
                                     hourWork * 100.0);
}

std::int32_t TTraining::getKCAL() const {
    auto guard = lock();
    const std::int32_t a = averageOf(watt, wattCount);
    std::int32_t kcal = 0;
    if (isRun) {
        // For runs the factor is 300 / average power, held between 0.76 and 1.23, and 1.23 when
        // the average is 0. Weight is kept in tenths of a kilogram, and 750 is used when none is
        // set. For example, 250 W, 75 kg and one hour give 1.2 × 11.8 × 75 = 1062.
        double f = a == 0 ? 1.23 : 300.0 / a;
        if (f < 0.76) f = 0.76;
        if (f > 1.23) f = 1.23;
        const double mass = (weight <= 0 ? 750 : weight) / 10.0;
        kcal = ride_detail::roundClamped(f * 11.8 * mass * (static_cast<double>(durationNetto) / 3600000.0));
    } else {
        kcal = bikeKcal(a, durationNetto);
    }
    // Once the ride is stopped, every call logs the inputs and the result.
    if (isStopped) {
        mlog::info("KCAL-calc based on " + std::to_string(a) + " " + std::to_string(wattCount) + " " +
                   std::to_string(watt) + " " + std::to_string(durationNetto) + " " + std::to_string(kcal) +
                   " " + TStringUtils::BoolToStr(isRun));
    }
    return kcal;
}

std::int32_t TLap::getKCAL() const { return bikeKcal(averageOf(watt, wattCount), durationNetto); }

// ---- Distance-target lap cut ----------------------------------------------------------

std::int32_t TLap::recalcDurationForDistanceTarget() const {
    const auto netto = static_cast<std::int32_t>(durationNetto);
    // Without a target there is nothing to cut back to.
    if (distanceTarget < 0 || !(distance > distanceTarget) || !trainingValueList) return netto;
    // The entries that end a stretch of the lap, newest last: markers, targets and
    // samples not merged yet have no end and are passed over.
    struct Stretch {
        std::int32_t end;
        double distance;
    };
    std::vector<Stretch> stretches;
    ride_detail::forEachEntry(trainingValueList.get(), "recalcDurationForDistanceTarget",
                              [&](const TTrainingValue& v) {
                                  if (!v.isTarget && v.millisecondsEnd > 0)
                                      stretches.push_back({v.millisecondsEnd, v.distance});
                              });
    double over = distance - distanceTarget;
    std::int64_t cut = 0;
    // Stretches are walked from the newest, each spanning from the previous stretch's end. Whole
    // stretches are cut while the excess is larger, and the stretch where it runs out is cut in
    // proportion; the first stretch has no predecessor and is never cut. For example, an excess of
    // 50 m over a last stretch of 40 m in 5000 ms and one of 20 m in 4000 ms cuts 5000 + 2000 =
    // 7000 ms.
    for (auto i = static_cast<std::int64_t>(stretches.size()) - 1; i >= 1; --i) {
        const double d = stretches[i].distance;
        const std::int64_t span = static_cast<std::int64_t>(stretches[i].end) - stretches[i - 1].end;
        if (over > d) {
            cut += span;
            over -= d;
            continue;
        }
        if (over == d) {
            cut += span;
        } else {
            cut += ride_detail::roundClamped(static_cast<double>(span) * over / d);
        }
        break;
    }
    return static_cast<std::int32_t>(netto - cut);
}
