/*
 * Builds target entries, tears down course and lap lists in a set order, copies zone counters and
 * tidies pause entries before an export. newTarget fills a TTrainingValue marked as a displayable
 * target. The destructors release the lap's course part before the base ObjectList frees the
 * entries, and they leave the workout's raw course alone. deepCopy makes owned copies of the
 * counters, and cleanUpPauses works on a lap while holding its lock.
 */
#include "ride/TrainingValues.h"

#include <utility>

#include "core/MyLog.h"
#include "core/StringUtils.h"

std::unique_ptr<TTrainingValue> TTrainingValue::newTarget(std::int32_t milliseconds, std::int32_t bpm,
                                                          std::int32_t watt, std::int32_t wattEnd,
                                                          std::int32_t rpm, std::int32_t climb,
                                                          std::int32_t durationPlanned,
                                                          std::int32_t distanceTarget) {
    auto v = std::make_unique<TTrainingValue>();
    v->isTarget = true;
    v->toDisplay = true;
    v->reason = "Target";
    v->milliseconds = milliseconds;
    v->bpm = bpm;
    v->watt = watt;
    v->wattEnd = wattEnd;
    v->rpm = rpm;
    v->climb = climb;
    v->durationPlanned = durationPlanned;
    // distance keeps -1 (not present) when no positive target is given.
    if (distanceTarget > 0) v->distance = distanceTarget;
    return v;
}

TTrainingGPXValueList::~TTrainingGPXValueList() {
    // The workout's course stays with the workout.
    gpxRawList = nullptr;
}

TTrainingGPXValueListList::TTrainingGPXValueListList(std::string pname, bool ownsObjects)
    : core::ObjectList<TTrainingGPXValueList>(ownsObjects) {
    mlog::info("Create GPX-Value-List");
    name = std::move(pname);
    running = false;
}

TTrainingValueList::TTrainingValueList(std::int32_t pmillisecondsDistanceStart, bool ownsObjects)
    : core::ObjectList<TTrainingValue>(ownsObjects),
      millisecondsDistanceStart(pmillisecondsDistanceStart),
      millisecondsDistanceEnd(pmillisecondsDistanceStart) {}

TTrainingValueList::~TTrainingValueList() {
    // The course part goes first, then the entries (base class).
    gpxValueList.reset();
}

std::unique_ptr<TLevelCounterList> TLevelCounterList::deepCopy() const {
    auto copy = std::make_unique<TLevelCounterList>();
    // Null slots are skipped, so the copy can hold fewer counters than the source.
    for (const TLevelCounter* src : *this) {
        if (!src) continue;
        auto counter = std::make_unique<TLevelCounter>();
        counter->maxPercentage = src->maxPercentage;
        counter->targetSeconds = src->targetSeconds;
        counter->actualSeconds = src->actualSeconds;
        counter->startAngle = src->startAngle;
        counter->endAngle = src->endAngle;
        counter->longName = src->longName;
        counter->shortName = src->shortName;
        // The copy takes ownership, because TLevelCounterList is built as owning its objects.
        copy->add(counter.release());
    }
    return copy;
}

void TTrainingValueList::cleanUpPauses() {
    // The recursive lock keeps the service thread's merge from changing the entries between the
    // passes.
    auto guard = lock();
    try {
        // Walking backward keeps the indexes of unvisited entries valid after deleteAt. Null
        // entries are removed first so that the later passes can dereference every item.
        for (int i = count() - 1; i >= 0; --i) {
            if (!items(i)) deleteAt(i);
        }
        if (mlog::debugLevel.load() > 0) {
            for (int i = count() - 1; i >= 0; --i)
                mlog::debug("Training.pause: " + TStringUtils::BoolToStr(items(i)->isPause));
        }
        // Only inner entries are checked, from count-2 down to 1. Example: in pause, ride, pause
        // the middle entry is removed, and the first and last entries are never removed.
        for (int i = count() - 2; i >= 1; --i) {
            if (!items(i)->isPause && items(i - 1)->isPause && items(i + 1)->isPause) deleteAt(i);
        }
    } catch (const std::exception& e) {
        mlog::info(std::string("Ignore error by improving pause-values: ") + e.what());
    }
}
