#pragma once
// A websocket client as the remote app is one: opens "ws://host:port/?code=...", sends texts
// and keeps what arrives. Its events run in the calling thread's Qt event loop; wait() serves
// that loop. Used by the tools and the tests.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class RemoteClient {
public:
    enum class State { Idle, Connecting, Connected, Closed };

    RemoteClient();
    ~RemoteClient();
    RemoteClient(const RemoteClient&) = delete;
    RemoteClient& operator=(const RemoteClient&) = delete;

    // An empty origin sends no Origin header.
    void open(const std::string& url, const std::string& origin = {});
    State state() const;
    // The close code the server sent (1008: refused), 0 before a close.
    int closeCode() const;
    std::string error() const;
    void send(const std::string& text);
    // Every text received since open, oldest first.
    std::vector<std::string> received() const;
    void close();

    // "connected", "refused 1008" (the close code), or "failed: <why>"; empty while connecting.
    std::string outcome() const;

    // Serves Qt events until done() or ms passed; the result of done().
    static bool wait(const std::function<bool()>& done, int ms);

    // "ws://host:port/?code=CODE" with the code percent-encoded.
    static std::string url(const std::string& host, int port, const std::string& code);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
