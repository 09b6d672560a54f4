/*
 * Runs the profile-sync panel, which links a rider profile with other profiles in cloud rows or,
 * during the initial setup, picks cloud profiles to create on this device. translate must come
 * first: it stores the rider, the cloud rows, the bitmaps and the mode, then fills both grids.
 * sgSynced lists the linked or chosen profiles and sgSync the candidates; each grid has a header
 * row and keeps the rider id in a zero-width last column. Clicks on either grid change the link
 * text or the chosen rows and refill through fillGrids, which also resizes the panel from the base
 * size that myResizeTab sets. Close either sends the changes or creates the chosen riders, then
 * tells the host the panel closed.
 */
#include "forms/ProfileSync.h"

#include <algorithm>
#include <cmath>

#include "core/ConfigUtils.h"
#include "core/Crypt.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "model/Rider.h"
#include "ui/FormLoader.h"

namespace oc = online::cloud;

namespace {

// The column of the add/remove bitmap, and the hidden column holding the profile's rider id.
constexpr int kImageCol = 4;
constexpr int kIdCol = 5;
// The widest the grids get; gridDiff narrows them to fit the panel.
constexpr float kFullWidth = 925;

// Splits at commas and drops empty parts: "3,,7," gives 3 and 7, and an empty text gives nothing.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!part.empty()) parts.push_back(std::move(part));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

// Comma-joined, with no comma before the first part.
std::string joinList(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ",") + p;
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A key of a row's profile text; none when missing.
std::optional<std::string> profileValue(const oc::CloudRow& row, const char* key) {
    // Parses the row's riderInfo text anew on every call; the first entry with the key wins.
    TConfigList list;
    list.readFromString(row.value("riderInfo"));
    for (const auto& entry : list)
        if (entry->key == key) return entry->value;
    return std::nullopt;
}

// Trims spaces only, not tabs, and lowercases ASCII letters only.
std::string lowerTrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

void setText(ui::TextControl* c, const std::string& text) {
    if (c) c->setText(text);
}

}  // namespace

TFProfileSync::TFProfileSync(const std::string& formFile) : ui::Form("TFProfileSync") {
    ui::FormLoader::loadInto(*this, formFile);
    pProfileSync = findChild("pProfileSync");
    lSyncUser = findChildAs<ui::TextControl>("lSyncUser");
    lSyncInfo = findChildAs<ui::TextControl>("lSyncInfo");
    btSyncAllowed = findChildAs<ui::Button>("btSyncAllowed");
    btSyncNotAllowed = findChildAs<ui::Button>("btSyncNotAllowed");
    lSyncSyncedList = findChildAs<ui::TextControl>("lSyncSyncedList");
    sgSynced = findChildAs<ui::Grid>("sgSynced");
    lSyncToSyncList = findChildAs<ui::TextControl>("lSyncToSyncList");
    sgSync = findChildAs<ui::Grid>("sgSync");
    btSyncClose = findChildAs<ui::Button>("btSyncClose");
    if (btSyncAllowed) btSyncAllowed->onClick = [this](ui::Control* s) { btSyncAllowedClick(s); };
    if (btSyncNotAllowed) btSyncNotAllowed->onClick = [this](ui::Control* s) { btSyncNotAllowedClick(s); };
    if (btSyncClose) {
        btSyncClose->onClick = [this](ui::Control* s) { btSyncCloseClick(s); };
        btSyncClose->onMouseEnter = [](ui::Control* s) { s->setStyleLookup("ButtonCStyle_Grey_Hover"); };
        btSyncClose->onMouseLeave = [](ui::Control* s) { s->setStyleLookup("ButtonCStyle_Grey"); };
    }
    // One cell layout serves both grids; each call starts from a fresh fill, so no earlier setting
    // carries over.
    auto layout = [](ui::Grid*, int, int row, ui::CellLayout& l, unsigned) {
        // Header: a vertical gradient; rows alternate.
        l.fill = ui::Fill{};
        if (row == 0) {
            l.fill.kind = ui::BrushKind::Gradient;
            l.fill.color = 0xFF343638;
            l.fill.color2 = 0xFF272727;
        } else {
            // Odd rows take the header gradient's end colour and even rows its start colour.
            l.fill.color = row % 2 ? 0xFF272727 : 0xFF343638;
        }
        l.stroke.kind = ui::BrushKind::None;
        l.fontColor = 0xFFFFFFFF;
    };
    for (ui::Grid* g : {sgSynced, sgSync})
        if (g) {
            g->onGetCellLayout = layout;
            g->textInset = 5;
        }
    if (sgSync) sgSync->onCellClick = [this](ui::Grid*, int col, int row) { sgSyncCellClick(col, row); };
    if (sgSynced) sgSynced->onCellClick = [this](ui::Grid*, int col, int row) { sgSyncedCellClick(col, row); };
}

void TFProfileSync::setChoice(bool allowed) {
    // The two buttons act as a radio pair; tagString keeps the choice as ACT or NOT, which the
    // initial setup's cell click and Close read later.
    auto set = [this](ui::Button* b, bool chosen) {
        if (!b) return;
        b->bitmapName = chosen ? "CheckedL" : "UncheckedL";
        // Without a host, only the bitmap name changes.
        if (mainForm) b->bitmap = mainForm->gridBitmap(b->bitmapName);
        b->tagString = chosen ? "ACT" : "NOT";
        b->repaint();
    };
    set(btSyncAllowed, allowed);
    set(btSyncNotAllowed, !allowed);
}

void TFProfileSync::showGrids(bool show) {
    for (ui::Control* c : {static_cast<ui::Control*>(sgSynced), static_cast<ui::Control*>(sgSync),
                           static_cast<ui::Control*>(lSyncSyncedList), static_cast<ui::Control*>(lSyncToSyncList)})
        if (c) c->visible = show;
}

void TFProfileSync::translate(TRider* r, bool hide, bool initial, std::vector<oc::CloudRow>* rows, ui::BitmapPtr add,
                              ui::BitmapPtr remove) {
    // Every call starts unchanged; only the handlers set changed, and Close sends the rider only
    // when it is set.
    changed = false;
    rider = r;
    // The rows stay the caller's; the panel keeps only the pointer, and storeLinks writes into
    // those rows.
    AInfo = rows;
    addBitmap = std::move(add);
    deleteBitmap = std::move(remove);
    thisComputerName = mainForm ? mainForm->computerName() : std::string();
    hideBackground = hide;
    isInitialSetup = initial;
    // The initial setup always starts with synchronizing chosen; otherwise the rider's allowSync
    // decides.
    setChoice(true);
    if (isInitialSetup) {
        setText(lSyncUser, "");
        showGrids(true);
        setText(btSyncAllowed, translation::get(1902, "Synchronize with this profile(s)"));
        setText(btSyncNotAllowed, translation::get(1903, "Take over the profile(s) only"));
    } else {
        setText(lSyncUser, rider ? rider->name + " (" + rider->email + ")" : std::string());
        const bool allowed = rider && rider->allowSync;
        setChoice(allowed);
        showGrids(allowed);
        setText(btSyncAllowed, translation::get(1892, "Allow to synchronize user profile via Pedalzon-Cloud"));
        setText(btSyncNotAllowed, translation::get(1893, "Synchronization of user profile not allowed"));
    }
    setText(btSyncClose, translation::get(1733, "Close"));
    std::string info = translation::get(2767,
                                        "You can sync user profiles across multiple devices via our Pedalzon cloud. "
                                        "Here you connect this user profile with other user profiles for "
                                        "synchronization.");
    // Translations break lines with "|"; the label gets real line breaks, with spaces and breaks
    // trimmed at both ends.
    std::replace(info.begin(), info.end(), '|', '\n');
    while (!info.empty() && (info.back() == ' ' || info.back() == '\n')) info.pop_back();
    while (!info.empty() && (info.front() == ' ' || info.front() == '\n')) info.erase(0, 1);
    setText(lSyncInfo, info);
    setText(lSyncSyncedList, translation::get(2768, "This user profile is synchronized with:"));
    setText(lSyncToSyncList, translation::get(2769, "It can be synchronized with the following uswer profiles:"));
    // Drops earlier rows before fillGrids(true) rebuilds both grids.
    if (sgSynced) sgSynced->setRowCount(1);
    fillGrids(true);
}

void TFProfileSync::myResizeTab(float tabWidth, float tabHeight) {
    if (!pProfileSync) return;
    // Wider tabs give the panel a smaller share: over 1400 it takes 70%, over 1200 80%, otherwise
    // 90%.
    const float width = tabWidth * (tabWidth > 1400 ? 0.7f : tabWidth > 1200 ? 0.8f : 0.9f);
    float choiceHeight, closeHeight, listTop, rowHeight, userTop;
    // Tabs up to 800 high use the compact sizes and 98% of the height; taller tabs use 80%.
    smallSize = tabHeight <= 800;
    const float height = tabHeight * (smallSize ? 0.98f : 0.8f);
    if (!smallSize) {
        choiceHeight = 50, closeHeight = 50, listTop = 180, rowHeight = 40, userTop = 15;
    } else {
        choiceHeight = 40, closeHeight = 30, listTop = 140, rowHeight = 35, userTop = 5;
    }
    pProfileSync->width = width;
    pProfileSync->height = height;
    pProfileSync->x = (tabWidth - width) / 2;
    pProfileSync->y = std::max(0.0f, (tabHeight - height) / 2);
    // Saved so that fillGrids can undo its shrinking before each refill.
    initialHeight = height;
    initialPosY = pProfileSync->y;
    if (lSyncUser) lSyncUser->y = userTop;
    if (lSyncInfo && lSyncUser) lSyncInfo->y = lSyncUser->y + lSyncUser->height + (smallSize ? 0 : 5);
    // The allowed button's x serves as the margin for all spacing, 20 when that button is missing.
    const float m = btSyncAllowed ? btSyncAllowed->x : 20;
    // Fits two buttons side by side within 4 margins; e.g. a 1000 wide panel with a margin of 20
    // gives (1000-80)/2 = 460, never below 250.
    const float buttonWidth = std::max(250.0f, (width - 4 * m) / 2);
    for (ui::Button* b : {btSyncAllowed, btSyncNotAllowed})
        if (b) {
            b->height = choiceHeight;
            b->width = buttonWidth;
            if (lSyncInfo) b->y = lSyncInfo->y + lSyncInfo->height + (smallSize ? 0 : 5);
        }
    if (btSyncAllowed && btSyncNotAllowed) btSyncNotAllowed->x = btSyncAllowed->x + btSyncAllowed->width + 2 * m;
    if (lSyncSyncedList) lSyncSyncedList->y = listTop;
    for (ui::Grid* g : {sgSynced, sgSync})
        if (g) g->defaultRowHeight = rowHeight;
    if (btSyncClose) {
        btSyncClose->height = closeHeight;
        // A radius of half the height rounds the ends fully.
        if (auto* corner = dynamic_cast<ui::CornerButton*>(btSyncClose)) corner->xRadius = corner->yRadius = closeHeight / 2;
    }
    placeClose();
    if (lSyncInfo) lSyncInfo->width = width - 2 * lSyncInfo->x;
}

void TFProfileSync::placeClose() {
    if (!btSyncClose || !pProfileSync) return;
    const float m = btSyncAllowed ? btSyncAllowed->x : 20;
    btSyncClose->x = pProfileSync->width - btSyncClose->width - m;
    // Compact panels keep only 5 below the button.
    btSyncClose->y = pProfileSync->height - btSyncClose->height - (smallSize ? 5 : m);
}

// Half of what the grids lose against 925; e.g. a panel 800 wide with the grid at x 20 allows 760,
// so d is 82.5.
float TFProfileSync::gridDiff() const {
    if (!pProfileSync || !sgSynced) return 0;
    const float width = std::min(kFullWidth, pProfileSync->width - 2 * sgSynced->x);
    return (kFullWidth - width) / 2;
}

void TFProfileSync::initSyncedGrid(float d) {
    if (!sgSynced) return;
    sgSynced->setColCount(6);
    sgSynced->setRowCount(1);
    const struct {
        int id;
        const char* text;
        float width;
    } cols[] = {{1019, "Name", 300 - d},     {1895, "Device", 300 - d}, {1023, "Type", 100},
                {1894, "Last Update", 150}, {0, "", 50},               {0, "riderId", 0}};
    for (int c = 0; c < 6; ++c) {
        sgSynced->setCellText(c, 0, cols[c].id ? translation::get(cols[c].id, cols[c].text) : cols[c].text);
        sgSynced->setColumnWidth(c, cols[c].width);
    }
    // The image column takes what the other columns leave of the grid's width.
    sgSynced->setColumnWidth(kImageCol, 50 + std::max(0.0f, kFullWidth - 2 * d - (900 - 2 * d)));
}

void TFProfileSync::fillGrids(bool firstFill) {
    if (!sgSynced || !sgSync || !pProfileSync) return;
    // A refill first restores the size that myResizeTab set, since the end of this method may have
    // shrunk the panel.
    if (!firstFill) {
        pProfileSync->height = initialHeight;
        pProfileSync->y = initialPosY;
        placeClose();
    }
    const float d = gridDiff();
    if (lSyncSyncedList) sgSynced->y = lSyncSyncedList->y + (smallSize ? 25 : 40);
    sgSynced->width = kFullWidth - 2 * d;
    // Ids the candidates must skip: rider ids in the initial setup, otherwise the computer ids of
    // linked rows.
    std::vector<std::string> listed;
    // An initial-setup refill keeps the rows the user chose, and collects their ids and every
    // profile linked to them.
    if (isInitialSetup && !firstFill) {
        // The chosen profiles and the profiles linked to them.
        for (int r = 1; r < sgSynced->rowCount(); ++r) {
            const std::string id = sgSynced->cellText(kIdCol, r);
            listed.push_back(id);
            if (AInfo)
                for (const oc::CloudRow& row : *AInfo)
                    if (row.value("riderId") == id)
                        for (const std::string& linked : splitList(row.value("linkedRiderId"))) listed.push_back(linked);
        }
    } else {
        initSyncedGrid(d);
        // Otherwise the synced grid is rebuilt from the rider's syncRider text, leaving out the
        // rider's own row and rows without an id.
        if (!isInitialSetup && rider && AInfo && !rider->syncRider.empty()) {
            for (const oc::CloudRow& row : *AInfo) {
                const std::string id = row.value("riderId");
                // A row belongs when its id occurs in the syncRider text.
                if (id == rider->riderID || id.empty() || rider->syncRider.find(id) == std::string::npos) continue;
                const int r = sgSynced->rowCount();
                sgSynced->setRowCount(r + 1);
                // A name or type missing from the profile falls back to the rider's own.
                sgSynced->setCellText(0, r, profileValue(row, "name").value_or(rider->name));
                sgSynced->setCellText(1, r, row.value("hwInfo"));
                sgSynced->setCellText(2, r, TRider::getTypeStrInfo(profileValue(row, "typeStr").value_or(rider->typeStr)));
                sgSynced->setCellText(3, r, row.value("lastUpdate"));
                sgSynced->setCellBitmap(kImageCol, r, deleteBitmap);
                sgSynced->setCellText(kIdCol, r, id);
                // The computers of linked profiles; candidates on those computers are skipped
                // below.
                listed.push_back(row.value("computerId"));
            }
        }
    }
    const float rowHeight = sgSynced->defaultRowHeight;
    // At most 3 profile rows show in a panel under 700 high, otherwise 5, plus the header; e.g. 7
    // profiles at 40 per row under 700 give 4 rows, 160 high.
    const int maxRows = pProfileSync->height < 700 ? 3 : 5;
    sgSynced->height = rowHeight * static_cast<float>(std::min(sgSynced->rowCount(), maxRows + 1));

    // Only the header means nothing is linked: the synced list and its label hide, and the
    // candidates' label moves up into their place.
    const bool none = sgSynced->rowCount() <= 1;
    const bool gridsShown = isInitialSetup || (rider && rider->allowSync);
    sgSynced->visible = gridsShown && !none;
    if (lSyncSyncedList) lSyncSyncedList->visible = gridsShown && !none;
    if (lSyncToSyncList) {
        lSyncToSyncList->y = none ? (lSyncSyncedList ? lSyncSyncedList->y : sgSynced->y)
                                  : sgSynced->y + sgSynced->height + (smallSize ? 10 : 20);
        sgSync->y = lSyncToSyncList->y + (smallSize ? 25 : 40);
    }
    sgSync->x = sgSynced->x;
    sgSync->width = sgSynced->width;

    // Candidates.
    sgSync->setColCount(6);
    // Candidates are rebuilt on every fill, with the synced grid's headers and widths and a blank
    // image header.
    sgSync->setRowCount(1);
    for (int c = 0; c < 6; ++c) {
        sgSync->setCellText(c, 0, c == kImageCol ? std::string() : sgSynced->cellText(c, 0));
        sgSync->setColumnWidth(c, sgSynced->columnWidth(c));
    }
    std::vector<std::string> shownIds;
    for (int r = 1; r < sgSynced->rowCount(); ++r) shownIds.push_back(sgSynced->cellText(kIdCol, r));
    if (AInfo) {
        for (const oc::CloudRow& row : *AInfo) {
            const std::string id = row.value("riderId");
            // Never offered: profiles already in the synced grid, and profiles whose row has
            // allowSync false.
            if (contains(shownIds, id) || row.value("allowSync") == "false") continue;
            if (isInitialSetup) {
                // Skips profiles already chosen or linked to one; since each added candidate's
                // links join the list, the order of AInfo decides which of several linked profiles
                // is offered.
                if (contains(listed, id)) continue;
            } else {
                if (!rider) continue;
                const std::string computer = row.value("computerId");
                // Skips profiles on a linked computer or on this one, then requires the same email
                // after decryption (compared with the rider's trimmed, lowercased email) and the
                // same type; a row without a type counts as having the rider's type.
                if (contains(listed, computer) || computer == thisComputerName) continue;
                if (Crypt::decrypt(row.value("email"), Crypt::kProfileKey) != lowerTrim(rider->email)) continue;
                if (profileValue(row, "typeStr").value_or(rider->typeStr) != rider->typeStr) continue;
            }
            const int r = sgSync->rowCount();
            sgSync->setRowCount(r + 1);
            // The initial setup has no rider to fall back on, so missing names and types stay
            // empty.
            const std::string name = isInitialSetup ? profileValue(row, "name").value_or("") : profileValue(row, "name").value_or(rider->name);
            const std::string type =
                isInitialSetup ? profileValue(row, "typeStr").value_or("") : profileValue(row, "typeStr").value_or(rider->typeStr);
            sgSync->setCellText(0, r, name);
            sgSync->setCellText(1, r, row.value("hwInfo"));
            sgSync->setCellText(2, r, type.empty() ? std::string() : TRider::getTypeStrInfo(type));
            sgSync->setCellText(3, r, row.value("lastUpdate"));
            sgSync->setCellBitmap(kImageCol, r, addBitmap);
            sgSync->setCellText(kIdCol, r, id);
            if (isInitialSetup)
                for (const std::string& linked : splitList(row.value("linkedRiderId"))) listed.push_back(linked);
        }
    }
    sgSync->visible = gridsShown;
    if (lSyncToSyncList) lSyncToSyncList->visible = gridsShown;
    float syncHeight = sgSync->defaultRowHeight * static_cast<float>(sgSync->rowCount());
    // All rows show if there is room; otherwise the grid ends 10 above Close, and it is never
    // shorter than one row; e.g. 10 rows of 40 with the grid at 300 and Close at 600 give 290.
    if (btSyncClose) syncHeight = std::max(sgSync->defaultRowHeight, std::min(syncHeight, btSyncClose->y - 10 - sgSync->y));
    sgSync->height = syncHeight;
    // In the initial setup, enabled is left as it is; otherwise it follows allowSync.
    if (!isInitialSetup) {
        const bool on = rider && rider->allowSync;
        sgSync->enabled = on;
        sgSynced->enabled = on;
    }
    // Room left below the candidates: the panel shrinks.
    if (btSyncClose) {
        const float gap = btSyncClose->y - (sgSync->y + sgSync->height);
        // A gap over 40 shrinks to 20, and the panel moves down by half the cut to stay centred;
        // e.g. a gap of 100 cuts 80, moves Close up 80 and the panel down 40.
        if (gap > 40) {
            const float cut = gap - 20;
            btSyncClose->y -= cut;
            pProfileSync->height -= cut;
            pProfileSync->y += cut / 2;
        }
    }
}

// Writes the rider's current link text into each cloud row whose rider id is in rowsOf, then hands
// the row ids and the text to the host; rider must be set.
void TFProfileSync::storeLinks(const std::vector<std::string>& rowsOf) {
    std::vector<std::int64_t> ids;
    if (AInfo)
        for (oc::CloudRow& row : *AInfo)
            if (contains(rowsOf, row.value("riderId"))) {
                row.setValue("linkedRiderId", rider->syncRider);
                ids.push_back(row.id);
            }
    // Both grids stay disabled after the change; this method refills nothing.
    sgSync->enabled = false;
    sgSynced->enabled = false;
    if (mainForm) mainForm->updateLinks(ids, rider->syncRider);
}

void TFProfileSync::sgSyncCellClick(int col, int row) {
    if (row <= 0 || !sgSync || !sgSynced || row >= sgSync->rowCount()) return;
    if (isInitialSetup) {
        // The first choice turns Close into the action the choice buttons picked.
        if (sgSynced->rowCount() <= 1 && btSyncClose && btSyncAllowed)
            setText(btSyncClose, btSyncAllowed->tagString == "ACT" ? translation::get(1904, "Synchronize")
                                                                   : translation::get(1905, "Take over"));
        const int r = sgSynced->rowCount();
        sgSynced->setRowCount(r + 1);
        // Copies the four visible columns; the image column gets the remove bitmap and the id
        // column gets the id.
        for (int c = 0; c < 4; ++c) sgSynced->setCellText(c, r, sgSync->cellText(c, row));
        sgSynced->setCellBitmap(kImageCol, r, deleteBitmap);
        sgSynced->setCellText(kIdCol, r, sgSync->cellText(kIdCol, row));
        sgSynced->visible = true;
        // The refill drops the chosen profile, and those linked to it, from the candidates.
        fillGrids(false);
        return;
    }
    // Outside the initial setup, only the add image links a candidate.
    if (col != kImageCol || !rider) return;
    changed = true;
    std::vector<std::string> links = splitList(rider->syncRider);
    if (!contains(links, rider->riderID)) links.push_back(rider->riderID);
    const std::string clicked = sgSync->cellText(kIdCol, row);
    if (!contains(links, clicked)) links.push_back(clicked);
    // The link list holds the rider itself and the clicked id, sorted as strings; e.g. an empty
    // list, own id 7 and a click on 3 give "3,7".
    std::sort(links.begin(), links.end());
    rider->syncRider = joinList(links);
    // Every profile of the new set gets the same list.
    storeLinks(links);
}

void TFProfileSync::sgSyncedCellClick(int col, int row) {
    if (row <= 0 || !sgSynced || row >= sgSynced->rowCount()) return;
    if (isInitialSetup) {
        // In the initial setup, any column removes the chosen row; with none left, the Close
        // button reads "Close" again.
        sgSynced->deleteRow(row);
        if (sgSynced->rowCount() <= 1) setText(btSyncClose, translation::get(1733, "Close"));
        fillGrids(false);
        return;
    }
    if (col != kImageCol || !rider) return;
    changed = true;
    std::vector<std::string> old = splitList(rider->syncRider);
    // The set before the removal, own id included, so that the removed profile's row is rewritten
    // too.
    if (!contains(old, rider->riderID)) old.push_back(rider->riderID);
    const std::string clicked = sgSynced->cellText(kIdCol, row);
    std::vector<std::string> links;
    for (const std::string& id : splitList(rider->syncRider))
        if (id != clicked) links.push_back(id);
    // The rider's own id alone is no link.
    if (links.empty() || (links.size() == 1 && links[0] == rider->riderID)) links.clear();
    // E.g. "3,7" with own id 7 and a click on 3 leaves 7 alone, so the text becomes empty and rows
    // 3 and 7 both store it.
    rider->syncRider = joinList(links);
    storeLinks(old);
}

void TFProfileSync::btSyncAllowedClick(ui::Control*) {
    // In the initial setup, the choice only changes the texts; the grids stay as they are.
    if (isInitialSetup) {
        if (sgSynced && sgSynced->rowCount() > 1) setText(btSyncClose, translation::get(1904, "Synchronize"));
        setChoice(true);
        setText(lSyncSyncedList, translation::get(2768, "This user profile is synchronized with:"));
        setText(lSyncToSyncList, translation::get(2769, "It can be synchronized with the following uswer profiles:"));
        return;
    }
    // A second press does nothing; the first allows sync and refills, which shows the grids again.
    if (!rider || rider->allowSync) return;
    rider->allowSync = true;
    setChoice(true);
    changed = true;
    fillGrids(false);
}

void TFProfileSync::btSyncNotAllowedClick(ui::Control*) {
    if (isInitialSetup) {
        if (sgSynced && sgSynced->rowCount() > 1) setText(btSyncClose, translation::get(1905, "Take over"));
        setChoice(false);
        setText(lSyncSyncedList, translation::get(2774, "This user profile(s) is take over to this device:"));
        setText(lSyncToSyncList, translation::get(2775, "Choose user profile(s) to take over to this device:"));
        return;
    }
    if (!rider || !rider->allowSync) return;
    rider->allowSync = false;
    setChoice(false);
    // Hides the grids without refilling; the links stay until Close, which clears them when sync
    // stays off.
    showGrids(false);
    changed = true;
}

void TFProfileSync::btSyncCloseClick(ui::Control*) {
    if (!isInitialSetup) {
        if (rider && mainForm) {
            if (changed) {
                changed = false;
                // A profile left without sync loses its links before it is sent.
                if (!rider->allowSync) rider->syncRider.clear();
                mainForm->sendRiderXML(rider);
            }
            // The host's sync flag turns on with any link, and off only when this rider has none
            // and no rider is linked.
            if (!rider->syncRider.empty() && !mainForm->syncRiderInfo()) mainForm->setSyncRiderInfo(true);
            if (rider->syncRider.empty() && mainForm->syncRiderInfo() && !mainForm->anyRiderLinked())
                mainForm->setSyncRiderInfo(false);
        }
        if (pProfileSync) pProfileSync->visible = false;
        if (mainForm) mainForm->closed(hideBackground, false);
        return;
    }
    // Initial setup: the cloud rows of the chosen profiles go to the host in grid order, together
    // with the chosen mode; with none chosen, nothing is created, but the host is still told the
    // panel closed.
    if (sgSynced && sgSynced->rowCount() > 1 && AInfo && mainForm) {
        std::vector<const oc::CloudRow*> chosen;
        for (int r = 1; r < sgSynced->rowCount(); ++r)
            for (const oc::CloudRow& row : *AInfo)
                if (row.value("riderId") == sgSynced->cellText(kIdCol, r)) chosen.push_back(&row);
        mainForm->createRiders(chosen, btSyncAllowed && btSyncAllowed->tagString == "ACT");
    }
    if (pProfileSync) pProfileSync->visible = false;
    if (mainForm) mainForm->closed(hideBackground, true);
}
