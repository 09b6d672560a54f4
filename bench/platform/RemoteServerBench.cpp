// The remote control's websocket server on loopback: a command from the remote app's socket
// to the server's message handler (goal: under 20 ms).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <memory>
#include <string>

#include "platform/remote/RemoteClient.h"
#include "platform/remote/RemoteServer.h"

namespace {

void BM_RemoteCommandToHandler(benchmark::State& state) {
    // Static because QCoreApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "bench_platform";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    // An application object is made only when none exists yet; the unique_ptr destroys it when the
    // benchmark returns.
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);

    auto server = platform::makeRemoteServer();
    std::size_t handled = 0;
    bool connected = false;
    platform::RemoteTransport::Events events;
    // Both handlers capture locals by reference; the server is stopped before those locals go out
    // of scope.
    events.connected = [&](platform::RemoteTransport::ClientId) { connected = true; };
    events.message = [&](platform::RemoteTransport::ClientId, const std::string&) { ++handled; };
    server->setEvents(events);
    platform::RemoteServerConfig config;
    // Port 0 leaves the choice to the system; the port actually bound is read back with
    // server->port() for the client's URL.
    config.port = 0;
    config.pairingCode = "BENCH234";
    std::string error;
    if (!server->start(config, error)) {
        state.SkipWithError(("no server: " + error).c_str());
        return;
    }
    platform::RemoteClient client;
    client.open(platform::RemoteClient::url("127.0.0.1", server->port(), config.pairingCode));
    // Waits up to 5000 for both the server's connected event and a non-empty client outcome before
    // any timing begins.
    platform::RemoteClient::wait([&] { return connected && !client.outcome().empty(); }, 5000);
    if (!connected) {
        state.SkipWithError("the client did not connect");
        return;
    }
    for (auto _ : state) {
        // The count taken before sending lets the wait end when this command reaches the handler,
        // with 1000 as the limit.
        const std::size_t before = handled;
        client.send("ACTION|PLAY|PAUSE");
        platform::RemoteClient::wait([&] { return handled > before; }, 1000);
    }
    // Total handled over all iterations; it can be lower than the iteration count when a wait ran
    // out.
    state.counters["handled"] = static_cast<double>(handled);
    client.close();
    server->stop();
}
// Real time, because most of each iteration is spent waiting for delivery rather than computing on
// this thread.
BENCHMARK(BM_RemoteCommandToHandler)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
