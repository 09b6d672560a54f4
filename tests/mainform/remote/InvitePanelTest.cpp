// The invitation panel in the headless main window: prepared for a free code from the rider
// fields and settings, placed over the workout list or the editor, the share started from
// the window's share button, and the way back.

#include "mainform/remote/InvitePart.h"

#include <gtest/gtest.h>

#include "core/FormatSettings.h"
#include "forms/Invite.h"
#include "mainform/cloud/SharedWorkouts.h"
#include "model/Exercises.h"
#include "mainform/shell/MyMenuItemList.h"
#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

// The fixture pins the clock's source in SetUp so the panel's default session time can be compared
// exactly. TearDown clears that source before the base fixture's TearDown runs, so the fixed
// moment does not carry over into later tests.
class InvitePanel : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        // The expected default session time checked in the first test, 6 June 2025 at 18:00, is
        // measured against this fixed moment of 5 June 2025 at 9:30.
        core::Clock::setNowSource([] { return core::encodeDateTime(2025, 6, 5, 9, 30, 0, 0); });
    }
    void TearDown() override {
        core::Clock::setNowSource(nullptr);
        ShellFormFixture::TearDown();
    }
    // Sets a main-window edit found by its control name. The panel reads these fields when it is
    // prepared, so they must be set before showInvitePanel is called.
    void setField(const char* name, const std::string& text) { control<ui::Edit>(name).setText(text); }
    std::string text(const TFInvite& f) const { return f.mInviteText->text(); }
};

TEST_F(InvitePanel, PreparedFromTheRiderFieldsAndSettings) {
    // Each row gives the two e-mail fields, the rider name and the two video-chat settings, and
    // then what the prepared panel should show for them.
    struct Case {
        const char* name;
        std::string email1, email2, rider1;
        bool allowedVideoChat, lastVideoChat;
        std::string sender;
        std::vector<std::string> receivers;
        bool boxVisible, boxChecked;
        const char* videoSentence;
    };
    // In these rows the sender is the first non-empty e-mail, otherwise the rider name. Only
    // e-mails become receivers, so the third row has none. The box is shown when video chat is
    // allowed, and it is checked only when both settings are true. The allowed rows name the
    // embedded-browser video chat in the text, and the third row names the other way.
    const Case cases[] = {
        {"first e-mail", "ann@example.org", "bob@example.org", "Ann", true, true, "ann@example.org",
         {"ann@example.org"}, true, true, "video-chat in the embedded browser"},
        {"second e-mail", "", "bob@example.org", "Ann", true, false, "bob@example.org", {"bob@example.org"}, true,
         false, "video-chat in the embedded browser"},
        {"a name is no receiver", "", "", "Ann", false, true, "Ann", {}, false, false, "We can skype"},
    };
    // The same window serves every row, so each row sets every field and setting it depends on.
    // showInvitePanel is called again each time and must read them anew rather than keep the
    // previous row's values.
    for (const Case& c : cases) {
        setField("eConnectionsEmail1", c.email1);
        setField("eConnectionsEmail2", c.email2);
        setField("eConnectionsRider1", c.rider1);
        setField("eEditorName", "Hill Climb");
        form->configList.storeBooleanValue("AllowedForVideoChat", c.allowedVideoChat);
        form->configList.storeBooleanValue("LastVideoChat", c.lastVideoChat);
        mainform::invite::showInvitePanel(*form, "q7k2p");
        TFInvite& f = mainform::invite::inviteForm(*form);
        // The window's remote group refers to the very panel that the invite form owns.
        EXPECT_EQ(form->groupRemote.pInvite, f.pInvite);
        EXPECT_TRUE(f.pInvite->visible) << c.name;
        EXPECT_EQ(f.qCode, "q7k2p");
        EXPECT_EQ(f.eInviteSender->text, c.sender) << c.name;
        EXPECT_EQ(f.mInviteReceiver->lines, c.receivers) << c.name;
        EXPECT_EQ(f.cbInviteWithVideoChat->visible, c.boxVisible) << c.name;
        EXPECT_EQ(f.cbInviteWithVideoChat->isChecked(), c.boxChecked) << c.name;
        // The session defaults to a time after the pinned now, so it does not depend on the row.
        EXPECT_EQ(f.eInviteGroupSessionDateTime->date(), core::encodeDateTime(2025, 6, 6, 18, 0, 0, 0));
        EXPECT_EQ(f.lInviteInfo->text, "You can invite for a group exercise-session:");
        const std::string t = text(f);
        EXPECT_NE(t.find("the Indoor-Cycling-workout 'Hill Climb'. The exercise-code is 'q7k2p'"), std::string::npos)
            << t;
        EXPECT_NE(t.find("we start on [DATE] at [TIME]"), std::string::npos) << "the form fills them at the press";
        EXPECT_NE(t.find(c.videoSentence), std::string::npos) << c.name << "\n" << t;
        // The text is held line by line. It opens with the greeting and closes with the sign-off,
        // whatever the video sentence in between.
        EXPECT_EQ(f.mInviteText->lines.front(), "Hi,");
        EXPECT_EQ(f.mInviteText->lines.back(), "Best regards");
    }
}

// The panel is opened while the workout list shows, so it records the list as the page to go back
// to, and not the editor.
TEST_F(InvitePanel, OverTheWorkoutListAndBackThere) {
    form->showPanel(form->pWorkouts);
    ASSERT_TRUE(form->pWorkouts->visible);
    setField("eConnectionsEmail1", "ann@example.org");
    mainform::invite::showInvitePanel(*form, "q1234");
    TFInvite& f = mainform::invite::inviteForm(*form);
    EXPECT_TRUE(f.backToExercises);
    EXPECT_FALSE(f.backToEditor);
    EXPECT_TRUE(f.pInvite->visible);
    EXPECT_EQ(form->getActivePanel(), f.pInvite);
    EXPECT_GT(f.pInvite->width, 600);
    // The invite button sits 5 pixels below the text memo, and its bottom stays inside the panel's
    // height.
    EXPECT_EQ(f.btInvite->y, f.mInviteText->y + f.mInviteText->height + 5);
    EXPECT_LE(f.btInvite->y + f.btInvite->height, f.pInvite->height);

    // The window's layout pass sizes the panel through the hook.
    form->groupRemote.inviteMyResizeTab(900, 600, 80, 10);
    EXPECT_EQ(f.pInvite->width, 900);
    EXPECT_EQ(f.pInvite->x, 80);

    // All mails sent: back to the list, which becomes the menu's active panel.
    f.sendError = 0;
    f.sendSuccessful = 3;
    f.processResult();
    EXPECT_FALSE(f.pInvite->visible);
    EXPECT_TRUE(form->pWorkouts->visible);
    ASSERT_NE(form->sideMenu(), nullptr);
    EXPECT_EQ(form->sideMenu()->activePanel, form->pWorkouts);
}

// With neither back flag set, cancel has no page to return to and opens the start page, pWizard.
TEST_F(InvitePanel, CancelWithoutAPageBehindOpensTheStartPage) {
    mainform::invite::showInvitePanel(*form, "q1234");
    TFInvite& f = mainform::invite::inviteForm(*form);
    // The flags are cleared after the panel is shown, because showInvitePanel sets them from the
    // page that was visible.
    f.backToEditor = f.backToExercises = false;
    f.btInviteCancel->click();
    EXPECT_FALSE(f.pInvite->visible);
    EXPECT_TRUE(form->pWizard->visible);
}

TEST_F(InvitePanel, InviteSharesTheWorkoutUnderTheCodeForTheSession) {
    setField("eConnectionsEmail1", "ann@example.org");
    mainform::invite::showInvitePanel(*form, "q7k2p");
    TFInvite& f = mainform::invite::inviteForm(*form);
    // The admin key is set before the click so the test can check that the share leaves it as it
    // was.
    form->adminKey = "anna-admin";
    // An empty exercise is put in the library so the share has a workout to store.
    form->workoutLibrary.exercise = std::make_shared<TExercise>();
    // This value must come out unchanged as the share's sessionTime.
    f.eInviteGroupSessionDateTime->setDate(46000.75);
    f.btInvite->click();
    // The share carries what the session is created with once the workout is stored.
    ASSERT_TRUE(sharedWorkouts(*form).invitation.has_value());
    const InvitationShare& share = *sharedWorkouts(*form).invitation;
    EXPECT_DOUBLE_EQ(share.sessionTime, 46000.75);
    EXPECT_EQ(share.withVideoChat, f.cbInviteWithVideoChat->isChecked());
    EXPECT_EQ(share.inviter, "ann@example.org");
    EXPECT_EQ(form->cloudKey, "q7k2p");  // the field shows it masked
    EXPECT_EQ(form->adminKey, "anna-admin");
    EXPECT_EQ(control<ui::Edit>("eEditorAuthor").text, "ann@example.org");

    // The session could not be created: the panel tells why and is usable again.
    f.messageStr = "Error creating the video-chat (401)";
    // displayGroupSessionError puts a fixed prefix in front of messageStr. The argument "x" does
    // not appear in the resulting text, and the invite button is enabled again so the user can
    // retry.
    f.displayGroupSessionError("x");
    EXPECT_EQ(f.lInviteInfo->text, "Error during create Group-Session (Entry): Error creating the video-chat (401)");
    EXPECT_TRUE(f.btInvite->enabled);
}

}  // namespace
