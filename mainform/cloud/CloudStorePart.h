#pragma once
// The window's cloud store part: the four data-store components, the gateway that drives
// them, and their answer handlers. One per window, made and freed with its ContentCloud.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mainform/cloud/MyCloudHelper.h"
#include "online/cloud/CloudDataStore.h"

class ContentCloud;
class ProfileSyncHost;
class SharedWorkouts;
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
    // Waits until no component has a request in flight (their answers are then queued for the
    // window's thread).
    void waitIdle();

    // Rider-table answers.
    void csRiderDSAccessDenied(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    void csRiderDSRequestTestTokensResult(online::cloud::TCloudDataStore& sender,
                                          const online::cloud::CloudResult& result);
    void csRiderDSConnected(online::cloud::TCloudDataStore& sender);
    void csRiderDSGetMetaData(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    void csRiderDSQuery(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    void csRiderDSInsert(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    void csRiderDSUpdateAll(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    // ---- Steps of the shared-workout chains, run by the workout store's answers
    // Queries the shared workouts of the keys.
    mainform::Hook<void()> queryCloudExercises;
    // Shows the workouts of `exerciseList` with their joined texts.
    mainform::Hook<void()> showCloudExercises;
    // The search found no shared workout.
    mainform::Hook<void()> reportNoCloudExercises;
    // Looks the shared record's row up by key and file name (or goes on with its known id).
    mainform::Hook<void()> queryCloudExerciseForUpload;
    // Inserts or updates the shared record's row.
    mainform::Hook<void()> writeCloudExerciseRow;
    // Replaces the shared record's old content rows (the content table is selected).
    mainform::Hook<void()> replaceCloudExerciseContent;
    // Ends a share whose content rows are all written.
    mainform::Hook<void()> finishCloudExerciseUpload;
    // The group code is free: prepares and shows the invitation.
    mainform::Hook<void()> showGroupSessionInvite;
    // Draws a new group code into the window's code and returns it (the last one was taken).
    mainform::Hook<std::string()> nextGroupSessionCode;
    // Shows an error of the group session's creation on the invitation form.
    mainform::Hook<void(const std::string& text)> displayGroupSessionError;
    // Sharing, search, listing and deletes of shared workouts (SharedWorkouts.cpp).
    std::shared_ptr<SharedWorkouts> sharedWorkouts;

    // Workout-store answers (leaderboard, tokens, shared workouts; CloudWorkoutStore.cpp).
    void csZivoderDSAccessDenied(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    void csZivoderDSRequestTestTokensResult(online::cloud::TCloudDataStore& sender,
                                            const online::cloud::CloudResult& result);
    void csZivoderDSConnected(online::cloud::TCloudDataStore& sender);
    void csZivoderDSGetMetaData(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    void csZivoderDSInsert(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    void csZivoderDSInsertAll(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    // The answer of a delete by ids and of an update.
    void csZivoderDSDelete(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    void csZivoderDSQuery(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    // The insert answer of the leaderboard entry in flight.
    void leaderboardEntryAnswered(const online::cloud::CloudResult& result);
    // Selects a table of the workout store and loads its metadata; false (reported) when unknown.
    bool openZivoderTable(const std::string& table);
    // The step bar of the downloads page.
    void setDownloadStep(int value, const std::string& text);
    // A share failed: its error on the invitation form (when it started there and `toInvitation`)
    // or in the step bar; the download buttons come back.
    void shareFailed(bool toInvitation);
    // A shared-workout search failed: the downloads page is usable again.
    void searchFailed(const online::cloud::CloudResult& result);
    // Sends the next batch of content row ids to delete.
    void deleteNextExerciseContent();
    // The content rows are gone: the shared-workout row follows.
    void exerciseContentDeleted();
    // The shared record's row is written: its content rows follow.
    void exerciseRowWritten();
    // Inserts the next content rows, or ends the share.
    void continueExerciseContentInsert();
    void addExerciseContentId(std::int64_t id);
    // The store could not be reached for the request in flight.
    void zivoderConnectFailed(const online::cloud::CloudResult& result);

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
