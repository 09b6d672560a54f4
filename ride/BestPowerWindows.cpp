// Best mean powers over fixed windows, kept between calls on a running ride.

#include "ride/BestPowerWindows.h"

#include <algorithm>
#include <memory>

#include "ride/Training.h"
#include "ride/TrainingEntries.h"

namespace {

// Heap order: the open window with the soonest reach on top.
struct LaterReach {
    template <class T>
    bool operator()(const T& a, const T& b) const {
        return a.reach > b.reach;
    }
};

}  // namespace

TBestPowerWindows& TBestPowerWindows::of(const TTraining& ride) {
    if (!ride.bestPowerWindows) ride.bestPowerWindows = std::make_unique<TBestPowerWindows>();
    return *ride.bestPowerWindows;
}

void TBestPowerWindows::entriesEdited(const TTraining& ride) {
    auto rideGuard = ride.lock();
    if (ride.bestPowerWindows) ride.bestPowerWindows->clear();
}

void TBestPowerWindows::Window::add(const Entry& e) {
    const std::int64_t index = count_;
    const std::int64_t sumBefore = sum_;
    ++count_;
    sum_ += e.watt;
    if (e.watt > 0) {
        open_.push_back({e.ms + millis, sumBefore, index});
        std::push_heap(open_.begin(), open_.end(), LaterReach{});
    }
    // This entry is the first to reach every open window whose reach it passes.
    while (!open_.empty() && open_.front().reach <= e.end) {
        const Open o = open_.front();
        std::pop_heap(open_.begin(), open_.end(), LaterReach{});
        open_.pop_back();
        const std::int32_t mean = ride_detail::roundClamped(static_cast<double>(sum_ - o.sumBefore) /
                                                            static_cast<double>(count_ - o.index));
        best_ = std::max(best_, mean);
    }
}

void TBestPowerWindows::Window::pause() {
    open_.clear();
    count_ = 0;
    sum_ = 0;
}

void TBestPowerWindows::feed(Window& w, const TTrainingValue& v) {
    if (v.isPause) {
        w.pause();
    } else if (!v.isTarget) {
        w.add({v.milliseconds, std::max<std::int64_t>(v.milliseconds, v.millisecondsEnd), v.watt});
    }
}

void TBestPowerWindows::note(Taken& t, const TTrainingValue* v) {
    t.last = v;
    t.lastMs = v ? v->milliseconds : 0;
    t.lastEnd = v ? v->millisecondsEnd : 0;
    t.lastWatt = v ? v->watt : 0;
    t.lastPause = v && v->isPause;
    t.lastTarget = v && v->isTarget;
}

void TBestPowerWindows::clear() {
    laps_ = nullptr;
    taken_.clear();
    windows_.clear();
}

// The laps taken are the same objects in the same places; each one before the
// last kept its count, the last one has at least its count; the last entry
// taken of each is the same object with the same values.
bool TBestPowerWindows::unchanged(const TLapList& laps) const {
    if (&laps != laps_) return false;
    if (static_cast<std::size_t>(laps.count()) < taken_.size()) return false;
    for (std::size_t i = 0; i < taken_.size(); ++i) {
        const Taken& t = taken_[i];
        const TLap* lap = laps.items(static_cast<int>(i));
        if (lap != t.lap || !lap || lap->trainingValueList.get() != t.list) return false;
        if (!t.list) continue;
        auto guard = t.list->lock();
        const int n = t.list->count();
        if (i + 1 < taken_.size() ? n != t.count : n < t.count) return false;
        // The merge's index moved back over entries taken as final: they may change.
        if (i + 1 == taken_.size() && i + 1 == static_cast<std::size_t>(laps.count()) &&
            t.list->nextToCombineIndex < t.count)
            return false;
        const TTrainingValue* v = t.count > 0 ? t.list->items(t.count - 1) : nullptr;
        if (v != t.last) return false;
        if (v && (v->milliseconds != t.lastMs || v->millisecondsEnd != t.lastEnd || v->watt != t.lastWatt ||
                  v->isPause != t.lastPause || v->isTarget != t.lastTarget))
            return false;
    }
    return true;
}

void TBestPowerWindows::addWindow(std::int32_t millis) {
    for (const Window& w : windows_)
        if (w.millis == millis) return;
    if (windows_.size() >= kMaxWindows) windows_.clear();
    // A new length scans what the others have taken so far.
    Window w(millis);
    for (std::size_t i = 0; i < taken_.size(); ++i) {
        const TTrainingValueList* list = taken_[i].list;
        if (!list) continue;
        auto guard = list->lock();
        for (int k = 0; k < taken_[i].count; ++k)
            if (const TTrainingValue* v = list->items(k)) feed(w, *v);
    }
    windows_.push_back(std::move(w));
}

// Takes the entries that no longer change: every entry of the laps before the
// last one, and of the last lap those before its merge index.
void TBestPowerWindows::takeStableEntries(const TLapList& laps) {
    const int nLaps = laps.count();
    std::size_t from = taken_.empty() ? 0 : taken_.size() - 1;
    for (int i = static_cast<int>(from); i < nLaps; ++i) {
        const TLap* lap = laps.items(i);
        const TTrainingValueList* list = lap ? lap->trainingValueList.get() : nullptr;
        if (static_cast<std::size_t>(i) == taken_.size()) {
            Taken t{};
            t.lap = lap;
            t.list = list;
            t.count = 0;
            note(t, nullptr);
            taken_.push_back(t);
        }
        Taken& t = taken_[static_cast<std::size_t>(i)];
        if (!list) continue;
        auto guard = list->lock();
        const int n = list->count();
        const int stable = i + 1 < nLaps ? n : std::clamp(list->nextToCombineIndex, 0, n);
        for (int k = t.count; k < stable; ++k) {
            const TTrainingValue* v = list->items(k);
            if (v)
                for (Window& w : windows_) feed(w, *v);
            t.count = k + 1;
            note(t, v);
        }
    }
}

std::int32_t TBestPowerWindows::best(const TLapList& laps, std::int32_t millis) {
    if (!unchanged(laps)) {
        clear();
        laps_ = &laps;
    }
    addWindow(millis);
    takeStableEntries(laps);
    const Window* kept = nullptr;
    for (const Window& w : windows_)
        if (w.millis == millis) kept = &w;
    // The rest is scanned on a copy.
    Window w = *kept;
    const int nLaps = laps.count();
    const std::size_t from = taken_.empty() ? 0 : taken_.size() - 1;
    for (int i = static_cast<int>(from); i < nLaps; ++i) {
        const TLap* lap = laps.items(i);
        const TTrainingValueList* list = lap ? lap->trainingValueList.get() : nullptr;
        if (!list) continue;
        auto guard = list->lock();
        const int n = list->count();
        const int start = static_cast<std::size_t>(i) < taken_.size() ? taken_[static_cast<std::size_t>(i)].count : 0;
        for (int k = start; k < n; ++k)
            if (const TTrainingValue* v = list->items(k)) feed(w, *v);
    }
    return w.best();
}
