/*
 * Runs the content server update check on the calling thread in up to three steps: the version
 * file, the download-list zip and the start-page zip for the language. runUpdateCheck builds one
 * Run and calls go, which sets up the HTTP client and then runs the steps in order; the start-page
 * step runs only if the list step did not stop for a missing downloads folder. The shared
 * UpdateCheckState flags are set by each step whether or not its fetch succeeded, so later runs in
 * the same program skip those fetches. A guard in go calls end on every way out; end writes the
 * closing texts into the record, fills the result flags and frees the record.
 */
#include "online/content/UpdateCheck.h"

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "online/HttpClients.h"
#include "online/content/DownloadInfo.h"
#include "online/content/DownloadProgress.h"
#include "online/content/FileDownloads.h"
#include "online/content/ProgramVersion.h"

namespace fs = std::filesystem;

namespace online::content {

// The store build and the other build each fetch and keep their own version file name.
std::string versionFileName(bool windowsStore) {
    return windowsStore ? "Pedalzon.version.winStore" : "Pedalzon.version.win";
}

std::string startPageFileName(const std::string& language) { return "startPage_" + language + ".zip"; }

namespace {

// The !ec test is needed because file_size with an error_code returns the largest uintmax_t on
// failure, which would pass the > 0 test.
bool hasContent(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(path), ec) && fs::file_size(fs::path(path), ec) > 0 && !ec;
}

// One run's texts and fetches.
class Run {
public:
    // Keeps references to state and setup, so both must outlive the run; runUpdateCheck ensures
    // this by holding the Run only for the duration of the call.
    Run(UpdateCheckState& state, const UpdateCheckSetup& setup, UpdateSender sender)
        : state_(state), s_(setup), sender_(sender) {}

    void go() {
        // begin_ is taken before any step so that end can report the duration of the whole run.
        begin_ = now();
        // This guard's destructor calls end when go leaves, whether normally, early or by an
        // exception, so the closing texts and the release of the record are never skipped.
        struct EndStep {
            Run* run;
            ~EndStep() { run->end(); }
        } endStep{this};
        try {
            online::PreparedClient prepared = online::setupDownloadHttpClient(s_.proxySetting);
            online::setupHttpRequest(prepared.options);
            const std::atomic<bool>* cancel = s_.cancel;
            // The progress callback returns false once the cancel flag is set, which ties every
            // transfer of this client to cancellation.
            if (cancel) prepared.options.progress = [cancel](std::int64_t, std::int64_t) { return !*cancel; };
            proxyNote_ = prepared.proxyNote;
            client_.emplace(prepared.options);
        } catch (const std::exception& e) {
            // A proxy setting the set-up rejects ends the run before any step; the guard still
            // runs end.
            stopEarly("Can´t use proxy " + s_.proxySetting + ": " + e.what(),
                      translation::get(2013, "Can´t download file ") + " " + s_.proxySetting);
            return;
        }
        versionStep();
        // listStep returns false only when the downloads folder can't be made, and the start-page
        // step would need that same folder.
        if (listStep()) startPageStep();
    }
    const UpdateCheckResult& result() const { return result_; }

private:
    UpdateCheckState& state_;
    const UpdateCheckSetup& s_;
    UpdateSender sender_;
    UpdateCheckResult result_;
    std::optional<Http> client_;
    std::string proxyNote_;
    // Counts the shown step. Only the version fetch advances it, so the list and start-page texts
    // show step 2 after a version fetch and step 1 otherwise.
    int step_ = 1;
    TDateTime begin_ = 0;
    bool versionRead_ = false;
    bool listRan_ = false;
    bool startPageRan_ = false;
    // Set by the version step when the server's number is above the installed one. A true value
    // makes the list or start-page step fetch even when a non-empty local copy exists.
    bool newerDownload_ = false;
    bool newerStartPage_ = false;

    TDateTime now() const { return s_.now ? s_.now() : core::Clock::now(); }
    bool fullRun() const { return sender_ == UpdateSender::Button; }
    std::string downloadsFolder() const {
        return TFileUtils::adjustDir(TFileUtils::adjustDir(s_.programData) + "downloads");
    }
    std::string shownAddress(const std::string& path) const {
        return proxyNote_ + " " + s_.httpSuffix + "//.../" + path;
    }
    void texts(const std::string& stepText) {
        // Example: on the first step of a button run with overallMax 3, the overall text is "run
        // step 1 of 3".
        const std::string all = "run step " + std::to_string(step_) + " of " + std::to_string(s_.overallMax);
        if (s_.record)
            s_.record->update([&](TDownloadInfo::Values& v) {
                v.downloadAllText = all;
                v.downloadStepText = stepText;
            });
    }
    void error(const std::string& text) {
        if (s_.showError) s_.showError(text);
    }
    // Marks the result so that end leaves the step text alone.
    void stopEarly(const std::string& log, const std::string& shown) {
        mlog::error(log);
        error(shown);
        result_.stoppedEarly = true;
    }

    // Two attempts into name + ".tmp"; a good one replaces `target`. The failure's message.
    std::optional<std::string> fetch(const std::string& url, const std::string& target, bool zip) {
        FetchCheck check;
        check.refuseEmpty = true;
        check.mustBeZip = zip;
        const std::string tmp = target + ".tmp";
        std::optional<std::string> failure;
        // A first failure is logged and retried once; only the second attempt's message is
        // returned.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            failure = fetchToFile(*client_, s_.prepareRequest, url, tmp, check, s_.cancel);
            if (!failure) break;
            if (attempt == 1)
                mlog::error("Can´t download file (" + std::to_string(s_.serverIndex) + ") but try again for " + url +
                            ": " + *failure);
        }
        std::error_code ec;
        // On failure the temporary file is removed and target is left untouched, so a broken
        // answer never replaces a working local copy.
        if (failure) {
            fs::remove(fs::path(tmp), ec);
            return failure;
        }
        // std::filesystem::rename replaces an existing target file. If the rename fails, the
        // temporary file is removed and a message is returned.
        fs::rename(fs::path(tmp), fs::path(target), ec);
        if (ec) {
            fs::remove(fs::path(tmp), ec);
            return "Can´t rename " + tmp;
        }
        return std::nullopt;
    }

    void versionStep() {
        TProgramVersion& v = *s_.versions;
        // Once this program run has checked, later runs fetch no version file. Only a Downloads
        // run recomputes the newer flags from the stored numbers; other senders leave both flags
        // false.
        if (state_.checkedUpdatesYet) {
            if (sender_ == UpdateSender::Downloads) {
                newerDownload_ = v.downloadVersion() > v.currentDownloadVersion();
                newerStartPage_ = v.startPageVersion() > v.currentStartPageVersion();
            }
            return;
        }
        const std::string next = TFileUtils::adjustDir(s_.appPathRef) + "Pedalzon.version.next";
        // WizardCode and Downloads runs skip the download and read whatever version files are
        // already on disk.
        if (sender_ != UpdateSender::WizardCode && sender_ != UpdateSender::Downloads) {
            const std::string name = versionFileName(s_.windowsStore);
            const std::string shown = shownAddress("installer/" + name);
            texts(shown);
            mlog::info("get Version from" + shown);
            ++step_;
            const std::string url = s_.serverBase + "installer/" + name;
            mlog::info("getRemoteVersion from " + url);
            if (const auto failure = fetch(url, next, false)) {
                mlog::error("Can´t download file " + url + " (a): " + *failure);
                // A start-up run only logs the failure; other senders also show it to the user.
                if (sender_ != UpdateSender::MainForm)
                    error(translation::get(2013, "Can´t download file ") + url + ": " + *failure);
            } else {
                mlog::info("got RemoteVersion from " + url);
            }
        }
        // Runs even after a failed fetch, because read compares whichever of the two files exist
        // and keeps its earlier values when none gives a version.
        v.read(next, s_.installedVersionFile, s_.language);
        // Example: a server download version of 12 against an installed 11 sets newerDownload_, so
        // the list is fetched even when a local copy exists.
        newerDownload_ = v.downloadVersion() > v.currentDownloadVersion();
        mlog::info(std::string("Newer DownloadVersion: ") + (newerDownload_ ? "true" : "false") + " " +
                   std::to_string(v.downloadVersion()) + " " + std::to_string(v.currentDownloadVersion()));
        newerStartPage_ = v.startPageVersion() > v.currentStartPageVersion();
        mlog::info(std::string("Newer StartPageVersion: ") + (newerStartPage_ ? "true" : "false") + " " +
                   std::to_string(v.startPageVersion()) + " " + std::to_string(v.currentStartPageVersion()));
        // Set even when the fetch failed, so the version file is tried at most once per program
        // run.
        state_.checkedUpdatesYet = true;
        versionRead_ = true;
    }

    // False when the run ends here (no "downloads" folder).
    bool makeFolder() {
        const std::string folder = downloadsFolder();
        try {
            // A failing checkDirSequence is only logged; the folder test below decides the
            // outcome.
            TFileUtils::checkDirSequence(folder);
        } catch (const std::exception& e) {
            mlog::error("Can´t create " + folder + ": " + e.what());
        }
        std::error_code ec;
        if (fs::is_directory(fs::path(folder), ec)) return true;
        stopEarly("Can´t create folder " + folder, translation::get(2013, "Can´t download file ") + " " + folder);
        return false;
    }

    bool listStep() {
        const std::string local = downloadsFolder() + "Pedalzon.dlst.zip";
        // A non-empty local list that is not outdated needs no fetch; returning true still lets
        // the start-page step run.
        if (!newerDownload_ && hasContent(local)) return true;
        if (!makeFolder()) return false;
        // The list is fetched at most once per program run; a later run goes on to the start pages
        // without fetching it.
        if (state_.checkedDownloadsYet) return true;
        if (s_.record) s_.record->setAllValue(1);
        const std::string path = "downloads/Pedalzon.dlst.zip";
        const std::string shown = shownAddress(path);
        texts(shown);
        const std::string url = s_.serverBase + path;
        mlog::info("get dlst.zip from " + url);
        if (const auto failure = fetch(url, local, true)) {
            mlog::error("Can´t download file " + url + " (b): " + *failure);
            error(translation::get(2013, "Can´t download file ") + url + ": " + *failure);
        } else {
            mlog::info("got dlst.zip from " + url);
            // The installed download version catches up with the server's only after a good fetch,
            // so after a failed one the newer comparison still holds next time.
            s_.versions->setCurrentDownloadVersion(s_.versions->downloadVersion());
            if (s_.saveConfig) s_.saveConfig();
            if (s_.stepDone) s_.stepDone(shown);
            result_.listFetched = true;
        }
        // Set on failure too, so a failing server is not asked again during this program run.
        state_.checkedDownloadsYet = true;
        listRan_ = true;
        return true;
    }

    void startPageStep() {
        const std::string name = startPageFileName(s_.language);
        const std::string local = downloadsFolder() + name;
        // Same order of checks as the list step: an up-to-date non-empty copy, then the folder,
        // then the once-per-run flag.
        if (!newerStartPage_ && hasContent(local)) return;
        if (!makeFolder()) return;
        if (state_.checkedStartPageYet) return;
        if (s_.record) s_.record->setAllValue(1);
        const std::string path = "downloads/" + name;
        const std::string shown = shownAddress(path);
        texts(shown);
        const std::string url = s_.serverBase + path;
        mlog::info("get " + name + " from " + url);
        if (const auto failure = fetch(url, local, true)) {
            mlog::error("Can´t download file " + name + " (c): " + *failure);
            error(translation::get(2013, "Can´t download file ") + name + ": " + *failure);
        } else {
            mlog::info("got " + name + " from " + url);
            // As with the list, the installed start-page version is raised only after a good
            // fetch; unlike the list, no result flag is set.
            s_.versions->setCurrentStartPageVersion(s_.versions->startPageVersion());
            if (s_.saveConfig) s_.saveConfig();
            if (s_.stepDone) s_.stepDone(shown);
        }
        state_.checkedStartPageYet = true;
        startPageRan_ = true;
    }

    // The end step, on every way out.
    void end() noexcept {
        try {
            client_.reset();
            const TDateTime finish = now();
            const TProgramVersion& v = *s_.versions;
            std::string all;
            // The duration is shown only when a list or start-page step ran; otherwise a plain
            // title is shown.
            if (listRan_ || startPageRan_)
                all = translation::get(1114, "Check for updates in") + " " + TStringUtils::getDiffInSecs(begin_, finish);
            else
                all = translation::get(1292, "Check for updates.");
            std::string stepText;
            // Step text by priority: the newest program version when this run read the version
            // file and was not started from the code field; otherwise a list message chosen by
            // whether the list step ran.
            if (versionRead_ && sender_ != UpdateSender::WizardCode)
                stepText = translation::get(1115, "Newest program version:") + " " + v.programVersion + " " +
                           translation::get(1116, "from") + " " + v.programDate;
            else if (listRan_)
                stepText = translation::get(1281, "Downloaded workout-list from Server");
            else
                stepText = translation::get(1291, "Read workout-list");
            const int max = s_.overallMax;
            // A button run leaves the overall bar one short of its maximum (with overallMax 3 it
            // ends at 2); every other run fills it to max.
            const float allValue = static_cast<float>(fullRun() ? max - 1 : max);
            if (s_.record)
                s_.record->update([&](TDownloadInfo::Values& r) {
                    r.downloadStepValue = 100;
                    r.downloadAllValue = allValue;
                    r.downloadAllText = all;
                    // After an early stop the step text is not overwritten.
                    if (!result_.stoppedEarly) r.downloadStepText = stepText;
                });
            if (sender_ == UpdateSender::WizardCode) result_.showDownloadList = true;
            // The update hint needs a known program version that is newer than the current one,
            // compared without the build character.
            if (!v.programVersion.empty() && v.programVersion != "Unknown" && v.hasNewerVersion(false))
                result_.showUpdateInfo = true;
            // The record is freed here and again in the catch below, so it is released whichever
            // way end finishes.
            if (s_.record) s_.record->setFreeDownloadInfo();
        } catch (const std::exception& e) {
            mlog::error(std::string("Update check end: ") + e.what());
            if (s_.record) s_.record->setFreeDownloadInfo();
        }
    }
};

}  // namespace

// The result is read after go returns, when the guard has already run end and set its flags.
UpdateCheckResult runUpdateCheck(UpdateCheckState& state, const UpdateCheckSetup& setup, UpdateSender sender) {
    Run run(state, setup, sender);
    run.go();
    return run.result();
}

}  // namespace online::content
