// The web servers of a window scenario: `serve NAME http|https DIR` runs the loopback web server
// of the web tests for the whole run, answering from DIR's routes.json and files. The settings
// of DIR/settings.json, "{server}" standing for its address, are stored as `set` stores them.

#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/httpfake/HttpFake.h"
#include "tools/pdztool/WindowRun.h"

namespace windowscenario {

namespace {

class WebServer : public Server {
public:
    WebServer(httpfake::Server::Scheme scheme, const std::string& dir) : server_(scheme, dir) {}

    httpfake::Server& server() { return server_; }
    std::string address() const override { return server_.address(); }
    // Secrets masked, as the server prints them.
    std::vector<std::string> requests() const override { return server_.requestLines(); }

private:
    httpfake::Server server_;
};

void runServe(Head& head, const Step& s) {
    const std::string dir = head.paths().resolve(s.words[3]);
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) throw LineError("no folder " + dir);
    const auto scheme = s.words[2] == "https" ? httpfake::Server::Scheme::Https : httpfake::Server::Scheme::Http;
    auto web = std::make_shared<WebServer>(scheme, dir);
    if (!web->server().running()) throw LineError("cannot start the server: " + web->server().problem());
    std::map<std::string, std::string> settings;
    try {
        settings = web->server().settings();
    } catch (const std::exception& e) {
        throw LineError("settings.json: " + std::string(e.what()));
    }
    head.serve(s.words[1], web);
    for (const auto& [key, value] : settings) head.set(key, value);
}

Line serveLine(const char* scheme) {
    Line line;
    line.pattern = {"serve", "*", scheme};
    line.words = 4;
    line.place = Place::Head;
    line.usage = "serve NAME http|https DIR";
    line.namesValue = true;
    line.runHead = runServe;
    return line;
}

const bool registered[] = {registerLine(serveLine("http")), registerLine(serveLine("https"))};

}  // namespace

}  // namespace windowscenario
