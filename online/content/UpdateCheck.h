#pragma once
// The update check: the version file, the download list and the start-page archive of the
// content server, each fetched at most once per program run. Every fetch writes its name plus
// ".tmp" and only a good answer replaces the local copy; the end step runs on every way out,
// so the record is released and the download buttons come back.

#include <atomic>
#include <functional>
#include <string>

#include "core/Clock.h"
#include "online/Http.h"

class TDownloadInfo;
class TProgramVersion;

namespace online::content {

// What started a run.
enum class UpdateSender {
    Button,      // the downloads page's two buttons: full run, three steps
    MainForm,    // the start-up: full run, a failed version fetch is only logged
    Downloads,   // the start-up or the help page: no version fetch, versions compared anew
    WizardCode,  // the start page's code field: no version fetch, the list is shown after
    None,        // the program-data question and folder move: full run
};

// The flags of one program run: each step runs once.
struct UpdateCheckState {
    std::atomic<bool> checkedUpdatesYet{false};
    std::atomic<bool> checkedDownloadsYet{false};
    std::atomic<bool> checkedStartPageYet{false};
};

struct UpdateCheckSetup {
    // The "HttpProxy" setting; a text the proxy set-up rejects ends the run (reported).
    std::string proxySetting;
    std::function<void(HttpRequest&)> prepareRequest;
    // Base address ending in "/": the default server's scheme and host, or the chosen one.
    std::string serverBase;
    // The scheme shown in the step texts ("https:").
    std::string httpSuffix;
    int serverIndex = 0;
    bool windowsStore = false;
    // "Pedalzon.version.next" lives here.
    std::string appPathRef;
    // The installed "Pedalzon.version".
    std::string installedVersionFile;
    // The program-data folder; the list and the start pages go to its "downloads" folder.
    std::string programData;
    std::string language = "EN";
    // The overall bar's maximum (3 for the buttons, else 1).
    int overallMax = 1;
    TProgramVersion* versions = nullptr;
    TDownloadInfo* record = nullptr;
    // The new list or start-page version is stored ("Save Config").
    std::function<void()> saveConfig;
    // Error information for the user (one pending message).
    std::function<void(const std::string&)> showError;
    // The step bar's end of a step.
    std::function<void(const std::string& text)> stepDone;
    std::function<TDateTime()> now;
    const std::atomic<bool>* cancel = nullptr;
};

struct UpdateCheckResult {
    bool listFetched = false;      // the library is read again on its next display
    bool showDownloadList = false;
    bool showUpdateInfo = false;
    // The run ended before its steps (no folder, a rejected proxy); the texts say why.
    bool stoppedEarly = false;
};

// Runs one check on the calling thread.
UpdateCheckResult runUpdateCheck(UpdateCheckState& state, const UpdateCheckSetup& setup, UpdateSender sender);

// The version file's name on the server and here.
std::string versionFileName(bool windowsStore);
std::string startPageFileName(const std::string& language);

}  // namespace online::content
