// The start page: a new window until its page greets two riders, and one layout of the page
// at an unchanged size (no greeting), headless with the deterministic text measurer.

#include <benchmark/benchmark.h>

#include <memory>

#include "core/Clock.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "model/RiderList.h"
#include "model/UpdateLists.h"
#include "ui/App.h"
#include "ui/TextMetrics.h"

namespace {

// Names the rider, gives it the ID "{name}" and a fixed type and birth date, and adds it to the
// form's rider list. The pointer is returned so the caller can put it in a workout slot.
TRider* addRider(TPedalzonF& form, const char* name) {
    auto* rider = new TRider;
    rider->name = name;
    rider->riderID = std::string("{") + name + "}";
    rider->typeStr = "Road";
    rider->dateOfBirth = 30000;
    form.riderList->add(rider);
    return rider;
}

// Builds a window that is ready to greet two riders: both slots are filled, both connection check
// boxes are on and the name fields show the riders. It then runs one wizard layout.
std::unique_ptr<TPedalzonF> greetedWindow() {
    auto form = std::make_unique<TPedalzonF>();
    form->setClientSize(1280, 800);
    // Each list is created here only if the form did not already make it.
    if (!form->riderList) form->riderList = std::make_unique<TRiderList>();
    if (!form->enableCheckBoxList) form->enableCheckBoxList = std::make_unique<TEnableCheckBoxList>();
    form->workoutRun.rider1 = addRider(*form, "Anna");
    form->workoutRun.rider2 = addRider(*form, "Bob");
    form->enableCheckBoxList->addNewElementStatus(form->findChild("cbConnectionsRider1"), true);
    form->enableCheckBoxList->addNewElementStatus(form->findChild("cbConnectionsRider2"), true);
    // The rider page's name fields, as it shows the slot riders.
    for (const char* field : {"eConnectionsRider1", "eConnectionsRider2"})
        if (auto* name = form->findChildAs<ui::TextControl>(field))
            name->setText(field[17] == '1' ? "Anna" : "Bob");
    // The wizard panel fills the 1120x800 area to the right of a 160-wide strip. xwidth and
    // xheight record the full 1280x800 window.
    form->pWizard->setBounds(160, 0, 1120, 800);
    form->xwidth = 1280;
    form->xheight = 800;
    form->finishedFormActivated = true;
    form->settingsHelp.myResizeWizard(true);
    return form;
}

void BM_NewWindowToGreetedStartPage(benchmark::State& state) {
    ui::TextMetrics::setCurrent(std::make_shared<ui::FakeTextMetrics>());
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    // The fake clock stays fixed for the whole benchmark, so every window sees the same time.
    core::FakeClock clock(46054.375);
    for (auto _ : state) {
        auto form = greetedWindow();
        const auto* hello = form->findChildAs<ui::TextControl>("lWizardHelloActiveRider");
        // The greeting must match exactly. On a mismatch, the skip message includes the text
        // actually shown and the loop stops.
        if (!hello || hello->text != "Hello Anna and Bob, what is your next step?") {
            state.SkipWithError(("the page did not greet both riders: " + (hello ? hello->text : "")).c_str());
            break;
        }
        // Destroying the window is left out of the timed part.
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
    ui::App::instance().reset();
}
BENCHMARK(BM_NewWindowToGreetedStartPage)->Unit(benchmark::kMillisecond);

// Builds one window before the loop, then times only the repeated layout at the unchanged size.
void BM_StartPageLayoutSameSize(benchmark::State& state) {
    ui::TextMetrics::setCurrent(std::make_shared<ui::FakeTextMetrics>());
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    core::FakeClock clock(46054.375);
    auto form = greetedWindow();
    for (auto _ : state) {
        form->settingsHelp.myResizeWizard(true);
        // If needResizeWizard is still set after the call, the layout is taken not to have run.
        if (form->needResizeWizard) state.SkipWithError("the layout did not run");
    }
    form.reset();
    ui::App::instance().reset();
}
BENCHMARK(BM_StartPageLayoutSameSize)->Unit(benchmark::kMicrosecond);

}  // namespace
