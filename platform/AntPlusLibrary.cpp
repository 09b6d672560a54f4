/*
 * Loads an ANT+ shared library at run time and binds its functions: four global ones and, per
 * slot, an ID, a value and a beat count. The object is usable only when every symbol resolved;
 * otherwise each call throws with the stored load error.
 */
#include "platform/AntPlusLibrary.h"

#include <dlfcn.h>

namespace platform {

namespace {

template <class Fn>
bool resolve(void* handle, const std::string& name, Fn& out, std::string& error) {
    // Clears any earlier dlerror state before the lookup.
    dlerror();
    void* symbol = dlsym(handle, name.c_str());
    if (!symbol) {
        // Only the first missing name is kept in the message.
        if (error.empty()) error = "missing function " + name;
        return false;
    }
    out = reinterpret_cast<Fn>(symbol);
    return true;
}

}  // namespace

AntPlusLibrary::AntPlusLibrary(const std::string& libraryName) {
    if (libraryName.empty()) {
        loadError_ = "no library name";
        return;
    }
    // RTLD_NOW binds all the library's references at load; RTLD_LOCAL keeps its symbols out of the
    // global namespace.
    void* handle = dlopen(libraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        loadError_ = why ? why : ("cannot load " + libraryName);
        return;
    }
    std::string error;
    bool ok = resolve(handle, "initANTplus", init_, error);
    // resolve comes before && so every symbol is still looked up after one fails.
    ok = resolve(handle, "resetANTplus", reset_, error) && ok;
    ok = resolve(handle, "closeANTplus", close_, error) && ok;
    ok = resolve(handle, "getHRMCount", count_, error) && ok;
    // Per-slot names carry the slot number: "getHRMID0", "getHRMValue0" and so on up to kSlots -
    // 1.
    for (int n = 0; n < kSlots; ++n) {
        const std::string digit = std::to_string(n);
        ok = resolve(handle, "getHRMID" + digit, id_[n], error) && ok;
        ok = resolve(handle, "getHRMValue" + digit, value_[n], error) && ok;
        ok = resolve(handle, "getHRMBeatCount" + digit, beatCount_[n], error) && ok;
    }
    if (!ok) {
        loadError_ = libraryName + ": " + error;
        // A partly resolved library is released, leaving handle_ null.
        dlclose(handle);
        return;
    }
    handle_ = handle;
}

AntPlusLibrary::~AntPlusLibrary() {
    if (handle_) dlclose(handle_);
}

void AntPlusLibrary::requireLoaded() const {
    if (!handle_) throw std::runtime_error("ANT+ library not loaded: " + loadError_);
}

void AntPlusLibrary::requireSlot(int slot) {
    if (slot < 0 || slot >= kSlots) throw std::out_of_range("ANT+ slot " + std::to_string(slot));
}

bool AntPlusLibrary::initANTplus() {
    requireLoaded();
    return init_();
}

bool AntPlusLibrary::resetANTplus() {
    requireLoaded();
    return reset_();
}

bool AntPlusLibrary::closeANTplus() {
    requireLoaded();
    return close_();
}

std::uint8_t AntPlusLibrary::getHRMCount() {
    requireLoaded();
    return count_();
}

std::uint16_t AntPlusLibrary::getHRMID(int slot) {
    requireLoaded();
    // The loaded state is checked before the slot, so an unloaded library reports that first.
    requireSlot(slot);
    return id_[slot]();
}

std::uint8_t AntPlusLibrary::getHRMValue(int slot) {
    requireLoaded();
    requireSlot(slot);
    return value_[slot]();
}

std::uint8_t AntPlusLibrary::getHRMBeatCount(int slot) {
    requireLoaded();
    requireSlot(slot);
    return beatCount_[slot]();
}

}  // namespace platform
