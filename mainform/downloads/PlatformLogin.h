#pragma once
// Platform logins in the in-window browser, shared by the uploads and the planned-workout
// downloads: opening a platform's login page (or, for the workout-of-the-day worker, queueing
// the question whether to log in), and taking the authorisation code from the redirect site's
// address when a page has loaded, to call the waiting upload or download again with it.
// A plain member of the downloads part: form.planDownloads.login.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "model/PlatformTokens.h"
#include "online/oauth/OAuthPlatforms.h"
#include "online/oauth/PlatformSettings.h"

class TPedalzonF;
class TRider;
class TTraining;

class PlatformLogin {
public:
    explicit PlatformLogin(TPedalzonF& form) : form(form) {}
    PlatformLogin(const PlatformLogin&) = delete;
    PlatformLogin& operator=(const PlatformLogin&) = delete;

    TPedalzonF& form;

    // ---- The login that waits for its code
    // The ride whose upload opened the login page; none when a download opened it.
    std::weak_ptr<TTraining> trainingToUpload;
    // The rider of the download to repeat (the downloads tab sets it too).
    TRider* riderToDownload = nullptr;
    // Call mode and workout id of the download to repeat.
    int lastFromWizard = 0;
    std::string workoutId;
    // The address from which the last code was taken.
    std::string lastURL;
    // The PKCE values of a running Athletica login.
    std::optional<online::oauth::Pkce> pkce;

    // Our defaults with the settings' values (hosts, client registrations, redirect site).
    online::oauth::PlatformSettings settings() const;

    // The login branch of a download method. Worker modes 2 and 3 queue the question 128
    // "<rider>: You need to login once for <P>" once per rider; the other modes remember the
    // call, set the platform's wait flag, open its login page in the browser tab and show the
    // login information (116).
    void openLogin(ETokenPlatform platform, TRider* rider, const std::string& workoutId, int fromWizard);
    // The login of an upload: as openLogin's page, remembering the ride. False (logged) for a
    // platform whose login is not known.
    bool openUploadLogin(ETokenPlatform platform, const std::shared_ptr<TTraining>& ride, TRider* rider);

    // The handler of every finished page load of the in-window browser: the drag hint, the
    // video chat's reload, and the code of the first waiting platform whose redirect site
    // the loaded address is.
    void browserDidFinishLoad();

    // The platform's login wait flag (in the downloads or the uploads part).
    std::atomic<bool>* waitFlag(ETokenPlatform platform) const;
    // The loaded address is on the platform's redirect site: scheme, host (any letter case)
    // and port equal the site's, its path starts with the site's path (Strava: either site).
    bool isRedirectAddress(ETokenPlatform platform, const std::string& address,
                           const online::oauth::PlatformSettings& settings) const;
    // The code of an address: after the first "&code=", else the first "?code=", up to the
    // next "&"; nothing is decoded.
    static std::string codeOf(const std::string& address);

private:
    void showLoginPage(ETokenPlatform platform, TRider* rider);
    void serve(const online::oauth::LoginPlatform& platform, const std::string& address,
               const online::oauth::PlatformSettings& settings);
    void setBrowserAddress(const std::string& address);
    void freeBrowser();
};
