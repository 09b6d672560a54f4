// The remote status text: read from the window and built (goal: under 0.5 ms), and the sends
// of ride display ticks every 100 ms with a changing screen (goal: at most one a second).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/PerformanceInfo.h"
#include "mainform/remote/RemoteControl.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"

namespace {

// Counts what would go to the remote app.
class CountingTransport : public platform::RemoteTransport {
public:
    // Each broadcast adds one to the caller's counter, so the count outlives the transport the
    // remote control owns.
    explicit CountingTransport(std::size_t* sent) : sent_(sent) {}
    void setEvents(Events events) override { events_ = std::move(events); }
    // Start always succeeds and marks the transport active.
    bool start(const platform::RemoteServerConfig&, std::string&) override { return active_ = true; }
    void stop() override { active_ = false; }
    bool active() const override { return active_; }
    std::uint16_t port() const override { return 5050; }
    std::vector<std::string> addresses() const override { return {"127.0.0.1"}; }
    std::string boundAddress() const override { return "127.0.0.1"; }
    // One client is always reported.
    std::size_t clientCount() const override { return 1; }
    std::size_t broadcast(const std::string&) override {
        ++*sent_;
        return 1;
    }
    Events events_;

private:
    std::size_t* sent_;
    bool active_ = false;
};

struct Window {
    core::FakeClock clock;
    std::unique_ptr<TPedalzonF> form;
    Window() {
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
        form = std::make_unique<TPedalzonF>();
        form->setClientSize(1280, 800);
        form->performanceInfo = std::make_unique<TPerformanceInfo>();
        // The two rider panels are made visible when the window has them.
        for (const char* name : {"rRider1", "rRider2"})
            if (ui::Control* c = form->findChild(name)) c->visible = true;
    }
    ~Window() {
        form.reset();
        ui::App::instance().reset();
    }
};

void BM_RemoteStatusText(benchmark::State& state) {
    Window w;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = mainform::remote::buildRemoteStatusText(mainform::remote::readRemoteStatus(*w.form));
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    // kAvgIterations divides the summed bytes by the iteration count, giving the mean status text
    // length.
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RemoteStatusText)->Unit(benchmark::kMicrosecond);

void BM_RemoteSendsPerSecondOfTicks(benchmark::State& state) {
    Window w;
    std::size_t sent = 0;
    auto* remote = mainform::remote::remoteControl(*w.form);
    // The lambda captures sent by reference, so sent must outlive every transport it makes.
    remote->makeTransport = [&sent] { return std::make_unique<CountingTransport>(&sent); };
    w.form->remoteOn = true;
    w.form->groupRemote.activateRemoteControl(nullptr);
    remote->fncWebSocketServerConnect(1);
    ui::Control* pause = w.form->findChild("btPause");
    double seconds = 0;
    for (auto _ : state) {
        // Ten seconds of ticks every 100 ms, the screen changing at each.
        for (int i = 0; i < 100; ++i) {
            w.clock.advanceMs(100);
            // Toggling the pause button's enabled state changes the screen at every tick.
            pause->enabled = !pause->enabled;
            // The display tick time follows the fake clock, which has just moved 100 ms.
            w.form->rideDisplay.tickTime = ui::App::now();
            w.form->rideDisplay.step11SendRemoteInfo();
        }
        // 100 ticks × 100 ms add 10 seconds per iteration.
        seconds += 10;
    }
    // Sends are divided by simulated seconds. For example, 10 sends per iteration of 10 seconds
    // gives 1.0, the goal's limit.
    state.counters["sendsPerSecond"] = static_cast<double>(sent) / seconds;
}
BENCHMARK(BM_RemoteSendsPerSecondOfTicks)->Unit(benchmark::kMillisecond);

}  // namespace
