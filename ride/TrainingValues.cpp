#include "ride/TrainingValues.h"

#include <utility>

#include "core/MyLog.h"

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
        copy->add(counter.release());
    }
    return copy;
}
