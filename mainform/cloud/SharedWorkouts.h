#pragma once
// Shared workouts: the current workout shared under a cloud key and an admin key, the search
// that offers the workouts of a key for download, the owner's listing and its deletes. The
// requests run on the workout store; its answers call the steps here (CloudWorkoutStore.cpp).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "mainform/cloud/CloudExercise.h"
#include "mainform/shell/Hook.h"
#include "ui/Control.h"

class CloudStorePart;
class TPedalzonF;

namespace sharedworkouts {

// Joins and splits the stored texts' lines.
extern const std::string kLineJoin;
std::string joinLines(const std::vector<std::string>& lines);
std::vector<std::string> splitLines(const std::string& text);
// Pieces of at most `units` UTF-16 code units (a pair is never cut); none for an empty text.
std::vector<std::string> cutContent(const std::string& text, std::size_t units = 4000);
// The content rows of the four texts (workout, playlist, download list, course) in that order,
// numbered from "0" through all of them, without their row id.
TExerciseContentList contentRows(const std::string& pdzx, const std::string& pdzp, const std::string& dlst,
                                 const std::string& gpx);
// A joined GPX text as it is stored: double quotes in its declaration, no extensions blocks,
// no blank lines of up to 11 blanks. A block without its end stops the cutting.
std::string normalizeGpxText(std::string text);
// A stored file name the download may write: not empty, ".", ".."; no "/", "\", ":".
bool isBareCloudName(const std::string& name);
// The characters a key may hold.
bool isAllowedKeyChar(char32_t c);
// At least one upper-case letter, one lower-case letter, one digit, and only allowed characters.
bool passesKeyRule(const std::string& key);
// A group code: five characters, the first "q".
bool isGroupCode(const std::string& key);

}  // namespace sharedworkouts

// What the invitation form hands to a share it starts.
struct InvitationShare {
    TDateTime sessionTime = 0;  // the session's date and time
    bool withVideoChat = false;
    std::string inviter;
};

class SharedWorkouts {
public:
    SharedWorkouts(CloudStorePart& part, TPedalzonF& form);
    CloudStorePart& part;
    TPedalzonF& form;

    // Every workout shared since the start, by cloud key + workout file name.
    std::map<std::string, std::shared_ptr<TCloudExercise>> cloudDict;
    // The title of the running search.
    std::string exerciseInfo;
    // The running search is the owner's listing.
    bool exerciseIsDownloadInfo = false;
    // The invitation of the running share (from the invitation form only).
    std::optional<InvitationShare> invitation;
    // Creates the group session of a share started by the invitation form: its date and time,
    // video chat, progress display, the inviting person.
    mainform::Hook<void(TDateTime when, bool withVideoChat, bool showProgress, const std::string& inviter)>
        createGroupSessionX;

    // Fills the cloud part's hooks and binds the downloads page's cloud controls.
    void bind();

    // ---- Keys
    void eDownloadsCloudKeyExit(ui::Control* sender);
    void eDownloadsCloudKeyKeyDown(ui::Control* sender, std::uint16_t& key, char32_t& keyChar, ui::ShiftState shift);

    // ---- Sharing
    void btDownloadUploadToCloudClick(ui::Control* sender) { downloadUploadToCloudClick(sender); }
    // Shares the current workout; with an invitation the share is the group session's workout
    // (the key edit then holds the session's code and `adminKey` is "GROUP_SESSION").
    void downloadUploadToCloudClick(ui::Control* sender, const InvitationShare* fromInvitation = nullptr);
    void queryCloudExerciseForUpload();
    void writeCloudExerciseRow();
    void replaceCloudExerciseContent();
    void processExerciseContentInsert();
    void finishCloudExerciseUpload();

    // ---- Search, listing and deletes
    void btDownloadsDownloadFromCloudClick(ui::Control* sender);
    void queryCloudExercises();
    void showCloudExercises();
    void reportNoCloudExercises();
    void deleteCloudData(const std::string& id, int row);
    // The answer Yes to the question of a group code's one workout: downloads it.
    void downloadGroupWorkout();

    // ---- Other buttons of the page
    void btDownloadsChangeTPMembershipClick(ui::Control* sender);

private:
    // When the running share started.
    TDateTime uploadTime_ = 0;
    bool failShare(const std::string& text);
    std::string readJoined(const std::string& storedName) const;
    bool makeGroupSessionCopy(const std::string& code);
};

// The shared-workout part of a window (made when the cloud part binds its hooks).
SharedWorkouts& sharedWorkouts(TPedalzonF& form);
// Makes the window's shared-workout part and fills its hooks.
void bindSharedWorkouts(CloudStorePart& part);
