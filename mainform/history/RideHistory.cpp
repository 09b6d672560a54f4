#include "mainform/history/RideHistory.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "mainform/shell/PedalzonF.h"
#include "mainform/history/RideResultsLayout.h"
#include "mainform/history/RideStorage.h"

namespace {

std::mutex registryMutex;
std::map<const TPedalzonF*, RideStorage*>& registry() {
    static std::map<const TPedalzonF*, RideStorage*> storages;
    return storages;
}

}  // namespace

RideHistory::RideHistory(TPedalzonF& owner) : FormPart(owner) {
    // Every hook keeps the storage alive; it goes with the last of them.
    auto storage = std::make_shared<RideStorage>(owner, *this);
    ShowSaveOpen = [storage](TSaveOpenMode mode, const std::string& info, const std::string& folder,
                             const std::string& file, const std::string& filter, int ok, int cancel) {
        storage->ShowSaveOpen(mode, info, folder, file, filter, ok, cancel);
    };
    btSaveOpenOKClick = [storage](ui::Control* sender) { storage->btSaveOpenOKClick(sender); };
    storeTrainingsOnExit = [storage](bool store, bool stop, bool race) {
        storage->storeTrainingsOnExit(store, stop, race);
    };
    storeTraining = [storage] { storage->storeTraining(); };
    doDisplaySaveOpenGrid = [storage](const std::string& folder) { storage->doDisplaySaveOpenGrid(folder); };
    freeLoadTraining = [storage] { storage->freeLoadTraining(); };
    myResizeTrainings = [&owner] { mainform::results::myResizeTrainings(owner); };
    resizeTrainingResults = [&owner] { mainform::results::resizeTrainingResults(owner); };
}

RideStorage::RideStorage(TPedalzonF& owner, RideHistory& part) : FormPart(owner), history(part) {
    loadTraining = [this](const std::string& filename) { loadTrainingStandIn(filename); };
    std::lock_guard<std::mutex> guard(registryMutex);
    registry()[&owner] = this;
}

RideStorage::~RideStorage() {
    std::lock_guard<std::mutex> guard(registryMutex);
    auto it = registry().find(&form);
    if (it != registry().end() && it->second == this) registry().erase(it);
}

RideStorage& RideStorage::of(const TPedalzonF& form) {
    std::lock_guard<std::mutex> guard(registryMutex);
    auto it = registry().find(&form);
    if (it == registry().end()) throw std::logic_error("no ride storage for this window");
    return *it->second;
}
