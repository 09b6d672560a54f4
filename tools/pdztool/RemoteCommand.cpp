// pdztool remote [--host H] [--port N] [--code C] [--origin O] [--wait MS] [TEXT...]: connects
// to the window's remote control as the remote app does, prints "connected" or "refused 1008",
// sends each text and prints every text that arrives within MS milliseconds.

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "platform/remote/RemoteClient.h"
#include "tools/pdztool/Command.h"

namespace {

// Options are parsed before anything connects, and a bad one returns kUsage. The run returns
// kFailed unless the outcome is exactly "connected". Otherwise it sends, prints, closes and
// returns kOk, whether or not the close finishes in time.
int runRemote(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string host = "127.0.0.1", code, origin;
    int port = 5050, waitMs = 1500;
    std::vector<std::string> texts;
    // Accepts the word only if all of it is an integer within [low, high], so "80x" fails because
    // used stops short of its size. stoi throws on text that is not a number or is out of int
    // range, which also gives false. On failure `into` keeps its old value.
    auto number = [&](const std::string& word, int low, int high, int& into) {
        try {
            std::size_t used = 0;
            const int value = std::stoi(word, &used);
            if (used != word.size() || value < low || value > high) return false;
            into = value;
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A known option given as the last word has no value, so it falls through to the "--"
        // branch below and prints usage.
        const bool hasValue = i + 1 < args.size();
        if (a == "--host" && hasValue) {
            host = args[++i];
        } else if (a == "--port" && hasValue) {
            if (!number(args[++i], 1, 65535, port)) {
                err << "bad port " << args[i] << "\n";
                return pdztool::kUsage;
            }
        } else if (a == "--code" && hasValue) {
            code = args[++i];
        } else if (a == "--origin" && hasValue) {
            origin = args[++i];
        } else if (a == "--wait" && hasValue) {
            if (!number(args[++i], 0, 600000, waitMs)) {
                err << "bad wait " << args[i] << "\n";
                return pdztool::kUsage;
            }
        } else if (a.rfind("--", 0) == 0) {
            err << "usage: remote [--host H] [--port N] [--code C] [--origin O] [--wait MS] [TEXT...]\n";
            return pdztool::kUsage;
        } else {
            // Every word that does not start with "--" is sent as its own text, in the order
            // given, even when it comes between options.
            texts.push_back(a);
        }
    }
    std::unique_ptr<QCoreApplication> app;
    // argc and argv are static because a QCoreApplication keeps referring to them for as long as
    // it lives. The application is created only when none exists yet and is destroyed when `app`
    // goes out of scope.
    static int argc = 1;
    static char name[] = "pdztool";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);

    platform::RemoteClient client;
    client.open(platform::RemoteClient::url(host, port, code), origin);
    platform::RemoteClient::wait([&] { return !client.outcome().empty(); }, 10000);
    // A refused client is closed right after its handshake.
    if (client.state() == platform::RemoteClient::State::Connected)
        platform::RemoteClient::wait([&] { return client.state() == platform::RemoteClient::State::Closed; }, 300);
    // The outcome is read again after the short close wait, so a client that is closed within 300
    // ms is reported with whatever outcome it holds by then.
    const std::string outcome = client.outcome();
    out << (outcome.empty() ? "failed: no answer" : outcome) << "\n";
    out.flush();
    if (outcome != "connected") return pdztool::kFailed;
    // All texts are sent before any receiving wait starts.
    for (const std::string& text : texts) client.send(text);
    std::size_t shown = 0;
    // `shown` outlives each call, so each received text is printed exactly once. Returning false
    // keeps wait going for the full waitMs.
    auto print = [&] {
        const auto received = client.received();
        for (; shown < received.size(); ++shown) out << received[shown] << "\n";
        out.flush();
        return false;
    };
    platform::RemoteClient::wait(print, waitMs);
    // One last call prints texts that came in after wait's last check.
    print();
    client.close();
    // Gives the close up to 1000 ms to complete, then returns kOk whether or not the state reached
    // Closed.
    platform::RemoteClient::wait([&] { return client.state() == platform::RemoteClient::State::Closed; }, 1000);
    return pdztool::kOk;
}

// The initializer registers the command while static objects are set up; the flag itself is not
// read.
const bool registered = pdztool::registerCommand(
    {"remote",
     "remote [--host H] [--port N] [--code C] [--origin O] [--wait MS] [TEXT...]   connects as the remote app, "
     "sends each text, prints what arrives",
     runRemote});

}  // namespace
