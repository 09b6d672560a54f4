// The local help document: its download when the published version is newer (or on request)
// and the release notes.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "core/Clock.h"
#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/settings/SupportMail.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "online/HttpClients.h"
#include "platform/Shell.h"
#include "ui/App.h"

namespace fs = std::filesystem;

namespace mainform::support {

namespace {

// Used as the fallback text of translation 1543, so a translation can give each language its own
// document address.
const char* const kHelpDocument = "https://www.pedalzon.example/pdf/Pedalzon_EN.pdf";

std::string boolText(bool b) { return b ? "true" : "false"; }

// An empty string when the form has no proxy field; the download then gets an empty proxy setting.
std::string proxySetting(TPedalzonF& form) {
    auto* field = form.findChildAs<ui::TextControl>("eConfigHttpProxy");
    return field ? field->text : std::string();
}

// The proxy's password, when its setting holds one ("user:password@host:port").
std::string proxyPassword(const std::string& proxy) {
    const std::size_t scheme = proxy.find("://");
    const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t at = proxy.rfind('@');
    if (at == std::string::npos || at < start) return {};
    const std::size_t colon = proxy.find(':', start);
    if (colon == std::string::npos || colon > at) return {};
    return proxy.substr(colon + 1, at - colon - 1);
}

// An empty password returns the text unchanged, because searching for an empty string would match
// at every position.
std::string withoutPassword(std::string text, const std::string& password) {
    if (password.empty()) return text;
    // The next search starts just past the inserted "****", so a password that contains asterisks
    // is not matched again inside the mask.
    for (std::size_t at = text.find(password); at != std::string::npos; at = text.find(password, at + 4))
        text.replace(at, password.size(), "****");
    return text;
}

// A negative max leaves the bar's maximum as it is. A null info sets only the value, and a null
// handler does nothing.
void setProgress(TMyProgressHandler* handler, std::int32_t max, std::int32_t value, const std::string* info) {
    if (!handler) return;
    if (max >= 0) handler->setMaxValue(max);
    if (info)
        handler->setValueAndInfo(value, *info);
    else
        handler->setValue(value);
}

// Runs on its own thread; everything it shows goes through the UI queue.
void downloadHelpDocument(TPedalzonF* form, std::weak_ptr<bool> alive, std::string source, std::string target,
                          std::string proxy, int version, bool openWhenFailed) {
    const TDateTime start = core::Clock::now();
    const std::string password = proxyPassword(proxy);
    // Each UI step runs only while the owner's flag can still be locked. Once it is released,
    // queued steps are dropped, so they never touch a form that has gone away.
    auto onUi = [alive](std::function<void()> fn) {
        ui::App::instance().queue([alive, fn = std::move(fn)] {
            if (alive.lock()) fn();
        });
    };
    // The body is written to a ".part" file first, so an existing document stays whole until the
    // rename replaces it.
    const std::string part = target + ".part";
    try {
        online::PreparedClient client = online::setupDownloadHttpClient(proxy);
        // A window that closes cancels the download.
        client.options.progress = [alive](std::int64_t, std::int64_t) { return !alive.expired(); };
        const std::string stepText = maskedProxy(client.proxyNote) + " " + source;
        mlog::info("Download docs to " + target);
        onUi([form, stepText] {
            const std::string all = "run step 1-1";
            setProgress(form->myDownloadAllHandler.get(), -1, 0, &all);
            setProgress(form->myDownloadStepHandler.get(), -1, 0, &stepText);
        });
        // The whole body is held in memory and written in one go after a 2xx status; any other
        // status becomes an exception with the code and its text.
        const online::HttpResponse response = online::Http(client.options).get(source);
        if (response.status < 200 || response.status >= 300)
            throw std::runtime_error(std::to_string(response.status) + " " + response.statusText);
        {
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out.write(response.body.data(), static_cast<std::streamsize>(response.body.size()));
            out.close();
            if (!out) throw std::runtime_error("Can't write " + part);
        }
        // The rename comes only after the stream has reported a good close, so the target never
        // holds a partly written file.
        fs::rename(part, target);
        const std::string done = translation::get(2098, "Help file downloaded in") + " " +
                                 TStringUtils::getDiffInSecs(start, core::Clock::now());
        // The version logged here is the published one read before the thread started. The stored
        // value can still be higher because of the max below.
        mlog::info("Download succesful, set programVersion.currentHelpVersion to " + std::to_string(version));
        // One step on the UI thread: the version, the settings save, then the document opens
        // at the next display tick.
        onUi([form, stepText, done, version] {
            setProgress(form->myDownloadStepHandler.get(), 100, 100, &stepText);
            setProgress(form->myDownloadAllHandler.get(), 1, 1, &done);
            // The kept version never goes down (an unknown published version is 0).
            form->configList.storeIntValue("HelpVersion", std::max(version, currentHelpVersion(*form)));
            // Both save hooks are optional callbacks and are called only when set.
            if (form->settingsHelp.configSaveEnabled) form->settingsHelp.configSaveEnabled(1);
            if (form->settingsHelp.btConfigSaveClick) form->settingsHelp.btConfigSaveClick(nullptr);
            form->rideDisplay.showHelp = true;
        });
    } catch (const std::exception& e) {
        std::error_code ec;
        // The overload with an error code does not throw, so a missing ".part" file cannot raise a
        // second exception inside the handler.
        fs::remove(part, ec);
        // The error text is masked with the proxy password before it reaches the log or the
        // dialog.
        const std::string message = withoutPassword(e.what(), password);
        mlog::error("Can\xc2\xb4t download file (1): " + message);
        onUi([form, message, openWhenFailed] {
            form->showInfo(translation::get(2018, "Can\xc2\xb4t download file:") + " " + message, mtError);
            // The manual asked for: the copy at hand (ours when none was downloaded).
            if (openWhenFailed) form->rideDisplay.showHelp = true;
        });
    }
    // Runs on the download thread after success and after failure, so the download buttons are
    // flagged for re-enabling either way.
    form->rideDisplay.doEnableDownloadButtons = true;
}

}  // namespace

std::string maskedProxy(const std::string& text) {
    // Only the last space-separated word is parsed as a proxy setting. Its password is then masked
    // everywhere in the whole text.
    const std::string password = proxyPassword(text.substr(text.rfind(' ') == std::string::npos ? 0 : text.rfind(' ') + 1));
    return withoutPassword(text, password);
}

// 0 when no help version has been stored yet, so any published version above 0 triggers a
// download.
int currentHelpVersion(TPedalzonF& form) { return form.configList.getIntValue("HelpVersion", 0); }

std::string helpDocumentPath(TPedalzonF& form) { return TFileUtils::adjustDir(form.appPathRef) + "Pedalzon.pdf"; }

bool updateDocs(TPedalzonF& form, bool force, bool openWhenFailed) {
    SupportState& state = supportState(form);
    const std::string source = translation::get(1543, kHelpDocument);
    const std::string target = helpDocumentPath(form);
    const int published = state.helpVersion.load();
    const int current = currentHelpVersion(form);
    // A newer published version forces the download. For example, published 3 and stored 2 sets
    // force.
    if (current < published) force = true;
    std::error_code ec;
    const bool present = fs::is_regular_file(target, ec);
    mlog::info("updateDocs: " + boolText(force) + " " + std::to_string(published) + " " + std::to_string(current) +
               " " + boolText(present) + " " + target);
    // Returns false when there is nothing to download: the file is present and no newer version or
    // request forces it.
    if (!force && present) return false;
    // Without a data folder there is no target path, so nothing is started.
    if (form.appPathRef.empty()) return false;
    // If a download is still running, it counts as started and true is returned. A finished thread
    // must be joined before the new one is assigned, because assigning to a joinable std::thread
    // calls std::terminate.
    if (state.helpDownload.joinable()) {
        if (state.helpDownloadRunning) return true;
        state.helpDownload.join();
    }
    setProgress(form.myDownloadAllHandler.get(), 1, 0, nullptr);
    setProgress(form.myDownloadStepHandler.get(), 100, 0, nullptr);
    if (form.planDownloads.enabledDownloadButtons) form.planDownloads.enabledDownloadButtons(false);
    // Set before the thread starts, so a call arriving meanwhile sees the download as running.
    state.helpDownloadRunning = true;
    // The form and the state are captured by reference. The weak pointer lets the thread notice
    // when the owner's flag has been released.
    state.helpDownload = std::thread([&form, &state, alive = std::weak_ptr<bool>(state.alive), source, target,
                                      proxy = proxySetting(form), published, openWhenFailed] {
        downloadHelpDocument(&form, alive, source, target, proxy, published, openWhenFailed);
        state.helpDownloadRunning = false;
    });
    return true;
}

void btHelpLocaleClick(TPedalzonF& form, ui::Control* sender) {
    // When a download starts, the document opens later through showHelp. Without a sender no
    // download is tried and the document at hand opens at once.
    if (sender && updateDocs(form, false, true)) return;
    std::error_code ec;
    std::string pdf = helpDocumentPath(form);
    // Falls back to the bundled copy in the resources when there is no data folder or no
    // downloaded file.
    if (form.appPathRef.empty() || !fs::is_regular_file(pdf, ec)) pdf = mainform::resourcesDir() + "/docs/Pedalzon.pdf";
    if (mlog::infoLevel.load() > 0) mlog::info("Windows-help: " + pdf);
    form.settingsHelp.requestURLinDefaultBrowser(pdf);
}

void btHelpLocaleDblClick(TPedalzonF& form) {
    // A missing file gives empty text, and the question dialog opens with nothing in it.
    std::ifstream in(mainform::resourcesDir() + "/docs/Pedalzon.txt", std::ios::binary);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        // Trailing carriage returns are dropped, so files with CRLF line ends give the same text
        // as files with LF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Lines are joined with "|"; for example, "a" and "b" become "a|b".
        if (!text.empty()) text += "|";
        text += line;
    }
    form.setQuestionMemoHeight(true, false);
    form.showQuestion(text, 90, 90);
}

}  // namespace mainform::support
