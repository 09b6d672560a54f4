/*
 * Times sharing one large workout into a SQLite cloud store from the headless main window. A
 * per-process temporary folder holds the store and the workout file, and the form's folders and
 * config are pointed at it. The workout is read back through TExerciseList and made the library's
 * current exercise. Each round then clicks the share button and keeps running queued UI work until
 * the store goes quiet.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/FileUtilsPaths.h"
#include "mainform/cloud/CloudStorePart.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/cloud/SharedWorkouts.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "ui/App.h"

namespace {

// Sharing a workout of 100 KB on the headless window into a SQLite store in a temporary
// folder, from the share click to the last content row written (26 rows in one insert,
// after the first round also the old rows' delete): the figure asked for is under 1 s.
void BM_ShareWorkout100KB(benchmark::State& state) {
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    // The process ID keeps concurrent runs apart; the trailing slash is needed because file names
    // are appended to the folder directly.
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("pdz-share-bench-" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::create_directories(folder + "MyWorkouts");
    {
        auto form = std::make_unique<TPedalzonF>();
        form->setClientSize(1280, 800);
        form->appPath = folder;
        form->appPathRef = folder;
        // The program folders are set both on the form and globally.
        TFileUtils::setProgramFolders(folder, folder);
        if (auto* edit = form->findChildAs<ui::TextControl>("eConfigMyExerciseDirectory")) edit->setText(folder + "MyWorkouts/");
        form->configList.storeStringValue("CloudSQLiteFile", folder + "PedalzonCloud.db");
        form->configList.storeStringValue("CloudUser", "anna");
        CloudStorePart& part = cloudStore(form->contentCloud);
        part.myCloudHelper->configureZivoderDB();
        const std::string file = folder + "MyWorkouts/Long.pdzx";
        std::ofstream(file) << "<?xml version=\"1.0\" ?>\n<Pedalzon>\n  <PedalzonExercise>\n    <name>Long</name>\n"
                               "    <version>6</version>\n    <sportType>Road</sportType>\n    <sequence>\n"
                               "      <name>Main</name>\n      <leg>\n        <duration>10:00</duration>\n"
                               "        <comment>"
                            << std::string(100 * 1024, 'c')
                            << "</comment>\n      </leg>\n    </sequence>\n  </PedalzonExercise>\n</Pedalzon>\n";
        TExerciseList list(false);
        list.read(file, "", folder, folder, "", "", "");
        // If the written file yields no exercise, there is nothing to share, so the benchmark is
        // skipped.
        if (list.count() == 0) {
            state.SkipWithError("workout not read");
            return;
        }
        form->workoutLibrary.exercise = std::shared_ptr<TExercise>(list[0]);
        if (auto* key = form->findChildAs<ui::TextControl>("eDownloadsCloudKey")) key->setText("Bench Key 01");
        if (auto* key = form->findChildAs<ui::TextControl>("eDownloadsAdminKey")) key->setText("Bench Admin 1");
        SharedWorkouts& shared = *part.sharedWorkouts;
        ui::Control* button = form->findChild("btDownloadUploadToCloud");
        for (auto _ : state) {
            shared.downloadUploadToCloudClick(button);
            // Serves the store's answers until the share has ended.
            for (int i = 0; i < 10000; ++i) {
                // Each pass waits for the store, then runs pending UI work; when nothing was
                // pending, it waits once more and stops only if still nothing runs, for at most
                // 10000 passes.
                part.waitIdle();
                if (ui::App::instance().runPending() > 0) continue;
                part.waitIdle();
                if (ui::App::instance().runPending() == 0) break;
            }
            // The share button still disabled after the loop means the share did not end.
            if (!button->enabled) state.SkipWithError("share did not end");
        }
        // The store is left idle before the form is destroyed at the end of the block.
        part.waitIdle();
    }
    ui::App::instance().reset();
    // The folder is removed only after the app reset, when nothing uses the store any longer.
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ShareWorkout100KB)->Unit(benchmark::kMillisecond);

}  // namespace
