/*
 * Wraps one QWebSocket at a time. Its signal handlers are the only writers of the Impl fields, so
 * state, close code, error and received texts change only while the caller's Qt event loop runs,
 * for example inside wait(). open() resets Impl and starts the handshake, send() and close() act
 * only when Connected, and outcome() condenses the recorded state into text.
 */
#include "platform/remote/RemoteClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

namespace platform {

// Shared with the signal lambdas through a raw pointer. connectedOnce tells a handshake that never
// succeeded apart from a session that closed later.
struct RemoteClient::Impl {
    std::unique_ptr<QWebSocket> socket;
    State state = State::Idle;
    int closeCode = 0;
    std::string error;
    std::vector<std::string> received;
    bool connectedOnce = false;
};

RemoteClient::RemoteClient() : impl_(std::make_unique<Impl>()) {}

// Signals are cut before abort() so that no handler runs during teardown.
RemoteClient::~RemoteClient() {
    if (impl_->socket) {
        impl_->socket->disconnect();
        impl_->socket->abort();
    }
}

void RemoteClient::open(const std::string& url, const std::string& origin) {
    // The old socket is detached first so its abort cannot mark the new session Closed. The event
    // loop then destroys it through deleteLater().
    if (impl_->socket) {
        impl_->socket->disconnect();
        impl_->socket->abort();
        impl_->socket.release()->deleteLater();
    }
    impl_->state = State::Connecting;
    impl_->closeCode = 0;
    impl_->error.clear();
    impl_->received.clear();
    impl_->connectedOnce = false;
    impl_->socket = std::make_unique<QWebSocket>(QString::fromStdString(origin));
    QWebSocket* s = impl_->socket.get();
    Impl* d = impl_.get();
    // Each connection uses the socket as its context, so the lambdas and their Impl pointer go
    // away with the socket.
    QObject::connect(s, &QWebSocket::connected, s, [d] {
        d->state = State::Connected;
        d->connectedOnce = true;
    });
    QObject::connect(s, &QWebSocket::disconnected, s, [d, s] {
        d->state = State::Closed;
        d->closeCode = static_cast<int>(s->closeCode());
    });
    QObject::connect(s, &QWebSocket::textMessageReceived, s,
                     [d](const QString& text) { d->received.push_back(text.toStdString()); });
    // Only a pending handshake moves to Closed here. For a connected socket, the disconnected
    // handler sets the state and close code.
    QObject::connect(s, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), s, [d, s](QAbstractSocket::SocketError) {
        d->error = s->errorString().toStdString();
        if (d->state == State::Connecting) d->state = State::Closed;
    });
    s->open(QUrl(QString::fromStdString(url)));
}

RemoteClient::State RemoteClient::state() const { return impl_->state; }
int RemoteClient::closeCode() const { return impl_->closeCode; }
std::string RemoteClient::error() const { return impl_->error; }

void RemoteClient::send(const std::string& text) {
    if (impl_->socket && impl_->state == State::Connected) impl_->socket->sendTextMessage(QString::fromStdString(text));
}

std::vector<std::string> RemoteClient::received() const { return impl_->received; }

void RemoteClient::close() {
    if (impl_->socket && impl_->state == State::Connected) impl_->socket->close();
}

// A 1008 close reads as refused even if the handshake had completed. A close without any
// successful connect gives "failed: " plus the error or "closed". Otherwise the code is named, so
// a normal close after connecting gives "closed 1000".
std::string RemoteClient::outcome() const {
    switch (impl_->state) {
        case State::Idle:
        case State::Connecting: return {};
        case State::Connected: return "connected";
        case State::Closed:
            if (impl_->closeCode == 1008) return "refused 1008";
            if (!impl_->connectedOnce) return "failed: " + (impl_->error.empty() ? std::string("closed") : impl_->error);
            return "closed " + std::to_string(impl_->closeCode);
    }
    return {};
}

// Alternates event-loop passes of at most 10 ms with 1 ms sleeps. On timeout it asks done() once
// more, so with ms of 0 it returns without serving any events.
bool RemoteClient::wait(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() >= ms) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

std::string RemoteClient::url(const std::string& host, int port, const std::string& code) {
    QUrl u;
    u.setScheme(QStringLiteral("ws"));
    u.setHost(QString::fromStdString(host));
    u.setPort(port);
    u.setPath(QStringLiteral("/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("code"), QString::fromStdString(code));
    u.setQuery(query);
    return u.toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace platform
