#pragma once
// Content downloads, the cloud store and updates. It owns no controls yet; what the shell
// and the questions call of it are hooks until they are built; the cloud component, the
// download and workout lists and the group-session state are absent until then.

#include <atomic>
#include <string>

#include "mainform/shell/FormPart.h"

class TRider;

class ContentCloud : public mainform::FormPart {
public:
    explicit ContentCloud(TPedalzonF& form);

    // ---- Updates and content
    mainform::Hook<void(ui::Control* sender)> btDownloadCheckForUpdatesClick;
    mainform::Hook<void(ui::Control* sender)> btDownloadMediaCodecsClick;
    mainform::Hook<void(ui::Control* sender)> btDownloadUpdateToolClick;
    // Renames downloaded media files to their new names; true when done.
    mainform::Hook<bool()> migrateFilenames;
    mainform::Hook<bool()> migrateFilenames2;
    mainform::Hook<void()> myResizeDownload;
    mainform::Hook<void()> syncDownloadProgress;

    // ---- Cloud
    mainform::Hook<std::string()> getOSLanguage;
    mainform::Hook<void()> checkSendRiderXML;
    mainform::Hook<void(ui::Control* sender)> sendRiderXML;
    mainform::Hook<void()> readCloudPlatformTokens;
    mainform::Hook<void(bool isRider1, TRider* rider)> readWorkoutOfTheDay;
    mainform::Hook<void(TRider* rider, bool flag)> showProfileSync;
    mainform::Hook<void(const std::string& email, bool flag)> syncRiderInfo;
    mainform::Hook<void()> processDeleteRider;
    mainform::Hook<void(int index)> dbSessionUpdateEntry;

    // ---- Read and set by the question panel's answers
    // The workout of a finished content download, offered for opening.
    std::string downloadICTXFilename;
    bool askForOpenDownload = true;
    // A content download runs (for an event start).
    std::atomic<bool> inDownloadFiles{false};
    std::atomic<bool> inEventDownloadFiles{false};
    // ---- Called by the ride display tick
    mainform::Hook<void(TRider* rider, bool isRider1)> updateWizardPlatformDownload;
    mainform::Hook<void()> displayDownloadList;
};
