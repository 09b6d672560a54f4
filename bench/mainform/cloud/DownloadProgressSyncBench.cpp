// The ride display tick's copy of a running download's record to the two bars and their labels
// (goal: under 1 ms per tick).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "mainform/cloud/ContentCloud.h"
#include "mainform/cloud/ContentDownloads.h"
#include "mainform/shell/PedalzonF.h"
#include "online/content/DownloadInfo.h"
#include "ui/App.h"

namespace {

void BM_SyncDownloadProgress(benchmark::State& state) {
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    auto form = std::make_unique<TPedalzonF>();
    form->setClientSize(1280, 800);
    form->show();
    auto record = std::make_shared<TDownloadInfo>();
    form->contentCloud.downloadInfo = record;
    int step = 0;
    for (auto _ : state) {
        // What a download thread writes between two ticks.
        ++step;
        record->update([step](TDownloadInfo::Values& v) {
            v.downloadAllValue = static_cast<float>(step % 3);
            v.downloadAllText = "run step " + std::to_string(step % 3 + 1) + " of 3";
            v.downloadStepValue = static_cast<float>(step % 100);
            v.downloadStepText = " Coast.mp4 (" + std::to_string(step % 310) + ",0-310,0 MB " +
                                 std::to_string(step % 100) + "% -> 2.4MB/s)";
        });
        ContentDownloads::of(*form).syncDownloadProgress();
    }
    form->contentCloud.downloadInfo.reset();
    form.reset();
    ui::App::instance().reset();
}
BENCHMARK(BM_SyncDownloadProgress)->Unit(benchmark::kMicrosecond);

}  // namespace
