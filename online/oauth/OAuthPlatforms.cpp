/*
 * Builds the OAuth login steps for the supported training platforms from one fixed table of
 * LoginPlatform entries. A platform is found by its enum or by a loosely matched name. The entry's
 * prefix selects the ClientId and ClientSecret settings, and per-platform switches then build the
 * browser authorise address, the request that trades the captured code for tokens, and the refresh
 * request. requestTokens sends such a request, and scanTokenAnswer pulls tokens from the answer by
 * plain text search rather than a JSON parser. For Athletica the same Pkce object must reach
 * authoriseUrl and codeExchangeRequest, because the challenge sent first is derived from the
 * verifier sent later.
 */
#include "online/oauth/OAuthPlatforms.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "core/Codecs.h"
#include "core/Crypt.h"
#include "core/MyLog.h"
#include "core/StringUtilsIds.h"
#include "model/GPX.h"
#include "online/LogMask.h"

namespace online::oauth {

namespace {

using P = ETokenPlatform;

// Appended after each platform's log-in sentence; this tail names uploads and downloads, while the
// next one names only downloads.
constexpr const char* kLoginAllowed =
    " in Pedalzon-Browser-Dialog once and confirm that Pedalzon is allowed to|- upload training results|- "
    "download "
    "workouts";
constexpr const char* kLoginDownloads =
    " in Pedalzon-Browser-Dialog once and confirm that Pedalzon is allowed to|- "
    "download workouts";

// The login texts are built once from their parts.
struct Texts {
    // Each member joins a platform sentence with one of the two tails, and makeTable keeps only
    // c_str() pointers into these strings.
    std::string todaysPlan = std::string("you have to log in to Today´s Plan (Zone5)") + kLoginAllowed;
    std::string tredict = std::string("you have to log in to Tredict") + kLoginAllowed;
    std::string intervals = std::string("you have to log in to Intervals") + kLoginAllowed;
    std::string speedVille = std::string("you have to log in to SpeedVille") + kLoginAllowed;
    std::string pushingLimits = std::string("you have to log in to Pushing Limits") + kLoginAllowed;
    std::string twoPeak = std::string("you have to log in to 2Peak") + kLoginAllowed;
    std::string finalSurge = std::string("you have to log in to Final Surge") + kLoginAllowed;
    std::string trainerDay = std::string("you have to log in to TrainerDay") + kLoginAllowed;
    std::string athletica = std::string("you have to log in to Athletica") + kLoginDownloads;
    std::string humango = std::string("you have to log in to Humango") + kLoginDownloads;
    std::string xert = std::string("you have to log in to Xert") + kLoginDownloads;
};
const Texts& texts() {
    // A function-local static, so the strings are built once and live until the program ends; this
    // keeps the c_str() pointers held in the table valid.
    static const Texts t;
    return t;
}

// Eighteen entries in a fixed order, and lookups scan them front to back and return the first
// match. Xert alone has nullptr for the Allow-write text, and several entries carry empty texts
// and 0 where the others have a number.
std::array<LoginPlatform, 18> makeTable() {
    const Texts& t = texts();
    return {{
        {P::Strava, "Strava", "Strava", "Wait for Strava: ", "Allow write to Strava with code ", false, false,
         0, "", "", nullptr},
        {P::TP, "TrainingPeaks", "TrainingPeaks",
         "Wait for TrainingPeaks: ", "Allow write to TrainingPeaks with code ", true, true, 2168,
         "you have to log in to TrainingPeaks in Pedalzon-Browser-Dialog once and confirm that Pedalzon is "
         "allowed "
         "to upload data.",
         "get new trainingpeaks refresh token", "get new trainingpeaks bearer"},
        {P::TodaysPlan, "Today's Plan", "TodaysPlan",
         "Wait for TodaysPlan: ", "Allow write to Today´s Plan with code ", true, true, 2220,
         t.todaysPlan.c_str(), "get new todaysplan refresh token", "get new todaysplan bearer"},
        {P::Tredict, "Tredict", "Tredict", "Wait for Tredict: ", "Allow write to Tredict with code ", true,
         true, 2242, t.tredict.c_str(), "get new tredict refresh token", "get new tredict bearer"},
        {P::Intervals, "Intervals", "Intervals",
         "Wait for Intervals: ", "Allow write to Intervals with code ", true, true, 2296, t.intervals.c_str(),
         "get new Intervals bearer", nullptr},
        {P::SpeedVille, "SpeedVille", "SpeedVille",
         "Wait for SpeedVille: ", "Allow write to SpeedVille with code ", true, true, 2370,
         t.speedVille.c_str(), "get new SpeedVille refreshToken", "get new speedVille bearer"},
        {P::Runalyze, "Runalyze", "Runalyze", "Wait for Runalyze: ", "Allow write to Runalyze with code ",
         false, false, 0, "", "", nullptr},
        {P::PushingLimits, "Pushing Limits", "PushingLimits",
         "Wait for PushingLimits: ", "Allow write to PushingLimits with code ", true, true, 2534,
         t.pushingLimits.c_str(), "get new PushingLimits refreshToken", "get new PushingLimits bearer"},
        {P::TwoPeak, "2Peak", "2Peak", "Wait for 2Peak: ", "Allow write to 2Peak with code ", true, true,
         2591, t.twoPeak.c_str(), "get new 2Peak refresh token", "get new 2Peak bearer"},
        {P::Suunto, "Suunto", "Suunto", "Wait for Suunto: ", "Allow write to Suunto with code ", false, false,
         0, "", "", nullptr},
        {P::FinalSurge, "Final Surge", "FinalSurge",
         "Wait for FinalSurge: ", "Allow write to FinalSurge with code ", true, true, 2609,
         t.finalSurge.c_str(), "get new FinalSurge refresh token", nullptr},
        {P::TrainerDay, "TrainerDay", "TrainerDay",
         "Wait for TrainerDay: ", "Allow write to TrainerDay with code ", true, true, 2622,
         t.trainerDay.c_str(), "get new TrainerDay refresh token", "get new TrainerDay bearer"},
        {P::Athletica, "Athletica", "Athletica",
         "Wait for Athletica: ", "Allow write to Athletica with code ", true, true, 2632, t.athletica.c_str(),
         "get new Athletica refresh token", "get new Athletica bearer"},
        {P::Wahoo, "Wahoo", "Wahoo", "Wait for Wahoo: ", "Allow write to Wahoo with code ", false, false, 0,
         "", "", nullptr},
        {P::Coros, "COROS", "Coros", "Wait for Coros: ", "Allow write to Coros with code ", false, false, 0,
         "", "", nullptr},
        {P::Humango, "Humango", "Humango", "Wait for Humango: ", "Allow write to Humango with code ", true,
         true, 2667, t.humango.c_str(), "get new Humango refresh token with ", "get new Humango bearer"},
        {P::Xert, "Xert", "Xert", "Wait for Xert: ", nullptr, true, true, 2677, t.xert.c_str(),
         "get new Xert refresh token", "get new Xert bearer"},
        {P::MapMyTracks, "MapMyTracks", "MapMyTracks",
         "Wait for MapMyTracks: ", "Allow write to MapMyTracks with code ", false, false, 0, "", "", nullptr},
    }};
}

std::string lower(std::string text) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127, such as those in
    // Today´s.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string without(std::string text, char drop) {
    // Drops every occurrence of drop; used together with lower to build the name keys compared in
    // platformByName.
    std::string out;
    for (char c : text)
        if (c != drop) out += c;
    return out;
}

HttpRequest formPost(const std::string& url, std::vector<FormField> fields) {
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    // Headers are set whole here, so a caller that reassigns headers must repeat the Content-Type,
    // as both Tredict cases do.
    r.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    r.bodyKind = HttpRequest::Body::UrlEncoded;
    r.fields = std::move(fields);
    return r;
}

HttpRequest multipartPost(const std::string& url, const std::vector<FormField>& fields) {
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.headers = {{"Accept-Charset", "utf-8"}};
    r.bodyKind = HttpRequest::Body::Multipart;
    // Each field becomes one part holding only a name and a value; this request sets no
    // Content-Type header of its own.
    for (const FormField& f : fields) r.parts.push_back({f.name, f.value, {}, {}});
    return r;
}

// Query text of name/value pairs: values encoded, except those marked raw.
std::string query(const std::vector<std::pair<std::string, std::string>>& pairs,
                  const std::string& rawName = {}) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        if (!out.empty()) out += '&';
        // Only the pair whose name equals rawName goes in unencoded, so a value that already is
        // query text, such as a code holding %2F, is not encoded a second time; with the default
        // empty rawName every value is encoded unless a pair's name is empty.
        out += name + "=" + (name == rawName ? value : core::percentEncode(value));
    }
    return out;
}

// A code as the capture took it from an address: percent escapes undone, so the transport
// encodes the true value once.
std::string decodedCode(const std::string& code) { return core::percentDecode(code); }

std::string tredictRefreshCredential(const PlatformSettings& s) {
    // An empty setting skips decryption, and an empty result is only logged, so the call still
    // returns the word Basic followed by a space.
    const std::string stored = s.value("TredictRefreshCredential");
    const std::string plain =
        stored.empty() ? std::string() : Crypt::decrypt(stored, Crypt::kTredictCredentialKey);
    if (plain.empty()) mlog::info("TredictRefreshCredential not set");
    return "Basic " + plain;
}

std::string intervalsSecret(const PlatformSettings& s) {
    // For Intervals the ClientSecret setting is kept encrypted, so codeExchangeRequest sends this
    // decrypted value instead of the stored text; an empty result is only logged.
    const std::string stored = s.value("IntervalsClientSecret");
    const std::string plain =
        stored.empty() ? std::string() : Crypt::decrypt(stored, Crypt::kIntervalsSecretKey);
    if (plain.empty()) mlog::info("IntervalsClientSecret not set");
    return plain;
}

std::string speedVilleCallback(const PlatformSettings& s, const std::string& redirect) {
    // Returns the ReturnUrl value already in encoded form: the literal parts are written encoded
    // once, while the client id and the redirect are encoded twice, because they sit inside the
    // query of that encoded callback address.
    return "%2Fconnect%2Fauthorize%2Fcallback%3Fclient_id%3D" +
           core::percentEncode(core::percentEncode(s.value("SpeedVilleClientId"))) + "%26redirect_uri%3D" +
           core::percentEncode(core::percentEncode(redirect)) +
           "%26response_type%3Dcode%26scope%3Dopenid%20speedville_backend_api%20calendar%3Aread%20training_"
           "session%3Aread%20offline%5Faccess";
}

std::optional<std::int64_t> wholeNumber(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string digits;
    // Spaces and quotes are stripped first, so 3600, " 3600" and "3600" all give 3600; an empty or
    // missing text gives nullopt.
    for (char c : *text)
        if (c != ' ' && c != '"') digits += c;
    if (digits.empty()) return std::nullopt;
    char* end = nullptr;
    const long long v = std::strtoll(digits.c_str(), &end, 10);
    // strtoll must consume every remaining character, so 3600.5 gives nullopt; a leading sign is
    // accepted, so -5 gives -5.
    if (end == digits.c_str() || *end != 0) return std::nullopt;
    return static_cast<std::int64_t>(v);
}

// ISO 8601 date-time -> local time.
std::optional<TDateTime> isoToLocal(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    TDateTime utc = 0;
    // A text that does not parse as a date gives nullopt rather than an error.
    if (!TGPXReader::parseUtcTime(*text, utc)) return std::nullopt;
    return core::unixToLocalDateTime((utc - 25569.0) * 86400.0);
}

}  // namespace

const std::array<LoginPlatform, 18>& capturePlatforms() {
    // Initialised on the first call, which C++ makes thread-safe; that call also runs texts(), so
    // both statics are built together.
    static const std::array<LoginPlatform, 18> table = makeTable();
    return table;
}

// Returns a pointer into the static table that stays valid for the program's life, or nullptr when
// the platform has no entry.
const LoginPlatform* loginPlatform(ETokenPlatform platform) {
    for (const LoginPlatform& p : capturePlatforms())
        if (p.platform == platform) return &p;
    return nullptr;
}

std::optional<ETokenPlatform> platformByName(const std::string& name) {
    // Case, spaces and apostrophes are ignored, so Today's Plan becomes todaysplan, which also
    // matches the lowered prefix TodaysPlan. The prefix and the stem are only lowered, not
    // stripped.
    const std::string wanted = without(without(lower(name), ' '), '\'');
    for (const LoginPlatform& p : capturePlatforms()) {
        if (wanted == lower(p.prefix) || wanted == without(without(lower(p.name), ' '), '\'') ||
            wanted == lower(platformTokenInfo(p.platform).stem))
            return p.platform;
    }
    return std::nullopt;
}

Pkce Pkce::create() {
    Pkce p;
    // The Pkce object must be kept until the code exchange: the challenge sent by authoriseUrl is
    // derived from this verifier, and codeExchangeRequest sends the verifier itself.
    p.state = TStringUtils::getRandomString(40);
    p.verifier = TStringUtils::getRandomCodeVerifier(50);
    p.challenge = core::pkceChallenge(p.verifier);
    return p;
}

std::string authoriseUrl(ETokenPlatform platform, const PlatformSettings& s, const Pkce* pkce) {
    const LoginPlatform* info = loginPlatform(platform);
    // Unknown or unspecified platforms, and any platform without a case below, get an empty
    // address.
    if (!info || !info->specified) return {};
    const std::string redirect = s.redirectSite();
    const std::string pre = info->prefix;
    // Only the client id is encoded here; the redirect site goes in exactly as redirectSite()
    // returns it.
    const std::string id = core::percentEncode(s.value(pre + "ClientId"));
    switch (platform) {
        case P::TP:
            return s.host("TrainingPeaksLoginHost") + "/OAuth/Authorize?response_type=code&client_id=" + id +
                   "&scope=meka:bqefx%77rlgwanlo:askt%59uvjprvka:odp%20athlete:profile&redirect_uri=" +
                   redirect;
        case P::TodaysPlan:
            return s.host("TodaysPlanLoginHost") + "/login?client_id=" + id +
                   "&response_type=code&scope=email+openid&redirect_uri=" + redirect;
        case P::Tredict:
            return s.host("TredictHost") + "/authorization/?client_id=" + id;
        case P::Intervals:
            // Intervals, SpeedVille and Xert add a slash after the redirect site. SpeedVille and
            // Xert send the same slashed form as redirect_uri in the code exchange, so both places
            // must change together.
            return s.host("IntervalsHost") + "/oauth/authorize?client_id=" + id +
                   "&redirect_uri=" + redirect +
                   "/&scope=CALENDAR:READ,ACTIVITY:WRITE,SETTINGS:READ&state=intervalsAuth";
        case P::SpeedVille:
            return s.host("SpeedVilleLoginHost") +
                   "/Account/LoginForExternals?ReturnUrl=" + speedVilleCallback(s, redirect + "/");
        case P::PushingLimits:
            return s.host("PushingLimitsHost") + "/#/oauth/" + id + "/%3Cauth%3E";
        case P::TwoPeak:
            return s.host("2PeakHost") + "/oauth/authorize.php?client_id=" + id +
                   "&redirect_uri=" + redirect + "&response_type=code&state=mystate";
        case P::FinalSurge:
            return s.host("FinalSurgeHost") + "/oauth/authorize?client-id=" + id +
                   "&redirect-uri=" + redirect + "&state=mystate";
        case P::TrainerDay:
            return s.host("TrainerDayWebHost") + "/oauth/authorize/?client_id=" + id +
                   "&scope=calendar:read%20workout:read%20athlete:read&response_type=code&redirect_uri=" +
                   redirect;
        case P::Athletica: {
            // Without a Pkce the Athletica address is empty, whereas codeExchangeRequest throws in
            // the same case.
            if (!pkce) return {};
            return s.host("AthleticaHost") + "/oauth/authorize?client_id=" + id +
                   "&redirect_uri=" + redirect +
                   "&response_type=code&scope=workout-export%20api-user&state=" + pkce->state +
                   "&code_challenge=" + pkce->challenge + "&code_challenge_method=S256";
        }
        case P::Humango:
            return s.host("HumangoHost") + "/oauth/authorize?client_id=" + id +
                   "&response_type=code&scope=READ&redirect_uri=" + redirect + "&state=mystate";
        case P::Xert:
            return s.host("XertHost") + "/oauth/login?client_id=" + id +
                   "&response_type=code&redirect_uri=" + redirect + "/";
        default:
            return {};
    }
}

std::optional<HttpRequest> codeExchangeRequest(ETokenPlatform platform, const PlatformSettings& s,
                                               const std::string& code, const Pkce* pkce) {
    // The table gates the platforms here just as in authoriseUrl. Every case sends the
    // percent-decoded code, except Today's Plan, which puts the captured text into its query as it
    // is.
    const LoginPlatform* info = loginPlatform(platform);
    if (!info || !info->specified) return std::nullopt;
    const std::string pre = info->prefix;
    const std::string id = s.value(pre + "ClientId");
    const std::string secret = s.value(pre + "ClientSecret");
    const std::string plainCode = decodedCode(code);
    switch (platform) {
        case P::TP:
            return multipartPost(s.host("TrainingPeaksLoginHost") + "/oauth/token",
                                 {{"client_id", id},
                                  {"grant_type", "authorization_code"},
                                  {"code", plainCode},
                                  {"redirect_uri", s.redirectSite()},
                                  {"client_secret", secret}});
        case P::TodaysPlan: {
            // Today's Plan takes every parameter in the address query; the request sets a Raw body
            // kind but no fields.
            HttpRequest r;
            r.method = "POST";
            // The code goes on as the capture took it: it already is query text.
            r.url = s.host("TodaysPlanApiHost") + "/rest/oauth/access_token?" +
                    query({{"grant_type", "authorization_code"},
                           {"client_id", id},
                           {"client_secret", secret},
                           {"redirect_uri", s.redirectSite()},
                           {"code", code}},
                          "code");
            r.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"tp-nodecorate", "true"}};
            r.bodyKind = HttpRequest::Body::Raw;
            return r;
        }
        case P::Tredict: {
            HttpRequest r =
                formPost(s.host("TredictHost") + "/user/oauth/v2/token/" + s.value("TredictTokenPath"),
                         {{"grant_type", "authorization_code"}, {"code", plainCode}});
            // Setting headers replaces the ones formPost set, so the Content-Type is repeated. The
            // exchange sends the TredictCredential setting as stored, while refresh uses the
            // decrypted TredictRefreshCredential.
            r.headers = {{"Authorization", s.value("TredictCredential")},
                         {"Content-Type", "application/x-www-form-urlencoded"},
                         {"Accept", "application/json;charset=UTF-8"}};
            return r;
        }
        case P::Intervals:
            // Intervals gets no grant_type and no redirect_uri, and its secret comes from
            // intervalsSecret rather than straight from the setting.
            return formPost(s.host("IntervalsHost") + "/api/oauth/token",
                            {{"client_id", id}, {"client_secret", intervalsSecret(s)}, {"code", plainCode}});
        case P::SpeedVille:
            return formPost(s.host("SpeedVilleLoginHost") + "/connect/token",
                            {{"client_id", id},
                             {"client_secret", secret},
                             {"grant_type", "authorization_code"},
                             {"scopes", "openid offline_access calendar:read training_session:read"},
                             {"code", plainCode},
                             {"redirect_uri", s.redirectSite() + "/"}});
        case P::PushingLimits:
            return formPost(s.host("PushingLimitsHost") + "/api/oauth/token",
                            {{"grant_type", "authorization_code"},
                             {"code", plainCode},
                             {"redirect_uri", s.redirectSite()},
                             {"client_id", id},
                             {"client_secret", secret}});
        case P::TwoPeak:
            return formPost(s.host("2PeakHost") + "/oauth/token.php", {{"grant_type", "authorization_code"},
                                                                       {"code", plainCode},
                                                                       {"redirect_uri", s.redirectSite()},
                                                                       {"client_id", id},
                                                                       {"client_secret", secret}});
        case P::FinalSurge:
            // Final Surge uses hyphens in its parameter names, matching the client-id and
            // redirect-uri of its authorise address.
            return formPost(s.host("FinalSurgeHost") + "/oauth/token",
                            {{"client-id", id}, {"client-secret", secret}, {"code", plainCode}});
        case P::TrainerDay:
            return formPost(s.host("TrainerDayWebHost") + "/oauth/token",
                            {{"grant_type", "authorization_code"},
                             {"client_id", id},
                             {"client_secret", secret},
                             {"code", plainCode},
                             {"redirect_uri", s.redirectSite()}});
        case P::Athletica:
            // Athletica sends no client secret. The verifier from the Pkce that built the
            // authorise address takes its place, and a missing or empty verifier throws.
            if (!pkce || pkce->verifier.empty()) throw HttpError("No code verifier of an Athletica login");
            return formPost(s.host("AthleticaHost") + "/oauth/token", {{"grant_type", "authorization_code"},
                                                                       {"client_id", id},
                                                                       {"redirect_uri", s.redirectSite()},
                                                                       {"code_verifier", pkce->verifier},
                                                                       {"code", plainCode}});
        case P::Humango: {
            HttpRequest r =
                formPost(s.host("HumangoHost") + "/oauth/token", {{"grant_type", "authorization_code"},
                                                                  {"scope", "READ"},
                                                                  {"code", plainCode},
                                                                  {"redirect_uri", s.redirectSite()}});
            // Humango carries the client id and secret as basic credentials instead of form
            // fields, and requestTokens logs a line when it sees them.
            r.basicAuth = std::make_pair(id, secret);
            return r;
        }
        case P::Xert:
            return formPost(s.host("XertHost") + "/oauth/token", {{"client_id", id},
                                                                  {"client_secret", secret},
                                                                  {"grant_type", "authorization_code"},
                                                                  {"redirect_uri", s.redirectSite() + "/"},
                                                                  {"code", plainCode}});
        default:
            return std::nullopt;
    }
}

std::optional<HttpRequest> refreshRequest(ETokenPlatform platform, const PlatformSettings& s,
                                          const std::string& refreshToken, const std::string& email) {
    const LoginPlatform* info = loginPlatform(platform);
    // Besides the table checks, the entry needs refreshLog set. Intervals and Final Surge have no
    // case below, so they get nullopt as well.
    if (!info || !info->specified || !info->refreshLog) return std::nullopt;
    const std::string pre = info->prefix;
    const std::string id = s.value(pre + "ClientId");
    const std::string secret = s.value(pre + "ClientSecret");
    switch (platform) {
        case P::TP:
            return multipartPost(s.host("TrainingPeaksLoginHost") + "/oauth/token",
                                 {{"client_id", id},
                                  {"client_secret", secret},
                                  {"grant_type", "refresh_token"},
                                  {"refresh_token", refreshToken}});
        case P::TodaysPlan: {
            HttpRequest r;
            r.method = "POST";
            // Unlike the exchange, no pair is raw here, so every value, the refresh token
            // included, is encoded; email is used only by this case.
            r.url = s.host("TodaysPlanApiHost") + "/rest/oauth/access_token?" +
                    query({{"username", email},
                           {"refresh_token", refreshToken},
                           {"grant_type", "refresh_token"},
                           {"client_id", id},
                           {"client_secret", secret}});
            // The client id and secret go both into the query and into the Api-Key headers.
            r.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                         {"tp-nodecorate", "true"},
                         {"Api-Key", id},
                         {"Api-Key-Secret", secret}};
            r.bodyKind = HttpRequest::Body::Raw;
            return r;
        }
        case P::Tredict: {
            HttpRequest r =
                formPost(s.host("TredictHost") + "/user/oauth/v2/token/" + s.value("TredictTokenPath"),
                         {{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}});
            // Refresh authenticates with Basic plus the decrypted TredictRefreshCredential, which
            // is just Basic and a space when the setting is empty.
            r.headers = {{"Authorization", tredictRefreshCredential(s)},
                         {"Content-Type", "application/x-www-form-urlencoded"},
                         {"Accept", "application/json;charset=UTF-8"}};
            return r;
        }
        case P::SpeedVille:
            return formPost(s.host("SpeedVilleLoginHost") + "/connect/token",
                            {{"client_id", id},
                             {"client_secret", secret},
                             {"grant_type", "refresh_token"},
                             {"refresh_token", refreshToken}});
        case P::PushingLimits:
            return formPost(s.host("PushingLimitsHost") + "/api/oauth/token",
                            {{"grant_type", "refresh_token"},
                             {"refresh_token", refreshToken},
                             {"client_id", id},
                             {"client_secret", secret}});
        case P::TwoPeak:
            // 2Peak sends redirect_uri on refresh too; among the other refreshes, only Humango and
            // Xert do the same.
            return formPost(s.host("2PeakHost") + "/oauth/token.php", {{"grant_type", "refresh_token"},
                                                                       {"refresh_token", refreshToken},
                                                                       {"redirect_uri", s.redirectSite()},
                                                                       {"client_id", id},
                                                                       {"client_secret", secret}});
        case P::TrainerDay:
            return formPost(s.host("TrainerDayWebHost") + "/oauth/token", {{"grant_type", "refresh_token"},
                                                                           {"refresh_token", refreshToken},
                                                                           {"client_id", id},
                                                                           {"client_secret", secret}});
        case P::Athletica:
            // Athletica refreshes with the client id alone, sending no secret and no verifier.
            return formPost(
                s.host("AthleticaHost") + "/oauth/token",
                {{"grant_type", "refresh_token"}, {"client_id", id}, {"refresh_token", refreshToken}});
        case P::Humango: {
            HttpRequest r =
                formPost(s.host("HumangoHost") + "/oauth/token", {{"grant_type", "refresh_token"},
                                                                  {"refresh_token", refreshToken},
                                                                  {"scope", "READ"},
                                                                  {"redirect_uri", s.redirectSite()}});
            r.basicAuth = std::make_pair(id, secret);
            return r;
        }
        case P::Xert:
            // The slashed redirect matches the one Xert received in authoriseUrl and in the code
            // exchange.
            return formPost(s.host("XertHost") + "/oauth/token", {{"client_id", id},
                                                                  {"client_secret", secret},
                                                                  {"grant_type", "refresh_token"},
                                                                  {"redirect_uri", s.redirectSite() + "/"},
                                                                  {"refresh_token", refreshToken}});
        default:
            return std::nullopt;
    }
}

std::optional<std::string> scanText(const std::string& text, const std::string& key) {
    const std::string marker = "\"" + key + "\":\"";
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t start = at + marker.size();
    // Needs the exact form "key":" with no space after the colon, finds the first such key
    // anywhere in the text, nested keys included, and ends the value at the next quote. Example:
    // {"access_token":"abc","x":1} gives abc.
    const std::size_t end = text.find('"', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::optional<std::string> scanNumber(const std::string& text, const std::string& key) {
    const std::string marker = "\"" + key + "\":";
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t start = at + marker.size();
    // Returns the raw text up to the next comma or closing brace, untrimmed, so "expires_in":
    // 3600, gives " 3600", which wholeNumber then cleans.
    const std::size_t end = text.find_first_of(",}", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TokenAnswer scanTokenAnswer(ETokenPlatform platform, const std::string& answer) {
    TokenAnswer t;
    switch (platform) {
        case P::PushingLimits:
            // Pushing Limits is read with camel-case keys, and its absolute expiry time is
            // converted to local time instead of reading expires_in.
            t.accessToken = scanText(answer, "accessToken").value_or("");
            t.expiresAt = isoToLocal(scanText(answer, "accessTokenExpiresAt"));
            t.refreshToken = scanText(answer, "refreshToken");
            return t;
        case P::FinalSurge: {
            // This marker expects a space after the colon, so scanText cannot be used here; only
            // the access token is read.
            const std::string marker = "\"access_token\": \"";
            const std::size_t at = answer.find(marker);
            if (at != std::string::npos) {
                const std::size_t start = at + marker.size();
                const std::size_t end = answer.find('"', start);
                t.accessToken =
                    answer.substr(start, end == std::string::npos ? std::string::npos : end - start);
            }
            return t;
        }
        case P::Intervals:
            t.accessToken = scanText(answer, "access_token").value_or("");
            // The athlete id is the first "id" text value found anywhere in the answer.
            t.athleteId = scanText(answer, "id");
            return t;
        default:
            break;
    }
    std::string text = answer;
    if (platform == P::Humango) {
        // Removes the space after each quote-colon pair so that the generic markers match; for
        // example, "expires_in": 3600 becomes "expires_in":3600.
        for (std::size_t at = text.find("\": "); at != std::string::npos; at = text.find("\": ", at + 1))
            text.erase(at + 2, 1);
    }
    // Missing keys leave an empty access token, and a nullopt expiry or refresh token; an
    // expires_in that is not a whole number also gives nullopt.
    t.accessToken = scanText(text, "access_token").value_or("");
    t.expiresIn = wholeNumber(scanNumber(text, "expires_in"));
    t.refreshToken = scanText(text, "refresh_token");
    return t;
}

TokenResult requestTokens(const Http& http, ETokenPlatform platform, const HttpRequest& request) {
    // Both Humango requests set basicAuth, so this line is logged for the code exchange and for a
    // refresh alike.
    if (platform == P::Humango && request.basicAuth) mlog::info("passed Humango-Auto-Event");
    TokenResult result;
    // The body is scanned whatever the status, so a failed answer gives empty tokens rather than
    // an error, and callers must check response.status. The logged body passes through maskSecrets
    // first.
    result.response = http.send(request);
    mlog::info("Response: " + std::to_string(result.response.status) + " " + result.response.statusText +
               ": " + maskSecrets(result.response.body));
    result.tokens = scanTokenAnswer(platform, result.response.body);
    return result;
}

}  // namespace online::oauth
