#pragma once
// The profile-sync panel: links a rider profile of this computer with the same person's
// profiles in the cloud (rider mode), or takes cloud profiles over on a computer without
// that rider (initial setup). The main window embeds its panel pProfileSync.

#include <string>
#include <vector>

#include "online/cloud/CloudStore.h"
#include "ui/Control.h"

class TRider;

// What the panel needs of the main window and its cloud store.
class TProfileSyncHost {
public:
    virtual ~TProfileSyncHost() = default;
    // This computer as cloud rows name it.
    virtual std::string computerName() = 0;
    virtual ui::BitmapPtr gridBitmap(const std::string& name) = 0;
    // Stores the links on the rows with these ids; the answer refills the grids.
    virtual void updateLinks(const std::vector<std::int64_t>& rowIds, const std::string& linkedRiderId) = 0;
    // Writes the rider's profile (a sync follows when the setting asks for it).
    virtual void sendRiderXML(TRider* rider) = 0;
    // The setting "SyncRiderInfo"; setting it saves the settings.
    virtual bool syncRiderInfo() = 0;
    virtual void setSyncRiderInfo(bool on) = 0;
    // True when some rider of the riders list has links.
    virtual bool anyRiderLinked() = 0;
    // Initial setup: creates one rider per chosen row and updates the rows.
    virtual void createRiders(const std::vector<const online::cloud::CloudRow*>& chosen, bool synchronize) = 0;
    // The panel closed: background and pages as before it opened.
    virtual void closed(bool hideBackground, bool initialSetup) = 0;
};

class TFProfileSync : public ui::Form {
public:
    explicit TFProfileSync(const std::string& formFile);

    TProfileSyncHost* mainForm = nullptr;
    bool changed = false;
    bool hideBackground = false;
    bool isInitialSetup = false;
    TRider* rider = nullptr;
    // The rider-table rows the panel lists (owned by the rider-table component).
    std::vector<online::cloud::CloudRow>* AInfo = nullptr;
    ui::BitmapPtr addBitmap, deleteBitmap;
    std::string thisComputerName;
    bool smallSize = false;
    float initialHeight = 0, initialPosY = 0;

    ui::Control* pProfileSync = nullptr;
    ui::TextControl* lSyncUser = nullptr;
    ui::TextControl* lSyncInfo = nullptr;
    ui::Button* btSyncAllowed = nullptr;
    ui::Button* btSyncNotAllowed = nullptr;
    ui::TextControl* lSyncSyncedList = nullptr;
    ui::Grid* sgSynced = nullptr;
    ui::TextControl* lSyncToSyncList = nullptr;
    ui::Grid* sgSync = nullptr;
    ui::Button* btSyncClose = nullptr;

    void translate(TRider* rider, bool hideBackground, bool isInitialSetup, std::vector<online::cloud::CloudRow>* rows,
                   ui::BitmapPtr addBitmap, ui::BitmapPtr deleteBitmap);
    void myResizeTab(float tabWidth, float tabHeight);
    void fillGrids(bool firstFill);
    void initSyncedGrid(float diff);

    void sgSyncCellClick(int col, int row);
    void sgSyncedCellClick(int col, int row);
    void btSyncAllowedClick(ui::Control* sender);
    void btSyncNotAllowedClick(ui::Control* sender);
    void btSyncCloseClick(ui::Control* sender);

private:
    void setChoice(bool allowed);
    void showGrids(bool show);
    void placeClose();
    void storeLinks(const std::vector<std::string>& rowsOf);
    float gridDiff() const;
};
