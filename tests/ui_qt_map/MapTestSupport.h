#pragma once
// What the web-map tests share: a loopback tile server and a wait that keeps Qt's events going.

#include <httplib.h>

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace maptest {

// Tiles of one colour on 127.0.0.1; each request's path, User-Agent and key are kept.
class TileServer {
public:
    explicit TileServer(QRgb colour) {
        QImage tile(256, 256, QImage::Format_ARGB32);
        tile.fill(QColor::fromRgba(colour));
        QBuffer buffer(&png_);
        buffer.open(QIODevice::WriteOnly);
        tile.save(&buffer, "PNG");
        server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                requests_.push_back({req.path, req.get_header_value("User-Agent"), req.get_param_value("key")});
            }
            res.set_content(png_.constData(), static_cast<std::size_t>(png_.size()), "image/png");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~TileServer() {
        server_.stop();
        thread_.join();
    }
    TileServer(const TileServer&) = delete;
    TileServer& operator=(const TileServer&) = delete;

    struct Request {
        std::string path, userAgent, key;
    };
    std::vector<Request> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    int port() const { return port_; }

private:
    httplib::Server server_;
    QByteArray png_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Request> requests_;
};

// Serves Qt's events until done() holds; false after ms milliseconds.
inline bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

}  // namespace maptest
