// Platform tokens in the cloud: one row per verified rider e-mail, one column per platform,
// each value "refresh|bearer|expiry[|further id]" with the secrets scrambled.

#include <cstdio>
#include <string>
#include <vector>

#include "core/Crypt.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/cloud/CloudStorePart.h"
#include "mainform/shell/PedalzonF.h"
#include "model/PlatformTokens.h"
#include "model/Rider.h"

namespace oc = online::cloud;

namespace {

// The columns, in the order the row is written.
const std::vector<std::string>& tokenColumns() {
    // The order here is the order of the "column=value" lines after the e-mail line in each row
    // that writePlatformTokens builds, and both the write and the read walk it. A name missing
    // from infoOf's table is skipped on both sides.
    static const std::vector<std::string> c = {"Strava",     "TrainingPeaks", "Garmin",   "Polar",      "Tredict",
                                               "Intervals",  "SpeedVille",    "PushingLimits", "Runalyze", "2Peak",
                                               "Suunto",     "FinalSurge",    "Athletica", "TrainerDay", "Wahoo",
                                               "Coros",      "Humango",       "Xert",     "MapMyTracks"};
    return c;
}

// Maps a column name to its platform's entry in two linear passes: first name to ETokenPlatform,
// then platform to the matching entry of platformTokenTable(). An unlisted name, or a platform
// with no entry in the table, gives nullptr, and the callers then skip that column.
const TPlatformTokenInfo* infoOf(const std::string& column) {
    using P = ETokenPlatform;
    static const std::vector<std::pair<std::string, P>> platforms = {
        {"Strava", P::Strava},         {"TrainingPeaks", P::TP},      {"Garmin", P::Garmin},
        {"Polar", P::Polar},           {"Tredict", P::Tredict},       {"Intervals", P::Intervals},
        {"SpeedVille", P::SpeedVille}, {"PushingLimits", P::PushingLimits}, {"Runalyze", P::Runalyze},
        {"2Peak", P::TwoPeak},         {"Suunto", P::Suunto},         {"FinalSurge", P::FinalSurge},
        {"Athletica", P::Athletica},   {"TrainerDay", P::TrainerDay}, {"Wahoo", P::Wahoo},
        {"Coros", P::Coros},           {"Humango", P::Humango},       {"Xert", P::Xert},
        {"MapMyTracks", P::MapMyTracks}};
    for (const auto& [name, platform] : platforms)
        if (name == column)
            for (const TPlatformTokenInfo& i : platformTokenTable())
                if (i.platform == platform) return &i;
    return nullptr;
}

// Only these three columns get the fourth "|"-separated part when written. The read side checks
// the same names before it applies that part.
bool hasFourthPart(const std::string& column) {
    return column == "Intervals" || column == "Athletica" || column == "Coros";
}

// Writes the expiry with a fixed pattern of six numeric fields, so expiryOf can read it back with
// sscanf.
std::string expiryText(TDateTime t) {
    TFormatSettings fs;
    return core::formatDateTime("yyyy-mm-dd hh:nn:ss", t, fs);
}

// Reads the text that expiryText writes. Empty text, "null", fewer than six numbers, or fields
// that don't encode a valid date and time all give 0, and the reader then doesn't apply the
// bearer.
TDateTime expiryOf(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (text.empty() || text == "null") return 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return 0;
    TDateTime out = 0;
    core::DateTimeParts p{};
    p.year = y;
    p.month = mo;
    p.day = d;
    p.hour = h;
    p.minute = mi;
    p.second = s;
    return core::tryEncodeDateTime(p, out) ? out : 0;
}

// Splits at every separator and keeps empty pieces. For example, "a||b" gives {"a","","b"}, ""
// gives {""}, and a trailing separator gives an empty last piece, so the result is never empty.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

}  // namespace

// Walks the rider list in order and keeps a rider only when its e-mail equals its decrypted
// verified e-mail. The first rider with a given e-mail wins and later ones are skipped. A missing
// list, null entries and riders without an e-mail give nothing.
std::vector<TRider*> CloudStorePart::tokenRiders(bool lowerCase) const {
    std::vector<TRider*> out;
    std::vector<std::string> taken;
    if (!form.riderList) return out;
    for (int i = 0; i < form.riderList->count(); ++i) {
        TRider* r = form.riderList->items(i);
        if (!r || r->email.empty()) continue;
        std::string email = r->email, verified = Crypt::decrypt(r->verifiedEmail, Crypt::kTokenKey);
        if (lowerCase) {
            for (char& c : email) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (char& c : verified) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // taken holds the compared form, so with lowerCase "A@x" and "a@x" count as one e-mail and
        // only the first of those riders is kept.
        if (email != verified || std::find(taken.begin(), taken.end(), email) != taken.end()) continue;
        taken.push_back(email);
        out.push_back(r);
    }
    return out;
}

// Queues one line list per token rider in platformTokenList and builds an OR filter on their
// scrambled e-mails, then queries the token table. The WRITE_TOKEN query answer stores the found
// rows and starts writePlatformTokensAfterRead, which sends the queue one row per answer.
void CloudStorePart::writePlatformTokens() {
    TMyCloudHelper& h = *myCloudHelper;
    platformTokenList.clear();
    h.csZivoderDSFilter.clear();
    for (TRider* r : tokenRiders(false)) {
        h.csZivoderDSFilter.push_back({"email", r->verifiedEmail, oc::CloudCondition::coEqual, oc::CloudLogical::loOr});
        std::vector<std::string> lines{"email=" + r->verifiedEmail};
        for (const std::string& column : tokenColumns()) {
            const TPlatformTokenInfo* info = infoOf(column);
            if (!info) continue;
            // A snapshot is taken for each column, and the refresh token, lifetime and extra id
            // are read from it through the info's member pointers.
            TPlatformTokenBlock block = r->tokenSnapshot();
            const std::string bearer = r->getPlatformBearer(info->platform);
            // A column with refresh R, bearer B and lifetime T gives enc(R)|enc(B)|expiryText(T).
            // For Intervals, Athletica and Coros a fourth part, enc(extra), follows.
            std::string value = Crypt::encrypt(block.*(info->refreshToken), Crypt::kTokenKey) + "|" +
                                Crypt::encrypt(bearer, Crypt::kTokenKey) + "|" + expiryText(block.*(info->lifetime));
            if (hasFourthPart(column)) {
                const std::string extra =
                    info->extraId ? block.*(info->extraId) : block.*(info->refreshToken);  // Intervals: athlete token
                value += "|" + Crypt::encrypt(extra, Crypt::kTokenKey);
            }
            lines.push_back(column + "=" + value);
        }
        platformTokenList.push_back(std::move(lines));
    }
    if (!platformTokenList.empty()) {
        // The state is set before requestCycle, so the connect, metadata and query answers route
        // to the token steps.
        h.curZivoderDSTable = TCSZivoderDSTable::WRITE_TOKEN;
        h.requestCycle(*csZivoderDS, h.connectedZivoderDS, "PedalzonPlatformTokens",
                       [this, &h] { csZivoderDS->Query(h.csZivoderDSFilter, {}); });
    }
    // The flag is cleared whether or not a request was started.
    form.riderList->changedPlatformToken = false;
}

// Takes the front row of the queue, updates the cloud row with the same e-mail, or inserts a new
// row when none matches. Each Insert or Update answer calls back here, so the queue drains one
// request at a time and ends when it is empty.
void CloudStorePart::writePlatformTokensAfterRead() {
    if (platformTokenList.empty()) return;
    // The row is copied before the erase, because the erase would invalidate a reference to the
    // front element.
    const std::vector<std::string> lines = platformTokenList.front();
    platformTokenList.erase(platformTokenList.begin());
    // Drops the six-character "email=" prefix of the first line, which leaves the scrambled
    // e-mail.
    const std::string email = lines.front().substr(6);
    for (const oc::CloudRow& row : tokenRows)
        if (row.value("email") == email) {
            // Only the first matching row is updated. The ids come from tokenRows, the rows of the
            // query that started this write.
            csZivoderDS->Update({std::to_string(row.id)}, lines);
            return;
        }
    csZivoderDS->Insert(lines);
}

// Queries the rows of every token rider's scrambled e-mail, combined with OR. With no such rider
// nothing is sent. The rows reach readPlatformTokensAfterRead through the READ_TOKEN query answer.
void CloudStorePart::readPlatformTokens() {
    TMyCloudHelper& h = *myCloudHelper;
    h.csZivoderDSFilter.clear();
    for (TRider* r : tokenRiders(false))
        h.csZivoderDSFilter.push_back({"email", r->verifiedEmail, oc::CloudCondition::coEqual, oc::CloudLogical::loOr});
    if (h.csZivoderDSFilter.empty()) return;
    h.curZivoderDSTable = TCSZivoderDSTable::READ_TOKEN;
    if (!h.requestCycle(*csZivoderDS, h.connectedZivoderDS, "PedalzonPlatformTokens",
                        [this, &h] { csZivoderDS->Query(h.csZivoderDSFilter, {}); }))
        form.showInfo(translation::get(2068, "Can´t connect to Pedalzon-Cloud") + " (PedalzonPlatformTokens)", mtError);
}

// For each token rider (e-mails compared in lower case), every row with the rider's scrambled
// e-mail is applied column by column.
void CloudStorePart::readPlatformTokensAfterRead(const std::vector<oc::CloudRow>& rows) {
    for (TRider* r : tokenRiders(true)) {
        for (const oc::CloudRow& row : rows) {
            if (row.value("email") != r->verifiedEmail) continue;
            mlog::info("Read platformTokens");
            for (const std::string& column : tokenColumns()) {
                const TPlatformTokenInfo* info = infoOf(column);
                if (!info) continue;
                const std::vector<std::string> parts = split(row.value(column), '|');
                // A value with fewer than two parts, such as an empty or missing column, leaves
                // the local token as it is.
                if (parts.size() < 2) continue;
                const std::string refresh = Crypt::decrypt(parts[0], Crypt::kTokenKey);
                const std::string bearer = Crypt::decrypt(parts[1], Crypt::kTokenKey);
                const TDateTime expiry = parts.size() > 2 ? expiryOf(parts[2]) : 0;
                // A missing fourth part reads as empty.
                const std::string fourth = parts.size() > 3 ? Crypt::decrypt(parts[3], Crypt::kTokenKey) : std::string();
                if (column == "Athletica" || column == "Coros") form.riderList->setPlatformExtraId(info->platform, fourth, r);
                // For Intervals the fourth part, even when empty, is set as the refresh token
                // first. A non-empty refresh from the first part then replaces it.
                if (column == "Intervals") {
                    form.riderList->setPlatformRefreshToken(info->platform, fourth, r);
                }
                if (!refresh.empty()) form.riderList->setPlatformRefreshToken(info->platform, refresh, r);
                // The bearer is applied only with an expiry that parsed to a positive value.
                if (!bearer.empty() && expiry > 0) form.riderList->setPlatformBearer(info->platform, bearer, -1, expiry, r);
            }
        }
    }
    // Reading clears the changed flag, as the write does.
    form.riderList->changedPlatformToken = false;
    mlog::info("Finished Read Platform Tokens");
}
