// The profile-sync panel: which cloud profiles it offers, how links are changed and
// stored, what closing does, and its layout on low windows.

#include "forms/ProfileSync.h"

#include <gtest/gtest.h>

#include "core/Crypt.h"
#include "model/Rider.h"
#include "ui/App.h"
#include "BuildPaths.h"

namespace {

namespace oc = online::cloud;

const std::string kForm = std::string(PEDALZON_TEST_DATA) + "/../../resources/forms/FProfileSync.json";

// Records what the panel asks of the window side and returns fixed answers, with switches the
// tests can flip.
class Host : public TProfileSyncHost {
public:
    std::string computerName() override { return "this-pc"; }
    ui::BitmapPtr gridBitmap(const std::string&) override { return nullptr; }
    void updateLinks(const std::vector<std::int64_t>& ids, const std::string& links) override {
        updates.push_back({ids, links});
    }
    void sendRiderXML(TRider* rider) override { sent.push_back(rider); }
    bool syncRiderInfo() override { return syncOn; }
    void setSyncRiderInfo(bool on) override { syncOn = on; }
    bool anyRiderLinked() override { return otherLinked; }
    void createRiders(const std::vector<const oc::CloudRow*>& rows, bool synchronize) override {
        created = rows;
        synchronized = synchronize;
    }
    // closedInitial is optional, so "never closed" can be told apart from a close with the flag
    // false.
    void closed(bool, bool initial) override { closedInitial = initial; }

    std::vector<std::pair<std::vector<std::int64_t>, std::string>> updates;
    std::vector<TRider*> sent;
    bool syncOn = false, otherLinked = false, synchronized = false;
    std::optional<bool> closedInitial;
    std::vector<const oc::CloudRow*> created;
};

// Builds one cloud row. The email is encrypted with the profile key, as the panel expects it, and
// the id is spliced into a fixed timestamp, which keeps each row distinct as long as the id is a
// single digit.
oc::CloudRow row(std::int64_t id, const std::string& riderId, const std::string& computer, const std::string& email,
                 const std::string& info, const std::string& allow = "true", const std::string& links = "") {
    oc::CloudRow r;
    r.id = id;
    r.setValue("riderId", riderId);
    r.setValue("computerId", computer);
    r.setValue("email", Crypt::encrypt(email, Crypt::kProfileKey));
    r.setValue("riderInfo", info);
    r.setValue("allowSync", allow);
    r.setValue("linkedRiderId", links);
    r.setValue("hwInfo", "Linux [" + computer + "]");
    r.setValue("lastUpdate", "2026-01-0" + std::to_string(id) + " 10:00");
    return r;
}

// Row 0 is the header. Column 5 holds the rider id and is hidden with width 0, as the first test
// checks.
std::vector<std::string> ids(const ui::Grid& g) {
    std::vector<std::string> out;
    for (int r = 1; r < g.rowCount(); ++r) out.push_back(g.cellText(5, r));
    return out;
}

class ProfileSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::App::instance().attachUiThread();
        form.mainForm = &host;
        rider.riderID = "{me}";
        rider.name = "Anna";
        rider.email = "Anna@Example.org";
        rider.typeStr = "Road";
        // Each row tests one filter: the rider's own row, the same person on another computer,
        // another profile on this computer, another email, another sport, sync not allowed, and a
        // missing type. The emails differ in case from the rider's.
        rows = {row(1, "{me}", "this-pc", "anna@example.org", "name=Anna|typeStr=Road|"),
                row(2, "{laptop}", "laptop", "anna@example.org", "name=Anna L|typeStr=Road|"),
                row(3, "{here}", "this-pc", "anna@example.org", "name=Second|typeStr=Road|"),
                row(4, "{other}", "pc-x", "bob@example.org", "name=Bob|typeStr=Road|"),
                row(5, "{mtb}", "pc-y", "anna@example.org", "name=Anna|typeStr=MTB|"),
                row(6, "{closed}", "pc-z", "anna@example.org", "typeStr=Road|", "false"),
                row(7, "{tablet}", "tablet", "anna@example.org", "name=Anna T|")};
        form.myResizeTab(1280, 900);
    }
    Host host;
    TFProfileSync form{kForm};
    TRider rider;
    std::vector<oc::CloudRow> rows;
};

TEST_F(ProfileSyncTest, RiderModeOffersOnlyProfilesOfTheSamePersonAndSport) {
    // The third argument selects the initial setup, as the initial-setup test shows. In rider mode
    // only profiles on other computers with the same email (compared without regard to case), a
    // matching or absent type, and sync allowed are offered.
    form.translate(&rider, true, false, &rows, nullptr, nullptr);
    EXPECT_EQ(form.lSyncUser->text, "Anna (Anna@Example.org)");
    EXPECT_EQ(form.btSyncAllowed->tagString, "ACT");
    EXPECT_FALSE(form.sgSynced->visible);  // nothing linked yet
    EXPECT_EQ(ids(*form.sgSync), (std::vector<std::string>{"{laptop}", "{tablet}"}));
    EXPECT_EQ(form.sgSync->cellText(0, 2), "Anna T");
    EXPECT_EQ(form.sgSync->cellText(1, 1), "Linux [laptop]");
    EXPECT_EQ(form.sgSync->columnWidth(5), 0);
}

TEST_F(ProfileSyncTest, LinksAreAddedSortedAndRemovedToNothing) {
    form.translate(&rider, true, false, &rows, nullptr, nullptr);
    // Column 4 is the image column; clicks in any other column are ignored in rider mode.
    form.sgSyncCellClick(0, 1);  // not the image column: nothing
    EXPECT_TRUE(host.updates.empty());
    // Linking adds the profile and the rider's own id as a sorted, comma-joined list. It sends the
    // ids of all linked rows to the host, updates the local rows, and disables the grid until
    // fillGrids runs again.
    form.sgSyncCellClick(4, 1);
    EXPECT_EQ(rider.syncRider, "{laptop},{me}");
    ASSERT_EQ(host.updates.size(), 1u);
    EXPECT_EQ(host.updates[0].first, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(host.updates[0].second, "{laptop},{me}");
    EXPECT_EQ(rows[1].value("linkedRiderId"), "{laptop},{me}");
    EXPECT_FALSE(form.sgSync->enabled);  // until the answer refills the grids
    form.fillGrids(false);
    EXPECT_TRUE(form.sgSync->enabled);
    EXPECT_EQ(ids(*form.sgSynced), (std::vector<std::string>{"{laptop}"}));
    // The laptop's computer is linked: its other rows are no candidates.
    EXPECT_EQ(ids(*form.sgSync), (std::vector<std::string>{"{tablet}"}));

    // Removing the last linked profile leaves no link, not the rider's own id.
    form.sgSyncedCellClick(4, 1);
    EXPECT_EQ(rider.syncRider, "");
    ASSERT_EQ(host.updates.size(), 2u);
    EXPECT_EQ(host.updates[1].first, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(host.updates[1].second, "");
    // Closing sends the profile and switches the sync setting off when no rider has links.
    host.syncOn = true;
    // Closing sends the rider's profile, hides the panel, and turns the sync setting off when no
    // other rider is linked.
    form.btSyncCloseClick(nullptr);
    EXPECT_EQ(host.sent, (std::vector<TRider*>{&rider}));
    EXPECT_FALSE(host.syncOn);
    EXPECT_FALSE(form.pProfileSync->visible);
    EXPECT_EQ(host.closedInitial, false);
}

TEST_F(ProfileSyncTest, ForbiddingSyncHidesTheGridsAndEmptiesTheLinksAtClose) {
    rider.syncRider = "{laptop},{me}";
    form.translate(&rider, true, false, &rows, nullptr, nullptr);
    EXPECT_EQ(ids(*form.sgSynced), (std::vector<std::string>{"{laptop}"}));
    // Forbidding sync marks that button as active, hides both grids, and empties the links at
    // close. The setting stays on here because the host reports another linked rider.
    form.btSyncNotAllowedClick(nullptr);
    EXPECT_FALSE(rider.allowSync);
    EXPECT_EQ(form.btSyncNotAllowed->tagString, "ACT");
    EXPECT_EQ(form.btSyncNotAllowed->bitmapName, "CheckedL");
    EXPECT_FALSE(form.sgSync->visible);
    EXPECT_FALSE(form.sgSynced->visible);
    host.otherLinked = true;  // another rider keeps the setting on
    host.syncOn = true;
    form.btSyncCloseClick(nullptr);
    EXPECT_EQ(rider.syncRider, "");
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_TRUE(host.syncOn);
}

TEST_F(ProfileSyncTest, InitialSetupChoosesProfilesAndHidesTheirLinkedOnes) {
    rows[1].setValue("linkedRiderId", "{laptop},{tablet}");
    // Without a rider, every row that allows sync is offered whatever its computer. The tablet is
    // hidden because an offered row links to it, and the row that forbids sync is left out.
    form.translate(nullptr, true, true, &rows, nullptr, nullptr);
    EXPECT_EQ(form.lSyncUser->text, "");
    EXPECT_EQ(form.btSyncClose->text, "Close");
    // Every profile that allows sync is offered, whatever its computer; those linked to an
    // offered profile are not offered again.
    EXPECT_EQ(ids(*form.sgSync), (std::vector<std::string>{"{me}", "{laptop}", "{here}", "{other}", "{mtb}"}));
    // In initial mode a click in column 0 chooses the profile in row 2, and the close button's
    // text changes to reflect that.
    form.sgSyncCellClick(0, 2);
    EXPECT_EQ(form.btSyncClose->text, "Synchronize");
    EXPECT_EQ(ids(*form.sgSynced), (std::vector<std::string>{"{laptop}"}));
    EXPECT_EQ(ids(*form.sgSync), (std::vector<std::string>{"{me}", "{here}", "{other}", "{mtb}"}));
    form.btSyncNotAllowedClick(nullptr);
    EXPECT_EQ(form.btSyncClose->text, "Take over");
    // Closing with sync forbidden creates riders from the chosen rows without synchronising and
    // reports an initial close.
    form.btSyncCloseClick(nullptr);
    ASSERT_EQ(host.created.size(), 1u);
    EXPECT_EQ(host.created[0]->value("riderId"), "{laptop}");
    EXPECT_FALSE(host.synchronized);
    EXPECT_EQ(host.closedInitial, true);
}

TEST_F(ProfileSyncTest, LowWindowsUseTheSmallLayout) {
    struct Case {
        float height;
        bool small;
        float closeHeight;
        float rowHeight;
    };
    // At 900 the full layout is used; at 700 the small one, with a 30-high close button and
    // 35-high rows. In both cases the panel must stay inside the window.
    for (const Case c : {Case{900, false, 50, 40}, Case{700, true, 30, 35}}) {
        SCOPED_TRACE(c.height);
        form.myResizeTab(1280, c.height);
        EXPECT_EQ(form.smallSize, c.small);
        EXPECT_EQ(form.btSyncClose->height, c.closeHeight);
        EXPECT_EQ(form.sgSync->defaultRowHeight, c.rowHeight);
        EXPECT_GE(form.pProfileSync->y, 0);
        EXPECT_LE(form.pProfileSync->y + form.pProfileSync->height, c.height);
    }
}

}  // namespace
