// The editor page at 1280x800 in both modes with both playlists filled: the rows of
// buttons and time fields above the grids do not overlap, and the leg grid's columns fit
// beside the first playlist.

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "QtTestSupport.h"
#include "mainform/editor/Playlists.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "model/Exercises.h"
#include "ui/Style.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtCanvas.h"

namespace {

bool overlaps(const ui::RectF& a, const ui::RectF& b) {
    return a.left < b.right - 0.5f && b.left < a.right - 0.5f && a.top < b.bottom - 0.5f && b.top < a.bottom - 0.5f;
}

// Visible controls of the page that overlap, beside the pairs a mode covers on purpose.
std::vector<std::string> overlapping(ui::Control& page, const std::vector<std::string>& allowed) {
    std::vector<ui::Control*> shown;
    for (ui::Control* c : page.children())
        if (c->visible && c->width > 0 && c->height > 0) shown.push_back(c);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const std::string pair = shown[i]->name + "/" + shown[j]->name;
            if (overlaps(shown[i]->boundsRect(), shown[j]->boundsRect()) &&
                std::find(allowed.begin(), allowed.end(), pair) == allowed.end())
                out.push_back(pair);
        }
    return out;
}

struct ModeCase {
    const char* name;
    int mode;
    std::vector<std::string> allowed;
};

class EditorPlaylistsShot : public ::testing::TestWithParam<ModeCase> {
protected:
    void SetUp() override {
        ensureQtApp();
        ui::ImageBook::shared().loadFolder(mainform::resourcesDir() + "/images");
        form = std::make_unique<TPedalzonF>();
        form->FormActivate();
    }
    void TearDown() override { form.reset(); }
    std::unique_ptr<TPedalzonF> form;
};

TEST_P(EditorPlaylistsShot, RowsAboveTheGridsStayApart) {
    const ModeCase& k = GetParam();
    WorkoutEditor& ed = form->workoutEditor;
    form->workoutLibrary.editorMode = 0;
    form->showTabControl("editor", "editor", true);
    if (k.mode == 1) {
        ui::Control* pro = form->findChild("btEditorProMode");
        ASSERT_TRUE(pro && pro->onClick);
        pro->onClick(pro);
    }
    ASSERT_EQ(form->workoutLibrary.editorMode, k.mode);
    ed.newExercise(true);
    for (int d : {300, 120, 60, 120, 300, 600}) ed.insertEditorLeg(nullptr, d, 90);
    EditorPlaylistGrids& lists = *form->workoutEditor.playlistGrids;
    lists.playList1.addEntry("/music/first song.mp3", 0, 300, 300, 90);
    lists.playList1.addEntry("/music/second song.mp3", 0, 400, 400, 85);
    lists.playList2.addEntry("/video/climb.mp4", 0, 600, 1800);
    lists.playList2.addEntry(kPauseFilename, 0, 300, 86400);
    lists.refreshPlaylistGrids(0, false);
    lists.refreshPlaylistGrids(1, false);
    ed.refreshEditor(true, true, true, false, false);
    form->myResizeEditor();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    keepShot(ui::qt::renderControl(*form), std::string("editor-playlists-") + k.name + ".png");

    EXPECT_EQ(overlapping(*form->findChild("rEditor"), k.allowed), std::vector<std::string>{});
    // Every column of the leg grid lies inside it (a scroll bar's width spare).
    const auto* legs = dynamic_cast<const ui::Grid*>(form->findChild("sgExercise"));
    ASSERT_NE(legs, nullptr);
    float columns = 0;
    for (int c = 0; c < legs->colCount(); ++c) columns += legs->columnWidth(c);
    EXPECT_LE(columns, legs->width) << k.name;
    EXPECT_GT(legs->width, 300) << k.name;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, EditorPlaylistsShot,
    ::testing::Values(
        // Simple-Mode: the panel stands in front of the second playlist it replaces.
        ModeCase{"simple", 0, {"sgPlayList2/pEditorSimple", "btEditorOpen/btEditorUpload"}}, ModeCase{"pro", 1, {}}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

}  // namespace
