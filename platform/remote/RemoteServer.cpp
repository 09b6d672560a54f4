/*
 * Implements RemoteTransport on a QWebSocketServer and generates pairing codes. start() listens
 * and routes newConnection to takePending(), which checks each handshake's code and Origin. A
 * failed check closes the socket with 1008; otherwise the socket goes into clients_ under a fresh
 * id, with its messages and disconnect wired to events_. dropped() and stop() remove clients and
 * report each removal once; broadcast() and clientCount() read the same map.
 */
#include "platform/remote/RemoteServer.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <QHostAddress>
#include <QNetworkInterface>
#include <QPointer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>
#include <map>
#include <stdexcept>

namespace platform {

namespace {

// An empty expected code matches nothing. Lengths are compared first, then CRYPTO_memcmp compares
// equal-length bytes in time that does not depend on where they differ.
bool sameSecret(const std::string& given, const std::string& expected) {
    if (expected.empty() || given.size() != expected.size()) return false;
    return CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

class QtRemoteServer : public RemoteTransport {
public:
    ~QtRemoteServer() override {
        // Events are cleared first so that closing clients during destruction calls none of the
        // owner's callbacks.
        events_ = {};
        stop();
    }

    void setEvents(Events events) override { events_ = std::move(events); }

    bool start(const RemoteServerConfig& config, std::string& error) override {
        // A restart first drops the previous server and all its clients.
        stop();
        config_ = config;
        server_ = std::make_unique<QWebSocketServer>(QStringLiteral("PedalzonRemoteBase"), QWebSocketServer::NonSecureMode);
        QObject::connect(server_.get(), &QWebSocketServer::newConnection, server_.get(), [this] { takePending(); });
        const QHostAddress address = config.allowNetwork ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(QHostAddress::LocalHost);
        if (!server_->listen(address, config.port)) {
            error = server_->errorString().toStdString();
            if (error.empty()) error = "cannot listen on port " + std::to_string(config.port);
            // The failed server is released so that active() reports false and port() reports 0.
            server_.reset();
            return false;
        }
        return true;
    }

    void stop() override {
        if (!server_) return;
        server_->pauseAccepting();
        std::map<ClientId, QWebSocket*> clients;
        // The map is emptied before any callback runs, so clientCount() and broadcast() already
        // see no clients from inside disconnected.
        clients.swap(clients_);
        for (auto& [id, socket] : clients) {
            // Removing the connections that use the server as context stops dropped() from
            // reporting this client a second time when the close completes.
            QObject::disconnect(socket, nullptr, server_.get(), nullptr);
            socket->close(QWebSocketProtocol::CloseCodeGoingAway);
            socket->deleteLater();
            if (events_.disconnected) events_.disconnected(id);
        }
        server_->close();
        server_.reset();
    }

    bool active() const override { return server_ && server_->isListening(); }
    std::uint16_t port() const override { return active() ? server_->serverPort() : 0; }

    std::vector<std::string> addresses() const override {
        std::vector<std::string> out;
        if (!active()) return out;
        if (config_.allowNetwork) {
            for (const QHostAddress& a : QNetworkInterface::allAddresses())
                if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                    out.push_back(a.toString().toStdString());
        }
        // Loopback is always listed last. When the network is allowed, every non-loopback IPv4
        // address comes before it.
        out.push_back("127.0.0.1");
        return out;
    }

    std::string boundAddress() const override {
        return active() ? server_->serverAddress().toString().toStdString() : std::string();
    }

    std::size_t clientCount() const override { return clients_.size(); }

    std::size_t broadcast(const std::string& text) override {
        const QString message = QString::fromStdString(text);
        std::size_t sent = 0;
        for (auto& [id, socket] : clients_) {
            // Sockets that are still closing are skipped and not counted.
            if (socket->state() != QAbstractSocket::ConnectedState) continue;
            socket->sendTextMessage(message);
            ++sent;
        }
        return sent;
    }

private:
    void takePending() {
        while (server_ && server_->hasPendingConnections()) {
            QWebSocket* socket = server_->nextPendingConnection();
            if (!socket) return;
            const QUrlQuery query(socket->requestUrl());
            const std::string code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).toStdString();
            const std::string origin = socket->origin().toStdString();
            std::string reason;
            // The code is checked before the Origin, so a wrong code is the reason reported even
            // when the Origin is also bad. An empty Origin passes, while a non-empty one must
            // equal allowedOrigin exactly.
            if (!sameSecret(code, config_.pairingCode))
                reason = code.empty() ? "no pairing code" : "wrong pairing code";
            else if (!origin.empty() && origin != config_.allowedOrigin)
                reason = "origin not allowed: " + origin;
            if (!reason.empty()) {
                // A refused socket never enters clients_ and deletes itself once its close
                // completes.
                QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
                socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("not paired"));
                if (events_.refused) events_.refused(reason);
                continue;
            }
            // Ids start at 1 and grow with each admitted client. Neither stop() nor start() resets
            // the counter, so one server object never reuses an id.
            const ClientId id = ++lastId_;
            clients_[id] = socket;
            socket->setParent(server_.get());
            QObject::connect(socket, &QWebSocket::textMessageReceived, server_.get(), [this, id](const QString& text) {
                if (clients_.count(id) && events_.message) events_.message(id, text.toStdString());
            });
            QObject::connect(socket, &QWebSocket::disconnected, server_.get(), [this, id] { dropped(id); });
            if (events_.connected) events_.connected(id);
        }
    }

    // Returns at once for an id that is already removed, so each client is reported disconnected
    // only once.
    void dropped(ClientId id) {
        auto it = clients_.find(id);
        if (it == clients_.end()) return;
        QWebSocket* socket = it->second;
        clients_.erase(it);
        socket->deleteLater();
        if (events_.disconnected) events_.disconnected(id);
    }

    Events events_;
    RemoteServerConfig config_;
    std::unique_ptr<QWebSocketServer> server_;
    std::map<ClientId, QWebSocket*> clients_;
    ClientId lastId_ = 0;
};

}  // namespace

std::unique_ptr<RemoteTransport> makeRemoteServer() { return std::make_unique<QtRemoteServer>(); }

std::string makePairingCode() {
    const std::string alphabet = kPairingAlphabet;
    std::string code;
    // 32 symbols: five bits of each random byte, no bias.
    unsigned char bytes[kPairingCodeLength];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no secure random bytes");
    // Each of the kPairingCodeLength random bytes picks one alphabet character by its remainder.
    for (unsigned char b : bytes) code.push_back(alphabet[b % alphabet.size()]);
    return code;
}

}  // namespace platform
