// A receiver library with the same C functions as the real one, driven by the
// tests through the fakeAntPlus* functions. Calls to read values while the
// receiver is closed are counted, so a test can see a poll after close.

#include <atomic>
#include <cstdint>

namespace {

// Eight slots, one per FAKE_SLOT expansion below; fakeAntPlusSetStrap ignores slot numbers outside
// 0 to 7.
constexpr int kSlots = 8;

// What initANTplus and resetANTplus report, set by fakeAntPlusSetResults and put back to true by
// fakeAntPlusReset.
std::atomic<bool> initResult{true};
std::atomic<bool> resetResult{true};
// True only between an init that reported success and the next close.
std::atomic<bool> open{false};
std::atomic<int> initCalls{0};
std::atomic<int> resetCalls{0};
std::atomic<int> closeCalls{0};
std::atomic<int> readsWhileClosed{0};
std::atomic<std::uint8_t> count{0};
// Every field is atomic, so one thread can poll the getters while the test thread sets values.
std::atomic<std::uint16_t> ids[kSlots];
std::atomic<std::uint8_t> values[kSlots];
std::atomic<std::uint8_t> beats[kSlots];

void noteRead() {
    // Reads made while the receiver is not open are counted, also reads before any init.
    if (!open) ++readsWhileClosed;
}

}  // namespace

extern "C" {

bool initANTplus() {
    ++initCalls;
    // A failed init leaves the receiver closed, so any later read counts as a read while closed.
    open = initResult.load();
    return initResult;
}
bool resetANTplus() {
    ++resetCalls;
    return resetResult;
}
bool closeANTplus() {
    ++closeCalls;
    const bool wasOpen = open;
    open = false;
    // Reports whether the receiver was open, so a second close returns false.
    return wasOpen;
}
std::uint8_t getHRMCount() {
    noteRead();
    return count;
}

// Each expansion defines the ID, value and beat-count getters for one slot, named with the slot
// number, and each call counts as a read.
#define FAKE_SLOT(n)                    \
    std::uint16_t getHRMID##n() {       \
        noteRead();                     \
        return ids[n];                  \
    }                                   \
    std::uint8_t getHRMValue##n() {     \
        noteRead();                     \
        return values[n];               \
    }                                   \
    std::uint8_t getHRMBeatCount##n() { \
        noteRead();                     \
        return beats[n];                \
    }
FAKE_SLOT(0)
FAKE_SLOT(1)
FAKE_SLOT(2)
FAKE_SLOT(3)
FAKE_SLOT(4)
FAKE_SLOT(5)
FAKE_SLOT(6)
FAKE_SLOT(7)
#undef FAKE_SLOT

// ---- test control ------------------------------------------------------------

void fakeAntPlusReset() {
    // All state is global, so a test resets it first to drop counts and values left by earlier
    // tests.
    initResult = true;
    resetResult = true;
    open = false;
    initCalls = 0;
    resetCalls = 0;
    closeCalls = 0;
    readsWhileClosed = 0;
    count = 0;
    for (int n = 0; n < kSlots; ++n) {
        ids[n] = 0;
        values[n] = 0;
        beats[n] = 0;
    }
}
void fakeAntPlusSetResults(bool init, bool reset) {
    initResult = init;
    resetResult = reset;
}
void fakeAntPlusSetCount(std::uint8_t n) { count = n; }
void fakeAntPlusSetStrap(int slot, std::uint16_t id, std::uint8_t beatCount, std::uint8_t value) {
    // Slots outside the range are ignored without notice.
    if (slot < 0 || slot >= kSlots) return;
    ids[slot] = id;
    beats[slot] = beatCount;
    values[slot] = value;
}
int fakeAntPlusInitCalls() { return initCalls; }
int fakeAntPlusResetCalls() { return resetCalls; }
int fakeAntPlusCloseCalls() { return closeCalls; }
int fakeAntPlusReadsWhileClosed() { return readsWhileClosed; }
}
