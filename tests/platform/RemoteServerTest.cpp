// The remote control's websocket server against a real client on loopback.

#include "platform/remote/RemoteServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/remote/RemoteClient.h"

namespace {

using platform::RemoteClient;

// This is the pairing code every server here is started with. The handshake cases vary only the
// query and origin around it, and refusal reasons are checked not to contain it.
constexpr const char* kCode = "K7M2Q9XZ";

class RemoteServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only one QCoreApplication may exist in a process, so one is made only when none is there
        // yet. app_ owns it, so it ends with the fixture.
        if (QCoreApplication::instance() == nullptr) app_ = std::make_unique<QCoreApplication>(argc_, argv_);
        server_ = platform::makeRemoteServer();
        platform::RemoteTransport::Events events;
        // Every server event is appended to a vector, so tests can poll the sizes with
        // RemoteClient::wait and compare client ids.
        events.connected = [this](platform::RemoteTransport::ClientId id) { connected.push_back(id); };
        events.disconnected = [this](platform::RemoteTransport::ClientId id) { disconnected.push_back(id); };
        events.message = [this](platform::RemoteTransport::ClientId id, const std::string& text) {
            // Stored as "id:text", so one comparison checks both the sender and the content.
            messages.push_back(std::to_string(id) + ":" + text);
        };
        events.refused = [this](const std::string& reason) { refused.push_back(reason); };
        server_->setEvents(std::move(events));
    }
    // Members are destroyed in reverse order, which would free the event vectors before server_.
    // Resetting it here lets disconnect events raised while it shuts down still land in live
    // vectors.
    void TearDown() override { server_.reset(); }

    void start(const std::string& origin = {}, bool network = false) {
        platform::RemoteServerConfig config;
        // Port 0 lets the system pick a free port. The assertion after start checks that port()
        // then reports the real one.
        config.port = 0;
        config.pairingCode = kCode;
        config.allowedOrigin = origin;
        config.allowNetwork = network;
        std::string error;
        ASSERT_TRUE(server_->start(config, error)) << error;
        ASSERT_NE(server_->port(), 0);
    }

    // Opens a client and waits until the server has taken or closed it.
    std::string handshake(RemoteClient& client, const std::string& url, const std::string& origin = {}) {
        // Both outcomes are counted, so the wait notices either a new connection or a new refusal.
        const std::size_t before = connected.size() + refused.size();
        client.open(url, origin);
        // Waits until the server has reported something new and the client has an outcome of its
        // own. 5000 is the limit passed to wait.
        RemoteClient::wait([&] { return connected.size() + refused.size() > before && !client.outcome().empty(); }, 5000);
        // A rise in connected means the server took the client. The client's own outcome text is
        // then not used.
        if (connected.size() > before) return "accepted";
        // For a refusal, the client is waited on until Closed, so the outcome returned is final,
        // such as "refused 1008" in the cases below.
        RemoteClient::wait([&] { return client.state() == RemoteClient::State::Closed; }, 5000);
        return client.outcome();
    }

    // Builds the loopback URL for the port the server actually bound, carrying the given code.
    std::string url(const std::string& code) const { return RemoteClient::url("127.0.0.1", server_->port(), code); }

    // Qt keeps referring to argc and argv after the application is built, so both have static
    // storage that outlives every fixture instance.
    static inline int argc_ = 1;
    static inline char arg0_[] = "test_platform";
    static inline char* argv_[] = {arg0_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
    // Held through the RemoteTransport interface that makeRemoteServer returns.
    std::unique_ptr<platform::RemoteTransport> server_;
    std::vector<platform::RemoteTransport::ClientId> connected, disconnected;
    std::vector<std::string> messages, refused;
};

// Each case restarts the server with its own allowed origin, clears the records and makes one
// handshake. The code comparison is case-sensitive, and an Origin header is accepted only when it
// equals the configured one.
TEST_F(RemoteServerTest, HandshakesNeedThePairingCodeAndAnAllowedOrigin) {
    struct Case {
        const char* what;
        std::string query;  // appended to ws://127.0.0.1:port/
        std::string origin;
        std::string allowedOrigin;
        std::string expected;
    };
    const Case cases[] = {
        {"no code", "", "", "", "refused 1008"},
        {"wrong code", "?code=WRONG123", "", "", "refused 1008"},
        {"code of other case", "?code=k7m2q9xz", "", "", "refused 1008"},
        {"right code", std::string("?code=") + kCode, "", "", "accepted"},
        {"right code from a browser page", std::string("?code=") + kCode, "http://evil.test", "", "refused 1008"},
        {"right code, that page allowed", std::string("?code=") + kCode, "http://evil.test", "http://evil.test",
         "accepted"},
        {"right code, another page allowed", std::string("?code=") + kCode, "http://evil.test", "http://app.test",
         "refused 1008"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // stop comes first, so each case gets a fresh listener with its own allowedOrigin.
        server_->stop();
        refused.clear();
        connected.clear();
        start(c.allowedOrigin);
        RemoteClient client;
        const std::string outcome =
            handshake(client, "ws://127.0.0.1:" + std::to_string(server_->port()) + "/" + c.query, c.origin);
        EXPECT_EQ(outcome, c.expected);
        // Only accepted clients are counted, so a refused handshake must leave clientCount at
        // zero.
        EXPECT_EQ(server_->clientCount(), c.expected == "accepted" ? 1u : 0u);
        // Refusal reasons must contain neither the real code nor the wrong one that was offered.
        for (const std::string& reason : refused) {
            EXPECT_EQ(reason.find(kCode), std::string::npos) << reason;
            EXPECT_EQ(reason.find("WRONG123"), std::string::npos) << reason;
        }
        if (c.expected != "accepted") {
            // refused is cleared for each case, so exactly one refusal must belong to this
            // handshake.
            EXPECT_TRUE(connected.empty()) << "a refused client is no connection";
            EXPECT_EQ(refused.size(), 1u);
        }
    }
}

// Two clients connect. One text goes from a client to the server, broadcasts go to both, and
// closing or stopping reports disconnects by client id.
TEST_F(RemoteServerTest, TextsBothWaysAndEveryClientGetsTheBroadcast) {
    start();
    RemoteClient a, b;
    ASSERT_EQ(handshake(a, url(kCode)), "accepted");
    ASSERT_EQ(handshake(b, url(kCode)), "accepted");
    ASSERT_EQ(connected.size(), 2u);

    a.send("ACTION|KEEPALIVE_PING");
    RemoteClient::wait([&] { return !messages.empty(); }, 5000);
    // connected[0] is a's id, because a's handshake finished before b started.
    EXPECT_EQ(messages, std::vector<std::string>{std::to_string(connected[0]) + ":ACTION|KEEPALIVE_PING"});

    // broadcast returns the number of clients it sent to, here both.
    EXPECT_EQ(server_->broadcast("V3|EN|x"), 2u);
    RemoteClient::wait([&] { return a.received().size() == 1 && b.received().size() == 1; }, 5000);
    EXPECT_EQ(a.received(), std::vector<std::string>{"V3|EN|x"});
    EXPECT_EQ(b.received(), std::vector<std::string>{"V3|EN|x"});

    // One leaves: its disconnect is reported, the other still gets texts.
    a.close();
    RemoteClient::wait([&] { return disconnected.size() == 1; }, 5000);
    EXPECT_EQ(disconnected, std::vector<platform::RemoteTransport::ClientId>{connected[0]});
    // Only b is left, so the broadcast counts one.
    EXPECT_EQ(server_->broadcast("V3|EN|y"), 1u);
    RemoteClient::wait([&] { return b.received().size() == 2; }, 5000);
    EXPECT_EQ(b.received().back(), "V3|EN|y");

    // Stopping closes the rest, each reported as a disconnect.
    server_->stop();
    // No wait is needed here: b's disconnect is reported within stop itself.
    EXPECT_EQ(disconnected.size(), 2u);
    EXPECT_FALSE(server_->active());
    // A stopped server reports port 0.
    EXPECT_EQ(server_->port(), 0);
    RemoteClient::wait([&] { return b.state() == RemoteClient::State::Closed; }, 5000);
    EXPECT_EQ(b.state(), RemoteClient::State::Closed);
}

TEST_F(RemoteServerTest, ListensOnLoopbackOnlyUnlessTheNetworkIsAllowed) {
    // A non-loopback address of this computer, when it has one.
    std::string lan;
    // The last non-loopback IPv4 address found is kept. Without one, both network checks are
    // skipped.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) lan = a.toString().toStdString();

    start();
    EXPECT_EQ(server_->boundAddress(), "127.0.0.1");
    EXPECT_EQ(server_->addresses(), std::vector<std::string>{"127.0.0.1"});
    if (!lan.empty()) {
        RemoteClient client;
        client.open(RemoteClient::url(lan, server_->port(), kCode));
        // Waits for either the client to close or a connection to appear, so reaching the server
        // over the LAN would be noticed.
        RemoteClient::wait([&] { return client.state() == RemoteClient::State::Closed || !connected.empty(); }, 5000);
        EXPECT_TRUE(connected.empty()) << "reached over " << lan;
    }
    server_->stop();

    start({}, true);
    EXPECT_EQ(server_->boundAddress(), "0.0.0.0");
    const auto addresses = server_->addresses();
    EXPECT_EQ(addresses.back(), "127.0.0.1");
    if (!lan.empty()) {
        EXPECT_NE(std::find(addresses.begin(), addresses.end(), lan), addresses.end());
        RemoteClient client;
        EXPECT_EQ(handshake(client, RemoteClient::url(lan, server_->port(), kCode)), "accepted");
    }
}

TEST_F(RemoteServerTest, ATakenPortFailsWithItsReason) {
    QTcpServer other;
    // A plain QTcpServer holds a loopback port so that the remote server's start on that port must
    // fail.
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    platform::RemoteServerConfig config;
    config.port = other.serverPort();
    config.pairingCode = kCode;
    std::string error;
    // A failed start must give an error text and leave the server inactive with port 0.
    EXPECT_FALSE(server_->start(config, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(server_->active());
    EXPECT_EQ(server_->port(), 0);
}

// Draws 20 codes from makePairingCode. Each must have kPairingCodeLength characters, all from
// kPairingAlphabet, and no two may be equal.
TEST(RemotePairingCode, EightCharactersOfTheAlphabetAndNotRepeated) {
    std::set<std::string> codes;
    for (int i = 0; i < 20; ++i) {
        const std::string code = platform::makePairingCode();
        ASSERT_EQ(code.size(), platform::kPairingCodeLength);
        EXPECT_EQ(code.find_first_not_of(platform::kPairingAlphabet), std::string::npos) << code;
        codes.insert(code);
    }
    // The set drops duplicates, so a size below 20 means a code repeated.
    EXPECT_EQ(codes.size(), 20u) << "random codes do not repeat";
}

}  // namespace
