#pragma once
// The ANT+ heart-rate receiver library, loaded at run time from a shared
// library that exports these C functions (no arguments each), n = 0 to 7:
//   bool initANTplus(void);  bool resetANTplus(void);  bool closeANTplus(void);
//   uint8_t getHRMCount(void);        straps received, filling slots 0 upwards
//   uint16_t getHRMID<n>(void);       ANT+ device number of the strap in slot n
//   uint8_t getHRMValue<n>(void);     its heart rate in beats per minute
//   uint8_t getHRMBeatCount<n>(void); its beat counter (changes with each beat)
//
// A library that is missing or lacks a function leaves the object unloaded
// (see loadError); calls on an unloaded library raise std::runtime_error.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

class AntPlusLibrary {
public:
    static constexpr int kSlots = 8;
    // Name looked up when no setting names another one.
    static constexpr const char* kDefaultName = "libANTplusHRReceiver.so";

    // Loads the library by file name or path (the dynamic loader's search rules apply).
    explicit AntPlusLibrary(const std::string& libraryName);
    ~AntPlusLibrary();
    AntPlusLibrary(const AntPlusLibrary&) = delete;
    AntPlusLibrary& operator=(const AntPlusLibrary&) = delete;

    bool isLoaded() const { return handle_ != nullptr; }
    // Why the library is not loaded; empty when it is.
    const std::string& loadError() const { return loadError_; }

    bool initANTplus();
    bool resetANTplus();
    bool closeANTplus();
    std::uint8_t getHRMCount();
    // slot 0 to 7; others raise std::out_of_range.
    std::uint16_t getHRMID(int slot);
    std::uint8_t getHRMValue(int slot);
    std::uint8_t getHRMBeatCount(int slot);

private:
    using BoolFn = bool (*)();
    using U8Fn = std::uint8_t (*)();
    using U16Fn = std::uint16_t (*)();

    void requireLoaded() const;
    static void requireSlot(int slot);

    void* handle_ = nullptr;
    std::string loadError_;
    BoolFn init_ = nullptr;
    BoolFn reset_ = nullptr;
    BoolFn close_ = nullptr;
    U8Fn count_ = nullptr;
    U16Fn id_[kSlots] = {};
    U8Fn value_[kSlots] = {};
    U8Fn beatCount_[kSlots] = {};
};

}  // namespace platform
