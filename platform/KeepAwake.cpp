/*
 * Sends Inhibit and UnInhibit calls to the screen-saver service over D-Bus and keeps the returned
 * cookie between them. Every call gets its connection from bus(), which uses the session bus
 * unless useBusAddress has set another address. That address is shared by all objects and guarded
 * by gBusMutex. checkService runs before each call, so a missing bus or service gives a readable
 * reason rather than a failed call, and each call blocks for at most kCallTimeoutMs.
 */
#include "platform/KeepAwake.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QString>
#include <QVariant>
#include <mutex>

namespace platform {

namespace {

const char* const kService = "org.freedesktop.ScreenSaver";
const char* const kPath = "/org/freedesktop/ScreenSaver";
const char* const kInterface = "org.freedesktop.ScreenSaver";

// A hanging service must not hold up the caller (the UI thread) for long.
constexpr int kCallTimeoutMs = 3000;

std::mutex gBusMutex;
std::string gBusAddress;

QDBusConnection bus() {
    std::string address;
    {
        std::lock_guard<std::mutex> lock(gBusMutex);
        address = gBusAddress;
    }
    if (address.empty()) return QDBusConnection::sessionBus();
    // Qt reuses an open connection by this name, which is why useBusAddress drops it when the
    // address changes.
    return QDBusConnection::connectToBus(QString::fromStdString(address),
                                         QStringLiteral("pedalzon-keepawake"));
}

// Empty when the service can be called, else the reason.
std::string checkService(const QDBusConnection& connection) {
    if (!connection.isConnected()) return "no D-Bus session bus";
    // isServiceRegistered is itself a bus call; a failed reply reads as false.
    const QDBusConnectionInterface* iface = connection.interface();
    if (iface == nullptr || !iface->isServiceRegistered(QString::fromLatin1(kService)).value())
        return std::string("no ") + kService + " service";
    return {};
}

}  // namespace

void KeepAwake::useBusAddress(const std::string& address) {
    std::lock_guard<std::mutex> lock(gBusMutex);
    // Dropping the named connection makes the next bus() connect to the new address.
    if (!gBusAddress.empty() && gBusAddress != address)
        QDBusConnection::disconnectFromBus(QStringLiteral("pedalzon-keepawake"));
    gBusAddress = address;
}

KeepAwake::~KeepAwake() {
    if (active_) release();
}

std::string KeepAwake::inhibit(const std::string& application, const std::string& reason) {
    // A held request keeps its first cookie; no second Inhibit is sent.
    if (active_) return {};
    QDBusConnection connection = bus();
    if (std::string why = checkService(connection); !why.empty()) return why;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Inhibit"));
    call << QString::fromStdString(application) << QString::fromStdString(reason);
    // A timeout, an error reply or an answer without a uint makes the reply invalid.
    const QDBusReply<uint> reply = connection.call(call, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid()) return "Inhibit failed: " + reply.error().message().toStdString();
    cookie_ = reply.value();
    active_ = true;
    return {};
}

std::string KeepAwake::release() {
    if (!active_) return {};
    // Cleared before the call, so a failed UnInhibit still counts as released and the destructor
    // does not try again.
    active_ = false;
    QDBusConnection connection = bus();
    if (std::string why = checkService(connection); !why.empty()) return why;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("UnInhibit"));
    call << static_cast<uint>(cookie_);
    const QDBusMessage answer = connection.call(call, QDBus::Block, kCallTimeoutMs);
    // UnInhibit returns nothing, so only an error reply counts as failure.
    if (answer.type() == QDBusMessage::ErrorMessage)
        return "UnInhibit failed: " + answer.errorMessage().toStdString();
    return {};
}

}  // namespace platform
