// Rides rebuilt from a journal of a six-hour ride: the start page's "Continue last workout"
// until the ride stands paused at the journal's last position.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/Clock.h"
#include "mainform/history/CrashResume.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "model/RiderDetails.h"
#include "ride/Training.h"
#include "tests/support/TestSupport.h"
#include "ui/App.h"

namespace {

constexpr TDateTime kStart = 45000.5;
constexpr int kLegs = 24;             // of 15 minutes
constexpr int kLegMs = 15 * 60 * 1000;
// 24 × 900 000 ms = 21 600 000 ms, six hours.
constexpr int kRideMs = kLegs * kLegMs;

// A workout of 24 legs of 15 minutes, and rider 1's journal of riding it to its last minute:
// a combined entry every 3 s, a position entry every minute.
void writeRide(const testsupport::TempDir& dir, std::string& workout, std::string& journal) {
    // The workout file has one sequence holding 24 identical legs of 15:00 at ratio 70.
    std::string xml = "<?xml version=\"1.0\" ?>\n<Pedalzon>\n<PedalzonExercise>\n<name>Six hours</name>\n"
                      "<code>six</code>\n<version>6</version>\n<sportType>Road</sportType>\n"
                      "<ratioExercise>true</ratioExercise>\n<sequence>\n<name>Long</name>\n<loops>1</loops>\n";
    for (int i = 0; i < kLegs; ++i)
        xml += "<leg><level>M</level><levelRatio>70</levelRatio><duration>15:00</duration></leg>\n";
    xml += "</sequence>\n</PedalzonExercise>\n</Pedalzon>\n";
    workout = dir.write("six-hours.pdzx", xml);
    journal = dir.file("rider-1.pdzt.tmp");
    std::ofstream out(journal, std::ios::binary);
    // The header is the journal's own path, then the workout's path, then the start line.
    out << journal << "\r\n" << workout << "\r\nS|2023-03-15 12:00:00.000|-1\r\n";
    // The last entry ends 30 s before the ride's end, so the rebuilt ride stops short of it.
    const int endMs = kRideMs - 30000;
    for (int ms = 0; ms < endMs; ms += 3000) {
        const int leg = ms / kLegMs;
        // At each 15-minute leg boundary, an L line and a T line come before the first value of
        // that leg.
        if (ms % kLegMs == 0)
            out << "L|M" << ms << "\r\nT|W175|W-1|R90|B-1|C-1|M" << ms << "|E0|D900|D-1|Target\r\n";
        // One value entry per 3 s, with M the start and E the end in ms.
        out << "V|W175|R90|B130|L-1|C-1|H-1|S-1|C-1|D25.5|M" << ms << "|E" << ms + 3000 << "|Time\r\n";
        // A position line is written once a minute. For example, at ms + 3000 = 960 000 the leg is
        // 1, legGone is 60 s and gone is 960 s.
        if ((ms + 3000) % 60000 == 0) {
            const double legGone = (ms + 3000 - leg * kLegMs) / 1000.0;
            const double gone = (ms + 3000) / 1000.0;
            // On the last leg, the next leg index is written as 0 and the following field as 1.
            // Otherwise they are leg + 1 and 0.
            out << "I|" << leg << "|0|0|" << (leg + 1 < kLegs ? leg + 1 : 0) << "|" << (leg + 1 < kLegs ? 0 : 1)
                << "|0|" << legGone << "|" << legGone << "|" << 900 - legGone << "|900|" << gone << "|"
                << kRideMs / 1000 << "|" << gone << "|" << kRideMs / 1000 - gone << "\r\n";
        }
    }
}

void BM_OpenCrashFilesOfASixHourRide(benchmark::State& state) {
    // The clock stands one minute after the ride's planned end: kStart plus 21 660 000 ms, in
    // days.
    core::FakeClock clock(kStart + (kRideMs + 60000.0) / core::kMSecsPerDay);
    testsupport::TempDir dir("pedalzon-bench-crash");
    std::string workout, journal;
    TRider rider;
    rider.riderID = "{rider-1}";
    rider.name = "Rider";
    rider.typeStr = "Road";
    rider.riderDetailsList = std::make_unique<TRiderDetailsList>();
    // The rider's details are stored before any round, so every rebuild finds them.
    rider.checkForNewRiderDetails(190, 250, 750, 1800);
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    std::size_t laps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The rebuild appends to the journal: each round starts from the crashed one.
        writeRide(dir, workout, journal);
        // A fresh form each round, so no state carries over from the last rebuild.
        auto form = std::make_unique<TPedalzonF>();
        form->setClientSize(1280, 800);
        form->findChildAs<ui::Edit>("eConfigMyTrainingsDirectory")->setText(dir.dir());
        WorkoutRun& run = form->workoutRun;
        run.rider1 = &rider;
        run.ftp1 = 250;
        run.maxBPM1 = 190;
        run.c.cbConnectionsRider[0]->setChecked(true);
        form->findChildAs<ui::CheckBox>("iWizardRider1Check")->setChecked(true);
        state.ResumeTiming();
        // Only this call is timed. Writing the files, building the window and the checks after it
        // are excluded.
        CrashResume(*form).openCrashFiles();
        state.PauseTiming();
        auto ride = run.ride(1);
        // The round counts only if rider 1's ride exists and stands paused.
        if (!ride || !ride->isPause) state.SkipWithError("the ride was not rebuilt");
        if (ride) laps = static_cast<std::size_t>(ride->lapList->count());
        // Rider 1's slot is cleared before the form is destroyed, as in the other benchmarks.
        run.trainingRider1Set = false;
        run.trainingRider1.store(nullptr);
        form.reset();
        state.ResumeTiming();
    }
    state.counters["laps"] = static_cast<double>(laps);
}
BENCHMARK(BM_OpenCrashFilesOfASixHourRide)->Unit(benchmark::kMillisecond);

}  // namespace
