/*
 * Loads the fake receiver library by path and looks up its control and counter functions. A test
 * can then script the results, the strap count and each strap, and afterwards read how often init,
 * reset and close ran and how many reads came while closed. Construction never throws: if dlopen
 * fails or a symbol is missing, that pointer stays null, so call ready() before using any of them.
 * The destructor closes the handle, and copying is deleted so the handle is never closed twice.
 */
#pragma once
// The test side of the fake ANT+ receiver library: the connector under test loads the same
// file, so the straps set here are the ones it receives.

#include <dlfcn.h>

#include <cstdint>

struct FakeReceiver {
    explicit FakeReceiver(const char* path) {
        handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        reset = reinterpret_cast<void (*)()>(dlsym(handle, "fakeAntPlusReset"));
        setResults = reinterpret_cast<void (*)(bool, bool)>(dlsym(handle, "fakeAntPlusSetResults"));
        setCount = reinterpret_cast<void (*)(std::uint8_t)>(dlsym(handle, "fakeAntPlusSetCount"));
        setStrap = reinterpret_cast<void (*)(int, std::uint16_t, std::uint8_t, std::uint8_t)>(
            dlsym(handle, "fakeAntPlusSetStrap"));
        initCalls = reinterpret_cast<int (*)()>(dlsym(handle, "fakeAntPlusInitCalls"));
        resetCalls = reinterpret_cast<int (*)()>(dlsym(handle, "fakeAntPlusResetCalls"));
        closeCalls = reinterpret_cast<int (*)()>(dlsym(handle, "fakeAntPlusCloseCalls"));
        readsWhileClosed = reinterpret_cast<int (*)()>(dlsym(handle, "fakeAntPlusReadsWhileClosed"));
    }
    ~FakeReceiver() {
        if (handle) dlclose(handle);
    }
    FakeReceiver(const FakeReceiver&) = delete;
    FakeReceiver& operator=(const FakeReceiver&) = delete;
    // True only when the library opened and all eight symbols resolved.
    bool ready() const {
        return handle && reset && setResults && setCount && setStrap && initCalls && resetCalls &&
               closeCalls && readsWhileClosed;
    }

    void* handle = nullptr;
    void (*reset)() = nullptr;
    void (*setResults)(bool, bool) = nullptr;
    void (*setCount)(std::uint8_t) = nullptr;
    void (*setStrap)(int, std::uint16_t, std::uint8_t, std::uint8_t) = nullptr;
    int (*initCalls)() = nullptr;
    int (*resetCalls)() = nullptr;
    int (*closeCalls)() = nullptr;
    int (*readsWhileClosed)() = nullptr;
};
