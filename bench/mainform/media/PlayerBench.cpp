// The player on the headless main window with a recording media centre: one player tick with
// both playlists playing, and the media moved to the workout position over playlists of 500
// entries each.

#include <benchmark/benchmark.h>

#include <memory>

#include "core/Clock.h"
#include "mainform/editor/Playlists.h"
#include "mainform/shell/PedalzonF.h"
#include "tests/mainform/media/FakeMediaCenter.h"
#include "ui/App.h"

namespace {

struct PlayerRig {
    explicit PlayerRig(int entries) {
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
        form = std::make_unique<TPedalzonF>();
        form->setClientSize(1280, 800);
        auto fake = std::make_unique<FakeMediaCenter>();
        center = fake.get();
        form->media.setMediaCenter(std::move(fake));
        // Sync is ticked and pause enabled on the window's controls before any player call.
        form->findChildAs<ui::CheckBox>("cbSync")->setChecked(true);
        form->findChild("btPause")->enabled = true;
        EditorPlaylistGrids& grids = *form->workoutEditor.playlistGrids;
        for (int i = 0; i < entries; ++i) {
            // Playlist 1 holds separate 200-long songs. Playlist 2 repeats one course file at
            // offsets i × 200, each entry declaring a total of 200 × entries. For 500 entries the
            // offsets run from 0 to 99,800 and the total is 100,000.
            grids.playList1.addEntry("song" + std::to_string(i) + ".mp3", 0, 200, 200);
            grids.playList2.addEntry("course.mp4", i * 200.0, 200, 200.0 * entries);
        }
    }
    ~PlayerRig() {
        form.reset();
        ui::App::instance().reset();
    }
    core::FakeClock clock;
    std::unique_ptr<TPedalzonF> form;
    FakeMediaCenter* center = nullptr;
};

void BM_PlayerTickTwoPlayers(benchmark::State& state) {
    PlayerRig rig(20);
    rig.form->media.startPlayer(rig.form->findChild("btPlay"));
    std::int64_t at = 0;
    for (auto _ : state) {
        rig.clock.advanceMs(100);
        at += 1000000;
        rig.center->imageTime = at;
        rig.form->media.playerTimerTimer(nullptr);
        // The recorded calls are cleared once they pass 1,000, so the list stays bounded over long
        // runs.
        if (rig.center->calls.size() > 1000) rig.center->calls.clear();
    }
}
BENCHMARK(BM_PlayerTickTwoPlayers)->Unit(benchmark::kMicrosecond);

void BM_SyncExercise500(benchmark::State& state) {
    PlayerRig rig(500);
    double gone = 0;
    for (auto _ : state) {
        // The planned time gone steps by 997 and wraps to 0 after reaching 99,000, staying inside
        // the 100,000 of the 500-entry course.
        gone = gone >= 99000 ? 0 : gone + 997;
        rig.form->workoutRun.exerciseDurationGonePlanned = gone;
        rig.form->media.syncExercise(true, false);
        rig.center->calls.clear();
    }
}
BENCHMARK(BM_SyncExercise500)->Unit(benchmark::kMicrosecond);

}  // namespace
