/*
 * Times one full Save Config of the main window's settings into a temporary folder named after the
 * process. A fresh app and a 1280x800 window are set up, with both app paths pointing at that
 * folder. The favourites grid gets 50 URLs and the URL history gets 5. Each iteration enables both
 * save options and calls the save handler, and the run is skipped if the handler does not return
 * true.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "mainform/settings/SettingsSave.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"

namespace {

// Save Config of the whole settings file (every key, 50 favourites, 5 history entries) into a
// temporary folder: the figure asked for is under 10 ms.
void BM_SaveConfigAllKeys(benchmark::State& state) {
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("pdz-save-bench-" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::create_directories(folder);
    auto form = std::make_unique<TPedalzonF>();
    form->setClientSize(1280, 800);
    form->appPathRef = folder;
    form->appPathRefInit = folder;
    form->finishedFormActivated = true;
    if (auto* favourites = form->findChildAs<ui::Grid>("sgBrowserFavorits")) {
        // The fixed rows come first, so the 50 URLs fill the rows that follow them.
        favourites->setRowCount(favourites->fixedRows + 50);
        for (int i = 0; i < 50; ++i)
            favourites->cell(0, favourites->fixedRows + i).text = "https://site" + std::to_string(i) + ".example/";
    }
    for (int i = 0; i < 5; ++i) form->settingsHelp.browserUrlHistory.push_back("https://h" + std::to_string(i) + ".example/");
    form->cloudKey = "0123456789abc";
    for (auto _ : state) {
        form->settingsHelp.configSaveEnabled(1);
        form->settingsHelp.configSaveEnabled(2);
        // An empty result counts as a failed save.
        if (!form->settingsHelp.btConfigSaveClick(nullptr).value_or(false)) state.SkipWithError("save failed");
    }
    form.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveConfigAllKeys)->Unit(benchmark::kMillisecond);

}  // namespace
