#pragma once
// Best mean powers over windows of fixed length, kept between calls while a
// ride runs: the entries appended since the last call are added to the kept
// state, and any other change of the entries already taken starts it over.

#include <cstddef>
#include <cstdint>
#include <vector>

class TLap;
class TLapList;
class TTraining;
class TTrainingValue;
class TTrainingValueList;

class TBestPowerWindows {
public:
    // An entry of the scan: target entries are left out, pause entries split it.
    struct Entry {
        std::int64_t ms;   // start, ride time
        std::int64_t end;  // end, never before the start
        std::int32_t watt;
    };

    // The running scan of one window length. A window opens at an entry that
    // holds power (above 0 W) and ends at the first entry, itself included,
    // whose end lies at least `millis` after the opening entry's start; its
    // value is the rounded mean of the watts of its entries. A pause closes
    // every open window unfinished.
    class Window {
    public:
        explicit Window(std::int32_t pmillis) : millis(pmillis) {}
        void add(const Entry& e);
        void pause();
        std::int32_t best() const { return best_; }

        std::int32_t millis;

    private:
        struct Open {
            std::int64_t reach;      // ride time the window must reach
            std::int64_t sumBefore;  // watt sum of the stretch before the opening entry
            std::int64_t index;      // the opening entry's place in the stretch
        };
        std::int32_t best_ = 0;
        std::int64_t count_ = 0;  // entries of the stretch since the last pause
        std::int64_t sum_ = 0;
        std::vector<Open> open_;  // a heap, soonest reach on top
    };

    // The best window of `millis` over the entries of `laps` in lap order, 0
    // when there is none. Entries of the last lap from its merge index on may
    // still change and are scanned anew at every call. The caller holds the
    // ride's lock.
    std::int32_t best(const TLapList& laps, std::int32_t millis);
    // Forgets everything kept (entries were changed in place).
    void clear();

    // The windows kept with a ride, made on first use; the caller holds the ride's lock.
    static TBestPowerWindows& of(const TTraining& ride);
    // Drops what is kept for the ride: code that changes entries in place calls it (the
    // appends, the merge's changes at the end, removals and insertions are noticed anyway).
    static void entriesEdited(const TTraining& ride);

private:
    // What was taken of one lap, to see at the next call whether it is unchanged.
    struct Taken {
        const TLap* lap;
        const TTrainingValueList* list;
        int count;  // entries taken from the start of the lap's list
        const TTrainingValue* last;
        std::int64_t lastMs;
        std::int64_t lastEnd;
        std::int32_t lastWatt;
        bool lastPause;
        bool lastTarget;
    };
    static constexpr std::size_t kMaxWindows = 32;

    bool unchanged(const TLapList& laps) const;
    // Adds a window of `millis` fed with the entries taken so far, unless there is one.
    void addWindow(std::int32_t millis);
    void takeStableEntries(const TLapList& laps);
    static void feed(Window& w, const TTrainingValue& v);
    static void note(Taken& t, const TTrainingValue* v);

    const TLapList* laps_ = nullptr;
    std::vector<Taken> taken_;
    std::vector<Window> windows_;
};
