#pragma once
// The course map of a window run: the web map as the program has it, with tiles from a
// server on 127.0.0.1 (a run never reaches outside the machine), and shots that show it.

#include <memory>
#include <string>
#include <vector>

class QImage;
namespace ui {
class Control;
}

namespace windowmap {

// Plain map tiles on 127.0.0.1 for the run's lifetime.
class LoopbackTiles {
public:
    LoopbackTiles();
    ~LoopbackTiles();
    LoopbackTiles(const LoopbackTiles&) = delete;
    LoopbackTiles& operator=(const LoopbackTiles&) = delete;
    // The tile template ("http://127.0.0.1:<port>/{z}/{x}/{y}.png"); empty when no port was free.
    std::string url() const;
    // "http://127.0.0.1:<port>"; empty when no port was free.
    std::string address() const;
    int requests() const;
    // One line per request ("GET /z/x/y.png"), oldest first.
    std::vector<std::string> requestLines() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Before the application object: the map's scheme, then the page, its images and cache.
void registerScheme();
void install(const std::string& home);

// Paints the shown native views (the web map) inside control into its rendered picture.
void paintNativeViews(ui::Control& control, QImage& shot);

}  // namespace windowmap
