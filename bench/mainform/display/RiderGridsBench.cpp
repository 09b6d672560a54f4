// The riders' value display: one pass over both riders' models with every row changed (in
// the table and in the tile view), and one riding-screen arrangement (rider panels, exercise
// area, grid rows and strips, quick buttons, setup panels). Targets: 0.5 ms and 1 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "mainform/shell/PedalzonBleForm.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "model/RiderGrid.h"
#include "model/UpdateLists.h"
#include "ui/App.h"

namespace {

// Main window with two riders, both connection boxes checked and four value kinds per grid. table
// shows the pRider panels and hides the rRider tiles, and false does the reverse.
struct Screen {
    std::unique_ptr<TPedalzonF> form;
    TRider anna, ben;

    explicit Screen(bool table) {
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
        form = std::make_unique<TPedalzonF>();
        form->setClientSize(1280, 800);
        form->xwidth = 1280;
        // The BLE form is created first, because the check box list is built with its pointer.
        form->bleForm = std::make_unique<TPedalzonBleForm>(*form);
        form->enableCheckBoxList = std::make_unique<TEnableCheckBoxList>(form->bleForm.get());
        anna.name = "Anna";
        anna.powerDeviceID = "P1";
        ben.name = "Ben";
        ben.trainerDeviceID = "T2";
        WorkoutRun& run = form->workoutRun;
        // anna and ben are members of Screen. They are destroyed only after the destructor body
        // has reset the form, so these pointers never outlive them.
        run.rider1 = &anna;
        run.rider2 = &ben;
        run.ftp1 = run.ftp2 = 250;
        run.maxBPM1 = run.maxBPM2 = 185;
        form->findChildAs<ui::CheckBox>("cbConnectionsRider1")->setChecked(true);
        form->findChildAs<ui::CheckBox>("cbConnectionsRider2")->setChecked(true);
        // Runs after both connection boxes are checked, so the display is configured for two
        // riders.
        form->rideDisplay.configureRiderDisplay();
        for (const char* n : {"1", "2"}) {
            form->findChild(std::string("pRider") + n)->visible = table;
            form->findChild(std::string("rRider") + n)->visible = !table;
        }
        for (TRiderGrid* g : {&run.riderGrid1, &run.riderGrid2}) {
            // All four value kinds are switched on before the labels are arranged. The second
            // argument is the rider number, 1 or 2.
            g->hasWatt = g->hasRPM = g->hasBPM = g->hasSpeed = true;
            form->rideDisplay.rearrangeRiderGridLabels(*g, g == &run.riderGrid1 ? 1 : 2);
        }
    }
    ~Screen() {
        form.reset();
        ui::App::instance().reset();
    }
    // Fills each rider's 4×4 cells with values from 100 to 249. For example, n = 1, col = 2, row =
    // 3 gives 100 + 6 = 106 and the text "106-35". The colour keeps 0xFF in its top byte and
    // changes with n.
    void change(int n) {
        for (TRiderGrid* g : {&form->workoutRun.riderGrid1, &form->workoutRun.riderGrid2}) {
            for (int col = 0; col < 4; ++col)
                for (int row = 0; row < 4; ++row) {
                    TRiderGridCell c;
                    c.value = 100 + (n + col + row) % 150;
                    c.textX = std::to_string(c.value) + "-" + std::to_string(c.value / 3);
                    c.color = 0xFF000000u | static_cast<std::uint32_t>(n * 7919);
                    g->setCell(col, row, c);
                }
            // Every change flag is set, so the display writes the header and all four rows.
            g->hasHeaderChanges = g->hasRow0Changes = g->hasRow1Changes = g->hasRow2Changes = g->hasRow3Changes = true;
        }
    }
};

// Only the two displayRiderGridVal calls are timed, because changing the cells runs with timing
// paused.
void displayBoth(benchmark::State& state, bool table) {
    Screen s(table);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.change(++n);
        state.ResumeTiming();
        s.form->rideDisplay.displayRiderGridVal(1, true, 0);
        s.form->rideDisplay.displayRiderGridVal(2, true, 0);
    }
}

void BM_RiderGridsBothRidersTable(benchmark::State& state) { displayBoth(state, true); }
BENCHMARK(BM_RiderGridsBothRidersTable)->Unit(benchmark::kMicrosecond);

void BM_RiderGridsBothRidersTiles(benchmark::State& state) { displayBoth(state, false); }
BENCHMARK(BM_RiderGridsBothRidersTiles)->Unit(benchmark::kMicrosecond);

// One iteration runs the whole riding-screen arrangement: exercise area, rider panels, grid row
// heights, quick buttons and rider values.
void BM_RidingScreenArrangement(benchmark::State& state) {
    Screen s(false);
    RideDisplay& rd = s.form->rideDisplay;
    int n = 0;
    for (auto _ : state) {
        // Another width each time, so that the exercise area is rebuilt.
        s.form->xwidth = (++n % 2) ? 1280.0f : 1400.0f;
        rd.arrangeExerciseArea();
        rd.arrangeRider2Panel();
        rd.arrangeRiderPanels(true);
        rd.arrangeRiderPanels(false);
        rd.setRiderGridRowHeight(*s.form->findChildAs<ui::Grid>("sgRider1"), true);
        rd.setRiderGridRowHeight(*s.form->findChildAs<ui::Grid>("sgRider2"), true);
        rd.rearrangeQuickButtons();
        rd.rearrangeRiderValues();
    }
}
BENCHMARK(BM_RidingScreenArrangement)->Unit(benchmark::kMicrosecond);

}  // namespace
