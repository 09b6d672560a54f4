// The cloud components of the window: rider profiles and the leaderboard, their answers.

#include <filesystem>

#include "core/Clock.h"
#include "core/Crypt.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/cloud/CloudStorePart.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/cloud/ProfileSyncHost.h"
#include "mainform/cloud/SharedWorkouts.h"
#include "mainform/settings/SettingsSave.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "ui/App.h"

namespace oc = online::cloud;
using Sender = oc::TCloudDataStore;
using Result = oc::CloudResult;

namespace {

// Only the month is returned and the year is dropped, so the same month of another year compares
// equal to lastRiderWriteMonth.
int currentMonth() {
    int y = 0, m = 0, d = 0;
    core::decodeDate(core::Clock::now(), y, m, d);
    return m;
}

// The fixed-width, zero-padded format makes string comparison chronological, which the lastUpdate
// comparisons in applyRiderSync rely on.
std::string nowMinutes() {
    TFormatSettings fs;
    return core::formatDateTime("yyyy-mm-dd hh:nn", core::Clock::now(), fs);
}

}  // namespace

CloudStorePart::CloudStorePart(TPedalzonF& owner) : form(owner) {
    // All four components queue their answers onto the UI App and ask it whether they already run
    // on the UI thread.
    auto post = [](std::function<void()> fn) { ui::App::instance().queue(std::move(fn)); };
    auto onUi = [] { return ui::App::instance().isUiThread(); };
    csEventTables = std::make_unique<Sender>("csEventTables", post, onUi);
    csSessionTable = std::make_unique<Sender>("csSessionTable", post, onUi);
    csZivoderDS = std::make_unique<Sender>("csZivoderDS", post, onUi);
    csRiderDS = std::make_unique<Sender>("csRiderDS", post, onUi);
    // The helper takes references to all four components, so they are created before it.
    myCloudHelper = std::make_unique<TMyCloudHelper>(*csEventTables, *csSessionTable, *csZivoderDS, *csRiderDS, form);

    Sender& r = *csRiderDS;
    r.OnAccessDenied = [this](Sender& s, const Result& x) { csRiderDSAccessDenied(s, x); };
    r.OnRequestTestTokensResult = [this](Sender& s, const Result& x) { csRiderDSRequestTestTokensResult(s, x); };
    r.OnConnected = [this](Sender& s) { csRiderDSConnected(s); };
    r.OnGetMetaData = [this](Sender& s, const Result& x) { csRiderDSGetMetaData(s, x); };
    r.OnQuery = [this](Sender& s, const Result& x) { csRiderDSQuery(s, x); };
    r.OnInsert = [this](Sender& s, const Result& x) { csRiderDSInsert(s, x); };
    r.OnUpdateAll = [this](Sender& s, const Result& x) { csRiderDSUpdateAll(s, x); };
    // Delete answers share the UpdateAll handler, which dispatches on curRiderDSTable.
    r.OnDelete = r.OnUpdateAll;

    Sender& z = *csZivoderDS;
    z.OnAccessDenied = [this](Sender& s, const Result& x) { csZivoderDSAccessDenied(s, x); };
    z.OnRequestTestTokensResult = [this](Sender& s, const Result& x) { csZivoderDSRequestTestTokensResult(s, x); };
    z.OnConnected = [this](Sender& s) { csZivoderDSConnected(s); };
    z.OnGetMetaData = [this](Sender& s, const Result& x) { csZivoderDSGetMetaData(s, x); };
    z.OnInsert = [this](Sender& s, const Result& x) { csZivoderDSInsert(s, x); };
    z.OnQuery = [this](Sender& s, const Result& x) { csZivoderDSQuery(s, x); };
    z.OnInsertAll = [this](Sender& s, const Result& x) { csZivoderDSInsertAll(s, x); };
    z.OnDelete = [this](Sender& s, const Result& x) { csZivoderDSDelete(s, x); };
    // DeleteAll and UpdateAll answers of this component share the Delete handler.
    z.OnDeleteAll = z.OnDelete;
    z.OnUpdateAll = z.OnDelete;
}

void CloudStorePart::bindHooks() {
    ContentCloud& c = form.contentCloud;
    c.getOSLanguage = [] { return ::getOSLanguage(); };
    c.checkSendRiderXML = [this] { checkSendRiderXMLImpl(); };
    // The sender is ignored: the hook always writes every rider.
    c.sendRiderXML = [this](ui::Control*) { sendRiderXMLImpl(nullptr); };
    c.syncRiderInfo = [this](const std::string& email, bool initial) { myCloudHelper->syncRiderInfo(email, initial); };
    c.readCloudPlatformTokens = [this] { readPlatformTokens(); };
    form.connections.writePlatformTokens = [this] { writePlatformTokens(); };
    c.writeLeaderboardEntry = [this](TRider* rider, const std::shared_ptr<TTraining>& ride, const std::string& email,
                                   const std::string& gpx) { myCloudHelper->writeLeaderboardEntry(rider, ride, email, gpx); };
    form.workoutRun.processDeleteRider = [this](const std::string& dbID) {
        myCloudHelper->deleteRiderID = dbID;
        myCloudHelper->processDeleteRider();
    };
    bindProfileSync();
    bindSharedWorkouts(*this);
}

// ---- Profile writes

void CloudStorePart::sendRiderXMLImpl(TRider* only) {
    if (!form.riderList) return;
    TMyCloudHelper& h = *myCloudHelper;
    // Read before any entry is added; only a queue that was empty needs the cycle started at the
    // end.
    const bool idle = h.riderInfoList.empty();
    // With linked riders the writes end in a sync.
    if (form.syncRiderInfo) h.syncRiderInfoAfterWrite = true;
    // Every entry of one call shares this timestamp and version.
    const std::string lastUpdate = nowMinutes();
    const std::string version = form.versionStr;
    for (int i = 0; i < form.riderList->count(); ++i) {
        TRider* rider = form.riderList->items(i);
        // With only set, just that rider is prepared; each prepared rider has its sendRiderXML
        // flag cleared.
        if (!rider || (only && rider != only)) continue;
        rider->sendRiderXML = false;
        h.prepareRiderInfo(rider, rider->dbID, h.computerId(), form.connections.getDefaultEmail(), rider->riderID,
                           rider->getRiderInfo(form.myFormatSettings), rider->getWorkoutplanInfo(form.myFormatSettings),
                           version, lastUpdate, form.hwInfo);
    }
    // A queue being written takes the new entries with its next answers.
    if (idle && !h.riderInfoList.empty()) processRiderInfo();
}

void CloudStorePart::checkSendRiderXMLImpl() {
    if (!form.riderList) return;
    for (int i = 0; i < form.riderList->count(); ++i) {
        TRider* rider = form.riderList->items(i);
        // One call per flagged rider: the first starts the write cycle, later ones only append
        // because the queue is no longer empty.
        if (rider && rider->sendRiderXML) sendRiderXMLImpl(rider);
    }
}

void CloudStorePart::processRiderInfo() {
    TMyCloudHelper& h = *myCloudHelper;
    // An empty queue ends the cycle with at most one follow-up. A pending sync wins over the
    // profile display, and each flag is cleared before its action.
    if (h.riderInfoList.empty()) {
        if (h.syncRiderInfoAfterWrite) {
            h.syncRiderInfoAfterWrite = false;
            h.syncRiderInfo(h.syncRiderInfoAfterWriteEmail, false);
        } else if (h.displayRiderAfterWrite) {
            h.displayRiderAfterWrite = false;
            form.connections.inputFirstUserProfile(nullptr);
            form.showInfo(translation::get(2776, "Due to technical reasons you have to reconnect the sensor(s)."),
                          mtInformation);
        }
        return;
    }
    // Set before the request, so the metadata answer routes back to processRiderInfo.
    h.curRiderDSTable = TCSRiderDSTable::WRITE_RIDER;
    h.requestCycle(*csRiderDS, h.connectedRiderDS, "PedalzonRider", [this, &h] {
        TRiderInfo& e = h.riderInfoList.front();
        // An entry without a row id stays at the front; csRiderDSQuery then chooses between update
        // and insert by riderId.
        if (e.id.empty()) {
            mlog::info("processRiderInfo Query-Rider (" + std::to_string(h.riderInfoList.size()) + ")");
            h.csRiderFilter.clear();
            h.csRiderFilter.push_back({"riderId", e.riderId});
            csRiderDS->Query(h.csRiderFilter, h.csRiderSort);
            return;
        }
        mlog::info("processRiderInfo Update-Rider (" + std::to_string(h.riderInfoList.size()) + ")");
        // Copied because pop_front destroys e. The pop comes before Update, so the update answer
        // goes on with the next entry.
        const TRiderInfo entry = e;
        h.riderInfoList.pop_front();
        csRiderDS->Update({entry.id}, {"email=" + entry.email, "computerId=" + entry.computerName,
                                       "riderId=" + entry.riderId, "riderInfo=" + entry.riderInfo,
                                       "workoutplanInfo=" + entry.workplanInfo, "lastUpdate=" + entry.lastUpdate,
                                       "versionNr=" + entry.versionNr, "allowSync=" + entry.allowSync,
                                       "linkedRiderId=" + entry.linkedRiderId, "hwInfo=" + entry.hwInfo});
    });
}

void CloudStorePart::riderWriteMonthStep() {
    const int month = currentMonth();
    // Runs once per month value: after the first write answer of a month it returns at once.
    if (month == form.lastRiderWriteMonth) return;
    // The month is stored even when the settings below are not saved.
    form.lastRiderWriteMonth = month;
    std::error_code ec;
    // The error_code overload keeps exists from throwing on an unreadable path.
    if (!form.appPathRef.empty() && std::filesystem::exists(form.appPathRef, ec)) {
        mainform::settings::configSaveEnabled(form, 1);
        mainform::settings::btConfigSaveClick(form, nullptr);
    }
}

void CloudStorePart::startUpRiderSync() {
    TMyCloudHelper& h = *myCloudHelper;
    // On a new month every rider is written. The stored e-mail lets the write cycle end in a sync
    // when syncRiderInfo is set.
    if (currentMonth() != form.lastRiderWriteMonth) {
        mlog::info("Need to refresh RiderInfo");
        h.syncRiderInfoAfterWriteEmail = form.connections.getDefaultEmail();
        sendRiderXMLImpl(nullptr);
    } else if (form.syncRiderInfo) {
        h.syncRiderInfoAfterWriteEmail = form.connections.getDefaultEmail();
        h.syncRiderInfo(form.connections.getDefaultEmail(), false);
    }
}

// ---- Rider-table answers

void CloudStorePart::csRiderDSAccessDenied(Sender&, const Result& result) {
    mlog::info("csRiderDS accessDenied: " + result.resultString);
}

void CloudStorePart::csRiderDSRequestTestTokensResult(Sender&, const Result& result) {
    mlog::info("csRiderTableRequestTestTokensResult not successful: " + result.resultString);
}

void CloudStorePart::csRiderDSConnected(Sender& sender) {
    mlog::info("Connected csRiderTable: done");
    myCloudHelper->connectedRiderDS = true;
    sender.Table = "PedalzonRider";
    // The connected flag is already set, but with no table id no metadata request goes out, and
    // the queued entries wait.
    if (sender.TableId() < 0) {
        mlog::info("Can´t connect to PedalzonRider database");
        return;
    }
    sender.GetMetaData();
}

void CloudStorePart::csRiderDSGetMetaData(Sender& sender, const Result& result) {
    TMyCloudHelper& h = *myCloudHelper;
    // On failure only the profile-sync view is told, and only for SYNC_RIDER.
    if (!result.success) {
        mlog::info("csRiderTableRequestTestTokensResult not successful: " + result.resultString);
        if (h.curRiderDSTable == TCSRiderDSTable::SYNC_RIDER && h.doShowProfileSync) profileSyncRowsArrived(result);
        return;
    }
    switch (h.curRiderDSTable) {
        case TCSRiderDSTable::WRITE_RIDER: processRiderInfo(); break;
        case TCSRiderDSTable::DELETE_RIDER: h.processDeleteRider(); break;
        case TCSRiderDSTable::SYNC_RIDER: sender.Query(h.csRiderFilter, h.csRiderSort); break;
        default: break;
    }
}

void CloudStorePart::csRiderDSQuery(Sender& sender, const Result& result) {
    TMyCloudHelper& h = *myCloudHelper;
    // Sync rows go to the profile-sync view when it is shown, otherwise they are applied to the
    // local riders.
    if (h.curRiderDSTable == TCSRiderDSTable::SYNC_RIDER) {
        if (!result.success) {
            mlog::info("csRiderDS-query for Sync-Rider failed: " + result.resultString);
            if (h.doShowProfileSync) profileSyncRowsArrived(result);
            return;
        }
        mlog::info("Sync RiderInfo: " + std::to_string(sender.Entities.size()));
        if (h.doShowProfileSync) {
            profileSyncRowsArrived(result);
            return;
        }
        applyRiderSync(sender.Entities);
        return;
    }
    if (h.curRiderDSTable != TCSRiderDSTable::WRITE_RIDER) return;
    if (!result.success) {
        mlog::info("csRiderDS-query for Write-Rider failed: " + result.resultString);
        return;
    }
    if (h.riderInfoList.empty()) return;
    const std::string count = std::to_string(h.riderInfoList.size());
    TRiderInfo e = h.riderInfoList.front();
    // These seven fields are all this path writes; the direct Update in processRiderInfo also
    // sends allowSync, linkedRiderId and hwInfo.
    std::vector<std::string> seven = {"email=" + e.email,         "computerId=" + e.computerName,
                                      "riderId=" + e.riderId,     "riderInfo=" + e.riderInfo,
                                      "workoutplanInfo=" + e.workplanInfo, "lastUpdate=" + e.lastUpdate,
                                      "versionNr=" + e.versionNr};
    // A found row is updated under its id and the id becomes the rider's dbID. No row means an
    // insert, and the entry stays at the front until the insert answer.
    if (!sender.Entities.empty()) {
        mlog::info("Update Rider-Info for riderInfoList (" + count + ")");
        const std::string id = std::to_string(sender.Entities.front().id);
        if (TRider* rider = form.riderList ? form.riderList->getRider(e.riderId) : nullptr) rider->dbID = id;
        form.sensorIntake.enableConnectionsSave();
        h.riderInfoList.pop_front();
        sender.Update({id}, seven);
    } else {
        mlog::info("Insert Rider-Info for riderInfoList (" + count + ")");
        sender.Insert(seven);
    }
}

void CloudStorePart::csRiderDSInsert(Sender& sender, const Result& result) {
    TMyCloudHelper& h = *myCloudHelper;
    riderWriteMonthStep();
    if (result.success) {
        mlog::info("csRiderDSInsert (" + std::to_string(h.riderInfoList.size()) + ")");
        if (!h.riderInfoList.empty()) {
            TRiderInfo& e = h.riderInfoList.front();
            // The new row id is given to the entry and to the local rider with the same riderId.
            e.id = std::to_string(sender.InsertedRow.id);
            if (TRider* rider = form.riderList ? form.riderList->getRider(e.riderId) : nullptr) rider->dbID = e.id;
            form.sensorIntake.enableConnectionsSave();
        }
    } else {
        mlog::info("csRider-Insert not successful: " + result.resultString);
    }
    // The front entry is dropped on success and on failure alike, so a failed insert is not
    // retried.
    if (!h.riderInfoList.empty()) {
        mlog::info("csRiderDSInsert² (" + std::to_string(h.riderInfoList.size()) + ")");
        h.riderInfoList.pop_front();
    }
    processRiderInfo();
}

void CloudStorePart::csRiderDSUpdateAll(Sender&, const Result& result) {
    TMyCloudHelper& h = *myCloudHelper;
    // Sync and initial-create answers go to their own handlers. Anything else counts as a write
    // answer; a failure is only logged.
    if (h.curRiderDSTable == TCSRiderDSTable::UPDATE_SYNC) {
        updateSyncAnswered(result);
        return;
    }
    if (h.curRiderDSTable == TCSRiderDSTable::INITIAL_CREATE) {
        initialCreateAnswered(result);
        return;
    }
    riderWriteMonthStep();
    if (!result.success) mlog::info("csRider-Update not successful: " + result.resultString);
    processRiderInfo();
}

void CloudStorePart::applyRiderSync(const std::vector<oc::CloudRow>& rows) {
    if (!form.riderList) return;
    bool changed = false;
    // Rows that refuse synchronisation leave every local rider's links.
    for (const oc::CloudRow& row : rows) {
        const std::string id = row.value("riderId");
        if (row.value("allowSync") != "false" || id.empty()) continue;
        for (int i = 0; i < form.riderList->count(); ++i) {
            TRider* rider = form.riderList->items(i);
            if (!rider || rider->syncRider.find(id) == std::string::npos) continue;
            std::string links;
            std::size_t start = 0;
            // Splits syncRider on commas. The <= also visits an empty part after a trailing comma;
            // for example "a,,b,c" without id "b" becomes "a,c".
            while (start <= rider->syncRider.size()) {
                const auto comma = rider->syncRider.find(',', start);
                const std::string part = rider->syncRider.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (part != id && !part.empty()) links += (links.empty() ? "" : ",") + part;
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            rider->syncRider = links;
            // Set for every rider whose syncRider contains id as a substring, even when no part
            // equals it.
            changed = true;
        }
    }
    // Each rider adds its linked profiles' achievements and takes the newest one over.
    bool tookOver = false;
    TMyCloudHelper& h = *myCloudHelper;
    for (int i = 0; i < form.riderList->count(); ++i) {
        TRider* rider = form.riderList->items(i);
        if (!rider) continue;
        std::string newest = rider->lastSync;
        const oc::CloudRow* chosen = nullptr;
        if (rider->achievementList)
            for (TRiderAchievement* a : *rider->achievementList) a->meterAdd = a->workoutsAdd = a->durationAdd = 0;
        for (const oc::CloudRow& row : rows) {
            const std::string id = row.value("riderId");
            // A linked row is one with another, non-empty riderId found in syncRider. The newest
            // lastUpdate above the rider's lastSync is chosen.
            if (id != rider->riderID && !id.empty() && rider->syncRider.find(id) != std::string::npos) {
                h.addRiderAchievement(rider, row.value("riderInfo"));
                if (row.value("lastUpdate") > newest) {
                    newest = row.value("lastUpdate");
                    chosen = &row;
                }
            }
            // The own row replaces syncRider during this loop, so rows after it are matched
            // against the new links.
            if (id == rider->riderID) rider->syncRider = row.value("linkedRiderId");
        }
        // A rider with no newer linked row keeps its own data.
        if (!chosen) continue;
        mlog::info("Sync " + rider->dbID + " with " + std::to_string(chosen->id));
        h.updateFromRiderInfo(rider, chosen->value("riderInfo"), chosen->value("workoutplanInfo"), form.myFormatSettings,
                              newest, false);
        changed = true;
        tookOver = true;
    }
    // The connections save is enabled once for any change; the displays refresh only when data was
    // taken over.
    if (changed) form.sensorIntake.enableConnectionsSave();
    if (tookOver) {
        if (form.connections.rider1) form.sensorIntake.displayRider(form.connections.rider1, 0);
        if (form.connections.rider2) form.sensorIntake.displayRider(form.connections.rider2, 1);
    }
}

// ---- Leaderboard answers

void CloudStorePart::leaderboardEntryAnswered(const Result& result) {
    TMyCloudHelper& h = *myCloudHelper;
    // Each answer belongs to the front entry; with an empty list nothing happens, and
    // leaderboardInFlight is not cleared.
    if (h.leaderboardList.empty()) return;
    const TLeaderboardEntry entry = h.leaderboardList.front();
    h.leaderboardList.pop_front();
    // The ride is held weakly. When it is gone there is no save and no mail, though a failure is
    // still shown.
    const std::shared_ptr<TTraining> ride = entry.training.lock();
    TRider* rider = form.riderList ? form.riderList->getRider(entry.riderID) : nullptr;
    std::string failText = translation::get(2732, "Result cannot be send to Leaderboard:");
    std::string okText;
    if (result.success && ride) {
        auto guard = ride->lock();
        // Bit 2 is set and the ride saved under its lock; a save error is only logged.
        ride->uploadedToPlatform |= 2;
        try {
            ride->save(ride->filename, form.myFormatSettings, false, false, form.majorVersion, form.minorVersion, -1,
                       form.appPath, form.appPathRef, form.externalDevice1, form.externalDevice2);
        } catch (const std::exception& e) {
            mlog::error(std::string("Leaderboard ride save: ") + e.what());
        }
    } else if (!result.success) {
        failText += "|" + result.resultString;
        // On failure okText equals failText, so a mail that goes through shows the failure as
        // information. After success okText stays empty and a sent mail shows nothing.
        okText = failText;
        form.showInfo(failText, mtError);
    }
    if (ride) {
        std::string receiver, subject, body;
        {
            auto guard = ride->lock();
            receiver = ride->sendResultTo;
            subject = ride->exercise;
            const auto dur = [](std::int64_t ms) {
                // Milliseconds become seconds, for example 90500 gives 90.5.
                return TStringUtils::getDurationStr(static_cast<double>(ms) / 1000.0, true, true, true);
            };
            body = (rider ? rider->name : std::string()) + " / " + entry.riderEmail + " (" +
                   (rider ? rider->gender : std::string()) + ") needs " + dur(ride->durationNetto);
            // The gross duration is appended only when it differs from the net one.
            if (ride->durationBrutto != ride->durationNetto) body += "/" + dur(ride->durationBrutto);
        }
        if (receiver.empty()) {
            // No receiver: there is nobody to mail the result to.
            mlog::info("Leaderboard result not mailed: the workout names no receiver");
        } else {
            mainform::MailRequest mail;
            mail.to = receiver;
            mail.replyTo = entry.riderEmail;
            mail.subject = subject;
            mail.htmlBody = body;
            mail.attachmentPaths = {entry.filename};
            form.settingsHelp.sendEmail(mail, [this, okText, failText](bool ok, const std::string& error) {
                if (ok && !okText.empty()) form.showInfo(okText, mtInformation);
                if (!ok) form.showInfo(failText + "||" + error, mtError);
            });
        }
    }
    // Cleared only after the answer is handled; the next queued entry is sent at once.
    h.leaderboardInFlight = false;
    if (!h.leaderboardList.empty()) h.insertLeaderboardEntry();
}

// ---- One part per window

void CloudStorePart::waitIdle() {
    for (auto* c : {csEventTables.get(), csSessionTable.get(), csZivoderDS.get(), csRiderDS.get()})
        if (c) c->waitIdle();
}

// Valid only between makeCloudStore and dropCloudStore; the pointer is dereferenced unchecked.
CloudStorePart& cloudStore(const ContentCloud& content) { return *content.cloudStorePart; }

void makeCloudStore(ContentCloud& content, TPedalzonF& form) {
    content.cloudStorePart = std::make_unique<CloudStorePart>(form);
}

void dropCloudStore(ContentCloud& content) {
    // Moved out first, so content.cloudStorePart is already null while the part is torn down.
    std::unique_ptr<CloudStorePart> part = std::move(content.cloudStorePart);
    if (!part) return;
    // The components' workers may still read the gateway's settings: they end first.
    part->csEventTables.reset();
    part->csSessionTable.reset();
    part->csZivoderDS.reset();
    part->csRiderDS.reset();
    // The part goes last, so the helper and the handlers outlive the components.
    part.reset();
}
