#pragma once
// What every platform's own download steps need of the window: running a step on the UI
// thread, the info line, Save Connections, the read-error mail and the one repetition of a
// refused call.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "mainform/downloads/PlanDownloads.h"

class TExercise;
class TPedalzonF;

class CallSteps {
public:
    CallSteps(PlanDownloads& downloads, std::shared_ptr<DownloadCall> call);

protected:
    // Runs fn on the UI thread (at once when this is it), waiting for it; skipped when the
    // window closes.
    void onUi(const std::function<void()>& fn);
    // The info line above the downloads grid (UI thread).
    void setInfo(const std::string& text);
    void saveConnections();
    // Mails the logs once per window with the marker.
    void sendLogs(const std::string& marker);
    // Calls again without the code; a repeated call refused again ends there.
    void restart();
    // Opens a downloaded workout through `import` (0 read, 1 and 2 kept, below 0 failed): in the
    // window when the call is interactive, else as the rider's workout of the day.
    void openConverted(std::int32_t platformSource, const std::function<int(TExercise&)>& import);
    int riderIndex() const { return call->fromWizard == 3 || call->fromWizard == 5 ? 1 : 0; }

    PlanDownloads& d;
    TPedalzonF& form;
    std::shared_ptr<DownloadCall> call;
};

// The Final Surge and Xert downloads (DownloadFinalSurge.cpp, DownloadXert.cpp).
void runFinalSurge(PlanDownloads& downloads, const std::shared_ptr<DownloadCall>& call);
void runXert(PlanDownloads& downloads, const std::shared_ptr<DownloadCall>& call);
