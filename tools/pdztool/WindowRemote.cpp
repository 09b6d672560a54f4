// The remote app of a window scenario: `remote connect [CODE]` opens a websocket client on
// 127.0.0.1 and the port the window's remote control listens on (the stored pairing code by
// default), `remote send TEXT` sends from the latest client, `remote close` closes it, and
// `expect remote REGEX` looks through what the clients saw: "connected", "refused 1008",
// "failed: ..." and every text received.

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "mainform/remote/GroupRemote.h"
#include "mainform/remote/RemoteControl.h"
#include "mainform/shell/PedalzonF.h"
#include "platform/remote/RemoteClient.h"
#include "tools/pdztool/WindowRun.h"

namespace windowscenario {

namespace {

struct RemoteClients {
    std::vector<std::unique_ptr<platform::RemoteClient>> clients;
    std::vector<std::string> transcript;
    std::vector<std::size_t> taken;  // received texts of each client already in the transcript

    void sync() {
        for (std::size_t i = 0; i < clients.size(); ++i) {
            const auto texts = clients[i]->received();
            for (std::size_t k = taken[i]; k < texts.size(); ++k) transcript.push_back(texts[k]);
            taken[i] = texts.size();
        }
    }
};

// Lives until the program ends (its sockets must not outlive the application object).
RemoteClients*& clientsOfRun() {
    static RemoteClients* clients = nullptr;
    return clients;
}

RemoteClients& clients() {
    if (!clientsOfRun()) clientsOfRun() = new RemoteClients;
    return *clientsOfRun();
}

platform::RemoteClient& latest() {
    RemoteClients& c = clients();
    if (c.clients.empty()) throw LineError("no remote client: use `remote connect` first");
    return *c.clients.back();
}

void runConnect(Run& run, const Step& s) {
    TPedalzonF& form = run.form();
    auto* remote = mainform::remote::remoteControl(form);
    const platform::RemoteTransport* server = remote ? remote->transport() : nullptr;
    if (!server || !server->active()) throw LineError("remote control is not listening");
    const std::string code = s.words.size() > 2 ? s.words[2] : form.configList.getStringValue("RemotePairingCode", "");
    RemoteClients& c = clients();
    c.sync();
    c.clients.push_back(std::make_unique<platform::RemoteClient>());
    c.taken.push_back(0);
    platform::RemoteClient& client = *c.clients.back();
    client.open(platform::RemoteClient::url("127.0.0.1", server->port(), code));
    run.realWait([&] { return !client.outcome().empty(); }, 5000);
    // A refused client is closed right after its handshake.
    if (client.state() == platform::RemoteClient::State::Connected)
        run.realWait([&] { return client.state() == platform::RemoteClient::State::Closed; }, 300);
    const std::string outcome = client.outcome();
    c.transcript.push_back(outcome.empty() ? "failed: no answer" : outcome);
    run.say("remote: " + c.transcript.back());
}

void runSend(Run& run, const Step& s) {
    platform::RemoteClient& client = latest();
    if (client.state() != platform::RemoteClient::State::Connected) throw LineError("the remote client is not connected");
    client.send(s.words[2]);
    run.realWait([] { return false; }, 50);
}

void runClose(Run& run, const Step&) {
    platform::RemoteClient& client = latest();
    client.close();
    run.realWait([&] { return client.state() == platform::RemoteClient::State::Closed; }, 2000);
}

void runExpect(Run& run, const Step& s) {
    const std::regex re(s.words[2]);
    RemoteClients& c = clients();
    auto matches = [&] {
        c.sync();
        for (const std::string& line : c.transcript)
            if (std::regex_search(line, re)) return true;
        return false;
    };
    run.realWait(matches, 100);
    if (!matches())
        throw LineError("nothing the remote clients saw matches (" + std::to_string(c.transcript.size()) + " lines" +
                        (c.transcript.empty() ? std::string() : ", last " + quoted(c.transcript.back())) + ")");
}

Line remoteLine(std::vector<std::string> pattern, std::string usage, bool retried,
                std::function<void(const Step&, const Paths&)> check, std::function<void(Run&, const Step&)> run) {
    Line line;
    line.pattern = std::move(pattern);
    line.usage = std::move(usage);
    line.retried = retried;
    line.check = std::move(check);
    line.run = std::move(run);
    return line;
}

// A new window starts without the clients of the one before.
void forgetClients(Run&) {
    if (RemoteClients* old = clientsOfRun()) {
        clientsOfRun() = nullptr;
        delete old;
    }
}

const bool registered[] = {
    registerLine(remoteLine({"remote", "connect"}, "remote connect [CODE]", false,
                            [](const Step& s, const Paths&) {
                                need(s.words.size() == 2 || s.words.size() == 3, "remote connect [CODE]");
                            },
                            runConnect)),
    registerLine(remoteLine({"remote", "send"}, "remote send TEXT", false,
                            [](const Step& s, const Paths&) { need(s.words.size() == 3, "remote send TEXT"); }, runSend)),
    registerLine(remoteLine({"remote", "close"}, "remote close", false,
                            [](const Step& s, const Paths&) { need(s.words.size() == 2, "remote close"); }, runClose)),
    registerLine(remoteLine({"expect", "remote"}, "expect remote REGEX", true,
                            [](const Step& s, const Paths&) {
                                need(s.words.size() == 3, "expect remote REGEX");
                                checkRegex(s.words[2]);
                            },
                            runExpect)),
    registerStart(forgetClients),
};

}  // namespace

}  // namespace windowscenario
