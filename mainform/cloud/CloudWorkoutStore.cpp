// The workout store's answers (leaderboard, platform tokens, shared workouts). Each answer is
// routed by the state of the request it belongs to: it starts the next request of its chain,
// hands the result on, or reports the failure that ends the chain.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/cloud/CloudStorePart.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/Control.h"

namespace oc = online::cloud;
using Sender = oc::TCloudDataStore;
using Result = oc::CloudResult;
using State = TCSZivoderDSTable;

namespace {

// Table names of the shared workouts and of their content rows. The share, search and delete
// chains switch between them through openZivoderTable.
const std::string kExercises = "cloudExercises";
const std::string kExercisesContent = "cloudExercisesContent";

std::string cannotConnect() { return translation::get(2068, "Can´t connect to Pedalzon-Cloud"); }
std::string cannotFind() { return translation::get(2069, "Can´t find Pedalzon-Cloud-Data"); }
std::string cannotStore() { return translation::get(2073, "Can´t store new workout in Pedalzon-Cloud."); }
std::string cannotDelete() { return translation::get(2078, "Can´t delete old entries from Pedalzon-Cloud."); }

}  // namespace

// ---- Steps shared by the handlers

bool CloudStorePart::openZivoderTable(const std::string& table) {
    Sender& z = *csZivoderDS;
    z.Table = table;
    // A table name without an id (negative) stops the chain here. No metadata request is sent, so
    // no answer follows. The token table fails without a message to the user.
    if (z.TableId() < 0) {
        mlog::info("Can´t connect to " + table + " database");
        if (table != "PedalzonPlatformTokens") form.showInfo(cannotConnect() + " (" + table + ")", mtError);
        return false;
    }
    // The metadata answer runs the next step chosen by curZivoderDSTable, so callers set the state
    // before opening a table.
    z.GetMetaData();
    return true;
}

void CloudStorePart::setDownloadStep(int value, const std::string& text) {
    // Does nothing while the downloads page has no step handler.
    if (form.myDownloadStepHandler) form.myDownloadStepHandler->setValueAndInfo(value, text);
}

void CloudStorePart::shareFailed(bool toInvitation) {
    // fromInvitation decides the target only when the caller passes true. The metadata answer and
    // the delete/update answer pass false, so their failures go to the step bar even for a share
    // started on the invitation.
    if (toInvitation && myCloudHelper->fromInvitation)
        displayGroupSessionError(cannotStore());
    else
        setDownloadStep(0, cannotStore());
    // The share disabled the buttons; the user may share again.
    form.planDownloads.enabledDownloadButtons(true);
}

// Handles a failed query of either the workout rows or their content rows. It moves the downloads
// page to its end state and shows the store's error text.
void CloudStorePart::searchFailed(const Result& result) {
    form.planDownloads.enabledDownloadButtons(true);
    const std::string text = translation::get(2086, "Search for your cloud-content") + ": " +
                             translation::get(1247, "no new workouts found.");
    // The text goes to the download-all handler when there is one, else to the lDownloadAll label
    // if the window has it.
    if (form.myDownloadAllHandler) {
        form.myDownloadAllHandler->setInfo(text);
    } else if (auto* label = form.findChildAs<ui::TextControl>("lDownloadAll")) {
        label->setText(text);
    }
    if (form.myDownloadStepHandler) form.myDownloadStepHandler->setToMaxValue();
    if (form.myDownloadAllHandler) form.myDownloadAllHandler->setToMaxValue();
    form.showInfo(cannotConnect() + " (" + kExercises + "): " + result.resultString, mtError);
}

void CloudStorePart::deleteNextExerciseContent() {
    TMyCloudHelper& h = *myCloudHelper;
    // The DELETE_EXERCISE_STEP1 delete answer repeats this while exerciseContentDeleteList isn't
    // empty, then exerciseContentDeleted follows.
    h.dbDeleteAllCS(*csZivoderDS, TMyCloudHelper::takeDeleteBatch(h.exerciseContentDeleteList));
}

void CloudStorePart::exerciseContentDeleted() {
    // Second step of the delete chain: once the workouts table's metadata arrives, the rows in
    // exerciseDeleteList are deleted, and that answer removes the grid row.
    myCloudHelper->curZivoderDSTable = State::DELETE_EXERCISE_STEP2;
    openZivoderTable(kExercises);
}

void CloudStorePart::exerciseRowWritten() {
    TMyCloudHelper& h = *myCloudHelper;
    // Every pending content row gets the id of the record's row before the content table opens.
    // This needs exerciseToInsert, which the callers check.
    for (TExerciseContent& c : h.exerciseContentListToInsert) c.cloudExercisesId = h.exerciseToInsert->id;
    h.curZivoderDSTable = State::WRITE_EXERCISE_STEP3;
    openZivoderTable(kExercisesContent);
}

void CloudStorePart::continueExerciseContentInsert() {
    // Each content insert answer ends here: more rows send the next insert, and an empty list ends
    // the share.
    if (!myCloudHelper->exerciseContentListToInsert.empty())
        myCloudHelper->processExerciseContentInsert();
    else
        finishCloudExerciseUpload();
}

void CloudStorePart::addExerciseContentId(std::int64_t id) {
    std::string& ids = myCloudHelper->exerciseToInsert->contentIds;
    // Builds a comma-separated list; for example, ids 12 then 15 give "12,15". contentIds is
    // cleared when the content step begins.
    ids += (ids.empty() ? "" : ",") + std::to_string(id);
}

void CloudStorePart::zivoderConnectFailed(const Result& result) {
    TMyCloudHelper& h = *myCloudHelper;
    // Ends the chain in flight according to its state. The leaderboard flag is released, a share
    // fails (to the invitation when it started there), a search gets its download buttons back,
    // and a delete or code check only reports. Token and other states do nothing here.
    switch (h.curZivoderDSTable) {
        case State::LEADERBOARD_INSERT:
            h.leaderboardInFlight = false;
            form.showInfo(cannotConnect() + " (PedalzonLeaderboard): " + result.resultString, mtError);
            break;
        case State::WRITE_EXERCISE_STEP1:
        case State::WRITE_EXERCISE_STEP3:
            shareFailed(true);
            form.showInfo(cannotConnect() + " (cloudExercise): " + result.resultString, mtError);
            break;
        case State::READ_EXERCISES:
        case State::READ_EXERCISES_CONTENT:
            form.planDownloads.enabledDownloadButtons(true);
            form.showInfo(cannotConnect() + " (exercisesCloud): " + result.resultString, mtError);
            break;
        case State::DELETE_EXERCISE_STEP1:
            form.showInfo(cannotDelete() + " (" + kExercisesContent + "): " + result.resultString, mtError);
            break;
        case State::DELETE_EXERCISE_STEP2:
            form.showInfo(cannotDelete() + " (" + kExercises + "): " + result.resultString, mtError);
            break;
        case State::CHECK_UNIQUE_QCODE: form.showInfo(cannotFind() + ": " + result.resultString, mtError); break;
        default: break;
    }
}

// ---- Answers

void CloudStorePart::csZivoderDSAccessDenied(Sender&, const Result& result) {
    mlog::info("csZivoderDS accessDenied: " + result.resultString);
    TMyCloudHelper& h = *myCloudHelper;
    // A refused leaderboard insert only releases the flag, without a message.
    if (h.curZivoderDSTable == State::LEADERBOARD_INSERT) {
        h.leaderboardInFlight = false;
        return;
    }
    // A refused login ends a shared-workout chain as any failed connection does.
    zivoderConnectFailed(result);
}

void CloudStorePart::csZivoderDSRequestTestTokensResult(Sender&, const Result& result) {
    // Only a failed test is handled, and it ends the request like a failed connection.
    if (result.success) return;
    mlog::info("csZivoderDSRequestTestTokensResult not successful: " + result.resultString);
    zivoderConnectFailed(result);
}

void CloudStorePart::csZivoderDSConnected(Sender&) {
    mlog::info("Connected csZivoderDS: done");
    TMyCloudHelper& h = *myCloudHelper;
    h.connectedZivoderDS = true;
    // Marks the store connected and opens the first table of the chain in flight. States of later
    // chain steps return without a request, because their own answers open the tables they need.
    const State state = h.curZivoderDSTable;
    try {
        std::string table;
        switch (state) {
            case State::LEADERBOARD_INSERT: table = "PedalzonLeaderboard"; break;
            case State::WRITE_TOKEN:
            case State::READ_TOKEN: table = "PedalzonPlatformTokens"; break;
            case State::READ_EXERCISES:
            case State::WRITE_EXERCISE_STEP1:
            case State::CHECK_UNIQUE_QCODE: table = kExercises; break;
            default: return;
        }
        // For the leaderboard a table without an id also releases the in-flight flag.
        // openZivoderTable has already reported the failure for every table except the token
        // table.
        if (!openZivoderTable(table) && state == State::LEADERBOARD_INSERT) h.leaderboardInFlight = false;
    } catch (const std::exception& e) {
        mlog::error(std::string("csZivoderDSConnected: ") + e.what());
        switch (state) {
            case State::LEADERBOARD_INSERT:
                h.leaderboardInFlight = false;
                form.showInfo(cannotConnect() + " (PedalzonLeaderboard)", mtError);
                mlog::info("Can´t connect to PedalzonLeaderboard database");
                break;
            case State::READ_EXERCISES:
            case State::WRITE_EXERCISE_STEP1:
                form.showInfo(cannotConnect() + " (" + kExercises + ")", mtError);
                mlog::info("Can´t connect to cloudExercises database");
                break;
            case State::CHECK_UNIQUE_QCODE:
                form.showInfo(cannotFind(), mtError);
                mlog::info("Can´t connect to cloudExercises database");
                break;
            default: break;
        }
    }
}

void CloudStorePart::csZivoderDSGetMetaData(Sender&, const Result& result) {
    TMyCloudHelper& h = *myCloudHelper;
    const State state = h.curZivoderDSTable;
    // On failure each state reports with its table name, and a search or share also restores the
    // download buttons. On success the chain's next request is sent for the table just opened.
    if (!result.success) {
        mlog::info("csZivoderDSGetMetaData not successful: " + result.resultString);
        const std::string tail = "): " + result.resultString;
        switch (state) {
            case State::LEADERBOARD_INSERT:
                h.leaderboardInFlight = false;
                form.showInfo(cannotConnect() + " (PedalzonLeaderboard" + tail, mtError);
                break;
            case State::READ_EXERCISES:
            case State::READ_EXERCISES_CONTENT:
                form.planDownloads.enabledDownloadButtons(true);
                form.showInfo(cannotConnect() + " (" + kExercises + tail, mtError);
                break;
            case State::DELETE_EXERCISE_STEP1:
                form.showInfo(cannotConnect() + " (" + kExercisesContent + tail, mtError);
                break;
            case State::DELETE_EXERCISE_STEP2: form.showInfo(cannotConnect() + " (" + kExercises + tail, mtError); break;
            case State::WRITE_EXERCISE_STEP1:
                shareFailed(false);
                form.showInfo(cannotConnect() + " (" + kExercises + tail, mtError);
                break;
            case State::WRITE_EXERCISE_STEP3:
                shareFailed(false);
                form.showInfo(cannotConnect() + " (" + kExercisesContent + tail, mtError);
                break;
            case State::CHECK_UNIQUE_QCODE:
                form.showInfo(cannotFind() + ": " + result.resultString, mtError);
                mlog::info("Can´t connect to cloudExercises database: " + result.resultString);
                break;
            default: break;
        }
        return;
    }
    switch (state) {
        case State::LEADERBOARD_INSERT: h.insertLeaderboardEntry(); break;
        case State::WRITE_TOKEN:
        case State::READ_TOKEN:
        // These three states query with the filter prepared before the table was opened, unsorted.
        // Only the content query below uses the sort.
        case State::CHECK_UNIQUE_QCODE: csZivoderDS->Query(h.csZivoderDSFilter, {}); break;
        case State::READ_EXERCISES: queryCloudExercises(); break;
        case State::READ_EXERCISES_CONTENT: csZivoderDS->Query(h.csZivoderDSFilter, h.csZivoderDSSort); break;
        case State::DELETE_EXERCISE_STEP1:
            // A workout without content rows goes on with its row at once.
            if (h.exerciseContentDeleteList.empty())
                exerciseContentDeleted();
            else
                deleteNextExerciseContent();
            break;
        // The workout rows themselves are deleted here, after their content rows.
        case State::DELETE_EXERCISE_STEP2: h.dbDeleteAllCS(*csZivoderDS, h.exerciseDeleteList); break;
        case State::WRITE_EXERCISE_STEP1: queryCloudExerciseForUpload(); break;
        case State::WRITE_EXERCISE_STEP3: replaceCloudExerciseContent(); break;
        default: break;
    }
}

void CloudStorePart::csZivoderDSQuery(Sender& sender, const Result& result) {
    TMyCloudHelper& h = *myCloudHelper;
    const State state = h.curZivoderDSTable;
    // Query answers carry the found rows in sender.Entities. Failed token queries are only logged.
    if (!result.success) {
        switch (state) {
            case State::WRITE_TOKEN: mlog::info("csZivoderDS-query for Write-Token failed: " + result.resultString); break;
            case State::READ_TOKEN: mlog::info("csZivoderDS-query for Read-Token failed: " + result.resultString); break;
            case State::READ_EXERCISES:
            case State::READ_EXERCISES_CONTENT: searchFailed(result); break;
            case State::CHECK_UNIQUE_QCODE:
                form.showInfo(cannotFind(), mtError);
                mlog::info("Can´t connect to cloudExercises database");
                break;
            case State::WRITE_EXERCISE_STEP1:
            case State::WRITE_EXERCISE_STEP3:
                // The share cannot go on without knowing its old rows.
                mlog::info("Can´t insert cloudExercise-Info: " + result.resultString);
                shareFailed(true);
                break;
            default: break;
        }
        return;
    }
    switch (state) {
        case State::WRITE_TOKEN:
            // Kept so that writePlatformTokensAfterRead can choose between update and insert for
            // each queued row.
            tokenRows = sender.Entities;
            writePlatformTokensAfterRead();
            break;
        case State::READ_TOKEN:
            readPlatformTokensAfterRead(sender.Entities);
            form.sensorIntake.enableConnectionsSave();
            break;
        case State::READ_EXERCISES:
            // When nothing is found, the search ends without opening the content table.
            if (sender.Entities.empty()) {
                reportNoCloudExercises();
                break;
            }
            h.readCloudExerciseRows(sender.Entities);
            // The state changes before the table opens, so the metadata answer sends the content
            // query.
            h.curZivoderDSTable = State::READ_EXERCISES_CONTENT;
            openZivoderTable(kExercisesContent);
            break;
        case State::READ_EXERCISES_CONTENT:
            h.joinCloudExerciseContent(sender.Entities);
            showCloudExercises();
            break;
        case State::WRITE_EXERCISE_STEP1:
            if (!h.exerciseToInsert) break;
            // Only one row of that key and file name is the record's row; with several, a new one is written.
            if (sender.Entities.size() == 1) {
                h.exerciseToInsert->id = std::to_string(sender.Entities.front().id);
                h.exerciseToInsertProcess = false;
            } else {
                h.exerciseToInsertProcess = true;
            }
            writeCloudExerciseRow();
            break;
        case State::WRITE_EXERCISE_STEP3: {
            if (!h.exerciseToInsert) break;
            // The record's old content rows are deleted in one request, and the delete answer then
            // starts the inserts. With no old rows the inserts start at once.
            setDownloadStep(60, "Upload in Pedalzon-Cloud (update, 60%)");
            std::vector<std::string> oldIds;
            for (const oc::CloudRow& row : sender.Entities) oldIds.push_back(std::to_string(row.id));
            h.exerciseToInsert->contentIds.clear();
            // The found rows go in one request; no ids of an earlier chain go with them.
            h.exerciseContentDeleteList.clear();
            if (oldIds.empty())
                h.processExerciseContentInsert();
            else
                h.dbDeleteAllCS(*csZivoderDS, oldIds);
            break;
        }
        case State::CHECK_UNIQUE_QCODE: {
            if (sender.Entities.empty()) {
                showGroupSessionInvite();
                break;
            }
            // The code was taken, so a new one is drawn and the query repeats in the same state.
            // This goes on until a query finds no row and the invitation shows.
            const std::optional<std::string> code = nextGroupSessionCode();
            if (!code) break;
            mlog::info("Check for free qcode again: " + *code);
            h.setQCodeFilter(*code);
            csZivoderDS->Query(h.csZivoderDSFilter, {});
            break;
        }
        default: break;
    }
}

// Failures are logged for every state. The leaderboard then gets the result itself, while the
// token and share states stop.
void CloudStorePart::csZivoderDSInsert(Sender& sender, const Result& result) {
    TMyCloudHelper& h = *myCloudHelper;
    const State state = h.curZivoderDSTable;
    if (!result.success) mlog::info("csZivoderDSInsert-Error: " + result.resultString);
    switch (state) {
        case State::LEADERBOARD_INSERT: leaderboardEntryAnswered(result); break;
        case State::WRITE_TOKEN:
            if (!result.success) {
                mlog::info("Can´t insert PedalzonPlatformTokens");
                break;
            }
            writePlatformTokensAfterRead();
            break;
        case State::WRITE_EXERCISE_STEP1:
            if (!result.success) {
                mlog::info("Can´t insert cloudExercise-Info: " + result.resultString);
                shareFailed(true);
                break;
            }
            if (!h.exerciseToInsert) break;
            // The new row's id becomes the record's id, and exerciseRowWritten copies it into
            // every content row.
            h.exerciseToInsert->id = std::to_string(sender.InsertedRow.id);
            exerciseRowWritten();
            break;
        case State::WRITE_EXERCISE_STEP3:
            if (!result.success) {
                mlog::info("Can´t insert cloudExerciseContent-Info: " + result.resultString);
                shareFailed(true);
                break;
            }
            if (!h.exerciseToInsert) break;
            mlog::info("exerciseContent to Insert " + std::to_string(h.exerciseContentListToInsert.size()));
            addExerciseContentId(sender.InsertedRow.id);
            continueExerciseContentInsert();
            break;
        default: break;
    }
}

void CloudStorePart::csZivoderDSInsertAll(Sender& sender, const Result& result) {
    TMyCloudHelper& h = *myCloudHelper;
    // A batch insert answer is handled only during the content step. Each inserted id is added in
    // the order returned, then the next insert or the end of the share follows.
    if (h.curZivoderDSTable != State::WRITE_EXERCISE_STEP3) return;
    if (!result.success) {
        mlog::info("InsertAll not successful: " + result.resultString);
        mlog::info("Can´t insert cloudExerciseContent-Info: " + result.resultString);
        shareFailed(true);
        return;
    }
    if (!h.exerciseToInsert) return;
    if (!h.exerciseContentListToInsert.empty())
        mlog::info("exerciseContent to Insert " + std::to_string(h.exerciseContentListToInsert.size()));
    for (const oc::CloudRow& row : sender.InsertedRows) addExerciseContentId(row.id);
    continueExerciseContentInsert();
}

void CloudStorePart::csZivoderDSDelete(Sender&, const Result& result) {
    TMyCloudHelper& h = *myCloudHelper;
    const State state = h.curZivoderDSTable;
    // Delete answers also arrive for updates (token row, record row), so each state decides what
    // follows.
    if (!result.success) {
        switch (state) {
            case State::DELETE_EXERCISE_STEP1:
                mlog::info("Can´t delete old entries from Pedalzon-cloudExercisesContent " + result.resultString);
                form.showInfo(cannotDelete() + " (" + kExercisesContent + "): " + result.resultString, mtError);
                break;
            case State::DELETE_EXERCISE_STEP2:
                mlog::info("Can´t delete old entries from Pedalzon-cloudExercises " + result.resultString);
                form.showInfo(cannotDelete() + " (" + kExercises + "): " + result.resultString, mtError);
                break;
            case State::WRITE_TOKEN: mlog::info("Can´t update PedalzonPlatformTokens: " + result.resultString); break;
            case State::WRITE_EXERCISE_STEP1:
            case State::WRITE_EXERCISE_STEP3:
                mlog::info("Can´t insert cloudExercise-Info: " + result.resultString);
                shareFailed(false);
                break;
            default: break;
        }
        return;
    }
    switch (state) {
        case State::WRITE_TOKEN: writePlatformTokensAfterRead(); break;
        case State::DELETE_EXERCISE_STEP1:
            // Batches go on until the list is empty, then the workout row follows.
            if (!h.exerciseContentDeleteList.empty())
                deleteNextExerciseContent();
            else
                exerciseContentDeleted();
            break;
        case State::DELETE_EXERCISE_STEP2:
            mlog::info("Delete Exericse from Cloud");
            // Row 0 is the header.
            if (auto* grid = form.findChildAs<ui::Grid>("sgDownloads");
                grid && h.exerciseDeleteRow > 0 && h.exerciseDeleteRow < grid->rowCount())
                grid->deleteRow(h.exerciseDeleteRow);
            break;
        case State::WRITE_EXERCISE_STEP1:
            // An updated record row leads to its content rows, just as an inserted one does.
            if (h.exerciseToInsert) exerciseRowWritten();
            break;
        case State::WRITE_EXERCISE_STEP3:
            // After the old content rows are deleted the inserts start. Any entries in
            // exerciseContentDeleteList are sent in batches first.
            if (!h.exerciseContentDeleteList.empty()) {
                deleteNextExerciseContent();
            } else {
                setDownloadStep(70, "Upload in Pedalzon-Cloud (update, 70%)");
                h.processExerciseContentInsert();
            }
            break;
        default: break;
    }
}
