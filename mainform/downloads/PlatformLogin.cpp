/*
 * Runs the platform logins inside the form's embedded browser, for both uploads and plan
 * downloads. Opening a login records what is pending, raises the platform's wait flag and points
 * the browser at the authorise address. For an upload the pending item is a weakly held ride; for
 * a download it is the rider, workout id and call mode. After each finished page load, the capture
 * checks the address for every platform whose flag is up. The first one whose redirect site
 * matches and whose address carries a code is served: the browser is freed, the flag is cleared,
 * and the pending upload or download hook is called again with the code. Settings come from a
 * defaults file, overlaid by the config list.
 */
#include "mainform/downloads/PlatformLogin.h"

#include <cassert>
#include <map>

#include "core/Crypt.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "model/Rider.h"
#include "online/Http.h"
#include "online/LogMask.h"
#include "ride/Training.h"
#include "ui/App.h"

using online::oauth::LoginPlatform;
using online::oauth::PlatformSettings;
using P = ETokenPlatform;

namespace {

// The upload and download methods the capture calls again, by platform.
Uploads::Upload* uploadOf(Uploads& u, P platform) {
    // Returns the hook the capture calls again with the code. Any platform not listed gives
    // nullptr.
    switch (platform) {
        case P::Strava:
            return &u.uploadTrainingStrava;
        case P::TP:
            return &u.uploadTrainingTrainingPeaks;
        case P::TodaysPlan:
            return &u.uploadTrainingTodaysPlan;
        case P::Tredict:
            return &u.uploadTrainingTredictPlan;
        case P::Intervals:
            return &u.uploadTrainingIntervals;
        case P::SpeedVille:
            return &u.uploadSpeedVille;
        case P::Runalyze:
            return &u.uploadRunalyze;
        case P::PushingLimits:
            return &u.uploadPushingLimits;
        case P::TwoPeak:
            return &u.upload2Peak;
        case P::Suunto:
            return &u.uploadSuunto;
        case P::FinalSurge:
            return &u.uploadFinalSurge;
        case P::TrainerDay:
            return &u.uploadTrainerDay;
        case P::Athletica:
            return &u.uploadAthletica;
        case P::Wahoo:
            return &u.uploadWahoo;
        case P::Coros:
            return &u.uploadCoros;
        case P::Humango:
            return &u.uploadHumango;
        case P::Xert:
            return &u.uploadXert;
        case P::MapMyTracks:
            return &u.uploadMapMyTracks;
        default:
            return nullptr;
    }
}

PlanDownloads::Download* downloadOf(PlanDownloads& d, P platform) {
    switch (platform) {
        case P::TP:
            return &d.downloadExerciseTrainingPeaks;
        case P::TodaysPlan:
            return &d.downloadExerciseTodaysPlan;
        case P::Tredict:
            return &d.downloadExerciseTredict;
        case P::Intervals:
            return &d.downloadExerciseIntervals;
        case P::SpeedVille:
            return &d.downloadExerciseSpeedVille;
        case P::PushingLimits:
            return &d.downloadExercisePushingLimits;
        case P::TwoPeak:
            return &d.downloadExercise2Peak;
        case P::FinalSurge:
            return &d.downloadExerciseFinalSurge;
        case P::TrainerDay:
            return &d.downloadExerciseTrainerDay;
        case P::Athletica:
            return &d.downloadExerciseAthletica;
        case P::Humango:
            return &d.downloadExerciseHumango;
        case P::Xert:
            return &d.downloadExerciseXert;
        default:
            return nullptr;
    }
}

const std::map<std::string, std::string>& defaultSettings() {
    // Read on the first call only, as a function-local static. Its keys decide which settings
    // settings() looks up.
    static const std::map<std::string, std::string> defaults =
        PlatformSettings::readDefaults(mainform::resourcesDir() + "/defaults/platforms.json");
    return defaults;
}

bool onSite(const online::UrlParts& address, const std::string& site) {
    const auto s = online::parseUrl(site);
    if (!s) return false;
    // The site must parse. Scheme, host and port must match exactly, and the address's path must
    // start with the site's path; for example, site path /cb accepts /cb and /cb/done.
    return address.scheme == s->scheme && address.host == s->host && address.port == s->port &&
           address.path.rfind(s->path, 0) == 0;
}

}  // namespace

PlatformSettings PlatformLogin::settings() const {
    std::map<std::string, std::string> values = defaultSettings();
    // Each default is the fallback when the config list has no value. Keys absent from the
    // defaults are never read.
    for (auto& [key, value] : values) value = form.configList.getStringValue(key, value, true);
    return PlatformSettings(std::move(values));
}

// Upload platforms' flags live on Uploads and download platforms' flags on PlanDownloads. nullptr
// means the capture never waits for that platform.
std::atomic<bool>* PlatformLogin::waitFlag(ETokenPlatform platform) const {
    PlanDownloads& d = form.planDownloads;
    Uploads& u = form.uploads;
    switch (platform) {
        case P::Strava:
            return &u.waitForStravaLogin;
        case P::TP:
            return &d.waitForTrainingPeaksLogin;
        case P::TodaysPlan:
            return &d.waitForTodaysPlanLogin;
        case P::Tredict:
            return &d.waitForTredictLogin;
        case P::Intervals:
            return &d.waitForIntervalsLogin;
        case P::SpeedVille:
            return &d.waitForSpeedVilleLogin;
        case P::Runalyze:
            return &u.waitForRunalyzeLogin;
        case P::PushingLimits:
            return &d.waitForPushingLimitsLogin;
        case P::TwoPeak:
            return &d.waitFor2PeakLogin;
        case P::Suunto:
            return &u.waitForSuuntoLogin;
        case P::FinalSurge:
            return &d.waitForFinalSurgeLogin;
        case P::TrainerDay:
            return &d.waitForTrainerDayLogin;
        case P::Athletica:
            return &d.waitForAthleticaLogin;
        case P::Wahoo:
            return &u.waitForWahooLogin;
        case P::Coros:
            return &u.waitForCorosLogin;
        case P::Humango:
            return &d.waitForHumangoLogin;
        case P::Xert:
            return &d.waitForXertLogin;
        case P::MapMyTracks:
            return &u.waitForMapMyTracksLogin;
        default:
            return nullptr;
    }
}

// ---- Opening a login

void PlatformLogin::openLogin(ETokenPlatform platform, TRider* rider, const std::string& id, int fromWizard) {
    assert(ui::App::instance().isUiThread());
    const LoginPlatform* info = online::oauth::loginPlatform(platform);
    if (!info || !rider) return;
    if (fromWizard == 2 || fromWizard == 3) {
        // The worker opens nothing: it asks once per rider whether to log in now.
        if (rider->requestedToLogin.exchange(true)) return;
        const std::string text = rider->name + ": " + translation::get(3149, "You need to login once for") +
                                 " " + info->name + " " + translation::get(3150, ".|Should we do this now?");
        // The bit goes along as the question's string. PlanDownloads' answer to question 128
        // matches it back to the platform and calls its download in mode 4 or 5.
        const std::string bit = std::to_string(platformTokenInfo(platform).bit);
        form.questions.addToQueue(std::make_unique<TQuestionEntry>(text, 128, 128, TModalObject{rider}, bit));
        return;
    }
    // Kept for serve, which passes it to the download and decides from it whether to open the
    // downloads tab.
    lastFromWizard = fromWizard;
    // A download's login replaces a waiting upload's: that upload ends here.
    if (!trainingToUpload.expired()) form.uploads.startUploadTraining = false;
    trainingToUpload.reset();
    // serve replays these two values. An empty id replays a list call.
    workoutId = id;
    riderToDownload = rider;
    showLoginPage(platform, rider);
}

bool PlatformLogin::openUploadLogin(ETokenPlatform platform, const std::shared_ptr<TTraining>& ride,
                                    TRider* rider) {
    const LoginPlatform* info = online::oauth::loginPlatform(platform);
    // Unlike openLogin, an upload also needs info->specified. riderToDownload and lastFromWizard
    // are left as they are.
    if (!info || !info->specified || !rider) {
        mlog::info(std::string("No login known for ") + (info ? info->name : "this platform"));
        return false;
    }
    // Held weakly. If the ride is freed before the redirect arrives, serve treats a non-Strava
    // capture as a download.
    trainingToUpload = ride;
    showLoginPage(platform, rider);
    return true;
}

void PlatformLogin::showLoginPage(ETokenPlatform platform, TRider* rider) {
    // Callers have already checked that loginPlatform knows the platform, so info is used below
    // without a check.
    const LoginPlatform* info = online::oauth::loginPlatform(platform);
    // Raising the flag is what makes browserDidFinishLoad look at this platform's redirects.
    if (std::atomic<bool>* flag = waitFlag(platform)) *flag = true;
    ui::TabItem* browserTab = form.findChildAs<ui::TabItem>("tiBrowser");
    const bool browserShown = form.TabControl && form.TabControl->visible && browserTab &&
                              browserTab->visible && form.TabControl->activeTab() == browserTab;
    // The browser tab is shown only when it is not already the visible, active tab.
    if (!browserShown) form.showTabControl("browser", "browser", false);
    // Only Athletica gets a fresh PKCE pair, once per login. It is kept in the member so that the
    // pair outlives this call.
    if (platform == P::Athletica) pkce = online::oauth::Pkce::create();
    const std::string address =
        online::oauth::authoriseUrl(platform, settings(), platform == P::Athletica ? &*pkce : nullptr);
    mlog::info(std::string("Login page of ") + info->name + ": " + online::maskSecrets(address));
    setBrowserAddress(address);
    form.tiBrowserClick(form.findChild("cbConnectionsStrava1X"));
    // Question 116 stays up while the user logs in. serve presses its OK once the code arrives.
    form.showQuestion(rider->name + ", " + translation::get(info->loginTextId, info->loginText), 116, 0);
}

void PlatformLogin::setBrowserAddress(const std::string& address) {
    auto* field = form.findChildAs<ui::Edit>("eBrowserUrl");
    if (!field) return;
    // Written with its change handler detached, so the field does not load it by itself.
    ui::NotifyEvent handler = std::move(field->onChange);
    field->onChange = nullptr;
    field->setText(address);
    field->onChange = std::move(handler);
}

// ---- Taking the code

bool PlatformLogin::isRedirectAddress(ETokenPlatform platform, const std::string& address,
                                      const PlatformSettings& s) const {
    const auto parts = online::parseUrl(address);
    if (!parts) return false;
    // Every platform accepts the common RedirectSite, and Strava also accepts its own redirect
    // site.
    if (onSite(*parts, s.value("RedirectSite"))) return true;
    return platform == P::Strava && onSite(*parts, s.stravaRedirectSite());
}

std::string PlatformLogin::codeOf(const std::string& address) {
    // "&code=" is searched first, so it wins when both forms appear. For example,
    // "?state=a&code=XYZ&scope=r" gives "XYZ", and an address with no code gives an empty string.
    // The value is returned as written, without decoding.
    std::size_t at = address.find("&code=");
    std::size_t start = 0;
    if (at != std::string::npos) {
        start = at + 6;
    } else {
        at = address.find("?code=");
        if (at == std::string::npos) return {};
        start = at + 6;
    }
    const std::size_t end = address.find('&', start);
    return address.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void PlatformLogin::browserDidFinishLoad() {
    ui::NativeView* browser = form.settingsHelp.browser;
    if (!browser) return;
    if (auto* hint = form.findChildAs<ui::TextControl>("browserDragDrop"); hint && hint->visible)
        hint->setText(translation::get(2163, "Please drag this file into the dashed box"));
    const std::string address = browser->url;
    if (form.groupRemote.waitForVideoChat) {
        mlog::info("Finish Load for VideoChat");
        form.groupRemote.waitForVideoChat = false;
        // 10000 ms divided by the 86 400 000 ms in a day gives the time as a fraction of a day:
        // the reload happens 10 s from now.
        form.rideDisplay.reloadVideoChatTime = ui::App::now() + 10000.0 / 86400000.0;
        form.rideDisplay.reloadVideoChat = true;
    }
    const PlatformSettings s = settings();
    // Checked once for all platforms. A page without a code is only logged.
    const bool hasCode =
        address.find("&code=") != std::string::npos || address.find("?code=") != std::string::npos;
    for (const LoginPlatform& p : online::oauth::capturePlatforms()) {
        std::atomic<bool>* flag = waitFlag(p.platform);
        if (!flag || !*flag) continue;
        mlog::info(p.waitLog + online::maskSecrets(address));
        // Only the first waiting platform whose redirect matches is served; the others keep
        // waiting.
        if (hasCode && isRedirectAddress(p.platform, address, s)) {
            serve(p, address, s);
            return;
        }
    }
}

void PlatformLogin::serve(const LoginPlatform& p, const std::string& address, const PlatformSettings& s) {
    const bool strava = p.platform == P::Strava;
    // Points the address field back at the redirect site without loading it, since
    // setBrowserAddress detaches the change handler.
    setBrowserAddress(s.value("RedirectSite"));
    ui::TabItem* results = form.findChildAs<ui::TabItem>("tiTrainings");
    const std::shared_ptr<TTraining> ride = trainingToUpload.lock();
    if (strava) {
        if (form.TabControl && results) form.TabControl->setActiveTab(results);
    } else {
        // A non-Strava login shows the results panel when a ride is waiting to upload, and
        // otherwise the wizard.
        form.showPanel(ride ? static_cast<ui::Control*>(results) : form.pWizard);
    }
    lastURL = address;
    const std::string code = codeOf(address);
    // The code is logged masked. Platforms without a code log skip this line.
    if (p.codeLog) mlog::info(p.codeLog + core::maskSecret(code));
    // The browser is freed before the hooks run, because this runs inside the browser's own load
    // event.
    freeBrowser();
    if (std::atomic<bool>* flag = waitFlag(p.platform)) *flag = false;
    // Closes login question 116, which showLoginPage opened, if it is still the pending one.
    if (form.modalFollowUpYes == 116) form.btQuestionOKClick(form.btQuestionOK);

    // Strava always takes the upload path, with a null ride when none is waiting.
    if (strava || ride) {
        if (!strava) mlog::info("Try to upload again");
        if (Uploads::Upload* upload = uploadOf(form.uploads, p.platform)) (*upload)(ride, code);
        trainingToUpload.reset();
        form.rideHistory.tiTrainingsClick(results);
        return;
    }
    mlog::info("Try to download again");
    PlanDownloads::Download* download = downloadOf(form.planDownloads, p.platform);
    // The download replays the stored rider, workout id and mode, with the fresh code as authCode.
    if (!download) return;
    (*download)(riderToDownload, workoutId, code, lastFromWizard);
    // After a login the worker's question asked for, the download shows the rider's workout
    // of the day on the start page; otherwise the downloads tab opens.
    if (lastFromWizard != 4 && lastFromWizard != 5)
        form.planDownloads.tiDownloadClick(form.findChild("btWizardDownloadRider1TP"));
}

void PlatformLogin::freeBrowser() {
    ui::NativeView* browser = form.settingsHelp.browser;
    if (!browser) return;
    // Cleared first, so that further load events and later calls see no browser.
    form.settingsHelp.browser = nullptr;
    // Its own load event is still running: detached now, deleted after it.
    browser->request("close");
    browser->visible = false;
    browser->setParent(nullptr);
    // Deleted from the app queue, so the deletion happens after the current event returns.
    ui::App::instance().queue([browser] { delete browser; });
}
