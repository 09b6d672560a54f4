#pragma once
// The platform logins: per platform the authorise address opened in the in-window browser,
// the code exchange and the bearer refresh, each as its platform writes them (hosts, paths,
// field order, headers, scope), and the reading of the token answers by plain text search.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/Clock.h"
#include "model/PlatformTokens.h"
#include "online/Http.h"
#include "online/oauth/PlatformSettings.h"

namespace online::oauth {

// A platform as the logins and the code capture know it.
struct LoginPlatform {
    ETokenPlatform platform;
    const char* name;     // as the rider sees it: "TrainingPeaks", "Today's Plan" ...
    const char* prefix;   // of its settings keys: "TrainingPeaks", "TodaysPlan" ...
    const char* waitLog;  // "Wait for TrainingPeaks: " (the loaded address follows)
    const char* codeLog;  // "Allow write to TrainingPeaks with code "; none for Xert
    bool downloads;       // has planned-workout downloads
    bool specified;       // its authorise address and token requests are known
    int loginTextId;      // the login information's text (0: none)
    const char* loginText;
    const char* exchangeLog;  // logged before the code exchange
    const char* refreshLog;   // logged before a refresh; none where there is no refresh
};

// The eighteen platforms in the order in which the code capture tests them.
const std::array<LoginPlatform, 18>& capturePlatforms();
// The platform's entry; none for Garmin Connect and Polar Flow (no login of their own).
const LoginPlatform* loginPlatform(ETokenPlatform platform);
// A platform by its name or settings prefix, letter case ignored ("TrainingPeaks", "tp",
// "2peak", "Todays Plan" ...).
std::optional<ETokenPlatform> platformByName(const std::string& name);

// The PKCE values of one login (Athletica).
struct Pkce {
    std::string state;      // 40 characters of 0-9 a-z
    std::string verifier;   // 50 characters of the unreserved set
    std::string challenge;  // Base64url of the verifier's SHA-256, without "="
    static Pkce create();
};

// The address of the platform's login page; empty for a platform whose login is not
// specified. Athletica needs the login's PKCE values.
std::string authoriseUrl(ETokenPlatform platform, const PlatformSettings& settings,
                         const Pkce* pkce = nullptr);

// The code exchange for a code as the capture took it from the address; none for a platform
// whose token requests are not specified. Athletica without PKCE values throws HttpError, as
// a failed request does.
std::optional<HttpRequest> codeExchangeRequest(ETokenPlatform platform, const PlatformSettings& settings,
                                               const std::string& code, const Pkce* pkce = nullptr);
// The refresh with the stored refresh token (Today's Plan also sends the rider's e-mail);
// none for a platform without a refresh (Intervals, Final Surge) or not specified.
std::optional<HttpRequest> refreshRequest(ETokenPlatform platform, const PlatformSettings& settings,
                                          const std::string& refreshToken, const std::string& email = {});

// What a token answer gave.
struct TokenAnswer {
    std::string accessToken;                // empty: none
    std::optional<std::int64_t> expiresIn;  // seconds
    std::optional<TDateTime> expiresAt;     // Pushing Limits: local time
    std::optional<std::string> refreshToken;
    std::optional<std::string> athleteId;  // Intervals
    bool hasAccessToken() const { return !accessToken.empty(); }
};

// Reads a token answer as the platform's Part does: text values from "key":" to the next
// quote, numbers from "key": to the first "," or "}". Humango first writes every '": ' as
// '":'; Pushing Limits uses camel-case keys; Final Surge wants one blank after the colon of
// its access token (a compact answer reads as none).
TokenAnswer scanTokenAnswer(ETokenPlatform platform, const std::string& answer);

// The text value of a key: from "key":" to the next double quote; none without the marker.
std::optional<std::string> scanText(const std::string& text, const std::string& key);
// The number text of a key: from "key": to the first "," or "}" (the rest when neither
// follows); none without the marker.
std::optional<std::string> scanNumber(const std::string& text, const std::string& key);

struct TokenResult {
    HttpResponse response;
    TokenAnswer tokens;
};

// Sends a token request through the client and reads its answer; the answer is logged with
// its secrets masked. Throws HttpError when there is no answer.
TokenResult requestTokens(const Http& http, ETokenPlatform platform, const HttpRequest& request);

}  // namespace online::oauth
