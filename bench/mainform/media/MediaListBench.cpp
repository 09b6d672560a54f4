// The media list of the headless main window read from a folder of 5,000 media files whose
// lengths the known-media file holds (nothing probed): the folder walk, the order by name
// and the grid.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"

namespace {

void BM_ReadPlayFiles5000(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("pdz-bench-media-" + std::to_string(::getpid()));
    fs::create_directories(root / "downloads" / "media");
    std::ofstream known(root / "Pedalzon.pdzf", std::ios::binary);
    for (int i = 0; i < 5000; ++i) {
        const std::string name = "song" + std::to_string((i * 7919) % 5000) + (i % 10 == 0 ? ".mp4" : ".mp3");
        std::ofstream(root / "downloads" / "media" / name) << "x";
        known << "{programData}\\downloads\\media\\" << name << "|" << 180 + i % 120 << "|" << 80 + i % 100
              << "|Song " << i << "\r\n";
    }
    known.close();
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    auto form = std::make_unique<TPedalzonF>();
    form->setClientSize(1280, 800);
    form->appPathRef = root.string() + "/";
    form->media.readKnownMediaFiles();
    for (auto _ : state) {
        form->media.readPlayFiles(nullptr);
        benchmark::DoNotOptimize(form->findChildAs<ui::Grid>("sgPlayFiles")->rowCount());
    }
    state.counters["rows"] = form->findChildAs<ui::Grid>("sgPlayFiles")->rowCount() - 1;
    form.reset();
    ui::App::instance().reset();
    std::error_code ec;
    fs::remove_all(root, ec);
}
BENCHMARK(BM_ReadPlayFiles5000)->Unit(benchmark::kMillisecond);

}  // namespace
