// Zone counters of a ride: the standard and the rider's own zones, planned and
// ridden seconds, and the zone rings.

#include "ride/LevelCounters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

#include "core/Clock.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "ride/Training.h"

namespace {

// Rounded half to even and kept inside the 32-bit range (NaN gives 0).
std::int32_t roundInt(double v) {
    if (std::isnan(v)) return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(core::roundHalfEven(std::clamp(v, lo, hi)));
}

// percent x reference / 100 and a x 100 / b, from exact integer products so that
// halves round as halves.
double percentOf(std::int64_t percent, std::int64_t reference) {
    // Example: percentOf(59, 190) is 11210 / 100 = 112.1, and ratioPercent(150, 190) is 15000 /
    // 190, about 78.9.
    return static_cast<double>(percent * reference) / 100.0;
}
double ratioPercent(std::int64_t a, std::int64_t b) {
    return static_cast<double>(a * 100) / static_cast<double>(b);
}

// A standard zone: translation ids with their fallback long and short labels, and the upper bound
// in percent of the reference. A bound of 999 marks the open top zone.
struct StandardZone {
    std::int32_t longId;
    const char* longName;
    std::int32_t shortId;
    const char* shortName;
    std::int32_t maxPercentage;
};

// Heart-rate zones as percent of the rider's maximum heart rate, lowest bound first.
constexpr StandardZone kBPMZones[] = {
    {5007, "Health zone", 5028, "Health", 59},
    {5008, "Fatburning/BE1", 5029, "Fatb/BE1", 70},
    {5009, "Aerobic zone/BE2", 5030, "Aerobic/BE2", 80},
    {5010, "Anaerobic zone/DZ", 5031, "Anaerobic/DZ", 90},
    {5011, "Danger zone", 5032, "Danger", 999},
};

// Power zones as percent of the rider's FTP, lowest bound first. Index 5 can be raised by the best
// 1-min power.
constexpr StandardZone kWattZones[] = {
    {5000, "Active Recovery", 5018, "Act.Recover", 55},
    {5001, "Endurance", 5019, "Endur", 74},
    {5002, "Tempo", 5020, "Tempo", 89},
    {5003, "Lactate threshold", 5021, "Lactate", 104},
    {5004, "VO\xC2\xB2max", 5022, "VO\xC2\xB2max", 119},
    {5005, "Anaerobic capacity", 5023, "Anaerobic", 149},
    {5006, "Neuromuscular power", 5024, "Neurom.Power", 999},
};

// Running zones in percent. Each bound turns into a pace as reference x 100 / percentage, so
// higher percentages give shorter paces.
constexpr std::int32_t kRunZonePercentages[] = {78, 88, 95, 101, 120, 150, 999};
constexpr const char* kRunZoneNames[] = {"Zone 1",  "Zone 2",  "Zone 3", "Zone 4",
                                         "Zone 5a", "Zone 5b", "Zone 5c"};

// Index of the zone whose bound follows the rider's best 1-min power.
constexpr int kBest1MinZone = 5;

// The list takes ownership of the new counter; the returned pointer stays owned by the list.
TLevelCounter* addCounter(TLevelCounterList& list, const std::string& longName, const std::string& shortName,
                          std::int32_t maxPercentage, std::int32_t maxValue) {
    auto counter = std::make_unique<TLevelCounter>();
    counter->longName = longName;
    counter->shortName = shortName;
    counter->maxPercentage = maxPercentage;
    counter->maxValue = maxValue;
    TLevelCounter* raw = counter.get();
    list.add(counter.release());
    return raw;
}

// Labels come from the zone's translations, while the percentage and absolute bound come from the
// caller, so a standard zone can carry a changed bound.
TLevelCounter* addStandard(TLevelCounterList& list, const StandardZone& zone, std::int32_t maxPercentage,
                           std::int32_t maxValue) {
    return addCounter(list, translation::get(zone.longId, zone.longName),
                      translation::get(zone.shortId, zone.shortName), maxPercentage, maxValue);
}

enum class ZoneKind { HeartRate, Power, Pace };

// The percentage of an absolute zone bound. Paces (seconds) shrink as the
// percentage grows; a pace bound of 0 is the open top zone. Without a reference
// the zone's own percentage bound stands.
std::int32_t percentageOfBound(const TRiderZone& zone, std::int32_t reference, ZoneKind kind) {
    if (kind == ZoneKind::Pace && zone.maxAbs == 0) return 999;
    if (reference <= 0) return zone.max;
    // Example: a pace bound of 250 s against a reference of 300 gives 300 x 100 / 250 = 120. A
    // heart-rate bound of 150 against 190 gives 78.9, rounded to 79.
    if (kind == ZoneKind::Pace) return roundInt(ratioPercent(reference, zone.maxAbs));
    return roundInt(ratioPercent(zone.maxAbs, reference));
}

// The absolute bound of a percentage zone.
std::int32_t boundOfPercentage(std::int32_t percentage, std::int32_t reference, ZoneKind kind) {
    // Paces invert the ratio: 120 % of a 300 reference is 250, and a percentage of 0 or less gives
    // the open bound 0. For power, 55 % of 250 is 137.5, which rounds half to even to 138.
    if (kind == ZoneKind::Pace) return percentage > 0 ? roundInt(ratioPercent(reference, percentage)) : 0;
    return roundInt(percentOf(percentage, reference));
}

// Rider zones are added in list order. The first counter whose bound covers a value wins in
// addToLevelCounter, so this order decides the matching.
void addRiderZones(TLevelCounterList& list, const TRiderZoneList& zones, std::int32_t reference,
                   ZoneKind kind) {
    const TRiderZone* lastZone = nullptr;
    for (const TRiderZone* zone : zones) {
        if (!zone) continue;
        lastZone = zone;
        // A negative maxAbs marks a zone given in percent, which gets its absolute bound from the
        // reference. Otherwise the absolute bound is kept and its percentage is derived.
        if (zone->maxAbs < 0)
            addCounter(list, zone->name, zone->name, zone->max,
                       boundOfPercentage(zone->max, reference, kind));
        else
            addCounter(list, zone->name, zone->name, percentageOfBound(*zone, reference, kind), zone->maxAbs);
    }
    if (!lastZone) return;
    // When the last zone fails the open-top test for its kind, a standard top zone at 999 % is
    // appended so higher values still find a counter. For paces its bound is 0, the open pace
    // bound.
    switch (kind) {
        case ZoneKind::HeartRate:
            if (lastZone->max < 100 && lastZone->maxAbs < 250)
                addStandard(list, kBPMZones[4], 999, roundInt(percentOf(999, reference)));
            break;
        case ZoneKind::Power:
            if (lastZone->max < 300 && lastZone->maxAbs < 800)
                addStandard(list, kWattZones[6], 999, roundInt(percentOf(999, reference)));
            break;
        case ZoneKind::Pace:
            // An open top zone for paces faster than the last bound.
            if (lastZone->max > 0 && lastZone->maxAbs > 0) addStandard(list, kWattZones[6], 999, 0);
            break;
    }
}

bool hasZones(const std::unique_ptr<TRiderZoneList>& zones) { return zones && !zones->empty(); }

// The 6th power or running zone from the rider's best 1-min power; none without
// it or without a threshold.
std::optional<std::int32_t> best1MinPercentage(const TRider* rider, std::int32_t ftpNow) {
    // Example: a best 1-min power of 600 W with an FTP of 250 gives 240 %.
    if (!rider || rider->best1min <= 0 || ftpNow <= 0) return std::nullopt;
    return roundInt(ratioPercent(rider->best1min, ftpNow));
}

// Takes the first occurrence of `what` in `text` out or replaces it.
std::string replaceFirst(std::string text, const std::string& what, const std::string& with) {
    const std::size_t pos = text.find(what);
    if (pos != std::string::npos) text.replace(pos, what.size(), with);
    return text;
}

// The cached standard lists of the rings (UI thread; guarded all the same).
struct StandardLists {
    std::mutex mutex;
    std::unique_ptr<TLevelCounterList> bpm;
    std::unique_ptr<TLevelCounterList> watt;
};

// Function-local static, built on first use; every access goes through its mutex.
StandardLists& standardLists() {
    static StandardLists lists;
    return lists;
}

}  // namespace

// ---- TLevelCounterList ---------------------------------------------------------

void TLevelCounterList::fillWithBPMDefaults(const TRider* rider) {
    // Without a rider the reference is -1, which makes the derived bounds zero or negative, so
    // addToLevelCounter then matches by percentage only.
    const std::int32_t m = rider ? rider->getMaxBPM(core::Clock::now()) : -1;
    if (rider && hasZones(rider->bpmZones)) {
        addRiderZones(*this, *rider->bpmZones, m, ZoneKind::HeartRate);
        return;
    }
    for (const StandardZone& zone : kBPMZones)
        addStandard(*this, zone, zone.maxPercentage,
                    boundOfPercentage(zone.maxPercentage, m, ZoneKind::HeartRate));
}

void TLevelCounterList::fillWithWattDefaults(const TRider* rider, bool runDisplayWanted) {
    // A rider typed Run always gets the pace display, whatever the caller asks for. The flag is
    // kept on the list and compared by the ring functions.
    runDisplay = (rider && rider->typeStr == "Run") ? true : runDisplayWanted;
    const std::int32_t f = rider ? rider->getFTP(core::Clock::now()) : -1;
    if (rider && hasZones(rider->pwrZones)) {
        addRiderZones(*this, *rider->pwrZones, f, runDisplay ? ZoneKind::Pace : ZoneKind::Power);
        return;
    }
    const std::optional<std::int32_t> best1Min = best1MinPercentage(rider, f);
    if (!runDisplay) {
        for (int i = 0; i < static_cast<int>(std::size(kWattZones)); ++i) {
            std::int32_t pct = kWattZones[i].maxPercentage;
            // Only this zone moves, and only upward: with 240 % from the best 1-min power its
            // bound becomes 240 instead of 149.
            if (i == kBest1MinZone && best1Min) pct = std::max(pct, *best1Min);
            addStandard(*this, kWattZones[i], pct, boundOfPercentage(pct, f, ZoneKind::Power));
        }
        return;
    }
    for (int i = 0; i < static_cast<int>(std::size(kRunZonePercentages)); ++i) {
        std::int32_t pct = kRunZonePercentages[i];
        // On a run, the 5b bound is replaced by the best 1-min percentage even when that is lower.
        if (i == kBest1MinZone && best1Min) pct = *best1Min;
        addCounter(*this, kRunZoneNames[i], kRunZoneNames[i], pct, boundOfPercentage(pct, f, ZoneKind::Pace));
    }
}

// Counters are scanned in list order and the first match takes all the seconds; a value matching
// no counter is dropped. Example: with FTP 200 the standard power bounds start 110, 148, 178, so
// 150 W lands in the third counter.
void TLevelCounterList::addToLevelCounter(std::int32_t value, std::int32_t percentage, std::int32_t seconds,
                                          bool isTarget, bool isRun) {
    for (TLevelCounter* counter : *this) {
        if (!counter) continue;
        bool match;
        // Absolute matching needs a real value and a positive bound. On a run the bounds are
        // paces, so a value matches once it is at least the bound.
        if (value >= 1 && counter->maxValue > 0)
            match = isRun ? value >= counter->maxValue : counter->maxValue >= value;
        else
            match = counter->maxPercentage >= percentage;
        if (!match) continue;
        // Held within the 32-bit range: a damaged ride may bring sums beyond it.
        std::int32_t& tally = isTarget ? counter->targetSeconds : counter->actualSeconds;
        tally = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{tally} + seconds, INT32_MIN, INT32_MAX));
        return;
    }
}

// Matches by percentage alone, and adds without the 32-bit clamp used by addToLevelCounter.
void TLevelCounterList::updateToLevelCounter(std::int32_t percentage, std::int32_t seconds) {
    for (TLevelCounter* counter : *this) {
        if (counter && counter->maxPercentage >= percentage) {
            counter->targetSeconds += seconds;
            return;
        }
    }
}

void TLevelCounterList::resetActualSeconds() {
    for (TLevelCounter* counter : *this)
        if (counter) counter->actualSeconds = 0;
}

// Counts the zones up to and including the first whose percentage reaches maxRatio, or all of
// them. With the standard power zones and maxRatio 100 that is 4, ending at 104 %.
int TLevelCounterList::zonesToShow(float maxRatio) const {
    for (int i = 0; i < count(); ++i) {
        const TLevelCounter* counter = items(i);
        if (counter && static_cast<float>(counter->maxPercentage) >= maxRatio) return i + 1;
    }
    return count();
}

// ---- Zone rings -------------------------------------------------------------------

std::vector<TZoneArc> zoneRingArcs(int zoneCount, float ownerStartAngle, float ownerEndAngle) {
    std::vector<TZoneArc> arcs;
    if (zoneCount <= 0) return arcs;
    // Each zone's end is rounded from its cumulative share, so the shares always add up to the
    // rounded sweep: 100 degrees over 3 zones gives ends 33, 67, 100 and shares 33, 34, 33.
    const std::int32_t sweep = roundInt(static_cast<double>(ownerEndAngle) - ownerStartAngle);
    float a = ownerStartAngle;
    std::int32_t done = 0;
    for (int i = 1; i <= zoneCount; ++i) {
        const std::int32_t g = roundInt(static_cast<double>(i) / zoneCount * sweep);
        const float share = static_cast<float>(g - done);
        TZoneArc arc;
        // An arc lying wholly below 0 degrees is shifted up by 360; an arc crossing 0 keeps its
        // negative start.
        if (a < 0 && a + share < 0) {
            arc.startAngle = a + 360;
            arc.endAngle = a + 360 + share;
        } else {
            arc.startAngle = a;
            arc.endAngle = a + share;
        }
        arc.color = TLeg::getLegLevelColorX(i - 1);
        arcs.push_back(arc);
        a += share;
        done = g;
    }
    return arcs;
}

// The tag is the owner's tag without _Mama plus the suffix. Overlays under both this tag and the
// other kind are removed, so only one ring shows at a time, and each counter keeps the angles of
// its arc.
void layZoneRing(TLevelCounterList& list, float maxRatio, TZoneRingOwner& owner, const std::string& suffix,
                 const std::string& otherSuffix, bool keepWhenComplete) {
    const std::string tag = replaceFirst(owner.tagString(), "_Mama", "") + suffix;
    const std::string otherTag = replaceFirst(tag, suffix, otherSuffix);
    const int n = list.zonesToShow(maxRatio);
    // When asked to keep a complete ring and the owner already holds n overlays under this tag,
    // nothing is redrawn and the stored angles stay.
    if (keepWhenComplete && owner.overlayCount(tag) == n) return;
    owner.removeOverlays(tag, otherTag);
    const std::vector<TZoneArc> arcs = zoneRingArcs(n, owner.startAngle(), owner.endAngle());
    for (int i = 0; i < n; ++i) {
        owner.addOverlay(tag, arcs[i]);
        if (TLevelCounter* counter = list.items(i)) {
            counter->startAngle = arcs[i].startAngle;
            counter->endAngle = arcs[i].endAngle;
        }
    }
    owner.bringToFront();
}

// ---- TTraining: zones -----------------------------------------------------------------

namespace {

// Reference power for converting absolute leg targets when the rider has none.
constexpr std::int32_t kDefaultReferencePower = 150;

// A leg target as a zone percentage; none for a pace of 0 or less on a run.
std::optional<std::int32_t> zonePercentage(std::int32_t p, bool ratioExercise, bool isRun,
                                           std::int32_t reference) {
    // Ratio exercises already give percentages. For the rest, 200 W against a reference of 250 is
    // 80 %; on a run, a pace of 300 s against 250 is 83 %.
    if (ratioExercise) return p;
    if (isRun) {
        if (p <= 0) return std::nullopt;
        return roundInt(ratioPercent(reference, p));
    }
    return roundInt(ratioPercent(p, reference));
}

}  // namespace

// Both target lists are rebuilt from the rider's zones on every call. Each leg's planned seconds
// are then added once per loop of its sequence: heart-rate targets per leg, power targets per leg
// or per ramp step.
void TTraining::createTargetLevelLists(const TExercise* pexercise, const TRider* rider) {
    if (!pexercise) return;
    auto guard = lock();
    std::int32_t reference = -1;
    if (!pexercise->isRatioExercise()) {
        // Absolute targets need a reference: the rider's FTP, or 150 without a rider or a positive
        // FTP. Ratio exercises keep -1, which zonePercentage does not use.
        reference = rider ? rider->getFTP(0) : kDefaultReferencePower;
        if (reference <= 0) reference = kDefaultReferencePower;
    }
    targetBPMLevelCounterList = std::make_unique<TLevelCounterList>();
    targetBPMLevelCounterList->fillWithBPMDefaults(rider);
    targetWattLevelCounterList = std::make_unique<TLevelCounterList>();
    targetWattLevelCounterList->fillWithWattDefaults(rider, rider && rider->typeStr == "Run");
    // The empty free-ride workout plans nothing.
    if (pexercise->filename.empty() && !pexercise->importedExercise) return;

    const bool ratio = pexercise->ratioExercise;
    auto addPower = [&](std::int32_t p, std::int32_t seconds) {
        // Run targets are read as paces through the training's isRun flag.
        if (auto pct = zonePercentage(p, ratio, isRun, reference))
            targetWattLevelCounterList->addToLevelCounter(-1, *pct, seconds, true, isRun);
    };
    for (const TSequence* seq : pexercise->sequenceList) {
        if (!seq) continue;
        for (std::int32_t loop = 0; loop < seq->loops; ++loop) {
            for (const TLeg* leg : seq->legList) {
                if (!leg) continue;
                const std::int32_t bpmTarget = leg->getBPM();
                if (bpmTarget > 0)
                    targetBPMLevelCounterList->addToLevelCounter(-1, bpmTarget, leg->duration, true, false);
                if (leg->levelRatioEnd < 0) {
                    addPower(leg->levelRatio, leg->duration);
                    continue;
                }
                // Ramp: one step every 3 s.
                for (std::int64_t t = 0; t <= leg->duration; t += 3) {
                    // Example: a ramp from 100 to 200 over 10 s books 100, 130, 160 and 190. The
                    // first three get three seconds each and the last gets the remaining 1 s.
                    const double rise = static_cast<double>(leg->levelRatioEnd) - leg->levelRatio;
                    const double step =
                        leg->duration > 0 ? rise * static_cast<double>(t) / leg->duration : 0.0;
                    const std::int32_t p = roundInt(leg->levelRatio + step);
                    addPower(p, static_cast<std::int32_t>(t + 3 < leg->duration ? 3 : leg->duration - t));
                }
            }
        }
    }
}

// Planned seconds are zeroed and re-added per loop by percentage only: each leg's levelRatio is
// used as is, with no reference and no ramp steps.
void TTraining::updateTargetLevelLists(const TExercise* pexercise) {
    if (!pexercise) return;
    auto guard = lock();
    for (TLevelCounterList* list : {targetBPMLevelCounterList.get(), targetWattLevelCounterList.get()}) {
        if (!list) continue;
        for (TLevelCounter* counter : *list)
            if (counter) counter->targetSeconds = 0;
    }
    if (pexercise->filename.empty()) return;
    for (const TSequence* seq : pexercise->sequenceList) {
        if (!seq) continue;
        for (std::int32_t loop = 0; loop < seq->loops; ++loop) {
            for (const TLeg* leg : seq->legList) {
                if (!leg) continue;
                if (targetBPMLevelCounterList)
                    targetBPMLevelCounterList->updateToLevelCounter(leg->getBPM(), leg->duration);
                if (targetWattLevelCounterList)
                    targetWattLevelCounterList->updateToLevelCounter(leg->levelRatio, leg->duration);
            }
        }
    }
}

// Each sample credits the time since the last sample of the same kind to the zone of its value.
// Markers run on across laps, and a sample without heart rate, power or cadence resets both, so
// the gap before the next sample counts nothing.
void TTraining::fillActualSeconds() {
    auto guard = lock();
    TLevelCounterList* bpmList = targetBPMLevelCounterList.get();
    TLevelCounterList* wattList = targetWattLevelCounterList.get();
    if (bpmList) bpmList->resetActualSeconds();
    if (wattList) wattList->resetActualSeconds();
    // The time since a marker; entries out of order (a damaged ride) credit nothing.
    const auto since = [](std::int32_t at, std::int32_t mark) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{at} - mark, 0, INT32_MAX));
    };
    if (lapList) {
        std::int32_t markBPM = 0;
        std::int32_t markWatt = 0;
        for (const TLap* lap : *lapList) {
            if (!lap || !lap->trainingValueList) continue;
            // Each lap's value list is locked while it is read, inside the training lock.
            auto listGuard = lap->trainingValueList->lock();
            for (const TTrainingValue* v : *lap->trainingValueList) {
                if (!v || v->isPause || v->isTarget) continue;
                if (v->bpm <= 0 && v->watt <= 0 && v->rpm <= 0) {
                    markBPM = markWatt = v->milliseconds;
                    continue;
                }
                if (v->bpm > 0 && bpmList && maxBPM > 0) {
                    const std::int32_t pct = roundInt(ratioPercent(v->bpm, maxBPM));
                    // Example: heart-rate samples at 1000 and 2000 ms credit 1000 ms to the second
                    // sample's zone.
                    bpmList->addToLevelCounter(v->bpm, pct, since(v->milliseconds, markBPM), false, false);
                    markBPM = v->milliseconds;
                }
                if (v->watt > 0 && wattList && ftp > 0) {
                    // On a run the ratio is inverted, as for paces: ftp x 100 / value.
                    const std::int32_t pct =
                        roundInt(isRun ? ratioPercent(ftp, v->watt) : ratioPercent(v->watt, ftp));
                    wattList->addToLevelCounter(v->watt, pct, since(v->milliseconds, markWatt), false, isRun);
                    markWatt = v->milliseconds;
                }
            }
        }
    }
    // The tallies held milliseconds. No zone holds more than the whole ride.
    const std::int64_t rideMs = std::max(durationBrutto, durationNetto);
    // Whole ride seconds, rounded up: 3,600,500 ms gives 3601. Without a ride duration no cap
    // applies.
    const std::int32_t most = rideMs > 0 ? static_cast<std::int32_t>(std::min<std::int64_t>(
                                               (rideMs + 999) / 1000, INT32_MAX))
                                         : INT32_MAX;
    for (TLevelCounterList* list : {bpmList, wattList}) {
        if (!list) continue;
        for (TLevelCounter* counter : *list)
            if (counter) counter->actualSeconds = std::min(roundInt(counter->actualSeconds / 1000.0), most);
    }
}

// The standard heart-rate list is cached without rider data and rebuilt when its run flag differs
// from the one asked for. The ring is kept only when the flags agree.
void TTraining::getStandardMaxBPMBitmap(float maxRatio, double /*diameter*/, float /*startAngle*/,
                                        TZoneRingOwner& owner, bool runDisplay) {
    StandardLists& lists = standardLists();
    std::lock_guard<std::mutex> guard(lists.mutex);
    if (!lists.bpm || lists.bpm->runDisplay != runDisplay) {
        lists.bpm = std::make_unique<TLevelCounterList>();
        lists.bpm->fillWithBPMDefaults(nullptr);
    }
    layZoneRing(*lists.bpm, maxRatio, owner, "_BPM", "_Watt", lists.bpm->runDisplay == runDisplay);
}

void TTraining::getStandardMaxWattBitmap(float maxRatio, double /*diameter*/, float /*startAngle*/,
                                         TZoneRingOwner& owner, bool runDisplay) {
    StandardLists& lists = standardLists();
    std::lock_guard<std::mutex> guard(lists.mutex);
    if (!lists.watt || lists.watt->runDisplay != runDisplay) {
        lists.watt = std::make_unique<TLevelCounterList>();
        lists.watt->fillWithWattDefaults(nullptr, runDisplay);
    }
    layZoneRing(*lists.watt, maxRatio, owner, "_Watt", "_BPM", lists.watt->runDisplay == runDisplay);
}

// use runs with the standard-list mutex held, so it must not call back into functions that take
// that mutex. The heart-rate list is built only when missing.
void TTraining::withStandardZones(bool bpm, bool runDisplay,
                                  const std::function<void(const TLevelCounterList&)>& use) {
    StandardLists& lists = standardLists();
    std::lock_guard<std::mutex> guard(lists.mutex);
    std::unique_ptr<TLevelCounterList>& list = bpm ? lists.bpm : lists.watt;
    if (!list || (!bpm && list->runDisplay != runDisplay)) {
        list = std::make_unique<TLevelCounterList>();
        if (bpm) list->fillWithBPMDefaults(nullptr);
        else list->fillWithWattDefaults(nullptr, runDisplay);
    }
    use(*list);
}

void TTraining::getMaxBPMBitmap(float maxRatio, double /*diameter*/, float /*startAngle*/,
                                TZoneRingOwner& owner, bool runDisplay) {
    auto guard = lock();
    TLevelCounterList* list = targetBPMLevelCounterList.get();
    if (!list) return;
    // The ring is kept only when the cached standard heart-rate list matches the display mode and
    // this list was laid out before, shown by a nonzero start angle on its first counter.
    bool standardMatches = false;
    {
        StandardLists& lists = standardLists();
        // Taken while the training lock is held, in that order.
        std::lock_guard<std::mutex> standardGuard(lists.mutex);
        standardMatches = lists.bpm && lists.bpm->runDisplay == runDisplay;
    }
    const bool drawn = !list->empty() && list->first() && list->first()->startAngle != 0;
    layZoneRing(*list, maxRatio, owner, "_BPM", "_Watt", standardMatches && drawn);
}

void TTraining::getMaxWattBitmap(float maxRatio, double /*diameter*/, float /*startAngle*/,
                                 TZoneRingOwner& owner, bool runDisplay) {
    auto guard = lock();
    TLevelCounterList* list = targetWattLevelCounterList.get();
    if (!list) return;
    // Same test as for heart rate, but against this list's own run flag.
    const bool drawn = !list->empty() && list->first() && list->first()->startAngle != 0;
    layZoneRing(*list, maxRatio, owner, "_Watt", "_BPM", list->runDisplay == runDisplay && drawn);
}
