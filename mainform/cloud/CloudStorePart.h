#pragma once
// The window's cloud store part: the four data-store components, the gateway that drives
// them, and their answer handlers. One per window, made and freed with its ContentCloud.

#include <memory>
#include <string>
#include <vector>

#include "mainform/cloud/MyCloudHelper.h"
#include "online/cloud/CloudDataStore.h"

class ContentCloud;
class ProfileSyncHost;
class TFProfileSync;
class TPedalzonF;
class TRider;

class CloudStorePart {
public:
    explicit CloudStorePart(TPedalzonF& form);
    CloudStorePart(const CloudStorePart&) = delete;
    CloudStorePart& operator=(const CloudStorePart&) = delete;

    TPedalzonF& form;
    std::unique_ptr<online::cloud::TCloudDataStore> csEventTables, csSessionTable, csZivoderDS, csRiderDS;
    std::unique_ptr<TMyCloudHelper> myCloudHelper;

    // Fills the window's hooks of the cloud operations.
    void bindHooks();

    // Rider-table answers.
    void csRiderDSAccessDenied(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    void csRiderDSRequestTestTokensResult(online::cloud::TCloudDataStore& sender,
                                          const online::cloud::CloudResult& result);
    void csRiderDSConnected(online::cloud::TCloudDataStore& sender);
    void csRiderDSGetMetaData(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    void csRiderDSQuery(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    void csRiderDSInsert(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    void csRiderDSUpdateAll(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    // Workout-store answers (leaderboard, tokens).
    void csZivoderDSAccessDenied(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    void csZivoderDSRequestTestTokensResult(online::cloud::TCloudDataStore& sender,
                                            const online::cloud::CloudResult& result);
    void csZivoderDSConnected(online::cloud::TCloudDataStore& sender);
    void csZivoderDSGetMetaData(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    void csZivoderDSInsert(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);

    // Runs the next queued profile write, or what follows the writes.
    void processRiderInfo();
    // The monthly profile write, else the sync, once after the settings are read.
    void startUpRiderSync();
    // Queues a profile write for every rider marked for sending and writes the queue.
    void checkSendRiderXMLImpl();
    // Writes one rider's profile, or every rider's.
    void sendRiderXMLImpl(TRider* rider);
    // Applies the sync query's rows to the local riders' links.
    void applyRiderSync(const std::vector<online::cloud::CloudRow>& rows);
    // ---- Platform tokens
    // Riders whose e-mail is verified, each e-mail once (compared in lower case when asked).
    std::vector<TRider*> tokenRiders(bool lowerCase) const;
    void writePlatformTokens();
    void writePlatformTokensAfterRead();
    void readPlatformTokens();
    void readPlatformTokensAfterRead(const std::vector<online::cloud::CloudRow>& rows);
    // Token rows waiting to be written (lines of one row each), and the rows the token query found.
    std::vector<std::vector<std::string>> platformTokenList;
    std::vector<online::cloud::CloudRow> tokenRows;
    void csZivoderDSQuery(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    void csZivoderDSUpdateAll(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);

    // The month step after a rider-table write: a new month is stored in the settings.
    void riderWriteMonthStep();

    // ---- Profile sync (CloudProfileSync.cpp)
    ~CloudStorePart();
    void bindProfileSync();
    // Checks the rider's e-mail, loads the rider rows when needed and opens the panel
    // (value 1: the rows are loaded).
    void showProfileSyncImpl(TRider* rider, int value);
    // The code question's Yes answer.
    void answerVerificationCode();
    // The sync query's answer while the panel waits for its rows.
    void profileSyncRowsArrived(const online::cloud::CloudResult& result);
    // Initial setup: one rider per chosen row, then the rows' updates.
    void createRidersFromRows(const std::vector<const online::cloud::CloudRow*>& chosen, bool synchronize);
    void initialCreateAnswered(const online::cloud::CloudResult& result);
    void updateSyncAnswered(const online::cloud::CloudResult& result);
    std::unique_ptr<TFProfileSync> profileSyncForm;
    std::unique_ptr<ProfileSyncHost> profileSyncHost;
    // The rider the panel waits for (found again by id when the rows arrive).
    std::string profileSyncRiderId;
    // The installation's verified e-mail (scrambled), setting "VerifiedEmailAddress".
    std::string verifiedEmailAddress;
};

// The part of a window's ContentCloud (made by its constructor, freed by its destructor).
CloudStorePart& cloudStore(const ContentCloud& content);
void makeCloudStore(ContentCloud& content, TPedalzonF& form);
void dropCloudStore(ContentCloud& content);
