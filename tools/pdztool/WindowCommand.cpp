// pdztool window SCENARIO [--shots DIR] [--home DIR] [--size WxH] [--real-time] [--keep]
// Prepares a home from the scenario's head lines, starts the program's own start path
// (folders and log, the main window with its forms, style book, translations, start-up steps
// and tool timer, the simulated Bluetooth LE devices) on the offscreen platform unless a
// display is asked for, and runs the scenario's step lines in order on the UI thread. The
// clock only moves with "wait" unless real time is asked for. Prints one line per line with
// the clock time; a failed step prints "line N: <line>: <what was found>", takes the
// screenshot fail-N.png and ends with exit code 1 after closing the window; a line that does
// not fit, a head line that cannot be carried out, a crash or a hang (no progress for 30 s)
// ends with 2. The lines are registered by the files of the tool (WindowScenario.h).

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/Clock.h"
#include "core/ConfigUtils.h"
#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StartUp.h"
#include "core/SystemCriticalUtils.h"
#include "mainform/courses/CourseMap.h"
#include "mainform/shell/MainWindow.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ToolTimer.h"
#include "platform/Shell.h"
#include "platform/ble/Simulator.h"
#include "sensors/BluetoothLEService.h"
#include "sensors/MyBluetoothManager.h"
#include "tools/pdztool/Command.h"
#include "tools/pdztool/WindowMap.h"
#include "tools/pdztool/WindowRun.h"
#include "tools/pdztool/WindowScenario.h"
#include "ui/App.h"
#include "ui/Style.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtCanvas.h"

namespace fs = std::filesystem;
namespace ws = windowscenario;

namespace windowscenario {

namespace {

std::vector<std::function<void(Run&)>>& settleHooks() {
    static std::vector<std::function<void(Run&)>> hooks;
    return hooks;
}

std::vector<std::function<void(Run&)>>& startHooks() {
    static std::vector<std::function<void(Run&)>> hooks;
    return hooks;
}

}  // namespace

bool registerSettle(std::function<void(Run&)> settle) {
    settleHooks().push_back(std::move(settle));
    return true;
}

bool registerStart(std::function<void(Run&)> start) {
    startHooks().push_back(std::move(start));
    return true;
}

}  // namespace windowscenario

namespace {

constexpr const char* kUsage = "window SCENARIO [--shots DIR] [--home DIR] [--size WxH] [--real-time] [--keep]";
// 2025-12-09 09:00 local time.
constexpr TDateTime kStart = 46000.375;
constexpr std::int64_t kStartTick = 1000000;
// Longest clock step of a wait, so that queued work runs between the ticks.
constexpr std::int64_t kWaitStepMs = 50;
// Seconds without progress that count as a hang; PDZTOOL_HANG_SECONDS sets another limit.
constexpr int kHangSeconds = 30;
// Real time a failing expectation is tried again.
constexpr int kExpectGraceSeconds = 10;
// Follow-ups of the questions that keep the window open while closing ("training is running",
// "a download is running"): their Yes closes anyway.
constexpr int kCloseAnywayFollowUps[] = {53, 54, 114};

struct Options {
    std::string scenario;
    std::string shots = ".";
    std::string home;
    int width = 1280;
    int height = 800;
    bool realTime = false;
    bool keep = false;
    bool sizeGiven = false;
};

bool parseOptions(const std::vector<std::string>& args, Options& o, std::ostream& err) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--shots" || a == "--home" || a == "--size") {
            if (!hasValue) {
                err << "pdztool window: " << a << " needs a value\n";
                return false;
            }
            const std::string& v = args[++i];
            if (a == "--shots") {
                o.shots = v;
            } else if (a == "--home") {
                o.home = v;
            } else if (!ws::parseSize(v, o.width, o.height)) {
                err << "pdztool window: --size needs WxH, e.g. 1280x800\n";
                return false;
            } else {
                o.sizeGiven = true;
            }
        } else if (a == "--real-time") {
            o.realTime = true;
        } else if (a == "--keep") {
            o.keep = true;
        } else if (o.scenario.empty() && a.rfind("--", 0) != 0) {
            o.scenario = a;
        } else {
            err << "usage: pdztool " << kUsage << "\n";
            return false;
        }
    }
    if (o.scenario.empty()) {
        err << "usage: pdztool " << kUsage << "\n";
        return false;
    }
    return true;
}

// ---- Crash and hang reports: the line of the running step, written without allocating.

char gStepLine[512] = "before the first line";
std::atomic<std::int64_t> gProgress{0};

void setStepLine(const ws::Step& step) {
    std::snprintf(gStepLine, sizeof gStepLine, "line %zu: %s", step.lineNo, step.text.c_str());
}

void writeRaw(const char* text) {
    const std::size_t n = std::strlen(text);
    ssize_t ignored = ::write(2, text, n);
    (void)ignored;
}

extern "C" void onCrashSignal(int sig) {
    writeRaw(gStepLine);
    writeRaw(": crashed (");
    writeRaw(sig == SIGSEGV ? "SIGSEGV" : sig == SIGABRT ? "SIGABRT" : sig == SIGFPE ? "SIGFPE" : sig == SIGBUS ? "SIGBUS" : "SIGILL");
    writeRaw(")\n");
    std::_Exit(pdztool::kFailed);
}

void installCrashHandlers() {
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS}) std::signal(sig, onCrashSignal);
}

// ---- Servers of the run

using Servers = std::map<std::string, std::shared_ptr<ws::Server>>;

class TileServer : public ws::Server {
public:
    explicit TileServer(windowmap::LoopbackTiles& tiles) : tiles_(tiles) {}
    std::string address() const override { return tiles_.address(); }
    std::vector<std::string> requests() const override { return tiles_.requestLines(); }

private:
    windowmap::LoopbackTiles& tiles_;
};

std::string timeText(std::int64_t ms) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(3) << std::setw(9) << static_cast<double>(ms) / 1000.0;
    return s.str();
}

// ---- The head: the home prepared before the window starts

class Preparation : public ws::Head {
public:
    Preparation(Options& o, ws::Paths paths, Servers& servers, std::shared_ptr<ws::Server> tiles)
        : o_(o), paths_(std::move(paths)), servers_(servers), tiles_(std::move(tiles)) {}

    TDateTime start = kStart;
    bool mapTileUrlSet = false;

    const ws::Paths& paths() const override { return paths_; }

    std::string programDataFolder() override {
        const core::StartFolders folders = core::StartUp::platformFolders();
        TConfigList config;
        const std::string cfg = folders.configPath + "Pedalzon.cfg";
        std::error_code ec;
        if (fs::exists(cfg, ec)) {
            try {
                config.read(cfg);
            } catch (const std::exception& e) {
                throw ws::LineError("cannot read " + cfg + ": " + e.what());
            }
        }
        return core::StartUp::programDataFolder(config, folders);
    }

    void set(const std::string& key, const std::string& value) override {
        const std::string folder = programDataFolder();
        std::error_code ec;
        fs::create_directories(folder, ec);
        const std::string file = folder + "Pedalzon.pdzc";
        const bool backupBefore = fs::exists(file + ".bak", ec);
        TConfigList list;
        try {
            if (fs::exists(file, ec)) list.read(file);
            list.storeStringValue(key, value);
            list.saveAs(file, nullptr, nullptr, core::fileFormatSettings());
        } catch (const std::exception& e) {
            throw ws::LineError("cannot store " + key + " in " + file + ": " + e.what());
        }
        if (!backupBefore) fs::remove(file + ".bak", ec);
        stamp(file);
        if (key == "MapTileUrl") mapTileUrlSet = true;
    }

    void stamp(const std::string& path) override { stamped_.push_back(path); }

    void serve(const std::string& name, std::shared_ptr<ws::Server> server) override {
        if (servers_.count(name)) throw ws::LineError("a server named " + name + " is there");
        servers_[name] = std::move(server);
    }

    std::shared_ptr<ws::Server> mapTiles() override { return tiles_; }

    void setSize(int width, int height) override {
        if (o_.sizeGiven) return;
        o_.width = width;
        o_.height = height;
    }
    void setRealTime() override { o_.realTime = true; }
    void setStart(TDateTime t) override { start = t; }

    // Seeded and copied files get the clock's time (its start, or now in real time).
    void stampAll() {
        const TDateTime time = o_.realTime ? core::systemNow() : start;
        for (const std::string& p : stamped_) ws::stampPath(p, time);
    }

private:
    Options& o_;
    ws::Paths paths_;
    Servers& servers_;
    std::shared_ptr<ws::Server> tiles_;
    std::vector<std::string> stamped_;
};

// ---- The run

std::map<std::string, std::uintmax_t> logSizes(const std::string& folder) {
    std::map<std::string, std::uintmax_t> sizes;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".log")
            sizes[fs::weakly_canonical(it->path(), ec).string()] = it->file_size(ec);
    }
    return sizes;
}

// Prints the shown controls under a control with their place in the window, for looking
// into a layout.
void dump(const ui::Control& c, int depth) {
    if (!c.visible) return;
    const ui::RectF r = c.absoluteRect();
    std::string text;
    try {
        text = ws::controlText(c);
    } catch (const ws::LineError&) {
    }
    std::printf("%*s%s %s [%.0f %.0f %.0f %.0f] %s\n", depth * 2, "", ws::Run::kindText(c).c_str(), c.name.c_str(),
                r.left, r.top, r.width(), r.height(), text.substr(0, 40).c_str());
    for (const ui::Control* child : c.children()) dump(*child, depth + 1);
}

bool controlExists(const ui::Control* wanted) {
    std::function<bool(const ui::Control&)> in = [&](const ui::Control& c) {
        if (&c == wanted) return true;
        for (const ui::Control* child : c.children())
            if (in(*child)) return true;
        return false;
    };
    for (const ui::Form* f : ui::App::instance().forms())
        if (in(*f)) return true;
    return false;
}

std::string menuText(const std::vector<ui::MenuItem>& items) {
    std::string text;
    for (const ui::MenuItem& item : items) {
        if (!item.visible) continue;
        if (!text.empty()) text += "|";
        text += item.text.empty() ? item.name : item.text;
    }
    return text;
}

class Runner : public ws::Run {
public:
    Runner(const Options& o, std::vector<ws::Step> steps, std::ostream& out, std::ostream& err, ws::Paths paths,
           Servers& servers)
        : o_(o), steps_(std::move(steps)), out_(out), err_(err), paths_(std::move(paths)), servers_(servers) {}

    core::FakeClock* clock = nullptr;
    // The tile template the course map is given (the run's loopback server), unless a head
    // line stored the map's address.
    std::string tileUrl;
    std::function<int()> tileRequests;
    int exitCode = pdztool::kOk;

    // The clock's count starts; step times are taken from here across restarts.
    void startClock() {
        startReal_ = std::chrono::steady_clock::now();
        startTick_ = core::Clock::tickMs();
    }

    // Each start of the window: the lines go on from where they stood.
    void begin(std::string logPath, std::uintmax_t logOffset) {
        logPath_ = std::move(logPath);
        logOffset_ = logOffset;
        finished_ = false;
        windowClosed_ = false;
        restartWanted_ = false;
        startHooksRun_ = false;
        files_.reset();
        menu_ = nullptr;
        mapWaited_ = nullptr;
        if (ticker_) delete ticker_.data();
        ++start_;
        nextSoon(0);
    }

    // After the window's loop ended: true when the lines start it again (a restart after a
    // quit is printed here).
    bool takeRestart() {
        if (exitCode != pdztool::kOk) return false;
        if (restartWanted_) return true;
        // The program closed its window itself (an answer that closes it): only a line that
        // opens it again may follow.
        if (!finished_ && !windowClosed_ && index_ < steps_.size()) {
            windowClosed_ = true;
            if (!steps_[index_].line->opens) {
                const ws::Step& step = steps_[index_];
                err_ << "line " << step.lineNo << ": " << step.text << ": the window closed itself before this line\n";
                err_.flush();
                exitCode = 1;
                return false;
            }
        }
        if (windowClosed_ && index_ < steps_.size() && steps_[index_].line->opens) {
            const ws::Step& step = steps_[index_++];
            out_ << timeText(elapsedMs()) << " line " << step.lineNo << ": " << step.text << "\n";
            out_.flush();
            return true;
        }
        return false;
    }

    void installHooks() {
        ui::App::Hooks& hooks = ui::App::instance().hooks;
        hooks.openDialog = [this](const ui::FileDialogOptions&) { return takeFiles("open"); };
        hooks.saveDialog = [this](const ui::FileDialogOptions&) -> std::optional<std::string> {
            auto files = takeFiles("save");
            if (!files) return std::nullopt;
            return files->front();
        };
        hooks.folderDialog = [this](const ui::FileDialogOptions&) -> std::optional<std::string> {
            auto files = takeFiles("folder");
            if (!files) return std::nullopt;
            return files->front();
        };
        hooks.messageBox = [this](const std::string& text, const std::string&) { say("message: " + text); };
        hooks.popupMenu = [this](ui::PopupMenu& menu, ui::PointF) {
            menu_ = &menu;
            say("menu: " + menuText(menu.items));
        };
    }

    // ---- Run

    const ws::Paths& paths() const override { return paths_; }

    TPedalzonF& form() override {
        TPedalzonF* f = mainForm();
        if (!f) throw ws::LineError("the window is not open");
        return *f;
    }

    ui::Control& find(const std::string& name) override {
        for (ui::Form* f : ui::App::instance().forms()) {
            if (f->name == name) return *f;
            if (ui::Control* c = f->findChild(name)) return *c;
        }
        throw ws::LineError("no control named " + name);
    }

    void requireUsable(const ui::Control& c) override {
        if (const ui::Control* h = ws::hiddenBy(&c))
            throw ws::LineError(c.name + " is hidden" + (h == &c ? std::string() : " (" + h->name + " is hidden)"));
        if (const ui::Control* d = ws::disabledBy(&c))
            throw ws::LineError(c.name + " is disabled" + (d == &c ? std::string() : " (" + d->name + " is disabled)"));
    }

    ui::PointF hitPoint(ui::Control& c, ui::Form*& form, const std::optional<ui::PointF>& percent) override {
        requireUsable(c);
        form = ws::formOf(&c);
        if (!form) throw ws::LineError(c.name + " is on no form");
        const ui::RectF shown =
            c.absoluteClipRect().intersected(ui::RectF{0, 0, form->clientWidth(), form->clientHeight()});
        if (shown.isEmpty()) throw ws::LineError(c.name + " is outside the window");
        ui::PointF p{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2};
        if (percent) {
            p = pointIn(c.absoluteRect(), *percent);
            if (!shown.contains(p)) throw ws::LineError("the point is outside the shown part of " + c.name);
        }
        ui::Control* hit = form->controlAtAbsolute(p);
        if (!hit) throw ws::LineError(c.name + " takes no mouse " + (percent ? "there" : "at its centre"));
        if (!ws::isAncestor(&c, hit)) {
            if (ws::isAncestor(hit, &c)) throw ws::LineError(c.name + " is " + kindText(c) + " that takes no clicks");
            throw ws::LineError(c.name + " is covered by " + (hit->name.empty() ? kindText(*hit) : hit->name));
        }
        return p;
    }

    void click(ui::Control& c, ui::MouseButton button, bool twice, const std::optional<ui::PointF>& percent) override {
        ui::Form* form = nullptr;
        const ui::PointF p = hitPoint(c, form, percent);
        press(*form, p, button, twice);
    }

    void clickCell(ui::Grid& grid, int col, int row, ui::MouseButton button, bool twice,
                   const std::optional<ui::PointF>& percent) override {
        requireUsable(grid);
        ui::Form* form = ws::formOf(&grid);
        if (!form) throw ws::LineError(grid.name + " is on no form");
        const int gridRow = ws::shownRow(grid, row);
        const ui::RectF cell = gridRow < 0 ? ui::RectF{} : grid.cellRect(col, gridRow);
        if (cell.isEmpty())
            throw ws::LineError(grid.name + " shows no cell " + std::to_string(col) + " " + std::to_string(row));
        const ui::PointF local = percent ? pointIn(cell, *percent)
                                         : ui::PointF{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
        const ui::PointF p = grid.localToAbsolute(local);
        ui::Control* hit = form->controlAtAbsolute(p);
        if (hit != &grid)
            throw ws::LineError(grid.name + " cell is covered by " + (hit ? hit->name : std::string("nothing")));
        press(*form, p, button, twice);
    }

    void wait(std::int64_t ms) override {
        if (!clock) {
            // The program's own event loop runs meanwhile, as it would without the scenario.
            QEventLoop loop;
            QTimer done;
            done.setSingleShot(true);
            // A coarse timer may end the wait up to 5 % early.
            done.setTimerType(Qt::PreciseTimer);
            QObject::connect(&done, &QTimer::timeout, &loop, &QEventLoop::quit);
            QTimer beat;
            QObject::connect(&beat, &QTimer::timeout, [this] {
                runSettleHooks();
                ++gProgress;
            });
            beat.start(100);
            done.start(static_cast<int>(std::clamp<std::int64_t>(ms, 0, 24 * 3600 * 1000)));
            loop.exec();
            runSettleHooks();
            ++gProgress;
            return;
        }
        std::int64_t left = ms;
        for (;;) {
            settleAll();
            ++gProgress;
            if (left <= 0 || windowClosed_) break;
            const auto due = ui::App::instance().nextTimerDueMs();
            std::int64_t step = std::min(left, kWaitStepMs);
            if (due && *due > 0) step = std::min(step, *due);
            clock->advanceMs(step);
            if (ble::Simulator* sim = simulatorIf()) sim->catchUp();
            left -= step;
        }
    }

    void settle() override {
        for (int i = 0; i < 50; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents);
            const std::size_t ran = ui::App::instance().runPending();
            if (ran == 0 && ui::App::instance().pendingCount() == 0) break;
        }
    }

    void realWait(const std::function<bool()>& done, int ms) override {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < until) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            ui::App::instance().runPending();
            ++gProgress;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    void say(const std::string& text) override {
        out_ << timeText(elapsedMs()) << " " << text << "\n";
        out_.flush();
    }

    ui::Bitmap render(ui::Control& c) override {
        settleMapForShot();
        const ui::Bitmap shot = ui::qt::renderControl(c);
        if (shot.width() <= 0) return shot;
        QImage image = ui::qt::wrapBitmap(shot).copy();
        windowmap::paintNativeViews(c, image);
        return ui::qt::toBitmap(image);
    }

    std::vector<std::string> logLines() override {
        std::vector<std::string> lines;
        const std::string path = logPath_.empty() ? mlog::logFilePath() : logPath_;
        std::ifstream in(path, std::ios::binary);
        if (!in) return lines;
        in.seekg(static_cast<std::streamoff>(logOffset_));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    ws::Server& server(const std::string& name) override {
        const auto it = servers_.find(name);
        if (it == servers_.end()) throw ws::LineError("no server named " + name);
        return *it->second;
    }

    ble::Simulator& simulator() override {
        ble::Simulator* sim = simulatorIf();
        if (!sim) throw ws::LineError("no simulated devices (the Bluetooth LE manager has not started)");
        return *sim;
    }

    // ---- The lines of the runner itself

    void shot(const std::string& name, ui::Control* control) {
        ui::Control& target = control ? *control : static_cast<ui::Control&>(form());
        saveShot(target, name);
    }

    void queueFiles(const std::vector<std::string>& words) {
        files_.emplace();
        for (auto it = words.begin() + 1; it != words.end(); ++it) files_->push_back(paths_.resolve(*it));
    }

    void chooseFromMenu(const std::vector<std::string>& words) {
        if (!menu_ || !controlExists(menu_)) throw ws::LineError("no menu is open");
        std::vector<int> path;
        const std::vector<ui::MenuItem>* items = &menu_->items;
        for (auto w = words.begin() + 1; w != words.end(); ++w) {
            int found = -1;
            for (std::size_t i = 0; i < items->size() && found < 0; ++i)
                if ((*items)[i].text == *w || (*items)[i].name == *w) found = static_cast<int>(i);
            if (found < 0) throw ws::LineError("the menu has no item " + ws::quoted(*w) + " (" + menuText(*items) + ")");
            const ui::MenuItem& item = (*items)[static_cast<std::size_t>(found)];
            if (!item.visible) throw ws::LineError("the menu item " + ws::quoted(*w) + " is hidden");
            if (!item.enabled) throw ws::LineError("the menu item " + ws::quoted(*w) + " is disabled");
            path.push_back(found);
            items = &item.items;
        }
        ui::PopupMenu* menu = menu_;
        menu_ = nullptr;
        if (!menu->clickItem(path)) throw ws::LineError("the menu item cannot be clicked");
    }

    // Closes the window as a user does; the clock keeps moving until the loop ends.
    void quit(bool restart) {
        if (!windowClosed_) {
            TPedalzonF& f = form();
            f.close();
            settle();
            if (&f == mainForm() && f.isShown() && !ui::App::instance().isShuttingDown())
                throw ws::LineError("the window stayed open");
            windowClosed_ = true;
            keepTicking();
        }
        restartWanted_ = restart;
    }

    void kill() {
        // As the system ends a process: no shut-down, nothing stored, open files as they are.
        out_.flush();
        err_.flush();
        std::fflush(nullptr);
        std::raise(SIGKILL);
    }

private:
    static ui::PointF pointIn(const ui::RectF& r, const ui::PointF& share) {
        // 100 % is the last point inside.
        const float x = std::min(r.left + share.x * r.width(), r.right - 0.01f);
        const float y = std::min(r.top + share.y * r.height(), r.bottom - 0.01f);
        return {x, y};
    }

    static void press(ui::Form& form, ui::PointF p, ui::MouseButton button, bool twice) {
        form.mouseMove(0, p.x, p.y);
        form.mouseDown(button, 0, p.x, p.y);
        form.mouseUp(button, 0, p.x, p.y);
        if (twice) {
            form.mouseDblClick(button, 0, p.x, p.y);
            form.mouseUp(button, 0, p.x, p.y);
        }
    }

    TPedalzonF* mainForm() const {
        for (ui::Form* f : ui::App::instance().forms())
            if (auto* m = dynamic_cast<TPedalzonF*>(f)) return m;
        return nullptr;
    }

    std::int64_t elapsedMs() const {
        if (clock) return core::Clock::tickMs() - startTick_;
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - startReal_)
            .count();
    }

    // The next file dialog's answer (nothing queued: the dialog is cancelled).
    std::optional<std::vector<std::string>> takeFiles(const std::string& kind) {
        if (!files_) {
            say(kind + " dialog: no answer queued, cancelled");
            return std::nullopt;
        }
        auto answer = std::move(*files_);
        files_.reset();
        if (answer.empty()) return std::nullopt;
        return answer;
    }

    std::optional<std::string> value(const std::string& name) const {
        if (name == "HOME") return paths_.home;
        if (const auto it = servers_.find(name); it != servers_.end()) return it->second->address();
        if (auto keptText = ws::keptValue(name)) return keptText;
        if (const char* v = std::getenv(name.c_str())) return std::string(v);
        return std::nullopt;
    }

    void runSettleHooks() {
        for (const auto& hook : ws::settleHooks()) hook(*this);
    }

    void settleAll() {
        settle();
        settleMap();
        settleBinding();
        runSettleHooks();
    }

    // The course map takes its tiles from the run's loopback server. Set before each step until
    // the map is made: the start-up reads the settings afresh.
    void pointMapAtLoopbackTiles() {
        TPedalzonF* form = mainForm();
        if (!form || tileUrl.empty() || form->rideDisplay.courseMap->mapY) return;
        if (form->configList.getStringValue("MapTileUrl", "") != tileUrl)
            form->configList.storeStringValue("MapTileUrl", tileUrl);
    }

    // The course map's page loads in real time while the run's clock is set: before the clock
    // moves on, a shown map that is still loading gets the real time it needs (once per map).
    void settleMap() {
        TPedalzonF* form = mainForm();
        if (!form || !clock) return;
        CourseMap& map = *form->rideDisplay.courseMap;
        if (!map.mapY || map.mapY.get() == mapWaited_ || map.downloadMapFinished) return;
        if (!map.mapY->view().isVisibleEffective()) return;
        mapWaited_ = map.mapY.get();
        realWait([&] { return map.downloadMapFinished; }, 30000);
    }

    // Before a shot of a shown map: the page's last commands drawn and the tiles in, as far as
    // real time allows.
    void settleMapForShot() {
        TPedalzonF* form = mainForm();
        if (!form) return;
        CourseMap& map = *form->rideDisplay.courseMap;
        if (!map.mapY || !map.downloadMapFinished || !map.mapY->view().isVisibleEffective()) return;
        int seen = -1;
        auto stableSince = std::chrono::steady_clock::now();
        realWait([&] {
            const int now = tileRequests ? tileRequests() : 0;
            if (now != seen) {
                seen = now;
                stableSince = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - stableSince > std::chrono::milliseconds(700);
        }, 8000);
    }

    // A device binding runs on its own thread in real time: the run's clock waits for it (as
    // far as real time allows), so that it ends at the same moment of the run however busy
    // the machine is.
    void settleBinding() {
        TPedalzonF* form = mainForm();
        if (!form || !clock) return;
        const auto queue = bleQueue();
        const auto idle = [form, &queue] {
            return !form->sensorIntake.inProcessBLEInitialisation && (!queue || queue->count() == 0);
        };
        if (idle()) return;
        realWait(idle, form->sensorIntake.inProcessBLEInitialisation ? 10000 : 500);
        settle();
    }

    void next() {
        if (finished_) return;
        if (!mainForm()) {
            nextSoon(10);
            return;
        }
        if (!startHooksRun_) {
            startHooksRun_ = true;
            for (const auto& hook : ws::startHooks()) hook(*this);
        }
        pointMapAtLoopbackTiles();
        if (index_ >= steps_.size()) {
            finish();
            return;
        }
        const ws::Step& step = steps_[index_++];
        setStepLine(step);
        ++gProgress;
        // A shown menu stays open for the next line only when that line chooses from it.
        if (step.line->pattern.front() != "menu") menu_ = nullptr;
        try {
            const ws::Step line = ws::expanded(step, [this](const std::string& n) { return value(n); });
            runStep(line);
            settleAll();
            out_ << timeText(elapsedMs()) << " line " << step.lineNo << ": " << step.text << "\n";
            out_.flush();
        } catch (const std::exception& e) {
            fail(step, e.what());
            return;
        }
        if (windowClosed_) {
            finished_ = true;
            return;
        }
        nextSoon(0);
    }

    // The next line after a pause; one left from an earlier start of the window (it waited
    // for a window that closed itself) is dropped.
    void nextSoon(int ms) {
        QTimer::singleShot(ms, [this, start = start_] {
            if (start == start_) next();
        });
    }

    // The program's own threads (device binding, the service thread) run in real time while
    // the scenario's clock jumps: a failing expectation is tried again while they catch up,
    // the clock moving on in small steps for the ticks that follow them.
    void runStep(const ws::Step& step) {
        if (!step.line->retried) {
            step.line->run(*this, step);
            return;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kExpectGraceSeconds);
        for (;;) {
            try {
                step.line->run(*this, step);
                return;
            } catch (const ws::LineError&) {
                if (std::chrono::steady_clock::now() >= until) throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                wait(kWaitStepMs);
            }
        }
    }

    void fail(const ws::Step& step, const std::string& what) {
        err_ << "line " << step.lineNo << ": " << step.text << ": " << what << "\n";
        err_.flush();
        exitCode = 1;
        try {
            if (TPedalzonF* form = mainForm()) saveShot(*form, "fail-" + std::to_string(step.lineNo) + ".png");
        } catch (const std::exception& e) {
            err_ << "line " << step.lineNo << ": no screenshot: " << e.what() << "\n";
        }
        finish();
    }

    // Closes the window the normal way, answering Yes when closing asks whether to close
    // anyway (a ride or a download running); the clock keeps moving until the loop ends.
    void finish() {
        finished_ = true;
        if (TPedalzonF* form = mainForm()) form->close();
        keepTicking();
    }

    void keepTicking() {
        if (ticker_) return;
        ticker_ = new QTimer(QApplication::instance());
        QObject::connect(ticker_.data(), &QTimer::timeout, [this] {
            if (clock) clock->advanceMs(kWaitStepMs);
            ui::App::instance().runPending();
            answerCloseQuestion();
        });
        ticker_->start(5);
    }

    void answerCloseQuestion() {
        TPedalzonF* form = mainForm();
        if (!form || ui::App::instance().isShuttingDown() || !form->pQuestion || ws::hiddenBy(form->pQuestion)) return;
        const int followUp = form->modalFollowUpYes;
        if (std::find(std::begin(kCloseAnywayFollowUps), std::end(kCloseAnywayFollowUps), followUp) ==
            std::end(kCloseAnywayFollowUps))
            return;
        if (form->btQuestionYes && !ws::hiddenBy(form->btQuestionYes) && form->btQuestionYes->enabled) {
            say("closing: answered yes");
            form->btQuestionYes->click();
        }
    }

    void saveShot(ui::Control& c, const std::string& name) {
        std::error_code ec;
        fs::create_directories(o_.shots, ec);
        const std::string path = (fs::path(o_.shots) / name).string();
        const ui::Bitmap shot = render(c);
        QImage image = shot.width() > 0 ? ui::qt::wrapBitmap(shot) : QImage();
        if (image.isNull() || !image.save(QString::fromStdString(path))) throw ws::LineError("cannot write " + path);
    }

    // The program's simulated devices (the start path was given --simulate).
    // Before the manager starts, the devices wait in the form's central.
    ble::Simulator* simulatorIf() const {
        TPedalzonF* form = mainForm();
        if (!form) return nullptr;
        if (!form->sensorIntake.bluetoothManager)
            return dynamic_cast<ble::Simulator*>(form->sensorIntake.bleCentral.get());
        return dynamic_cast<ble::Simulator*>(form->sensorIntake.bluetoothManager->bleComponent());
    }

    const Options& o_;
    std::vector<ws::Step> steps_;
    std::ostream& out_;
    std::ostream& err_;
    ws::Paths paths_;
    Servers& servers_;
    std::string logPath_;
    std::uintmax_t logOffset_ = 0;
    std::size_t index_ = 0;
    bool finished_ = false;
    bool windowClosed_ = false;
    bool restartWanted_ = false;
    bool startHooksRun_ = false;
    int start_ = 0;
    ui::PopupMenu* menu_ = nullptr;
    QPointer<QTimer> ticker_;
    const ui::MapView* mapWaited_ = nullptr;
    std::optional<std::vector<std::string>> files_;
    std::chrono::steady_clock::time_point startReal_;
    std::int64_t startTick_ = 0;
};

Runner& runner(ws::Run& run) { return dynamic_cast<Runner&>(run); }

ws::Line runnerLine(std::vector<std::string> pattern, std::size_t words, std::string usage,
                    std::function<void(const ws::Step&, const ws::Paths&)> check,
                    std::function<void(ws::Run&, const ws::Step&)> run) {
    ws::Line line;
    line.pattern = std::move(pattern);
    line.words = words;
    line.usage = std::move(usage);
    line.check = std::move(check);
    line.run = std::move(run);
    return line;
}

ws::Line closing(ws::Line line, bool closes, bool opens, bool ends) {
    line.closes = closes;
    line.opens = opens;
    line.ends = ends;
    return line;
}

const bool registeredLines[] = {
    ws::registerLine(runnerLine(
        {"shot"}, 0, "shot NAME.png [CONTROL]",
        [](const ws::Step& s, const ws::Paths&) {
            const auto& w = s.words;
            ws::need((w.size() == 2 || w.size() == 3) && w[1].size() > 4 &&
                         w[1].compare(w[1].size() - 4, 4, ".png") == 0 && w[1].find('/') == std::string::npos,
                     "shot NAME.png [CONTROL]");
        },
        [](ws::Run& run, const ws::Step& s) {
            runner(run).shot(s.words[1], s.words.size() > 2 ? &run.find(s.words[2]) : nullptr);
        })),
    ws::registerLine(runnerLine({"dump"}, 2, "dump NAME", {},
                                [](ws::Run& run, const ws::Step& s) { dump(run.find(s.words[1]), 0); })),
    ws::registerLine(runnerLine({"file"}, 0, "file PATH...", {},
                                [](ws::Run& run, const ws::Step& s) { runner(run).queueFiles(s.words); })),
    ws::registerLine(runnerLine({"menu"}, 0, "menu TEXT [SUB...]",
                                [](const ws::Step& s, const ws::Paths&) { ws::need(s.words.size() >= 2, "menu TEXT [SUB...]"); },
                                [](ws::Run& run, const ws::Step& s) { runner(run).chooseFromMenu(s.words); })),
    ws::registerLine(closing(runnerLine({"quit"}, 0, "quit",
                                        [](const ws::Step& s, const ws::Paths&) { ws::need(s.words.size() == 1, "quit"); },
                                        [](ws::Run& run, const ws::Step&) { runner(run).quit(false); }),
                             true, false, false)),
    ws::registerLine(closing(runnerLine({"restart"}, 0, "restart",
                                        [](const ws::Step& s, const ws::Paths&) { ws::need(s.words.size() == 1, "restart"); },
                                        [](ws::Run& run, const ws::Step&) { runner(run).quit(true); }),
                             false, true, false)),
    ws::registerLine(closing(runnerLine({"kill"}, 0, "kill",
                                        [](const ws::Step& s, const ws::Paths&) { ws::need(s.words.size() == 1, "kill"); },
                                        [](ws::Run& run, const ws::Step&) { runner(run).kill(); }),
                             false, false, true)),
};

void setEnv(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

// The offscreen platform with one screen of the asked size, unless a display is asked for.
void offscreenScreen(const std::string& home, const Options& o) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && std::string(platform) != "offscreen") return;
    const std::string config = (fs::path(home) / ".offscreen-screen.json").string();
    std::ofstream screen(config);
    screen << "{\"synchronousWindowSystemEvents\": false, \"windowFrameMargins\": false, \"screens\": [{"
           << "\"name\": \"Offscreen\", \"x\": 0, \"y\": 0, \"width\": " << o.width << ", \"height\": " << o.height
           << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n";
    screen.close();
    setEnv("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
}

int runWindow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options o;
    if (!parseOptions(args, o, err)) return pdztool::kUsage;
    std::ifstream in(o.scenario);
    if (!in) {
        err << "pdztool window: no such file " << o.scenario << "\n";
        return pdztool::kNotFound;
    }

    // The home and configuration folders of the run.
    std::error_code ec;
    std::string home = o.home;
    const bool ownHome = home.empty();
    if (ownHome) {
        std::string pattern = (fs::temp_directory_path(ec) / "pdztool-window-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            err << "pdztool window: cannot create a home folder\n";
            return pdztool::kFailed;
        }
        home = pattern;
    }
    fs::create_directories(home, ec);
    home = fs::weakly_canonical(fs::absolute(home, ec), ec).string();
    const auto dropHome = [&] {
        if (ownHome && !o.keep) fs::remove_all(home, ec);
        else if (ownHome) out << "home folder kept: " << home << "\n";
    };
    ws::Paths paths{home, fs::absolute(fs::path(o.scenario), ec).parent_path().lexically_normal().string()};
    const ws::ValueLookup known = [&home](const std::string& name) -> std::optional<std::string> {
        if (name == "HOME") return home;
        if (const char* v = std::getenv(name.c_str())) return std::string(v);
        return std::nullopt;
    };
    std::vector<ws::Step> steps;
    try {
        steps = ws::readScenario(in, paths, known);
    } catch (const ws::SyntaxError& e) {
        err << e.what() << "\n";
        dropHome();
        return pdztool::kFailed;
    }
    if (!o.shots.empty()) o.shots = fs::absolute(o.shots, ec).string();
    setEnv("HOME", home);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");

    // The head lines, in the order written.
    windowmap::LoopbackTiles tiles;
    Servers servers;
    Preparation head(o, paths, servers, std::make_shared<TileServer>(tiles));
    for (const ws::Step& step : steps) {
        if (!step.head) continue;
        try {
            const ws::Step line = ws::expanded(step, [&](const std::string& name) -> std::optional<std::string> {
                if (const auto it = servers.find(name); it != servers.end()) return it->second->address();
                return known(name);
            });
            step.line->runHead(head, line);
        } catch (const std::exception& e) {
            err << "line " << step.lineNo << ": " << step.text << ": " << e.what() << "\n";
            dropHome();
            return pdztool::kFailed;
        }
        out << timeText(0) << " line " << step.lineNo << ": " << step.text << "\n";
    }
    head.stampAll();
    steps.erase(std::remove_if(steps.begin(), steps.end(), [](const ws::Step& s) { return s.head; }), steps.end());
    offscreenScreen(home, o);

    std::optional<core::FakeClock> clock;
    if (!o.realTime) clock.emplace(head.start, kStartTick);
    // On the settable clock the tool timer ticks with the clock, not with a thread's sleep.
    TToolTimer::setTickOnUiTimer(!o.realTime);

    installCrashHandlers();
    std::atomic<bool> running{true};
    int hangSeconds = kHangSeconds;
    if (const char* limit = std::getenv("PDZTOOL_HANG_SECONDS")) {
        std::int32_t v = 0;
        if (core::tryStrToInt(limit, v) && v >= 0) hangSeconds = v;
    }
    static char hangText[64];
    std::snprintf(hangText, sizeof hangText, ": no progress for %d s\n", hangSeconds);
    // Looks once a second for a limit of many seconds (it wakes the measured process little),
    // ten times a second for a limit of a second or less; told to stop, it ends at once.
    const auto look = hangSeconds > 1 ? std::chrono::milliseconds(1000) : std::chrono::milliseconds(100);
    std::mutex watchdogMutex;
    std::condition_variable watchdogStop;
    std::thread watchdog([&running, &watchdogMutex, &watchdogStop, hangSeconds, look] {
        std::int64_t seen = gProgress.load();
        auto last = std::chrono::steady_clock::now();
        while (running.load()) {
            {
                std::unique_lock lock(watchdogMutex);
                if (watchdogStop.wait_for(lock, look, [&running] { return !running.load(); }))
                    break;
            }
            const std::int64_t now = gProgress.load();
            if (now != seen) {
                seen = now;
                last = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - last > std::chrono::seconds(hangSeconds)) {
                writeRaw(gStepLine);
                writeRaw(hangText);
                std::_Exit(pdztool::kFailed);
            }
        }
    });

    // Under the runner nothing is opened outside: the day log tells what would have been.
    platform::Shell::setOpener([](const std::string& target) {
        mlog::info("Shell::open " + target);
        return true;
    });

    char name[] = "pedalzon", simulate[] = "--simulate";
    char* argv[] = {name, simulate, nullptr};
    int argc = 2;
    Runner runner(o, std::move(steps), out, err, paths, servers);
    runner.tileUrl = head.mapTileUrlSet ? std::string() : tiles.url();
    runner.tileRequests = [&tiles] { return tiles.requests(); };
    runner.clock = clock ? &*clock : nullptr;
    runner.startClock();
    int rc = 0;
    for (bool first = true;; first = false) {
        // The program's start path with the simulated devices.
        core::StartUp::applyCommandLine(argc, argv);
        core::StartFolders folders = core::StartUp::platformFolders();
        folders.copyNewerProgramData = &TPedalzonF::copyNewerProgramData;
        const auto logsBefore = logSizes(home);
        core::StartResult start = core::StartUp::prepareFoldersAndLog(folders, core::Clock::now());
        if (!start.ok) {
            err << "pdztool window: the start stopped: " << start.problem << "\n";
            rc = pdztool::kFailed;
            break;
        }
        const auto before = logsBefore.find(fs::weakly_canonical(start.logFile, ec).string());
        const std::uintmax_t logOffset = before == logsBefore.end() ? 0 : before->second;
        const std::string logFile = start.logFile;
        TFileUtils::setProgramFolders(start.appPath, start.appPathRef);
        core::StartUp::setCurrent(std::move(start));
        if (first) {
            core::initSystemCritical();
            windowmap::registerScheme();
            windowmap::install(home);
            ui::qt::initBackend(argc, argv);
        } else {
            // A start as in a fresh process: the dispatcher and the look of the last one gone.
            ui::App::instance().reset();
            ui::qt::installBackend();
            ui::StyleBook::setCurrent(nullptr);
        }
        runner.installHooks();
        runner.begin(logFile, logOffset);
        runMainWindow(argc, argv);
        const bool again = runner.takeRestart();
        rc = runner.exitCode;
        if (!again) break;
    }
    core::finalizeSystemCritical();
    platform::Shell::setOpener({});
    {
        std::lock_guard lock(watchdogMutex);
        running = false;
    }
    watchdogStop.notify_all();
    watchdog.join();
    mlog::prepareFree();
    dropHome();
    return rc;
}

const bool registered = pdztool::registerCommand({"window", kUsage, &runWindow});

}  // namespace
