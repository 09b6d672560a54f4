/*
 * Carries work from any thread to one UI thread and runs timers there. queue and synchronize wrap
 * each call in a shared Task, append it to one deque under mutex_, and call the wake hook. The
 * backend's loop then calls runPending on the UI thread, which moves each task from Pending to
 * Running to Done and then fires due timers. Threads blocked in synchronize wait on done_ until
 * their task finishes or shut-down drops it. Timers add and remove themselves in their constructor
 * and destructor. Displays, cursor, message box and dialogs go to the backend hooks, with headless
 * answers when a hook is empty.
 */
#include "ui/App.h"

#include <algorithm>

#include "core/MyLog.h"
#include "ui/Timer.h"

namespace ui {

// Shared between the waiting caller and the queue; state is only read or written under mutex_, and
// fn is cleared after it ran so its captures are released on the UI thread.
struct App::Task {
    enum class State { Pending, Running, Done, Cancelled };
    std::function<void()> fn;
    State state = State::Pending;
    // A caller waits for it (synchronize), so it may also run nested.
    bool synchronised = false;
};

App::App() {
    uiThread_ = std::this_thread::get_id();
    uiThreadSet_ = true;
}

// A function-local static is built once on first use, so the thread making that first call becomes
// the UI thread through the constructor.
App& App::instance() {
    static App app;
    return app;
}

void App::attachUiThread() {
    std::lock_guard lock(mutex_);
    uiThread_ = std::this_thread::get_id();
    uiThreadSet_ = true;
}

bool App::isUiThread() const {
    std::lock_guard lock(mutex_);
    return uiThreadSet_ && std::this_thread::get_id() == uiThread_;
}

namespace {
// Keeps an exception thrown by a call or timer from leaving the dispatch loop; catch (...) also
// takes throws of non-std types.
void runGuarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        mlog::exception("Exception in UI call", e);
    } catch (...) {
        mlog::error("Unknown exception in UI call");
    }
}
}  // namespace

// On the UI thread fn runs inline, because only that thread drains the queue and it would
// otherwise wait for itself. The wake hook is called after the lock is released, and the wait ends
// on Done, on Cancelled, or on shut-down while the task never started.
void App::synchronize(std::function<void()> fn) {
    if (!fn) return;
    if (isUiThread()) {
        runGuarded(fn);
        return;
    }
    auto task = std::make_shared<Task>();
    task->fn = std::move(fn);
    task->synchronised = true;
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        // fn is dropped unrun once shut-down began.
        if (shuttingDown_) return;
        tasks_.push_back(task);
        wake = hooks.wake;
    }
    if (wake) wake();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] {
        return task->state == Task::State::Done || task->state == Task::State::Cancelled ||
               (shuttingDown_ && task->state == Task::State::Pending);
    });
    // A call that never started is dropped; one that runs is waited for (it uses our frame).
    if (task->state == Task::State::Pending) task->state = Task::State::Cancelled;
}

// Even a call from the UI thread is deferred until the next runPending rather than run here.
void App::queue(std::function<void()> fn) {
    if (!fn) return;
    auto task = std::make_shared<Task>();
    task->fn = std::move(fn);
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        if (shuttingDown_) return;
        tasks_.push_back(std::move(task));
        wake = hooks.wake;
    }
    if (wake) wake();
}

// count caps the loop at the tasks present on entry; calls queued by a running call wait for the
// next round. Example: three queued, the first queues two more, so three run and the wake at the
// end asks for another round. running_ makes a nested call from inside a task return 0.
std::size_t App::runPending() {
    if (!isUiThread()) return 0;
    std::size_t count;
    {
        std::lock_guard lock(mutex_);
        if (running_ > 0) return 0;
        ++running_;
        count = tasks_.size();
    }
    std::size_t ran = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<Task> task;
        {
            std::lock_guard lock(mutex_);
            // runSynchronized, called from inside a task, can take entries out of the deque, so it
            // may run dry before count.
            if (tasks_.empty()) break;
            task = tasks_.front();
            tasks_.pop_front();
            if (task->state != Task::State::Pending) continue;
            task->state = Task::State::Running;
        }
        // Runs unlocked so fn may queue, synchronize inline or call runSynchronized without
        // deadlocking on mutex_.
        runGuarded(task->fn);
        ++ran;
        {
            std::lock_guard lock(mutex_);
            task->state = Task::State::Done;
            task->fn = nullptr;
        }
        // notify_all wakes every waiter; each one rechecks only its own task's state.
        done_.notify_all();
    }
    // Timers fire while running_ is still raised, so a timer callback that calls runPending gets
    // 0.
    ran += runDueTimers();
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        --running_;
        // Calls queued while this run was busy (a nested run returned without them) need a
        // wake of their own, or they would wait for the next unrelated event.
        if (running_ == 0 && !tasks_.empty()) wake = hooks.wake;
    }
    if (wake) wake();
    return ran;
}

// Takes only synchronised Pending tasks, from anywhere in the deque, and leaves queued calls in
// their order. It skips the running_ guard, so it also works from inside a running call.
std::size_t App::runSynchronized() {
    if (!isUiThread()) return 0;
    std::size_t limit;
    {
        std::lock_guard lock(mutex_);
        limit = tasks_.size();
    }
    // Bounded by the calls waiting now: a thread that files its next call at once waits
    // for the next round.
    std::size_t ran = 0;
    for (; ran < limit;) {
        std::shared_ptr<Task> task;
        {
            std::lock_guard lock(mutex_);
            const auto it = std::find_if(tasks_.begin(), tasks_.end(), [](const std::shared_ptr<Task>& t) {
                return t->synchronised && t->state == Task::State::Pending;
            });
            if (it == tasks_.end()) break;
            task = *it;
            tasks_.erase(it);
            task->state = Task::State::Running;
        }
        runGuarded(task->fn);
        ++ran;
        {
            std::lock_guard lock(mutex_);
            task->state = Task::State::Done;
            task->fn = nullptr;
        }
        done_.notify_all();
    }
    return ran;
}

std::size_t App::pendingCount() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

// The thread_local flag stops reentry on this thread, for example a task or event handler that
// itself calls processMessages.
void App::processMessages() {
    static thread_local bool inside = false;
    if (!isUiThread() || inside) return;
    inside = true;
    try {
        if (hooks.processEvents) hooks.processEvents();
        runPending();
    } catch (const std::exception& e) {
        mlog::exception("processMessages", e);
    }
    inside = false;
}

// Pending tasks are cancelled and dropped so their waiters return; a Running task keeps its waiter
// until it is Done.
void App::beginShutdown() {
    {
        std::lock_guard lock(mutex_);
        shuttingDown_ = true;
        for (auto& t : tasks_)
            if (t->state == Task::State::Pending) t->state = Task::State::Cancelled;
        tasks_.clear();
    }
    done_.notify_all();
}

bool App::isShuttingDown() const {
    std::lock_guard lock(mutex_);
    return shuttingDown_;
}

void App::terminate() {
    beginShutdown();
    if (hooks.quit) hooks.quit();
}

// Also clears shuttingDown_, so queue and synchronize accept work again; the UI thread stays as it
// was.
void App::reset() {
    {
        std::lock_guard lock(mutex_);
        for (auto& t : tasks_)
            if (t->state == Task::State::Pending) t->state = Task::State::Cancelled;
        tasks_.clear();
        shuttingDown_ = false;
        cursor_ = Cursor::Default;
    }
    modifiers_ = 0;
    done_.notify_all();
    hooks = Hooks{};
}

void App::addForm(Form* f) { forms_.push_back(f); }

void App::removeForm(Form* f) { forms_.erase(std::remove(forms_.begin(), forms_.end(), f), forms_.end()); }

// Under mutex_ because runDueTimers and nextTimerDueMs read the list.
void App::addTimer(Timer* t) {
    std::lock_guard lock(mutex_);
    timers_.push_back(t);
}

void App::removeTimer(Timer* t) {
    std::lock_guard lock(mutex_);
    timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end());
}

// Works on a copy so callbacks may create or delete timers. Each pointer is checked against the
// live list before use, and the whole pass shares one now.
std::size_t App::runDueTimers() {
    std::vector<Timer*> snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot = timers_;
    }
    std::size_t ran = 0;
    const std::int64_t now = tickMs();
    for (Timer* t : snapshot) {
        {
            // A timer deleted by an earlier callback is skipped.
            std::lock_guard lock(mutex_);
            if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) continue;
        }
        if (t->runIfDue(now)) ++ran;
    }
    return ran;
}

// Smallest wait among enabled timers, clamped at 0. Example: now 1000, due ticks 1250 and 990 give
// 250 and 0, so 0.
std::optional<std::int64_t> App::nextTimerDueMs() const {
    std::lock_guard lock(mutex_);
    std::optional<std::int64_t> best;
    const std::int64_t now = tickMs();
    for (const Timer* t : timers_) {
        if (!t->enabled()) continue;
        const std::int64_t d = std::max<std::int64_t>(0, t->dueTick() - now);
        if (!best || d < *best) best = d;
    }
    return best;
}

// An empty backend list counts as no answer, so the result is never empty.
std::vector<Display> App::displays() const {
    if (hooks.displays) {
        auto d = hooks.displays();
        if (!d.empty()) return d;
    }
    return {Display{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1, true}};
}

// Example: with two displays, index 5 gives the primary one, or the first if none is primary.
Display App::display(int index) const {
    const auto all = displays();
    if (index >= 0 && index < static_cast<int>(all.size())) return all[index];
    for (const auto& d : all)
        if (d.primary) return d;
    return all.front();
}

// An out-of-range hook answer such as -1 is ignored. Example: left 100, top 50, client 800 x 600
// gives the middle (500, 350).
int App::displayIndexOf(const Form& form) const {
    const auto all = displays();
    if (hooks.displayOf) {
        const int i = hooks.displayOf(form);
        if (i >= 0 && i < static_cast<int>(all.size())) return i;
    }
    const PointF middle{form.left + form.clientWidth() / 2, form.top + form.clientHeight() / 2};
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].bounds.contains(middle)) return static_cast<int>(i);
    }
    return 0;
}

// Stored even without a hook, so cursor() reports it headless.
void App::setCursor(Cursor c) {
    cursor_ = c;
    if (hooks.setCursor) hooks.setCursor(c);
}

// Without a hook the position is the origin.
PointF App::cursorPos() const { return hooks.cursorPos ? hooks.cursorPos() : PointF{}; }

void App::showMessage(const std::string& text, const std::string& caption) {
    if (hooks.messageBox) hooks.messageBox(text, caption);
    else mlog::info("Message: " + text);
}

// Without a hook each dialog answers nullopt, as if cancelled.
std::optional<std::vector<std::string>> App::openDialog(const FileDialogOptions& options) {
    return hooks.openDialog ? hooks.openDialog(options) : std::nullopt;
}

std::optional<std::string> App::saveDialog(const FileDialogOptions& options) {
    return hooks.saveDialog ? hooks.saveDialog(options) : std::nullopt;
}

std::optional<std::string> App::folderDialog(const FileDialogOptions& options) {
    return hooks.folderDialog ? hooks.folderDialog(options) : std::nullopt;
}

namespace {
// Depth first, each control before its children.
void reapply(Control& c) {
    c.applyStyleLookup();
    for (Control* ch : c.children()) reapply(*ch);
}
}  // namespace

void App::reapplyStyles() {
    for (Form* f : forms_) {
        reapply(*f);
        f->repaint();
    }
}

// ---- Timer

Timer::Timer(std::string timerName) : name(std::move(timerName)) { App::instance().addTimer(this); }

// Removal from the list makes runDueTimers skip a timer deleted during a pass.
Timer::~Timer() { App::instance().removeTimer(this); }

// A negative interval becomes 0, which runIfDue never fires. An enabled timer counts again from
// now: interval 500 at tick 1000 gives due 1500.
void Timer::setInterval(int ms) {
    interval_ = std::max(0, ms);
    if (enabled_) due_ = App::tickMs() + interval_;
}

// Only a change from disabled to enabled restarts the count; enabling an enabled timer keeps its
// due tick.
void Timer::setEnabled(bool value) {
    if (value && !enabled_) due_ = App::tickMs() + interval_;
    enabled_ = value;
}

// The next due tick counts from now, not from the missed one, so a late pass does not cause a
// burst. Example: due 1500, interval 500, run at 1620 gives 2120. It returns true even without
// onTimer.
bool Timer::runIfDue(std::int64_t nowTick) {
    if (!enabled_ || interval_ <= 0 || nowTick < due_) return false;
    due_ = nowTick + interval_;
    if (onTimer) runGuarded([this] { onTimer(this); });
    return true;
}

}  // namespace ui
