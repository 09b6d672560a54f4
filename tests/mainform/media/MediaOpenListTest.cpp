// The media list's double click and popup, the questions they ask (3, 4, 56) and their
// answers, the media-folder button with its question (12), and the save/open panel's media
// actions: a chosen folder (6), a playlist file (16) and an entry's new file (17, 18).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/FileUtilsPaths.h"
#include "mainform/editor/Playlists.h"
#include "mainform/history/RideStorage.h"
#include "media/PlayListUtils.h"
#include "model/Exercises.h"
#include "tests/mainform/media/FakeMediaCenter.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/media/MediaFiles.h"
#include "tests/support/TestSupport.h"

namespace {

using Answer = TPedalzonF::Answer;

class MediaOpenListTest : public ShellFormFixture {
protected:
    // The temp folder serves as both the app reference path and the program data folder, so media
    // copied under downloads/media is found. Beat entries kept in TPlayListUtils are cleared so
    // earlier tests do not leak into this one.
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->appPathRef = data.dir();
        form->programDataDirectory = data.dir();
        form->sportType = "Bike";
        form->workoutEditor.newExercise(true);
        TPlayListUtils::clearBeatEntries();
    }
    void TearDown() override {
        // Resets modifiers so a Ctrl set by one test does not change the next.
        ui::App::instance().setKeyboardModifiers(0);
        ShellFormFixture::TearDown();
    }
    // 1 selects playlist 1; any other number selects playlist 2.
    TPlayList& list(int n) {
        return n == 1 ? form->workoutEditor.playlistGrids->playList1 : form->workoutEditor.playlistGrids->playList2;
    }
    std::vector<std::string> names(int n) {
        std::vector<std::string> out;
        // Pause entries show as "Pause", others as the file name without its folder.
        for (const TPlayEntry* e : list(n)) out.push_back(e->isPause() ? "Pause" : TFileUtils::removePath(e->filename));
        return out;
    }
    // Copies a test media file to downloads/media/<as> under the temp folder and returns the
    // copy's path.
    std::string media(const std::string& name, const std::string& as) {
        return data.copy(mediatest::mediaFile(name), "downloads/media/" + as);
    }
    void readList() { ASSERT_TRUE(form->media.readPlayFiles(nullptr)); }
    int rowOf(const std::string& file) {
        auto& grid = control<ui::Grid>("sgPlayFiles");
        // Searches column 2 from row 1 for the file's path and answers -1 when it is absent.
        for (int r = 1; r < grid.rowCount(); ++r)
            if (grid.cellText(2, r) == file) return r;
        return -1;
    }
    void dblClick(const std::string& file) {
        auto& grid = control<ui::Grid>("sgPlayFiles");
        const int row = rowOf(file);
        ASSERT_GT(row, 0) << file;
        // Column 0 is used; the handler looks the file up from the row.
        grid.onCellDblClick(&grid, 0, row);
    }
    // Sets both follow-up numbers to n before calling the Yes or No handler, which picks its
    // action from them.
    void answer(int n, Answer a) {
        form->modalFollowUpYes = n;
        form->modalFollowUpNo = n;
        if (a == Answer::Yes)
            form->processAnswerYes(nullptr);
        else
            form->processAnswerNo(nullptr);
    }
    // The panel's OK with a folder and a name, as the user confirms it.
    void panelOK(const std::string& folder, const std::string& name) {
        control<ui::Label>("lSaveOpenDir").setText(folder);
        control<ui::Edit>("eSaveOpenFilename").setText(name);
        form->rideHistory.storage->btSaveOpenOKClick(nullptr);
    }
    testsupport::TempDir data{"pdz-openlist-data"};
};

TEST_F(MediaOpenListTest, DoubleClickAddsOrAsks) {
    const std::string song = media("s85.mp3", "s85.mp3");
    const std::string pic = media("pic.png", "pic.png");
    const std::string own = media("redblue.mp4", "own.mp4");
    const std::string free = media("redblue.mp4", "freeMedia/videos/free.mp4");
    readList();
    struct Case {
        std::string file;
        bool ctrl;
        // The question's yes number, or 0 when the file goes into a list without a question.
        int question;  // 0: added at once
        std::vector<std::string> list1, list2;
    };
    // The cases run in order and the lists carry over, so each expectation includes what earlier
    // cases added.
    const std::vector<Case> cases = {
        {song, false, 0, {"s85.mp3"}, {}},
        {pic, false, 0, {"s85.mp3"}, {"pic.png"}},
        {own, false, 3, {"s85.mp3"}, {"pic.png"}},
        {own, true, 4, {"s85.mp3"}, {"pic.png"}},
        {free, false, 0, {"s85.mp3", "free.mp4"}, {"pic.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + (c.ctrl ? " Ctrl" : ""));
        // Holding Ctrl while double-clicking the own video turns question 3 into question 4.
        ui::App::instance().setKeyboardModifiers(c.ctrl ? ui::CtrlKey : 0);
        dblClick(c.file);
        const auto question = form->questions.takeQuestion();
        EXPECT_EQ(question ? question->yes : 0, c.question);
        if (question) {
            EXPECT_EQ(question->no, c.question);
            EXPECT_EQ(question->text, "Add to Playlist Video/Audio or Video(m)/Image?");
            // The question carries the clicked file, which the answer handler later adds.
            EXPECT_EQ(form->questions.modalResultString(), c.file);
        }
        EXPECT_EQ(names(1), c.list1);
        EXPECT_EQ(names(2), c.list2);
    }
}

TEST_F(MediaOpenListTest, AnswersToTheVideoQuestionChooseThePlaylist) {
    const std::string song = media("s85.mp3", "s85.mp3");
    const std::string own = media("redblue.mp4", "own.mp4");
    struct Case {
        int n;
        Answer answer;
        std::vector<std::string> list1, list2;
    };
    const Case cases[] = {
        // 4 goes after the selected first row.
        {3, Answer::Yes, {"s85.mp3", "s85.mp3", "own.mp4"}, {}},
        {4, Answer::Yes, {"s85.mp3", "own.mp4", "s85.mp3"}, {}},
        {3, Answer::No, {"s85.mp3", "s85.mp3"}, {"own.mp4"}},
        {4, Answer::No, {"s85.mp3", "s85.mp3"}, {"own.mp4"}},
        {56, Answer::No, {"s85.mp3", "s85.mp3"}, {"own.mp4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + (c.answer == Answer::Yes ? " Yes" : " No"));
        // Each case starts from two songs in playlist 1 with row 1 selected.
        form->media.clearPlaylist(1);
        form->media.clearPlaylist(2);
        form->media.addFileToPlaylist(nullptr, 0, song, false, false);
        form->media.addFileToPlaylist(nullptr, 0, song, false, false);
        control<ui::Grid>("sgPlayList").selectRow(1);
        form->showQuestion("video?", c.n, c.n, TModalContext{{}, own});
        ASSERT_TRUE(form->questions.takeQuestion());
        // The answer handler reads the file from the modal result string, so it is set as the
        // question would have left it.
        form->questions.setModalResultString(own);
        answer(c.n, c.answer);
        EXPECT_EQ(names(1), c.list1);
        EXPECT_EQ(names(2), c.list2);
    }
}

TEST_F(MediaOpenListTest, ClimbVideoAsksForTheStrengthClimb) {
    // Four legs, two of them hard: the workout allows the strength variant.
    for (int i = 0; i < 4; ++i) form->workoutEditor.insertEditorLeg(nullptr, 60, 85);
    TLegList legs = form->workoutLibrary.exercise->getAllLegs();
    legs[1]->legLevel = legs[3]->legLevel = TLegLevel::L;
    // The same video in a climbs folder and a flat folder, each with a .gpx.zip file beside it.
    const std::string climb = media("redblue.mp4", "freeMedia/videos/climbs/hill.mp4");
    const std::string plain = media("redblue.mp4", "freeMedia/videos/flat/hill.mp4");
    data.write("downloads/media/freeMedia/videos/climbs/hill.mp4.gpx.zip", "zip");
    data.write("downloads/media/freeMedia/videos/flat/hill.mp4.gpx.zip", "zip");
    readList();
    dblClick(climb);
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->yes, 56);
    EXPECT_EQ(question->text, "Should I use the video for a realistic Strength-Intervals-Training-With-Climb?");
    EXPECT_EQ(form->questions.modalResultString(), climb);
    // Nothing is added until the climb question is answered.
    EXPECT_TRUE(list(1).empty());
    // Outside a climb folder, or with the course video already set, the video goes in.
    dblClick(plain);
    EXPECT_FALSE(form->questions.takeQuestion());
    EXPECT_EQ(names(1), std::vector<std::string>{"hill.mp4"});
    // The true fourth argument sets the course video, after which the climb video no longer asks.
    form->media.addFileToPlaylist(nullptr, 0, plain, true, false);
    dblClick(climb);
    EXPECT_FALSE(form->questions.takeQuestion());
    EXPECT_EQ(names(1), (std::vector<std::string>{"hill.mp4", "hill.mp4"}));
}

TEST_F(MediaOpenListTest, MediaFolderButtonAsksForAMissingFolderThenReadsTheChosenOne) {
    const std::string own = data.file("own media");
    control<ui::Edit>("eConfigMyMediaDirectory").text = own;
    auto& button = control<ui::Control>("btPlayOpenList");
    ASSERT_TRUE(button.onClick);
    // The configured folder does not exist yet, so the click asks question 12 instead of opening
    // the panel.
    button.onClick(&button);
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->yes, 12);
    EXPECT_EQ(question->text, "MyMedia-Directory " + own + "/ does not exists, should I´ve create it?");
    answer(12, Answer::Yes);
    // Yes creates the folder and opens the panel with follow-up 6 and no source control.
    EXPECT_TRUE(std::filesystem::is_directory(own));
    EXPECT_TRUE(control<ui::Control>("pSaveOpen").visible);
    EXPECT_EQ(form->rideHistory.saveOpenFollowUpOK, 6);
    EXPECT_EQ(form->rideHistory.storage->saveOpenObject, nullptr);

    // The folder exists now: the panel opens at once; its OK reads that folder alone.
    data.copy(mediatest::mediaFile("s120.mp3"), "own media/s120.mp3");
    media("s85.mp3", "s85.mp3");
    button.onClick(&button);
    EXPECT_FALSE(form->questions.takeQuestion());
    EXPECT_EQ(form->rideHistory.storage->saveOpenObject, &button);
    EXPECT_EQ(control<ui::Label>("lSaveOpenDir").text, own + "/");
    // Only the chosen folder is read: the header row plus s120.mp3, while s85.mp3 in
    // downloads/media stays out.
    panelOK(own, "");
    auto& grid = control<ui::Grid>("sgPlayFiles");
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.cellText(0, 1), "s120.mp3");

    // No: the panel offers the program data's media folder.
    control<ui::Edit>("eConfigMyMediaDirectory").text = data.file("gone");
    button.onClick(&button);
    ASSERT_TRUE(form->questions.takeQuestion());
    answer(12, Answer::No);
    // No creates nothing; the panel opens on downloads/media. adjustDir normalises both paths
    // before they are compared.
    EXPECT_FALSE(std::filesystem::exists(data.file("gone")));
    EXPECT_EQ(form->rideHistory.saveOpenFollowUpOK, 6);
    EXPECT_EQ(TFileUtils::adjustDir(control<ui::Label>("lSaveOpenDir").text),
              TFileUtils::adjustDir(data.file("downloads/media")));
}

TEST_F(MediaOpenListTest, PanelOpensAPlaylistAndReplacesAnEntrysFile) {
    const std::string s85 = media("s85.mp3", "s85.mp3");
    const std::string s88 = media("s88.mp3", "s88.mp3");
    form->media.addFileToPlaylist(nullptr, 0, s85, false, false);
    // The true flag sends this pause entry to playlist 2, where names() shows it as "Pause".
    form->media.addFileToPlaylist(nullptr, 0, "Pause.p|30", true, false);
    std::filesystem::create_directories(data.file("lists"));
    const std::string file = data.file("lists/a.pdzp");
    // Both lists are saved to one file, then cleared so the open below must restore them.
    form->media.playlistFiles->saveAs(file);
    form->media.clearPlaylist(1);
    form->media.clearPlaylist(2);

    auto& open = control<ui::Control>("btPlayListOpen");
    ASSERT_TRUE(open.onClick);
    open.onClick(&open);
    EXPECT_EQ(form->rideHistory.saveOpenFollowUpOK, 16);
    panelOK(data.file("lists"), "a.pdzp");
    EXPECT_EQ(names(1), std::vector<std::string>{"s85.mp3"});
    EXPECT_EQ(names(2), std::vector<std::string>{"Pause"});
    // The opened file is remembered as the current playlist file.
    EXPECT_EQ(form->media.playListFilename, file);

    // 17 replaces entry 0 of playlist 1 and writes the playlist file again.
    struct Case {
        std::string entry;
        std::vector<std::string> list1;
    };
    // The cases run in order: "0" replaces entry 0 with s88.mp3, and the later "5" and "x" leave
    // playlist 1 at that single entry.
    for (const Case& c : {Case{"0", {"s88.mp3"}}, Case{"5", {"s88.mp3"}}, Case{"x", {"s88.mp3"}}}) {
        SCOPED_TRACE(c.entry);
        form->rideHistory.ShowSaveOpen(TSaveOpenMode::OPENFILE, "Replace", data.file("downloads/media"), "", "*.*",
                                       17, 0);
        // The entry index travels to the OK handler in saveOpenString.
        form->rideHistory.storage->saveOpenString = c.entry;
        panelOK(data.file("downloads/media"), "s88.mp3");
        EXPECT_EQ(names(1), c.list1);
    }
    // Once the playlist file has been rewritten, the save button is disabled.
    EXPECT_FALSE(control<ui::Control>("btPlayListSave").enabled);
    TPlayList reread;
    // Rereading the file shows that both lists were written: one entry each, with playlist 1
    // holding s88.mp3's full path.
    const auto second = reread.open(file, form->appPath, form->appPathRef, "", "", "EN");
    EXPECT_EQ(second->count(), 1);
    ASSERT_EQ(reread.count(), 1);
    EXPECT_EQ(reread[0]->filename, s88);
}

TEST_F(MediaOpenListTest, PopupAddsStopsAndPlays) {
    auto fake = std::make_unique<FakeMediaCenter>();
    FakeMediaCenter* center = fake.get();
    form->media.setMediaCenter(std::move(fake));
    const std::string song = media("s85.mp3", "s85.mp3");
    readList();
    auto& menu = control<ui::PopupMenu>("playfilesPopup");
    // The cases rely on exactly four items.
    ASSERT_EQ(menu.items.size(), 4u);
    control<ui::Grid>("sgPlayFiles").selectRow(rowOf(song));
    struct Case {
        int item;
        std::vector<std::string> list1, list2;
        std::string call;
    };
    // The lists carry over between cases: item 1 adds to playlist 1, item 2 to playlist 2, item 0
    // opens the file in the centre from 0, and item 3 clears the centre's video file.
    const Case cases[] = {
        {1, {"s85.mp3"}, {}, ""},
        {2, {"s85.mp3"}, {"s85.mp3"}, ""},
        {0, {"s85.mp3"}, {"s85.mp3"}, "setVideoFileWithStart " + song + " 0"},
        {3, {"s85.mp3"}, {"s85.mp3"}, "clearVideoFile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        center->calls.clear();
        ASSERT_TRUE(menu.clickItem({c.item}));
        EXPECT_EQ(names(1), c.list1);
        EXPECT_EQ(names(2), c.list2);
        // An empty call means the case checks only the lists; otherwise only the first logged
        // command is compared.
        if (!c.call.empty()) {
            ASSERT_FALSE(center->calls.empty());
            EXPECT_EQ(center->calls.front(), c.call);
        }
    }
}

}  // namespace
