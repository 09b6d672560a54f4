// pdztool window SCENARIO [--shots DIR] [--home DIR] [--size WxH] [--real-time] [--keep]
// Starts the program's own start path (folders and log, the main window with its forms,
// style book, translations, start-up steps and tool timer, the simulated Bluetooth LE
// devices) on the offscreen platform unless a display is asked for, and runs the
// scenario's lines in order on the UI thread. The clock only moves with "wait" unless
// --real-time is given. Prints one line per step with the clock time; a failed line prints
// "line N: <line>: <what was found>", takes the screenshot fail-N.png and ends with exit
// code 1 after closing the window; a crash or a hang (no progress for 30 s) ends with 2.

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/Clock.h"
#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StartUp.h"
#include "core/SystemCriticalUtils.h"
#include "mainform/courses/CourseMap.h"
#include "mainform/shell/MainWindow.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ToolTimer.h"
#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"
#include "sensors/BluetoothLEService.h"
#include "sensors/MyBluetoothManager.h"
#include "tools/pdztool/Command.h"
#include "tools/pdztool/WindowMap.h"
#include "tools/pdztool/WindowScenario.h"
#include "ui/App.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtCanvas.h"

namespace fs = std::filesystem;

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

struct Options {
    std::string scenario;
    std::string shots = ".";
    std::string home;
    int width = 1280;
    int height = 800;
    bool realTime = false;
    bool keep = false;
};

bool parseSize(const std::string& text, int& w, int& h) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    std::int32_t a = 0, b = 0;
    if (!core::tryStrToInt(text.substr(0, x), a) || !core::tryStrToInt(text.substr(x + 1), b)) return false;
    if (a < 320 || b < 200 || a > 7680 || b > 4320) return false;
    w = a;
    h = b;
    return true;
}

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
            } else if (!parseSize(v, o.width, o.height)) {
                err << "pdztool window: --size needs WxH, e.g. 1280x800\n";
                return false;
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

void setStepLine(const windowscenario::Step& step) {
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

// ---- Key names

bool parseKey(const std::string& text, std::uint16_t& key, char32_t& ch, ui::ShiftState& shift) {
    std::string rest = text;
    shift = 0;
    for (;;) {
        const auto plus = rest.find('+');
        if (plus == std::string::npos || plus + 1 == rest.size()) break;
        const std::string mod = rest.substr(0, plus);
        if (mod == "Ctrl") shift |= ui::CtrlKey;
        else if (mod == "Shift") shift |= ui::ShiftKey;
        else if (mod == "Alt") shift |= ui::AltKey;
        else return false;
        rest = rest.substr(plus + 1);
    }
    static const std::map<std::string, std::uint16_t> named = {
        {"Enter", ui::Key::Return}, {"Return", ui::Key::Return}, {"Escape", ui::Key::Escape},
        {"Tab", ui::Key::Tab},      {"Space", ui::Key::Space},   {"Back", ui::Key::Back},
        {"Backspace", ui::Key::Back}, {"Delete", ui::Key::Delete}, {"Home", ui::Key::Home},
        {"End", ui::Key::End},      {"PageUp", ui::Key::PageUp}, {"PageDown", ui::Key::PageDown},
        {"Left", ui::Key::Left},    {"Right", ui::Key::Right},   {"Up", ui::Key::Up},
        {"Down", ui::Key::Down}};
    key = 0;
    ch = 0;
    if (const auto it = named.find(rest); it != named.end()) {
        key = it->second;
        if (key == ui::Key::Return) ch = U'\r';
        if (key == ui::Key::Space) ch = U' ';
        return true;
    }
    std::int32_t f = 0;
    if (rest.size() >= 2 && rest[0] == 'F' && core::tryStrToInt(rest.substr(1), f) && f >= 1 && f <= 12) {
        key = static_cast<std::uint16_t>(ui::Key::F1 + f - 1);
        return true;
    }
    if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
        const char c = rest[0];
        key = static_cast<std::uint16_t>(std::toupper(static_cast<unsigned char>(c)));
        if (!(shift & (ui::CtrlKey | ui::AltKey))) ch = static_cast<char32_t>(c);
        return true;
    }
    return false;
}

// ---- The run

class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string kindText(const ui::Control& c) {
    if (dynamic_cast<const ui::Label*>(&c)) return "a label";
    if (dynamic_cast<const ui::Button*>(&c)) return "a button";
    if (dynamic_cast<const ui::CheckBox*>(&c)) return "a check box";
    if (dynamic_cast<const ui::Edit*>(&c)) return "a field";
    if (dynamic_cast<const ui::ComboBox*>(&c)) return "a combo box";
    if (dynamic_cast<const ui::Grid*>(&c)) return "a grid";
    if (dynamic_cast<const ui::TabControl*>(&c)) return "a tab control";
    if (dynamic_cast<const ui::TabItem*>(&c)) return "a tab";
    if (dynamic_cast<const ui::Panel*>(&c)) return "a panel";
    if (dynamic_cast<const ui::Image*>(&c)) return "an image";
    return "a control";
}

ui::Form* formOf(ui::Control* c) {
    while (c && c->parent()) c = c->parent();
    return dynamic_cast<ui::Form*>(c);
}

bool isAncestor(const ui::Control* ancestor, const ui::Control* c) {
    for (; c; c = c->parent())
        if (c == ancestor) return true;
    return false;
}

// The first control on the way up that is hidden (the control itself included), or nullptr.
const ui::Control* hiddenBy(const ui::Control* c) {
    for (; c; c = c->parent()) {
        if (!c->visible) return c;
        if (!c->parent()) {
            if (const auto* f = dynamic_cast<const ui::Form*>(c); f && !f->isShown()) return c;
        }
    }
    return nullptr;
}

const ui::Control* disabledBy(const ui::Control* c) {
    for (; c; c = c->parent())
        if (!c->enabled) return c;
    return nullptr;
}

std::string controlText(const ui::Control& c) {
    if (const auto* t = dynamic_cast<const ui::TextControl*>(&c)) return t->text;
    if (const auto* m = dynamic_cast<const ui::Memo*>(&c)) return m->text();
    if (const auto* e = dynamic_cast<const ui::ComboEdit*>(&c)) return e->text;
    if (const auto* b = dynamic_cast<const ui::ComboBox*>(&c)) return b->selectedText();
    throw ScenarioError(c.name + " is " + kindText(c) + " without a text");
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Prints the shown controls under a control with their place in the window, for looking
// into a layout.
void dump(const ui::Control& c, int depth) {
    if (!c.visible) return;
    const ui::RectF r = c.absoluteRect();
    std::string text;
    try {
        text = controlText(c);
    } catch (const ScenarioError&) {
    }
    std::printf("%*s%s %s [%.0f %.0f %.0f %.0f] %s\n", depth * 2, "", kindText(c).c_str(), c.name.c_str(), r.left,
                r.top, r.width(), r.height(), text.substr(0, 40).c_str());
    for (const ui::Control* child : c.children()) dump(*child, depth + 1);
}

class Runner {
public:
    Runner(const Options& o, std::vector<windowscenario::Step> steps, std::ostream& out, std::ostream& err,
           std::string home)
        : o_(o), steps_(std::move(steps)), out_(out), err_(err), home_(std::move(home)) {}

    core::FakeClock* clock = nullptr;
    std::string logPath;
    // The tile template the course map is given (the run's loopback server).
    std::string tileUrl;
    std::function<int()> tileRequests;
    std::uintmax_t logOffset = 0;
    int exitCode = pdztool::kOk;

    void start() {
        startReal_ = std::chrono::steady_clock::now();
        startTick_ = core::Clock::tickMs();
        QTimer::singleShot(0, [this] { next(); });
    }

    // The next file dialog's answer (nothing queued: the dialog is cancelled).
    std::optional<std::vector<std::string>> takeFiles(const std::string& kind) {
        if (!files_) {
            out_ << timeText() << " " << kind << " dialog: no answer queued, cancelled\n";
            return std::nullopt;
        }
        auto answer = std::move(*files_);
        files_.reset();
        if (answer.empty()) return std::nullopt;
        return answer;
    }

    void message(const std::string& text) { out_ << timeText() << " message: " << text << "\n"; }

private:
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

    std::string timeText() const {
        std::ostringstream s;
        s << std::fixed << std::setprecision(3) << std::setw(9) << static_cast<double>(elapsedMs()) / 1000.0;
        return s.str();
    }

    // Runs the queued UI work and the window system's events until nothing is left.
    void settle() {
        for (int i = 0; i < 50; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents);
            const std::size_t ran = ui::App::instance().runPending();
            if (ran == 0 && ui::App::instance().pendingCount() == 0) break;
        }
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
    void settleMapForShot() const {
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

    // Serves Qt's events in real time, the run's clock standing, until done() or ms passed.
    static void realWait(const std::function<bool()>& done, int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < until) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            ui::App::instance().runPending();
            ++gProgress;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    void next() {
        if (finished_) return;
        if (!mainForm()) {
            QTimer::singleShot(10, [this] { next(); });
            return;
        }
        pointMapAtLoopbackTiles();
        if (index_ >= steps_.size()) {
            finish();
            return;
        }
        const windowscenario::Step& step = steps_[index_++];
        setStepLine(step);
        ++gProgress;
        try {
            run(step);
            settle();
            out_ << timeText() << " line " << step.lineNo << ": " << step.text << "\n";
            out_.flush();
        } catch (const std::exception& e) {
            fail(step, e.what());
            return;
        }
        if (quitDone_) {
            finished_ = true;
            return;
        }
        QTimer::singleShot(0, [this] { next(); });
    }

    void fail(const windowscenario::Step& step, const std::string& what) {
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

    // Closes the window the normal way; the clock keeps moving until the loop ends.
    void finish() {
        finished_ = true;
        if (TPedalzonF* form = mainForm()) form->close();
        keepTicking();
    }

    void keepTicking() {
        if (!clock) return;
        auto* ticker = new QTimer(QApplication::instance());
        QObject::connect(ticker, &QTimer::timeout, [this] {
            clock->advanceMs(kWaitStepMs);
            ui::App::instance().runPending();
        });
        ticker->start(5);
    }

    ui::Control* find(const std::string& name) const {
        for (ui::Form* f : ui::App::instance().forms()) {
            if (f->name == name) return f;
            if (ui::Control* c = f->findChild(name)) return c;
        }
        throw ScenarioError("no control named " + name);
    }

    template <class T>
    T* findAs(const std::string& name, const char* what) const {
        ui::Control* c = find(name);
        if (auto* t = dynamic_cast<T*>(c)) return t;
        throw ScenarioError(name + " is " + kindText(*c) + ", not " + what);
    }

    void requireUsable(const ui::Control& c) const {
        if (const ui::Control* h = hiddenBy(&c))
            throw ScenarioError(c.name + " is hidden" + (h == &c ? std::string() : " (" + h->name + " is hidden)"));
        if (const ui::Control* d = disabledBy(&c))
            throw ScenarioError(c.name + " is disabled" + (d == &c ? std::string() : " (" + d->name + " is disabled)"));
    }

    // Where a user's mouse would hit the control: the centre of its visible part, checked
    // against the controls in front of it.
    ui::PointF hitPoint(ui::Control& c, ui::Form*& form) const {
        requireUsable(c);
        form = formOf(&c);
        if (!form) throw ScenarioError(c.name + " is on no form");
        const ui::RectF r = c.absoluteClipRect().intersected(ui::RectF{0, 0, form->clientWidth(), form->clientHeight()});
        if (r.isEmpty()) throw ScenarioError(c.name + " is outside the window");
        const ui::PointF p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ui::Control* hit = form->controlAtAbsolute(p);
        if (!hit) throw ScenarioError(c.name + " takes no mouse at its centre");
        if (!isAncestor(&c, hit)) {
            if (isAncestor(hit, &c)) throw ScenarioError(c.name + " is " + kindText(c) + " that takes no clicks");
            throw ScenarioError(c.name + " is covered by " + (hit->name.empty() ? kindText(*hit) : hit->name));
        }
        return p;
    }

    void mouseClick(ui::Control& c, ui::MouseButton button, bool twice) {
        ui::Form* form = nullptr;
        const ui::PointF p = hitPoint(c, form);
        form->mouseMove(0, p.x, p.y);
        form->mouseDown(button, 0, p.x, p.y);
        form->mouseUp(button, 0, p.x, p.y);
        if (twice) {
            form->mouseDblClick(button, 0, p.x, p.y);
            form->mouseUp(button, 0, p.x, p.y);
        }
    }

    // A click into one cell of a grid (column and row as the grid counts them).
    void cellClick(ui::Control& c, int col, int row, ui::MouseButton button, bool twice) {
        auto* grid = dynamic_cast<ui::Grid*>(&c);
        if (!grid) throw ScenarioError(c.name + " is " + kindText(c) + ", not a grid");
        requireUsable(c);
        ui::Form* form = formOf(&c);
        if (!form) throw ScenarioError(c.name + " is on no form");
        const ui::RectF cell = grid->cellRect(col, row);
        if (cell.isEmpty()) throw ScenarioError(c.name + " shows no cell " + std::to_string(col) + " " + std::to_string(row));
        const ui::PointF p = grid->localToAbsolute({(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
        ui::Control* hit = form->controlAtAbsolute(p);
        if (hit != grid) throw ScenarioError(c.name + " cell is covered by " + (hit ? hit->name : std::string("nothing")));
        form->mouseMove(0, p.x, p.y);
        form->mouseDown(button, 0, p.x, p.y);
        form->mouseUp(button, 0, p.x, p.y);
        if (twice) {
            form->mouseDblClick(button, 0, p.x, p.y);
            form->mouseUp(button, 0, p.x, p.y);
        }
    }

    void saveShot(ui::Control& c, const std::string& name) const {
        std::error_code ec;
        fs::create_directories(o_.shots, ec);
        const std::string path = (fs::path(o_.shots) / name).string();
        settleMapForShot();
        const ui::Bitmap shot = ui::qt::renderControl(c);
        QImage image = shot.width() > 0 ? ui::qt::wrapBitmap(shot).copy() : QImage();
        if (!image.isNull()) windowmap::paintNativeViews(c, image);
        if (image.isNull() || !image.save(QString::fromStdString(path)))
            throw ScenarioError("cannot write " + path);
    }

    void wait(std::int64_t ms) {
        if (!clock) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (std::chrono::steady_clock::now() < until) {
                QApplication::processEvents(QEventLoop::AllEvents, 10);
                ui::App::instance().runPending();
                ++gProgress;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return;
        }
        std::int64_t left = ms;
        for (;;) {
            settle();
            settleMap();
            settleBinding();
            ++gProgress;
            if (left <= 0 || quitDone_) break;
            const auto due = ui::App::instance().nextTimerDueMs();
            std::int64_t step = std::min(left, kWaitStepMs);
            if (due && *due > 0) step = std::min(step, *due);
            clock->advanceMs(step);
            if (ble::Simulator* sim = simulator()) sim->catchUp();
            left -= step;
        }
    }

    // The program's simulated devices (the start path was given --simulate).
    // Before the manager starts, the devices wait in the form's central.
    ble::Simulator* simulator() const {
        TPedalzonF* form = mainForm();
        if (!form) return nullptr;
        if (!form->sensorIntake.bluetoothManager)
            return dynamic_cast<ble::Simulator*>(form->sensorIntake.bleCentral.get());
        return dynamic_cast<ble::Simulator*>(form->sensorIntake.bluetoothManager->bleComponent());
    }

    ble::sim::Peripheral& simDevice(const std::string& name) const {
        ble::Simulator* sim = simulator();
        if (!sim) throw ScenarioError("no simulated devices (the Bluetooth LE manager has not started)");
        ble::sim::Peripheral* p = sim->peripheralNamed(name);
        if (!p) throw ScenarioError("no simulated device named " + quoted(name));
        return *p;
    }

    void simSet(const std::vector<std::string>& w) {
        namespace sim = ble::sim;
        sim::Peripheral& p = simDevice(w[1]);
        const std::string& what = w[2];
        if (what == "drop" || what == "return") {
            simulator()->setInRange(p.identifier(), what == "return");
            return;
        }
        double v = 0;
        core::tryStrToFloat(w[3], v, core::fileFormatSettings());
        const auto refuse = [&]() { throw ScenarioError(w[1] + " takes no " + what); };
        if (what == "watt") {
            if (auto* pm = dynamic_cast<sim::PowerMeter*>(&p)) pm->setPower(static_cast<int>(core::roundHalfEven(v)));
            else refuse();
        } else if (what == "rpm") {
            if (auto* t = dynamic_cast<sim::FitnessMachineTrainer*>(&p)) t->setCadence(v);
            else if (auto* vt = dynamic_cast<sim::VendorTrainer*>(&p)) vt->setCadence(v);
            else if (auto* pm = dynamic_cast<sim::PowerMeter*>(&p)) pm->setCadence(v);
            else if (auto* cs = dynamic_cast<sim::SpeedCadenceSensor*>(&p)) cs->setCadence(v);
            else refuse();
        } else if (what == "bpm") {
            if (auto* hr = dynamic_cast<sim::HeartRateStrap*>(&p)) hr->setHeartRate(static_cast<int>(core::roundHalfEven(v)));
            else refuse();
        } else if (what == "speed") {
            if (auto* cs = dynamic_cast<sim::SpeedCadenceSensor*>(&p)) cs->setSpeedKmh(v);
            else refuse();
        }
    }

    void simExpect(const std::vector<std::string>& w) {
        namespace sim = ble::sim;
        sim::Peripheral& p = simDevice(w[2]);
        double want = 0;
        core::tryStrToFloat(w[4], want, core::fileFormatSettings());
        double held = 0;
        if (auto* t = dynamic_cast<sim::FitnessMachineTrainer*>(&p)) held = w[3] == "target" ? t->targetPower() : t->grade();
        else if (auto* vt = dynamic_cast<sim::VendorTrainer*>(&p)) held = w[3] == "target" ? vt->targetPower() : vt->grade();
        else throw ScenarioError(w[2] + " is not a trainer");
        // Targets are whole watts; slopes are sent in steps of 0.01 %.
        if (std::abs(held - want) > (w[3] == "target" ? 0.5 : 0.005))
            throw ScenarioError(w[2] + " holds " + w[3] + " " + core::floatToStr(held, core::fileFormatSettings()));
    }

    std::vector<std::string> logLinesSinceStart() const {
        std::vector<std::string> lines;
        const std::string path = logPath.empty() ? mlog::logFilePath() : logPath;
        std::ifstream in(path, std::ios::binary);
        if (!in) return lines;
        in.seekg(static_cast<std::streamoff>(logOffset));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    void expect(const std::vector<std::string>& w) {
        const std::string& name = w[1];
        if (name == "sim") {
            simExpect(w);
            return;
        }
        if (name == "log") {
            const std::regex re(w[2]);
            const auto lines = logLinesSinceStart();
            if (std::none_of(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_search(l, re); }))
                throw ScenarioError("no log line matches (" + std::to_string(lines.size()) + " lines since the start)");
            return;
        }
        if (name == "file") {
            std::error_code ec;
            for (auto it = fs::recursive_directory_iterator(home_, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec)) {
                const std::string rel = fs::relative(it->path(), home_, ec).generic_string();
                if (::fnmatch(w[2].c_str(), rel.c_str(), 0) == 0) return;
            }
            throw ScenarioError("no file under the home folder matches");
        }
        ui::Control& c = *find(name);
        const std::string& what = w[2];
        if (what == "visible" || what == "hidden") {
            const ui::Control* h = hiddenBy(&c);
            if ((what == "visible") != (h == nullptr))
                throw ScenarioError(h ? name + " is hidden" + (h == &c ? std::string() : " (" + h->name + " is hidden)")
                                      : name + " is visible");
        } else if (what == "enabled" || what == "disabled") {
            const ui::Control* d = disabledBy(&c);
            if ((what == "enabled") != (d == nullptr)) throw ScenarioError(name + (d ? " is disabled" : " is enabled"));
        } else if (what == "checked" || what == "unchecked") {
            bool checked = false;
            if (const auto* b = dynamic_cast<const ui::CheckBox*>(&c)) checked = b->isChecked();
            else if (const auto* r = dynamic_cast<const ui::RadioButton*>(&c)) checked = r->isChecked();
            else throw ScenarioError(name + " is " + kindText(c) + ", not a check box");
            if ((what == "checked") != checked) throw ScenarioError(name + (checked ? " is checked" : " is unchecked"));
        } else if (what == "text") {
            const std::string text = controlText(c);
            if (text != w[3]) throw ScenarioError("the text is " + quoted(text));
        } else if (what == "text~") {
            const std::string text = controlText(c);
            if (!std::regex_search(text, std::regex(w[3]))) throw ScenarioError("the text is " + quoted(text));
        } else if (what == "rows" || what == "cell") {
            const auto* grid = dynamic_cast<const ui::Grid*>(&c);
            if (!grid) throw ScenarioError(name + " is " + kindText(c) + ", not a grid");
            if (what == "rows") {
                if (std::to_string(grid->rowCount()) != w[3])
                    throw ScenarioError(name + " has " + std::to_string(grid->rowCount()) + " rows");
            } else {
                const std::string text = grid->cellText(std::stoi(w[3]), std::stoi(w[4]));
                if (text != w[5]) throw ScenarioError("the cell text is " + quoted(text));
            }
        }
    }

    void select(ui::Control& c, const std::string& value) {
        requireUsable(c);
        std::int32_t index = -1;
        const bool byIndex = core::tryStrToInt(value, index);
        if (auto* combo = dynamic_cast<ui::ComboBox*>(&c)) {
            if (!byIndex) index = combo->indexOf(value);
            if (index < 0 || index >= combo->count()) throw ScenarioError(c.name + " has no item " + quoted(value));
            combo->setItemIndex(index);
        } else if (auto* tabs = dynamic_cast<ui::TabControl*>(&c)) {
            if (!byIndex) {
                index = -1;
                for (int i = 0; i < tabs->tabCount(); ++i)
                    if (tabs->tab(i)->text == value || tabs->tab(i)->name == value) index = i;
            }
            if (index < 0 || index >= tabs->tabCount()) throw ScenarioError(c.name + " has no tab " + quoted(value));
            tabs->setTabIndex(index);
        } else if (auto* grid = dynamic_cast<ui::Grid*>(&c)) {
            if (!byIndex) {
                index = -1;
                for (int row = grid->fixedRows; row < grid->rowCount() && index < 0; ++row)
                    for (int col = 0; col < grid->colCount(); ++col)
                        if (grid->cellText(col, row) == value) index = row;
            }
            if (index < 0 || index >= grid->rowCount()) throw ScenarioError(c.name + " has no row " + quoted(value));
            grid->selectRow(index);
        } else {
            throw ScenarioError(c.name + " is " + kindText(c) + ", not a combo box, grid or tab control");
        }
    }

    void run(const windowscenario::Step& step) {
        const std::vector<std::string>& w = step.words;
        const std::string& c = w[0];
        if (quitDone_) throw ScenarioError("the window was closed before");
        if (c == "wait") {
            std::int32_t ms = 0;
            core::tryStrToInt(w[1], ms);
            wait(ms);
        } else if (c == "click" || c == "dblclick" || c == "rclick") {
            const ui::MouseButton button = c == "rclick" ? ui::MouseButton::Right : ui::MouseButton::Left;
            if (w.size() == 4)
                cellClick(*find(w[1]), std::stoi(w[2]), std::stoi(w[3]), button, c == "dblclick");
            else
                mouseClick(*find(w[1]), button, c == "dblclick");
        } else if (c == "type") {
            ui::Control& target = *find(w[1]);
            auto* edit = dynamic_cast<ui::Edit*>(&target);
            if (!edit) throw ScenarioError(w[1] + " is " + kindText(target) + ", not a field to type into");
            if (edit->readOnly) throw ScenarioError(w[1] + " is read-only");
            mouseClick(*edit, ui::MouseButton::Left, false);
            edit->setFocus();
            std::string typed = edit->text;
            for (std::size_t i = 0; i < w[2].size();) {
                std::size_t len = 1;
                const auto lead = static_cast<unsigned char>(w[2][i]);
                if (lead >= 0xF0) len = 4;
                else if (lead >= 0xE0) len = 3;
                else if (lead >= 0xC0) len = 2;
                typed += w[2].substr(i, len);
                i += len;
                edit->userTyped(typed);
            }
            edit->commit();
        } else if (c == "key") {
            std::uint16_t key = 0;
            char32_t ch = 0;
            ui::ShiftState shift = 0;
            if (!parseKey(w[2], key, ch, shift)) throw ScenarioError("unknown key " + w[2]);
            ui::Control& target = *find(w[1]);
            requireUsable(target);
            ui::Form* form = formOf(&target);
            if (!form) throw ScenarioError(w[1] + " is on no form");
            if (&target != form) target.setFocus();
            ui::App::instance().setKeyboardModifiers(shift);
            std::uint16_t k = key;
            char32_t kc = ch;
            form->keyDown(k, kc, shift);
            k = key;
            kc = ch;
            form->keyUp(k, kc, shift);
            ui::App::instance().setKeyboardModifiers(0);
        } else if (c == "select") {
            select(*find(w[1]), w[2]);
        } else if (c == "check") {
            ui::Control& target = *find(w[1]);
            const bool want = w[2] == "on";
            const auto state = [&]() -> bool {
                if (auto* b = dynamic_cast<ui::CheckBox*>(&target)) return b->isChecked();
                if (auto* r = dynamic_cast<ui::RadioButton*>(&target)) return r->isChecked();
                throw ScenarioError(w[1] + " is " + kindText(target) + ", not a check box");
            };
            if (state() != want) mouseClick(target, ui::MouseButton::Left, false);
            if (state() != want) throw ScenarioError(w[1] + " stayed " + (want ? "unchecked" : "checked"));
        } else if (c == "drag") {
            ui::Control& target = *find(w[1]);
            std::int32_t dx = 0, dy = 0;
            core::tryStrToInt(w[2], dx);
            core::tryStrToInt(w[3], dy);
            ui::Form* form = nullptr;
            const ui::PointF p = hitPoint(target, form);
            form->mouseMove(0, p.x, p.y);
            form->mouseDown(ui::MouseButton::Left, 0, p.x, p.y);
            for (int i = 1; i <= 5; ++i)
                form->mouseMove(0, p.x + static_cast<float>(dx) * i / 5, p.y + static_cast<float>(dy) * i / 5);
            form->mouseUp(ui::MouseButton::Left, 0, p.x + static_cast<float>(dx), p.y + static_cast<float>(dy));
        } else if (c == "answer") {
            TPedalzonF* form = mainForm();
            if (!form->pQuestion || hiddenBy(form->pQuestion)) throw ScenarioError("no question is shown");
            ui::Control* button = w[1] == "yes" ? form->btQuestionYes : w[1] == "no" ? form->btQuestionNo : form->btQuestionOK;
            if (!button) throw ScenarioError("the question has no " + w[1] + " button");
            mouseClick(*button, ui::MouseButton::Left, false);
        } else if (c == "file") {
            // A relative path is taken from the scenario's folder.
            files_.emplace();
            const fs::path base = fs::absolute(fs::path(o_.scenario)).parent_path();
            for (auto it = w.begin() + 1; it != w.end(); ++it)
                files_->push_back(fs::path(*it).is_relative() ? (base / *it).lexically_normal().string() : *it);
        } else if (c == "sim") {
            simSet(w);
        } else if (c == "expect") {
            // The program's own threads (device binding, the service thread) run in real time
            // while the scenario's clock jumps: a failing expectation is tried again while they
            // catch up, the clock moving on in small steps for the ticks that follow them.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kExpectGraceSeconds);
            for (;;) {
                try {
                    expect(w);
                    break;
                } catch (const ScenarioError&) {
                    if (std::chrono::steady_clock::now() >= until) throw;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    wait(kWaitStepMs);
                }
            }
        } else if (c == "shot") {
            ui::Control& target = w.size() > 2 ? *find(w[2]) : static_cast<ui::Control&>(*mainForm());
            saveShot(target, w[1]);
        } else if (c == "dump") {
            dump(*find(w[1]), 0);
        } else if (c == "quit") {
            TPedalzonF* form = mainForm();
            form->close();
            settle();
            if (form == mainForm() && form->isShown() && !ui::App::instance().isShuttingDown())
                throw ScenarioError("the window stayed open");
            quitDone_ = true;
            keepTicking();
        } else if (c == "kill") {
            // As the system ends a process: no shut-down, nothing stored, open files as they are.
            out_.flush();
            err_.flush();
            std::fflush(nullptr);
            std::raise(SIGKILL);
        } else {
            throw ScenarioError("not available: " + c);
        }
    }

    const Options& o_;
    std::vector<windowscenario::Step> steps_;
    std::ostream& out_;
    std::ostream& err_;
    std::string home_;
    std::size_t index_ = 0;
    bool finished_ = false;
    bool quitDone_ = false;
    const ui::MapView* mapWaited_ = nullptr;
    std::optional<std::vector<std::string>> files_;
    std::chrono::steady_clock::time_point startReal_;
    std::int64_t startTick_ = 0;
};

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

void setEnv(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

int runWindow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options o;
    if (!parseOptions(args, o, err)) return pdztool::kUsage;
    std::ifstream in(o.scenario);
    if (!in) {
        err << "pdztool window: no such file " << o.scenario << "\n";
        return pdztool::kNotFound;
    }
    std::vector<windowscenario::Step> steps;
    try {
        steps = windowscenario::readScenario(in);
    } catch (const windowscenario::SyntaxError& e) {
        err << e.what() << "\n";
        return 1;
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
    home = fs::absolute(home, ec).string();
    if (!o.shots.empty()) o.shots = fs::absolute(o.shots, ec).string();
    setEnv("HOME", home);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");

    // The offscreen platform with one screen of the asked size, unless a display is asked for.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string(platform) == "offscreen") {
        const std::string config = (fs::path(home) / ".offscreen-screen.json").string();
        std::ofstream screen(config);
        screen << "{\"synchronousWindowSystemEvents\": false, \"windowFrameMargins\": false, \"screens\": [{"
               << "\"name\": \"Offscreen\", \"x\": 0, \"y\": 0, \"width\": " << o.width << ", \"height\": " << o.height
               << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n";
        screen.close();
        setEnv("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    }

    std::optional<core::FakeClock> clock;
    if (!o.realTime) clock.emplace(kStart, kStartTick);
    // On the settable clock the tool timer ticks with the clock, not with a thread's sleep.
    TToolTimer::setTickOnUiTimer(!o.realTime);
    const auto logsBefore = logSizes(home);

    installCrashHandlers();
    std::atomic<bool> running{true};
    int hangSeconds = kHangSeconds;
    if (const char* limit = std::getenv("PDZTOOL_HANG_SECONDS")) {
        std::int32_t v = 0;
        if (core::tryStrToInt(limit, v) && v >= 0) hangSeconds = v;
    }
    static char hangText[64];
    std::snprintf(hangText, sizeof hangText, ": no progress for %d s\n", hangSeconds);
    std::thread watchdog([&running, hangSeconds] {
        std::int64_t seen = gProgress.load();
        auto last = std::chrono::steady_clock::now();
        while (running.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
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

    // The program's start path with the simulated devices.
    char name[] = "pedalzon", simulate[] = "--simulate";
    char* argv[] = {name, simulate, nullptr};
    int argc = 2;
    core::StartUp::applyCommandLine(argc, argv);
    core::StartFolders folders = core::StartUp::platformFolders();
    folders.copyNewerProgramData = &TPedalzonF::copyNewerProgramData;
    core::StartResult start = core::StartUp::prepareFoldersAndLog(folders, core::Clock::now());
    int rc = 0;
    windowmap::LoopbackTiles tiles;
    Runner runner(o, std::move(steps), out, err, home);
    runner.tileUrl = tiles.url();
    runner.tileRequests = [&tiles] { return tiles.requests(); };
    if (!start.ok) {
        err << "pdztool window: the start stopped: " << start.problem << "\n";
        rc = pdztool::kFailed;
    } else {
        runner.logPath = start.logFile;
        const auto before = logsBefore.find(fs::weakly_canonical(start.logFile, ec).string());
        runner.logOffset = before == logsBefore.end() ? 0 : before->second;
        TFileUtils::setProgramFolders(start.appPath, start.appPathRef);
        core::StartUp::setCurrent(std::move(start));
        core::initSystemCritical();
        windowmap::registerScheme();
        windowmap::install(home);
        ui::qt::initBackend(argc, argv);
        ui::App::Hooks& hooks = ui::App::instance().hooks;
        hooks.openDialog = [&runner](const ui::FileDialogOptions&) { return runner.takeFiles("open"); };
        hooks.saveDialog = [&runner](const ui::FileDialogOptions&) -> std::optional<std::string> {
            auto files = runner.takeFiles("save");
            if (!files) return std::nullopt;
            return files->front();
        };
        hooks.folderDialog = [&runner](const ui::FileDialogOptions&) -> std::optional<std::string> {
            auto files = runner.takeFiles("folder");
            if (!files) return std::nullopt;
            return files->front();
        };
        hooks.messageBox = [&runner](const std::string& text, const std::string&) { runner.message(text); };
        runner.clock = clock ? &*clock : nullptr;
        runner.start();
        runMainWindow(argc, argv);
        core::finalizeSystemCritical();
        rc = runner.exitCode;
    }
    running = false;
    watchdog.join();
    mlog::prepareFree();
    if (ownHome && !o.keep) fs::remove_all(home, ec);
    else if (ownHome) out << "home folder kept: " << home << "\n";
    return rc;
}

const bool registered = pdztool::registerCommand({"window", kUsage, &runWindow});

}  // namespace
