// The twelve download platforms' logins against the loopback fixture: the code exchange and
// the refresh as each platform writes them (method, path, body kind, field order, headers,
// PKCE verifier), the tokens read from their answers, the authorise addresses, and settings
// that change what is sent.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Codecs.h"
#include "core/ConfigUtils.h"
#include "core/Crypt.h"
#include "online/oauth/OAuthPlatforms.h"
#include "tests/support/TestSupport.h"
#include "tools/httpfake/HttpFake.h"
#include "BuildPaths.h"

namespace {

using namespace online::oauth;
using P = ETokenPlatform;
using Names = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The platform defaults shipped with the program, loaded by every test before its own overrides.
const std::string kDefaults = std::string(PEDALZON_RESOURCES) + "/defaults/platforms.json";

// Our defaults, pointed at the fixture by its settings.json.
PlatformSettings settingsFor(const httpfake::Server& server) {
    // nullptr means no user configuration, so only the defaults apply before the fixture's values
    // overwrite them key by key.
    PlatformSettings s = PlatformSettings::load(kDefaults, nullptr);
    for (const auto& [key, value] : server.settings()) s.set(key, value);
    return s;
}

// The names of the request's fields: its form or multipart body, else its query.
Names fieldNames(const httpfake::Recorded& r) {
    Names names;
    // Body fields take precedence: a form or multipart request is judged by its body even if its
    // target also carries a query.
    if (!r.fields.empty()) {
        for (const auto& f : r.fields) names.push_back(f.first);
        return names;
    }
    const auto q = r.target.find('?');
    if (q == std::string::npos) return names;
    std::string query = r.target.substr(q + 1);
    // Each "&"-separated piece contributes the text before its "=". For "?b=1&a=" the names are
    // "b" then "a", in the order sent.
    for (std::size_t start = 0; start < query.size();) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        names.push_back(query.substr(start, query.find('=', start) - start));
        start = end + 1;
    }
    return names;
}

std::string fieldValue(const httpfake::Recorded& r, const std::string& name) {
    for (const auto& [key, value] : r.fields)
        if (key == name) return value;
    return "<none>";
}

// What each platform's exchange and refresh must look like on the wire, and which tokens its
// answer must yield.
struct PlatformCase {
    // The folder under the test data that the fixture serves for this platform, whose settings
    // point the platform's hosts at the fixture.
    const char* dir;
    P platform;
    const char* tokenPath;
    const char* bodyType;  // how the exchange's Content-Type begins
    // Field names in the exact order sent, compared with what fieldNames reads from the body or
    // the query.
    Names exchangeFields;
    Names refreshFields;  // empty: the platform has no refresh
    // Headers that must match exactly; headers not listed are not checked.
    Pairs exchangeHeaders;
    const char* access;
    // Empty when the platform's answer carries no expiry or no refresh token.
    std::optional<std::int64_t> expiresIn;
    std::optional<std::string> refresh;
};

const std::string kTredictBasic =
    "Basic Zm9vYmFyOnRlc3RpbmdvbmVvbmV0d29fdGhyZWVmb3VyZml2ZXNpeHNldmVuZWlnaHRuaW5ldGVuZWxldmVudHdlbHZ=";

std::vector<PlatformCase> platformCases() {
    const Names twoPeak = {"grant_type", "code", "redirect_uri", "client_id", "client_secret"};
    return {
        {"trainingpeaks",
         P::TP,
         "/oauth/token",
         "multipart/form-data",
         {"client_id", "grant_type", "code", "redirect_uri", "client_secret"},
         {"client_id", "client_secret", "grant_type", "refresh_token"},
         {},
         "TP-ACCESS-1",
         3600,
         "TP-REFRESH-1"},
        {"todaysplan",
         P::TodaysPlan,
         "/rest/oauth/access_token",
         "application/x-www-form-urlencoded",
         {"grant_type", "client_id", "client_secret", "redirect_uri", "code"},
         {"username", "refresh_token", "grant_type", "client_id", "client_secret"},
         {{"tp-nodecorate", "true"}},
         "TD-ACCESS-1",
         43199,
         "TD-REFRESH-1"},
        {"tredict",
         P::Tredict,
         "/user/oauth/v2/token/nPCzoUaN",
         "application/x-www-form-urlencoded",
         {"grant_type", "code"},
         {"grant_type", "refresh_token"},
         {{"Authorization", kTredictBasic}, {"Accept", "application/json;charset=UTF-8"}},
         "TR-ACCESS-1",
         7200,
         "TR-REFRESH-1"},
        {"intervals",
         P::Intervals,
         "/api/oauth/token",
         "application/x-www-form-urlencoded",
         {"client_id", "client_secret", "code"},
         {},
         {},
         "IT-ACCESS-1",
         std::nullopt,
         std::nullopt},
        {"speedville",
         P::SpeedVille,
         "/connect/token",
         "application/x-www-form-urlencoded",
         {"client_id", "client_secret", "grant_type", "scopes", "code", "redirect_uri"},
         {"client_id", "client_secret", "grant_type", "refresh_token"},
         {},
         "SV-ACCESS-1",
         3600,
         "SV-REFRESH-1"},
        {"pushinglimits",
         P::PushingLimits,
         "/api/oauth/token",
         "application/x-www-form-urlencoded",
         {"grant_type", "code", "redirect_uri", "client_id", "client_secret"},
         {"grant_type", "refresh_token", "client_id", "client_secret"},
         {},
         "PU-ACCESS-1",
         std::nullopt,
         "PU-REFRESH-1"},
        {"2peak",
         P::TwoPeak,
         "/oauth/token.php",
         "application/x-www-form-urlencoded",
         twoPeak,
         {"grant_type", "refresh_token", "redirect_uri", "client_id", "client_secret"},
         {},
         "2P-ACCESS-1",
         3600,
         "2P-REFRESH-1"},
        {"finalsurge",
         P::FinalSurge,
         "/oauth/token",
         "application/x-www-form-urlencoded",
         {"client-id", "client-secret", "code"},
         {},
         {},
         "FS-ACCESS-1",
         std::nullopt,
         std::nullopt},
        {"trainerday",
         P::TrainerDay,
         "/oauth/token",
         "application/x-www-form-urlencoded",
         {"grant_type", "client_id", "client_secret", "code", "redirect_uri"},
         {"grant_type", "refresh_token", "client_id", "client_secret"},
         {},
         "TX-ACCESS-1",
         3600,
         "TX-REFRESH-1"},
        {"athletica",
         P::Athletica,
         "/oauth/token",
         "application/x-www-form-urlencoded",
         {"grant_type", "client_id", "redirect_uri", "code_verifier", "code"},
         {"grant_type", "client_id", "refresh_token"},
         {},
         "AT-ACCESS-1",
         86400,
         "AT-REFRESH-1"},
        {"humango",
         P::Humango,
         "/oauth/token",
         "application/x-www-form-urlencoded",
         {"grant_type", "scope", "code", "redirect_uri"},
         {"grant_type", "refresh_token", "scope", "redirect_uri"},
         {{"Authorization",
           "Basic " + core::base64Encode(std::string("Pk3VnXr8TyMb2QwLs5JhGc9D:"
                                                     "QvERnbZTsPLKMhgXWcTyvBNrqhkda7C2pnWX804f3hYs5Nt2"))}},
         "HU-ACCESS-1",
         3599,
         "HU-REFRESH-1"},
        {"xert",
         P::Xert,
         "/oauth/token",
         "application/x-www-form-urlencoded",
         {"client_id", "client_secret", "grant_type", "redirect_uri", "code"},
         {"client_id", "client_secret", "grant_type", "redirect_uri", "refresh_token"},
         {},
         "XE-ACCESS-1",
         604800,
         "XE-REFRESH-1"},
    };
}

TEST(OAuthRequests, ExchangeAndRefreshOfEveryDownloadPlatform) {
    testsupport::LogCapture log;
    // One PKCE set is passed to every exchange. The athletica fixture checks its verifier against
    // the challenge sent below.
    const Pkce pkce = Pkce::create();
    for (const PlatformCase& c : platformCases()) {
        SCOPED_TRACE(c.dir);
        // A fresh fixture for each platform, so recorded requests never mix between cases.
        httpfake::Server server(httpfake::Server::Scheme::Http,
                                std::string(PEDALZON_TEST_DATA) + "/platforms/" + c.dir);
        ASSERT_TRUE(server.running()) << server.problem();
        const PlatformSettings settings = settingsFor(server);
        online::Http http;

        // A platform with PKCE answers only the challenge its sign-in page was given.
        if (std::string(c.dir) == "athletica") {
            http.get(server.address() + "/oauth/authorize?code_challenge_method=S256&code_challenge=" + pkce.challenge);
            // Clearing after the authorise call keeps that GET out of the counts below, which
            // expect token requests only.
            server.clearRequests();
        }
        const auto exchange = codeExchangeRequest(c.platform, settings, "ABC", &pkce);
        ASSERT_TRUE(exchange);
        const TokenResult got = requestTokens(http, c.platform, *exchange);
        EXPECT_EQ(got.response.status, 200);
        EXPECT_EQ(got.tokens.accessToken, c.access);
        EXPECT_EQ(got.tokens.expiresIn, c.expiresIn);
        EXPECT_EQ(got.tokens.refreshToken, c.refresh);

        const auto refresh = refreshRequest(c.platform, settings, "R-1", "anna@example.com");
        // A refresh request exists exactly when the case lists refresh fields; the other platforms
        // give an empty optional.
        EXPECT_EQ(refresh.has_value(), !c.refreshFields.empty());
        if (refresh) requestTokens(http, c.platform, *refresh);

        const auto sent = server.requests();
        // One request for the exchange, plus one when there is a refresh. Any extra request, such
        // as a retry, fails here.
        ASSERT_EQ(sent.size(), refresh ? 2u : 1u);
        const httpfake::Recorded& x = sent[0];
        EXPECT_EQ(x.method, "POST");
        EXPECT_EQ(x.path, c.tokenPath);
        // A prefix check, since multipart adds a boundary after the media type.
        EXPECT_EQ(x.header("Content-Type").rfind(c.bodyType, 0), 0u) << x.header("Content-Type");
        EXPECT_EQ(fieldNames(x), c.exchangeFields);
        for (const auto& [name, value] : c.exchangeHeaders) EXPECT_EQ(x.header(name), value) << name;
        // The todaysplan exchange carries its code in the query, which fieldValue does not read,
        // so only the name order covers it.
        if (c.platform != P::TodaysPlan) {
            EXPECT_EQ(fieldValue(x, "code"), "ABC");
        }
        if (refresh) {
            const httpfake::Recorded& r = sent[1];
            EXPECT_EQ(r.method, "POST");
            EXPECT_EQ(r.path, c.tokenPath);
            EXPECT_EQ(fieldNames(r), c.refreshFields);
        }
        if (c.platform == P::Athletica) {
            EXPECT_EQ(fieldValue(x, "code_verifier"), pkce.verifier);
            EXPECT_EQ(fieldValue(x, "client_id"), "31");
        }
        if (c.platform == P::Xert || c.platform == P::SpeedVille) {
            // These two platforms expect the redirect address with a trailing slash and the three
            // below without one; both are built from the fixture's address.
            EXPECT_EQ(fieldValue(x, "redirect_uri"), server.address() + "/pedalzon/login/");
        }
        if (c.platform == P::TwoPeak || c.platform == P::TrainerDay || c.platform == P::Humango) {
            EXPECT_EQ(fieldValue(x, "redirect_uri"), server.address() + "/pedalzon/login");
        }
    }
    // No token, code or secret of the fixture reached the log.
    const std::string text = log.text();
    for (const char* secret :
         {"TP-ACCESS-1", "TP-REFRESH-1", "HU-REFRESH-1", "SV-ID-1", "PU-ACCESS-1",
          "kqRTWm4pvLeXb73518hGtsoQzuN2vyMc6dPwFbHyeK", "QvERnbZTsPLKMhgXWcTyvBNrqhkda7C2"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    // The log still names the event it passed, so the absence checks above cannot be met by an
    // empty log.
    EXPECT_NE(text.find("passed Humango-Auto-Event"), std::string::npos);
}

TEST(OAuthRequests, ChangedSettingsAndAwkwardValuesArriveIntact) {
    httpfake::Server server(httpfake::Server::Scheme::Http,
                            std::string(PEDALZON_TEST_DATA) + "/platforms/todaysplan");
    ASSERT_TRUE(server.running());
    TConfigList config;
    // Configuration entries override the defaults. The host points at this fixture, and a secret
    // holding "&" and "=" tests the encoding.
    config.storeStringValue("TodaysPlanApiHost", server.address());
    config.storeStringValue("TodaysPlanClientSecret", "s3cr&t=x");
    config.storeStringValue("TrainingPeaksClientSecret", "changed-secret");
    config.storeStringValue("TrainingPeaksLoginHost", server.address() + "/");
    config.storeStringValue("RedirectSite", server.address() + "/pedalzon/login");
    const PlatformSettings settings = PlatformSettings::load(kDefaults, &config);
    online::Http http;
    httpfake::Route token;
    token.method = "POST";
    token.path = "/oauth/token";
    // This fixture serves the todaysplan folder, so a route for /oauth/token is added for the TP
    // exchange to land on.
    token.body = R"({"access_token":"Z"})";
    server.addRoute(token);

    requestTokens(http, P::TodaysPlan, *refreshRequest(P::TodaysPlan, settings, "x/y&z", "a+b@x.de"));
    requestTokens(http, P::TodaysPlan, *codeExchangeRequest(P::TodaysPlan, settings, "A%2FB"));
    requestTokens(http, P::TP, *codeExchangeRequest(P::TP, settings, "A%2FB"));

    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 3u);
    // Query values are encoded, so e-mail and token arrive as they are; the code goes on
    // as the address held it.
    const std::string refreshTarget = sent[0].target;
    EXPECT_NE(refreshTarget.find("username=a%2Bb%40x.de&refresh_token=x%2Fy%26z&"), std::string::npos)
        << refreshTarget;
    // In the query the secret is escaped, "&" as %26 and "=" as %3D, while the Api-Key-Secret
    // header carries it unescaped.
    EXPECT_NE(refreshTarget.find("client_secret=s3cr%26t%3Dx"), std::string::npos);
    EXPECT_EQ(sent[0].header("Api-Key"), "wq7zmt2hxc5vbn8pfy3kla6ged");
    EXPECT_EQ(sent[0].header("Api-Key-Secret"), "s3cr&t=x");
    // "A%2FB" is not escaped again to "A%252FB", so the server sees the code exactly as the
    // address held it.
    EXPECT_NE(sent[1].target.find("&code=A%2FB"), std::string::npos) << sent[1].target;
    // The Api-Key headers go with the refresh only; the exchange sends none.
    EXPECT_EQ(sent[1].header("Api-Key"), "");
    // The multipart exchange sends the code's true value once.
    EXPECT_EQ(fieldValue(sent[2], "code"), "A/B");
    // The changed secret and the redirect site from the configuration both reach the multipart
    // exchange.
    EXPECT_EQ(fieldValue(sent[2], "client_secret"), "changed-secret");
    EXPECT_EQ(fieldValue(sent[2], "redirect_uri"), server.address() + "/pedalzon/login");
}

TEST(OAuthRequests, ScrambledCredentialsAreUnscrambledForTheRequest) {
    PlatformSettings s = PlatformSettings::load(kDefaults, nullptr);
    // Not given: empty by default, so the request goes without (and the log says so).
    {
        testsupport::LogCapture log;
        // "Basic " with nothing after it, and an empty second field, show that an unset credential
        // is sent empty rather than stopping the request.
        EXPECT_EQ(refreshRequest(P::Tredict, s, "R")->header("Authorization"), "Basic ");
        EXPECT_EQ(codeExchangeRequest(P::Intervals, s, "C")->fields[1].value, "");
        const std::string text = log.text();
        EXPECT_NE(text.find("TredictRefreshCredential not set"), std::string::npos);
        EXPECT_NE(text.find("IntervalsClientSecret not set"), std::string::npos);
    }
    // Stored values are encrypted with per-setting keys, and building a request decrypts them.
    s.set("TredictRefreshCredential", Crypt::encrypt("dXNlcjpwYXNz", Crypt::kTredictCredentialKey));
    s.set("IntervalsClientSecret", Crypt::encrypt("intervals-secret", Crypt::kIntervalsSecretKey));
    EXPECT_EQ(refreshRequest(P::Tredict, s, "R")->header("Authorization"), "Basic dXNlcjpwYXNz");
    // The exchange keeps the fixed kTredictBasic header; only the refresh uses the stored
    // credential.
    EXPECT_EQ(codeExchangeRequest(P::Tredict, s, "C")->header("Authorization"), kTredictBasic);
    const auto intervals = codeExchangeRequest(P::Intervals, s, "C");
    ASSERT_EQ(intervals->fields.size(), 3u);
    EXPECT_EQ(intervals->fields[1].value, "intervals-secret");
}

TEST(OAuthRequests, AuthoriseAddressesAsThePlatformsWriteThem) {
    PlatformSettings s = PlatformSettings::load(kDefaults, nullptr);
    s.set("RedirectSite", "https://r.test/login");
    Pkce pkce;
    // Fixed state and challenge make the expected addresses exact. Only the athletica address
    // carries them, while several others carry a fixed state of their own.
    pkce.state = "st4te";
    pkce.challenge = "CHALLENGE";
    const std::map<P, std::string> expected = {
        {P::TP,
         "https://oauth.trainingpeaks.com/OAuth/Authorize?response_type=code&client_id=pedalzon&scope=meka:"
         "bqefx%77rlgwanlo:askt%59uvjprvka:odp%20athlete:profile&redirect_uri=https://r.test/login"},
        {P::TodaysPlan,
         "https://login.zone5.com/login?client_id=wq7zmt2hxc5vbn8pfy3kla6ged&response_type=code&"
         "scope=email+openid&redirect_uri=https://r.test/login"},
        {P::Tredict, "https://www.tredict.com/authorization/?client_id=GwT5nRq2VmKx8ZbLc4HyPd"},
        {P::Intervals,
         "https://www.intervals.com/oauth/authorize?client_id=11&redirect_uri=https://r.test/login/"
         "&scope=CALENDAR:READ,ACTIVITY:WRITE,SETTINGS:READ&state=intervalsAuth"},
        {P::SpeedVille,
         "https://login.speedville.com/Account/"
         "LoginForExternals?ReturnUrl=%2Fconnect%2Fauthorize%2Fcallback%3F"
         "client_id%3Dpedalzon%26redirect_uri%3Dhttps%253A%252F%252Fr.test%252Flogin%252F%26response_type%"
         "3Dcode%26"
         "scope%3Dopenid%20speedville_backend_api%20calendar%3Aread%20training_session%3Aread%20offline%"
         "5Faccess"},
        {P::PushingLimits,
         "https://www.pushinglimits.com/#/oauth/e9a4f1b7-6d3c-4a82-b5e0-1f7c9d2a6b38/%3Cauth%3E"},
        {P::TwoPeak,
         "https://api.2peak.com/oauth/authorize.php?client_id=pedalzon&redirect_uri=https://r.test/"
         "login&response_type=code&state=mystate"},
        {P::FinalSurge,
         "https://www.finalsurge.com/oauth/authorize?client-id=A7E51D09-4C2B-4F8A-9D3E-06B2C8F4A1D7&"
         "redirect-uri=https://r.test/login&state=mystate"},
        {P::TrainerDay,
         "https://www.trainerday.com/oauth/authorize/?client_id=Rm4TqWx9LbVn2KpYc7HsJd5FgZa8NwEu3CyXo6Ut"
         "&scope=calendar:read%20workout:read%20athlete:read&response_type=code&redirect_uri=https://"
         "r.test/login"},
        {P::Athletica,
         "https://www.athletica.com/oauth/authorize?client_id=31&redirect_uri=https://r.test/login&"
         "response_type=code&scope=workout-export%20api-user&state=st4te&code_challenge=CHALLENGE&"
         "code_challenge_method=S256"},
        {P::Humango,
         "https://api.humango.com/oauth/authorize?client_id=Pk3VnXr8TyMb2QwLs5JhGc9D&response_type=code&"
         "scope=READ&redirect_uri=https://r.test/login&state=mystate"},
        {P::Xert,
         "https://www.xert.com/oauth/login?client_id=Pedalzon&response_type=code&redirect_uri=https://"
         "r.test/login/"},
    };
    // Each address must match character for character, including which parts are percent-encoded
    // and which are left raw.
    for (const auto& [platform, url] : expected) EXPECT_EQ(authoriseUrl(platform, s, &pkce), url);
    // Athletica never logs in without its PKCE values; the upload-only platforms' logins are
    // not known.
    EXPECT_EQ(authoriseUrl(P::Athletica, s), "");
    // Without PKCE values the exchange throws HttpError rather than returning an empty optional.
    EXPECT_THROW(codeExchangeRequest(P::Athletica, s, "C"), online::HttpError);
    // For these platforms all three builders give an empty result.
    for (P p : {P::Strava, P::Runalyze, P::Suunto, P::Wahoo, P::Coros, P::MapMyTracks, P::Garmin}) {
        EXPECT_EQ(authoriseUrl(p, s), "");
        EXPECT_FALSE(codeExchangeRequest(p, s, "C"));
        EXPECT_FALSE(refreshRequest(p, s, "R"));
    }
}

TEST(OAuthRequests, EmptyRedirectSiteIsLogged) {
    PlatformSettings s = PlatformSettings::load(kDefaults, nullptr);
    EXPECT_EQ(s.redirectSite(), "http://127.0.0.1/pedalzon/login");
    EXPECT_EQ(s.stravaRedirectSite(), "http://127.0.0.1/pedalzon/strava");
    s.set("RedirectSite", "");
    testsupport::LogCapture log;
    EXPECT_EQ(s.redirectSite(), "");
    // An empty RedirectSite is returned as empty, and the read is logged.
    EXPECT_TRUE(log.contains("RedirectSite not set"));
}

TEST(OAuthRequests, PkceValuesOfALogin) {
    const Pkce a = Pkce::create();
    const Pkce b = Pkce::create();
    // state is 40 characters of digits and lowercase letters and verifier is 50 characters; the
    // challenge is derived from the verifier by core::pkceChallenge.
    EXPECT_EQ(a.state.size(), 40u);
    EXPECT_EQ(a.verifier.size(), 50u);
    EXPECT_EQ(a.challenge, core::pkceChallenge(a.verifier));
    EXPECT_EQ(a.state.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    // Two calls give different verifiers, so each login gets fresh values.
    EXPECT_NE(a.verifier, b.verifier);
}

TEST(OAuthRequests, PlatformsByName) {
    const std::map<std::string, P> names = {{"TrainingPeaks", P::TP},
                                            {"tp", P::TP},
                                            {"Today's Plan", P::TodaysPlan},
                                            {"todaysplan", P::TodaysPlan},
                                            {"2peak", P::TwoPeak},
                                            {"Final Surge", P::FinalSurge},
                                            {"XERT", P::Xert},
                                            {"Strava", P::Strava}};
    // Names match regardless of case, and display forms with spaces or an apostrophe are accepted
    // as well as short forms such as "tp". An unknown name gives an empty optional.
    for (const auto& [name, platform] : names) EXPECT_EQ(platformByName(name), platform) << name;
    EXPECT_FALSE(platformByName("Nowhere"));
    // capturePlatforms keeps a fixed order, with Strava first and Runalyze at index 6.
    EXPECT_EQ(capturePlatforms().front().platform, P::Strava);
    EXPECT_EQ(capturePlatforms()[6].platform, P::Runalyze);  // before Pushing Limits
    EXPECT_EQ(loginPlatform(P::Xert)->codeLog, nullptr);
}

}  // namespace
