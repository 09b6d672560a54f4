#pragma once
// What a scenario line reaches while it runs: the prepared home before the window starts
// (Head) and the running window (Run). A file that adds lines includes this header and
// registers its lines, settle hooks and start hooks from static initialisers.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "tools/pdztool/WindowScenario.h"
#include "ui/Bitmap.h"
#include "ui/Control.h"

class TPedalzonF;
namespace ble {
class Simulator;
}

namespace windowscenario {

// A server on 127.0.0.1 that lives for the whole run (`serve NAME KIND`).
class Server {
public:
    virtual ~Server() = default;
    // The value of ${NAME}, e.g. "http://127.0.0.1:PORT".
    virtual std::string address() const = 0;
    // One line per request received ("GET /path"), oldest first; any thread.
    virtual std::vector<std::string> requests() const = 0;
};

// The run before the window starts. A LineError of a head line ends the run with exit 2.
class Head {
public:
    virtual ~Head() = default;
    virtual const Paths& paths() const = 0;
    // The program-data folder the start will use (after the seeds), ending with "/".
    virtual std::string programDataFolder() = 0;
    // Stores a setting in that folder's "Pedalzon.pdzc" (made when missing).
    virtual void set(const std::string& key, const std::string& value) = 0;
    // Gives the file, or every entry of the folder, the clock's time as modification time.
    virtual void stamp(const std::string& path) = 0;
    // Names a server for ${NAME} and `expect served NAME`.
    virtual void serve(const std::string& name, std::shared_ptr<Server> server) = 0;
    // The map's tile server that every run starts.
    virtual std::shared_ptr<Server> mapTiles() = 0;
    // As --size and --real-time (the command line wins); the clock's start.
    virtual void setSize(int width, int height) = 0;
    virtual void setRealTime() = 0;
    virtual void setStart(TDateTime start) = 0;
};

// The running window, on the UI thread. A LineError fails the step (exit 1, fail-N.png).
class Run {
public:
    virtual ~Run() = default;
    virtual const Paths& paths() const = 0;
    // The main window (LineError when none is open).
    virtual TPedalzonF& form() = 0;
    // A control of any form by name (LineError when none).
    virtual ui::Control& find(const std::string& name) = 0;
    template <class T>
    T& findAs(const std::string& name, const char* what) {
        ui::Control& c = find(name);
        if (auto* t = dynamic_cast<T*>(&c)) return *t;
        throw LineError(name + " is " + kindText(c) + ", not " + what);
    }
    // LineError when the control or one above it is hidden or disabled.
    virtual void requireUsable(const ui::Control& c) = 0;
    // Where a user's mouse would hit the control: its centre (of the part inside the window)
    // or a point in per cent of it, checked against the controls in front of it.
    virtual ui::PointF hitPoint(ui::Control& c, ui::Form*& form,
                                const std::optional<ui::PointF>& percent = std::nullopt) = 0;
    // A user's click at the control's centre, or at a point in per cent of it; hit-tested.
    virtual void click(ui::Control& c, ui::MouseButton button, bool twice,
                       const std::optional<ui::PointF>& percent = std::nullopt) = 0;
    // A click into a cell; row counts the rows shown.
    virtual void clickCell(ui::Grid& grid, int col, int row, ui::MouseButton button, bool twice,
                           const std::optional<ui::PointF>& percent = std::nullopt) = 0;
    // Moves the clock (waits in real time with --real-time), running what falls due.
    virtual void wait(std::int64_t ms) = 0;
    // Runs the queued UI work and the window system's events until nothing is left.
    virtual void settle() = 0;
    // Serves events in real time, the clock standing, until done() or ms passed.
    virtual void realWait(const std::function<bool()>& done, int ms) = 0;
    // Prints one line with the clock's time.
    virtual void say(const std::string& text) = 0;
    // The control as `shot` renders it (native views painted in).
    virtual ui::Bitmap render(ui::Control& c) = 0;
    // The lines of the latest start's log.
    virtual std::vector<std::string> logLines() = 0;
    virtual Server& server(const std::string& name) = 0;
    // The program's simulated devices (LineError before the Bluetooth LE manager has them).
    virtual ble::Simulator& simulator() = 0;

    static std::string kindText(const ui::Control& c);
};

// A value a `keep` line took from the window, for ${NAME}; nothing before it ran.
std::optional<std::string> keptValue(const std::string& name);

// Runs while the clock is moved and after each step, after the map's page wait.
bool registerSettle(std::function<void(Run&)> settle);
// Runs when a start of the window has its main form, before the first line after it.
bool registerStart(std::function<void(Run&)> start);

// The first control on the way up that is hidden (the control itself included, a form not
// shown too), or nullptr; the same for disabled.
const ui::Control* hiddenBy(const ui::Control* c);
const ui::Control* disabledBy(const ui::Control* c);
// The text a control shows (LineError for a control without one).
std::string controlText(const ui::Control& c);
std::string quoted(const std::string& s);
ui::Form* formOf(ui::Control* c);
bool isAncestor(const ui::Control* ancestor, const ui::Control* c);

// The file, or every entry of the folder, gets time as its modification time.
void stampPath(const std::string& path, TDateTime time);

// The grid row of the row-th row shown (hidden and filtered rows skipped), -1 when none.
int shownRow(const ui::Grid& grid, int row);
// The rows shown.
int shownRows(const ui::Grid& grid);

}  // namespace windowscenario
