#pragma once
// The websocket server that the remote app on a phone or tablet connects to. It lives on the
// UI thread: its connect, message and disconnect events run in the UI loop, one at a time.
// A client must name the installation's pairing code in the query of its address
// ("ws://host:5050/?code=..."), and a browser's Origin must be the allowed one; any other
// handshake is closed with 1008 (policy violation) before a message is read, and reported as
// refused, never as a connection.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct RemoteServerConfig {
    std::uint16_t port = 5050;  // 0: any free port (read back with port())
    bool allowNetwork = false;  // listen on every address, else on 127.0.0.1 only
    std::string pairingCode;    // required in the "code" query parameter
    std::string allowedOrigin;  // a browser's Origin that may connect; empty: none
};

// The transport as the remote control sees it; tests use a recording fake.
class RemoteTransport {
public:
    using ClientId = std::uint64_t;
    struct Events {
        std::function<void(ClientId)> connected;
        std::function<void(ClientId)> disconnected;
        std::function<void(ClientId, const std::string& text)> message;
        // A handshake that was closed: the reason, never the code that was sent.
        std::function<void(const std::string& reason)> refused;
    };

    virtual ~RemoteTransport() = default;
    virtual void setEvents(Events events) = 0;
    // Starts listening; false with the reason in error (port taken, no such address).
    virtual bool start(const RemoteServerConfig& config, std::string& error) = 0;
    // Stops listening and closes every client; each runs the disconnected event.
    virtual void stop() = 0;
    virtual bool active() const = 0;
    // The bound port; 0 while not listening.
    virtual std::uint16_t port() const = 0;
    // "127.0.0.1", or every IPv4 address of this computer when the network is allowed.
    virtual std::vector<std::string> addresses() const = 0;
    // The address the socket is bound to ("127.0.0.1" or "0.0.0.0"); empty while off.
    virtual std::string boundAddress() const = 0;
    virtual std::size_t clientCount() const = 0;
    // Sends the text to every connected client; the number of clients it was queued for.
    // Sends do not block.
    virtual std::size_t broadcast(const std::string& text) = 0;
};

// The websocket server on Qt WebSockets. Needs a Qt application object on the calling thread.
std::unique_ptr<RemoteTransport> makeRemoteServer();

// A new pairing code: 8 characters of "ABCDEFGHJKLMNPQRSTUVWXYZ23456789" from the secure
// random source. Throws std::runtime_error when the source fails.
std::string makePairingCode();
inline constexpr const char* kPairingAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t kPairingCodeLength = 8;

}  // namespace platform
