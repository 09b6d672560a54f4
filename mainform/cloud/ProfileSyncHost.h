/*
 * Adapts the profile-sync panel's host interface to the cloud-store part. Each override answers
 * one request of the panel. The host keeps references to the part and to the main window, so both
 * must outlive it.
 */
#pragma once
// The profile-sync panel's view of the window and its cloud store.

#include "forms/ProfileSync.h"

class CloudStorePart;
class TPedalzonF;

class ProfileSyncHost : public TProfileSyncHost {
public:
    explicit ProfileSyncHost(CloudStorePart& part);
    std::string computerName() override;
    ui::BitmapPtr gridBitmap(const std::string& name) override;
    void updateLinks(const std::vector<std::int64_t>& rowIds, const std::string& linkedRiderId) override;
    void sendRiderXML(TRider* rider) override;
    bool syncRiderInfo() override;
    void setSyncRiderInfo(bool on) override;
    bool anyRiderLinked() override;
    void createRiders(const std::vector<const online::cloud::CloudRow*>& chosen, bool synchronize) override;
    void closed(bool hideBackground, bool initialSetup) override;

private:
    CloudStorePart& part_;
    TPedalzonF& form_;
};
