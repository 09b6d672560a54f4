// The Open Training list of a rides folder holding 1,000 names of one six-hour ride file
// (hard links): the panel reads the header of each ride for its row.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/PedalzonF.h"
#include "ride/Training.h"
#include "ui/App.h"

namespace {

namespace fs = std::filesystem;

// Length of the ride in seconds, 21 600.
constexpr std::int32_t kSeconds = 6 * 3600;
// Number of names in the listed folder.
constexpr int kNames = 1000;

// Six laps of an hour with one value entry a second.
void writeSixHourRide(const std::string& file) {
    TTraining ride(file);
    ride.riderID = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
    ride.exercise = "Six hours endurance";
    ride.started = core::encodeDateTime(2024, 6, 1, 7, 0, 0, 0);
    ride.ended = ride.started + static_cast<double>(kSeconds) / core::kSecsPerDay;
    ride.durationNetto = ride.durationBrutto = static_cast<std::int64_t>(kSeconds) * 1000;
    ride.lapList = std::make_unique<TLapList>();
    TLap* lap = nullptr;
    // One value per second gives 21 600 values. A new lap starts every 3 600 s, making six laps.
    for (std::int32_t s = 0; s < kSeconds; ++s) {
        if (s % 3600 == 0) {
            lap = new TLap(0, s * 1000);
            lap->durationNetto = lap->durationBrutto = 3600 * 1000;
            ride.lapList->add(lap);
        }
        auto* v = new TTrainingValue();
        v->toDisplay = true;
        v->milliseconds = s * 1000;
        v->millisecondsEnd = s * 1000 + 999;
        v->watt = 180 + s % 40;
        v->bpm = 130 + s % 20;
        v->rpm = 85 + s % 10;
        lap->trainingValueList->add(v);
    }
    ride.save(file, core::fileFormatSettings(), false, false, 1, 0, 0, "", "", "", "");
}

void BM_ListThousandRides(benchmark::State& state) {
    // mkdtemp replaces the XXXXXX in place, so pattern becomes the created folder's path.
    std::string pattern = (fs::temp_directory_path() / "ride-list-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // The ride file stays outside the listed folder.
    const std::string folder = pattern + "/rides/";
    // The single ride file lies beside the rides folder, so the list holds only the links.
    const std::string original = pattern + "/original.pdzt";
    std::error_code ec;
    fs::create_directories(folder, ec);
    writeSixHourRide(original);
    for (int i = 0; i < kNames; ++i) {
        const std::string name = folder + "Rider_20240601_" + std::to_string(1000 + i) + "_Endurance.pdzt";
        // Each name is a hard link to the same file, numbered 1000 to 1999. Any failure skips the
        // benchmark and removes the whole folder.
        fs::create_hard_link(original, name, ec);
        if (ec) {
            state.SkipWithError("no hard link");
            fs::remove_all(pattern, ec);
            return;
        }
    }

    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    auto form = std::make_unique<TPedalzonF>();
    form->myFormatSettings = core::fileFormatSettings();
    form->appPathRef = folder;
    // The rides directory is set on the edit's text directly, so the panel reads from the linked
    // folder.
    if (auto* edit = form->findChildAs<ui::Edit>("eConfigMyTrainingsDirectory")) edit->text = folder;
    RideStorage& storage = *form->rideHistory.storage;
    // The drive list is replaced so that it offers only "/".
    storage.listDrives = [] { return std::vector<std::string>{"/"}; };
    // Opens the panel once before the loop. Each iteration then rebuilds the grid with the current
    // selection.
    storage.btTrainingsOpenClick(nullptr);
    const auto* grid = form->findChildAs<ui::Grid>("sgSaveOpen");
    for (auto _ : state) {
        form->rideHistory.doDisplaySaveOpenGrid(form->rideDisplay.saveOpenGridSelection);
        benchmark::DoNotOptimize(grid->rowCount());
    }
    // One header row plus one row per name, 1 001 in all.
    if (!grid || grid->rowCount() != kNames + 1) state.SkipWithError("the list does not hold every ride");
    state.counters["rows"] = grid ? grid->rowCount() : 0;
    form.reset();
    ui::App::instance().reset();
    // Removes the temporary folder, ride file and links together.
    fs::remove_all(pattern, ec);
}
BENCHMARK(BM_ListThousandRides)->Unit(benchmark::kMillisecond);

}  // namespace
