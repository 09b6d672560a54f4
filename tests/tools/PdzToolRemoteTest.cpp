// "pdztool remote" against the remote control's websocket server on loopback: the
// handshake's outcome, the texts sent and every text that arrives.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "platform/remote/RemoteClient.h"
#include "platform/remote/RemoteServer.h"
#include "BuildPaths.h"

namespace {

TEST(PdzToolRemote, ConnectsSendsAndPrintsWhatArrivesOrTheRefusal) {
    // These are static because QCoreApplication keeps the argc and argv it was given for as long
    // as it lives.
    static int argc = 1;
    static char name[] = "test_tools";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    // An application object is made only if none exists yet. The unique_ptr destroys it when the
    // test ends.
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);

    auto server = platform::makeRemoteServer();
    std::vector<std::string> received;
    platform::RemoteTransport::Events events;
    // On every connection the server broadcasts a greeting. The tool prints it right after
    // "connected".
    events.connected = [&](platform::RemoteTransport::ClientId) { server->broadcast("V3|EN|hello|"); };
    events.message = [&](platform::RemoteTransport::ClientId, const std::string& text) {
        received.push_back(text);
        // Answering the keepalive ping is what puts KEEPALIVE_PONG into the first case's expected
        // output.
        if (text == "ACTION|KEEPALIVE_PING") server->broadcast("KEEPALIVE_PONG");
    };
    server->setEvents(events);
    platform::RemoteServerConfig config;
    // Port 0 lets the system pick a free port, which server->port() then reports.
    config.port = 0;
    config.pairingCode = "PDZ23456";
    std::string error;
    ASSERT_TRUE(server->start(config, error)) << error;
    const std::string port = std::to_string(server->port());

    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::vector<std::string> received;
    };
    // A wrong pairing code and a browser origin are both refused with close code 1008. In those
    // cases nothing the tool sends reaches the server. A port that does not parse ends with exit
    // 64 and no output.
    const Case cases[] = {
        {"right code",
         {"--port", port, "--code", "PDZ23456", "--wait", "800", "ACTION|KEEPALIVE_PING", "ACTION|PLAY|PAUSE"},
         0,
         "connected\nV3|EN|hello|\nKEEPALIVE_PONG\n",
         {"ACTION|KEEPALIVE_PING", "ACTION|PLAY|PAUSE"}},
        {"wrong code", {"--port", port, "--code", "WRONG123", "ACTION|PLAY|PAUSE"}, 2, "refused 1008\n", {}},
        {"browser origin", {"--port", port, "--code", "PDZ23456", "--origin", "http://evil.test"}, 2, "refused 1008\n", {}},
        {"bad port", {"--port", "x"}, 64, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The received list is shared by every case, so it is emptied first so each case sees only
        // its own texts.
        received.clear();
        QStringList args{"remote"};
        for (const std::string& a : c.args) args << QString::fromStdString(a);
        QProcess tool;
        tool.start(QStringLiteral(PEDALZON_PDZTOOL), args);
        ASSERT_TRUE(tool.waitForStarted(10000));
        // This waits up to 30000 ms for the tool to exit. The next assertion fails if it was still
        // running.
        platform::RemoteClient::wait([&] { return tool.state() == QProcess::NotRunning; }, 30000);
        ASSERT_EQ(tool.state(), QProcess::NotRunning);
        // The tool's standard error is shown only when the exit code is wrong.
        EXPECT_EQ(tool.exitCode(), c.exitCode) << tool.readAllStandardError().toStdString();
        EXPECT_EQ(tool.readAllStandardOutput().toStdString(), c.out);
        EXPECT_EQ(received, c.received);
    }
}

}  // namespace
