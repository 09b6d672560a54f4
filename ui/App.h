#pragma once
// The UI dispatcher: the UI thread, queued and synchronised calls, timers, displays,
// cursor, message box and file dialogs. The backend drives the loop by calling
// runPending() whenever the wake hook fires (and when nextTimerDueMs() says so).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "ui/Control.h"
#include "ui/Geometry.h"

namespace ui {

class Timer;

// A display in the desktop's logical coordinates; scale is its device pixel ratio.
struct Display {
    RectF bounds;    // desktop coordinates
    RectF workArea;  // without task bars and docks
    float scale = 1;
    bool primary = false;
    // The same rectangles in the display's physical pixels (logical times the scale).
    RectF physicalBounds() const { return scaled(bounds); }
    RectF physicalWorkArea() const { return scaled(workArea); }

private:
    RectF scaled(const RectF& r) const { return {r.left * scale, r.top * scale, r.right * scale, r.bottom * scale}; }
};

struct FileDialogOptions {
    std::string title;
    std::string initialDir;
    std::string fileName;
    // Filters as "Description|*.ext1;*.ext2" entries.
    std::vector<std::string> filters;
    bool multiSelect = false;
};

class App {
public:
    // What the backend provides; the headless defaults do nothing or answer "cancelled".
    struct Hooks {
        // Called (on any thread) when work was queued: make the loop call runPending().
        std::function<void()> wake;
        // Lets the backend handle its own pending window events once (processMessages).
        std::function<void()> processEvents;
        std::function<std::vector<Display>()> displays;
        // Index of the display that shows the form's window (-1: unknown).
        std::function<int(const Form&)> displayOf;
        std::function<void(Cursor)> setCursor;
        std::function<PointF()> cursorPos;
        // One-button message box; returns when it is closed.
        std::function<void(const std::string& text, const std::string& caption)> messageBox;
        std::function<std::optional<std::vector<std::string>>(const FileDialogOptions&)> openDialog;
        std::function<std::optional<std::string>(const FileDialogOptions&)> saveDialog;
        std::function<std::optional<std::string>(const FileDialogOptions&)> folderDialog;
        // Forms: shown, hidden, changed (caption, bounds, state), repaint wanted.
        std::function<void(Form&)> showForm;
        std::function<void(Form&)> hideForm;
        std::function<void(Form&)> formChanged;
        // The form's window goes to the form's left and top.
        std::function<void(Form&)> moveForm;
        std::function<void(Form&)> invalidate;
        // One control wants to be painted again (its area; the backend finds what else changed).
        std::function<void(Form&, Control&)> invalidateControl;
        std::function<void(ComboBox&)> dropDown;
        std::function<void(PopupMenu&, PointF)> popupMenu;
        std::function<void(NativeView&, const std::string& command, const std::string& argument)> viewRequest;
        // Called once when the program quits (terminate()).
        std::function<void()> quit;
    };

    static App& instance();

    Hooks hooks;

    // The calling thread becomes the UI thread (the first use of instance() also claims it
    // unless a thread was attached before).
    void attachUiThread();
    bool isUiThread() const;

    // Runs fn on the UI thread and waits for it; runs inline on the UI thread. Returns
    // without running fn once the shut-down began. An exception of fn is logged on the UI
    // thread and not passed on.
    void synchronize(std::function<void()> fn);
    // Runs fn later on the UI thread (also when called from the UI thread).
    void queue(std::function<void()> fn);
    // Runs the pending calls and due timers once, and lets the backend handle its events.
    // A nested call (from inside a running call) returns at once.
    void processMessages();
    // Runs what was queued before this call and the due timers; returns how many ran.
    // Only on the UI thread; nested calls return 0.
    std::size_t runPending();
    // Runs only the synchronised calls that wait now (not queued calls, not timers); on the
    // UI thread, also from inside a running call or timer tick. Returns how many ran.
    std::size_t runSynchronized();
    std::size_t pendingCount() const;

    // Shut-down: pending and later synchronised calls return without running.
    void beginShutdown();
    bool isShuttingDown() const;
    // Ends the program through the backend (quit hook) after beginShutdown.
    void terminate();
    // Back to the start state (tests): clears the queue, the shut-down flag and the hooks.
    void reset();

    // Time through core::Clock (tests install core::FakeClock).
    static TDateTime now() { return core::Clock::now(); }
    static std::int64_t tickMs() { return core::Clock::tickMs(); }

    // Milliseconds until the next timer is due (nothing when no timer runs).
    std::optional<std::int64_t> nextTimerDueMs() const;

    // Displays (headless: one 1920 x 1080 display, work area 40 smaller at the bottom).
    std::vector<Display> displays() const;
    int displayCount() const { return static_cast<int>(displays().size()); }
    // The display with index i; the primary one for an index outside.
    Display display(int index) const;
    // Index of the display under the form: the backend's answer, else the display whose
    // bounds hold the middle of the window (left, top and client size), else 0.
    int displayIndexOf(const Form& form) const;

    void setCursor(Cursor c);
    Cursor cursor() const { return cursor_; }
    PointF cursorPos() const;

    // Modifier keys held now (ShiftKey, AltKey, CtrlKey): the backend keeps them from key
    // presses and releases and re-reads them when a window gets the focus. Any thread may
    // read them; tests set them.
    ShiftState keyboardModifiers() const { return modifiers_.load(); }
    void setKeyboardModifiers(ShiftState state) { modifiers_.store(state); }

    void showMessage(const std::string& text, const std::string& caption = {});
    std::optional<std::vector<std::string>> openDialog(const FileDialogOptions& options);
    std::optional<std::string> saveDialog(const FileDialogOptions& options);
    std::optional<std::string> folderDialog(const FileDialogOptions& options);

    // Forms that exist (registered on construction, removed on destruction).
    const std::vector<Form*>& forms() const { return forms_; }
    // Re-applies styles of every form (after the style book changed).
    void reapplyStyles();

private:
    App();
    friend class Form;
    friend class Timer;
    struct Task;
    void addForm(Form* f);
    void removeForm(Form* f);
    void addTimer(Timer* t);
    void removeTimer(Timer* t);
    std::size_t runDueTimers();

    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::deque<std::shared_ptr<Task>> tasks_;
    std::thread::id uiThread_;
    bool uiThreadSet_ = false;
    bool shuttingDown_ = false;
    int running_ = 0;
    Cursor cursor_ = Cursor::Default;
    std::atomic<ShiftState> modifiers_{0};
    std::vector<Form*> forms_;
    std::vector<Timer*> timers_;
};

}  // namespace ui
