/*
 * Builds the history part's pieces (storage, storage page, result page, result graphs and ride
 * actions) and points the part's hooks at their methods, so the rest of the window calls a hook
 * without knowing which object does the work. Each lambda captures `this` and reaches the
 * sub-object only when it is called. Some lambdas are stored on a sub-object itself (storage's
 * loadTraining, the graphs' levelPanelsFolded), so that object is created just before.
 * watchJournal gives a ride a callback that reports a lost journal in the window.
 */
#include "mainform/history/RideHistory.h"

#include <memory>

#include "core/MyTranslate.h"

#include "mainform/history/RideGraphAssembly.h"
#include "mainform/history/RideHistoryActions.h"
#include "mainform/history/RideHistoryResult.h"
#include "mainform/history/RideResultsLayout.h"
#include "mainform/history/RideStorage.h"
#include "mainform/history/StoragePage.h"
#include "mainform/shell/PedalzonF.h"
#include "ride/Training.h"

// The storage is created first because its loadTraining member is assigned below. The graphs are
// created just before their levelPanelsFolded member is assigned. The lambdas read resultPage,
// storage and actions at call time, so they need those members set only when they run.
RideHistory::RideHistory(TPedalzonF& owner) : FormPart(owner) {
    storage = std::make_unique<RideStorage>(owner, *this);
    storagePage = std::make_unique<StoragePage>(owner, *this);
    resultPage = std::make_unique<mainform::results::ResultPage>(owner, *this);
    displayTraining = [this](const std::shared_ptr<TTraining>& ride, bool redisplay, bool anyTab, bool afterSave,
                             const std::string& tag) {
        resultPage->displayTraining(ride, redisplay, anyTab, afterSave, tag);
    };
    tiTrainingsClick = [this](ui::Control* sender) { resultPage->tiTrainingsClick(sender); };
    // Opening a ride file in the storage shows it through the result page, which keeps the loaded
    // ride and its display in one place.
    storage->loadTraining = [this](const std::string& filename) { resultPage->loadTraining(filename); };
    displaySelectedTraining = [this] { resultPage->displaySelectedTraining(); };
    ResetLoadedTraining = [this] { resultPage->ResetLoadedTraining(); };
    // Both riders' radio buttons share one result-page method each, told apart by the rider number
    // 1 or 2; the sender is dropped.
    rbTrainingRider1Click = [this](ui::Control*) { resultPage->rbTrainingRiderClick(1); };
    rbTrainingRider2Click = [this](ui::Control*) { resultPage->rbTrainingRiderClick(2); };
    rbTrainingRider1XChange = [this](ui::Control*) { resultPage->rbTrainingRiderXChange(1); };
    rbTrainingRider2XChange = [this](ui::Control*) { resultPage->rbTrainingRiderXChange(2); };
    setCbTrainingsDisplayInfo = [this](TRider* rider) { resultPage->setCbTrainingsDisplayInfo(rider); };
    // Captures the form rather than the part, because these are free functions that take the form.
    displayRBTraining = [&owner](int situation) { return mainform::results::displayRBTraining(owner, situation); };
    resultGraphs = std::make_unique<mainform::results::ResultGraphs>(owner, *this);
    // The fold flag is read from the result page at each call, so the graphs always see its
    // current value instead of a copy.
    resultGraphs->levelPanelsFolded = [this] { return resultPage->hideBPMWattRect; };
    displayTrainingRects = [this](const std::shared_ptr<TTraining>& ride) {
        resultGraphs->displayTrainingRects(ride, false);
    };
    ShowSaveOpen = [this](TSaveOpenMode mode, const std::string& info, const std::string& folder,
                             const std::string& file, const std::string& filter, int ok, int cancel) {
        storage->ShowSaveOpen(mode, info, folder, file, filter, ok, cancel);
    };
    btSaveOpenOKClick = [this](ui::Control* sender) { storage->btSaveOpenOKClick(sender); };
    storeTrainingsOnExit = [this](bool store, bool stop, bool race) {
        storage->storeTrainingsOnExit(store, stop, race);
    };
    storeTraining = [this] { storage->storeTraining(); };
    doDisplaySaveOpenGrid = [this](const std::string& folder) { storage->doDisplaySaveOpenGrid(folder); };
    freeLoadTraining = [this] { storage->freeLoadTraining(); };
    myResizeTrainings = [&owner] { mainform::results::myResizeTrainings(owner); };
    resizeTrainingResults = [&owner] { mainform::results::resizeTrainingResults(owner); };
    actions = std::make_unique<mainform::results::RideActions>(owner, *this);
    saveShareScreenshot = [this](bool untitled) { actions->saveShareScreenshot(untitled); };
    // The bitmap argument is dropped: the actions share the file named by `file`, not the picture
    // passed in.
    shareSocial = [this](const ui::Bitmap&, const std::string& file, const std::string& title,
                         const std::string& home) { actions->shareSocial(file, title, home); };
    // The bool argument of both upload hooks is ignored.
    uploadTrainingGarmin = [this](const std::shared_ptr<TTraining>& ride, bool) { actions->uploadTrainingGarmin(ride); };
    uploadTrainingPolar = [this](const std::shared_ptr<TTraining>& ride, bool) { actions->uploadTrainingPolar(ride); };
    btTrainingsShareClick = [this](ui::Control* sender) { actions->btTrainingsShareClick(sender); };
}

RideHistory::~RideHistory() = default;



// The callback keeps a plain pointer to the form, so it is valid only while the form outlives the
// ride. The notice's text is built from its pieces joined by '|', with the journal path and the
// problem text between the two translated sentences.
void RideHistory::watchJournal(TTraining& ride) {
    TPedalzonF* f = &form;
    ride.onCrashFileLost = [f](const std::string& journal, const std::string& problem) {
        f->showNotice(translation::get(9811, "The ride can no longer be written to its journal:") + "|" + journal +
                      "|(" + problem + ")|" +
                      translation::get(9812, "It is no longer protected against a crash: store it when you stop."));
    };
}

// Keeps a reference to the owning part; the part holds the storage in a unique_ptr, so that
// reference stays valid for the storage's whole life.
RideStorage::RideStorage(TPedalzonF& owner, RideHistory& part) : FormPart(owner), history(part) {}

RideStorage::~RideStorage() = default;

