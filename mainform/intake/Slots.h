#pragma once
// What the binding thread uses to reach the window: controls by name, their queued or own
// texts and states through the pending-update lists, and work run on the UI thread.

#include <functional>
#include <string>

#include <cstdint>

class TPedalzonF;
namespace ui {
class Control;
}

namespace binding {

ui::Control* control(const TPedalzonF& form, const std::string& name);
// The queued text of the control, else its own (read on the UI thread).
std::string text(const TPedalzonF& form, const std::string& name);
// The queued state of the check box, else its own.
bool checked(const TPedalzonF& form, const std::string& name);
void queueText(TPedalzonF& form, const std::string& name, const std::string& text);
void queueTextColor(TPedalzonF& form, const std::string& name, const std::string& text, std::uint32_t color);
void queueChecked(TPedalzonF& form, const std::string& name, bool on);
// Runs fn on the UI thread and waits for it (at once on the UI thread).
void onUi(const std::function<void()>& fn);
// The rider number as text ("1", "2").
inline std::string n(int rider) { return rider == 1 ? "1" : "2"; }

}  // namespace binding

