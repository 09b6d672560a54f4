#pragma once
// The storage page (tiStorage): the three storage folders with their sizes, the drive search,
// the download targets, the copy links and their listings, the clean-up check, and copying,
// moving and deleting the ticked files. The file work itself lives in StorageFiles.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mainform/history/RideHistory.h"
#include "mainform/shell/FormPart.h"

namespace ui {
class Grid;
}

class StoragePage : public mainform::FormPart {
public:
    StoragePage(TPedalzonF& form, RideHistory& history);
    void bindControls() override;

    RideHistory& history;

    // Source and target folder of the current copy listing.
    std::string storageSourceDir;
    std::string storageTargetDir;
    // The layout is due when the page is next shown.
    bool needResizeStorage = false;
    // The mount points the drive search walks; injectable.
    std::function<std::vector<std::string>()> listMountPoints;

    void tiStorageClick(ui::Control* sender);
    void myResizeStorage();
    std::string checkStoragePath(const std::string& path);
    void setAlternateStoragePath(ui::Control* sender, int row, const std::string& folder);
    void displayStorageCopyLinks();
    void btStorageRefreshClick(ui::Control* sender);
    void btStorageSearchClick(ui::Control* sender);
    bool searchStorageDrive(int slot);
    void sgStorageCellClick(int col, int row);
    void sgStorageApplyStyleLookup();
    void sgStorageFilesApplyStyleLookup();
    // Clean-up check.
    void collectStorageFileUsage(TFileUsageList* usage, TFileInfoList* files, bool onlyDownloads);
    void btStorageCleanUpClick(ui::Control* sender);
    // Copy listing, ticking and processing.
    void sgStorageCellButtonClick(int col, int row);
    void sgStorageFilesCellCheckBoxClick(int col, int row);
    void btStorageProcessMoveClick(ui::Control* sender);
    // Header drop-downs of the file list: the columns offering one, the values offered
    // ("(All)" first, then the column's texts in the grid's sort order) and the filter a
    // chosen value becomes (nothing: the column's filter goes). The filter stays while the
    // same listing is repeated; rows it hides are neither ticked by group rows nor processed.
    bool sgStorageFilesNeedFilterDropDown(int col) const;
    std::vector<std::string> sgStorageFilesFilterValues(int col) const;
    void sgStorageFilesFilterSelect(int col, const std::optional<std::string>& value);
    bool showStorageFilesFilterDropDown(int col);
    // After a library workout was deleted: offers its now unused download files.
    void checkForRemovableFiles();

    // The folders the page works in (for the file work and its checks).
    std::vector<std::string> storageRoots() const;

private:
    ui::Grid* paths() const;
    ui::Grid* files() const;
    void setLabel(const std::string& text);
    void setImage(int col, int row, const char* image);
    // The name of the picture set into a cell of the paths grid; empty for none.
    std::string imageOf(int col, int row) const;
    bool isActive() const;
    std::string modeTag() const;
    void registerAnswers();
    // Called by a listing before it fills the file list: a listing of another kind, source
    // or target drops the filter.
    void startFilesListing(const std::string& key);
    // Called after the fill: the kept filter hides its rows again.
    void reapplyFilesFilter();
    std::string filesListingKey_;
};
