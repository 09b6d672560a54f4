// The editor and player pages on screen at 1280x800, and split view on the real window:
// the height shrinks and comes back, "SplitToDown" moves the window, and a window system
// that ignores positions is logged once.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "QtTestSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "tests/support/TestSupport.h"
#include "ui/Style.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtCanvas.h"

namespace {

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

ui::RectF rectOf(TPedalzonF& form, const char* name) { return form.findChild(name)->absoluteClipRect(); }

bool overlaps(const ui::RectF& a, const ui::RectF& b) {
    return a.left < b.right - 0.5f && b.left < a.right - 0.5f && a.top < b.bottom - 0.5f && b.top < a.bottom - 0.5f;
}

// The visible controls directly on a page that overlap each other.
std::vector<std::string> overlapping(ui::Control& page) {
    std::vector<ui::Control*> shown;
    for (ui::Control* c : page.children())
        if (c->visible && c->width > 0 && c->height > 0) shown.push_back(c);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            if (overlaps(shown[i]->boundsRect(), shown[j]->boundsRect()))
                out.push_back(shown[i]->name + "/" + shown[j]->name);
    return out;
}

class EditorPlayerShot : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApp();
        ui::ImageBook::shared().loadFolder(mainform::resourcesDir() + "/images");
        form = std::make_unique<TPedalzonF>();
        form->FormActivate();
        form->rideDisplay.btHideExerciseClick = [this](ui::Control*) {
            form->pExercise->visible = !form->pExercise->visible;
        };
    }
    void TearDown() override { form.reset(); }
    std::unique_ptr<TPedalzonF> form;
};

TEST_F(EditorPlayerShot, EditorInSimpleModeWithEmptyPlaylists) {
    form->workoutLibrary.editorMode = 0;
    form->showTabControl("editor", "editor", true);
    ASSERT_EQ(form->TabControl->activeTab()->name, "tiEditor");
    const ui::Bitmap shot = ui::qt::renderControl(*form);
    keepShot(shot, "editor-simple.png");

    const ui::RectF page = rectOf(*form, "rEditor");
    const ui::RectF simple = rectOf(*form, "pEditorSimple");
    const ui::RectF legs = rectOf(*form, "sgExercise");
    ASSERT_TRUE(form->findChild("pEditorSimple")->visible);
    // The simple panel right-aligned on the page, the leg grid left of it.
    EXPECT_NEAR(simple.right, page.right, 0.5);
    EXPECT_GT(simple.width(), 250);
    EXPECT_LE(legs.right, simple.left + 0.5f);
    EXPECT_GT(legs.width(), 200);
    EXPECT_GE(legs.left, rectOf(*form, "pEditorMusic").right);
    EXPECT_LE(page.bottom, 800.5f);
    EXPECT_LE(simple.bottom, page.bottom + 0.5f);
    // Its last button row lies inside the panel, and every button inside the window.
    const ui::RectF last = rectOf(*form, "btSEDown");
    EXPECT_LE(last.bottom, simple.bottom + 0.5f);
    EXPECT_LE(last.right, simple.right + 0.5f);
    // Nothing on the page or in the panel overlaps; the second playlist grid lies behind the
    // panel that replaces it, and in simple mode the upload button takes the open button's
    // place (which of the two shows is the editor mode's own layout).
    std::vector<std::string> onPage;
    for (const std::string& pair : overlapping(*form->findChild("rEditor")))
        if (pair != "sgPlayList2/pEditorSimple" && pair != "btEditorOpen/btEditorUpload") onPage.push_back(pair);
    EXPECT_EQ(onPage, std::vector<std::string>{});
    EXPECT_EQ(overlapping(*form->findChild("pEditorSimple")), std::vector<std::string>{});
    // The panel is not empty: its buttons are drawn.
    EXPECT_LT(shareNear(shot, static_cast<int>(simple.left) + 2, static_cast<int>(simple.top) + 2,
                        static_cast<int>(simple.right) - 2, static_cast<int>(simple.bottom) - 2, 0xFF272727, 4),
              0.9);
}

TEST_F(EditorPlayerShot, PlayerWithTheVideoPanelBetweenTheLists) {
    form->showTabControl("player", "player", true);
    form->media.displayLeft = true;
    form->media.displayRight = true;
    form->playListOwner = 0;
    form->arrangePlayListGrids();
    form->myResizeVideoPanel(false);
    const ui::Bitmap shot = ui::qt::renderControl(*form);
    keepShot(shot, "player-lists.png");

    const ui::RectF video = rectOf(*form, "pVideo");
    const ui::RectF files = rectOf(*form, "sgPlayFiles");
    const ui::RectF list = rectOf(*form, "sgPlayList");
    EXPECT_TRUE(form->findChild("sgPlayFiles")->visible);
    EXPECT_NEAR(video.left, files.right + 2, 0.5);
    EXPECT_LE(video.right, list.left + 0.5f);
    EXPECT_GT(video.width(), 300);
    EXPECT_LE(video.bottom, 800.5f);
    // The lists are drawn: their header rows are not the bare page.
    EXPECT_LT(shareNear(shot, static_cast<int>(files.left) + 2, static_cast<int>(files.top) + 2,
                        static_cast<int>(files.right) - 2, static_cast<int>(files.top) + 24, 0xFF272727, 4),
              0.98);

    // Folded lists: the video takes the page.
    form->media.displayLeft = false;
    form->media.displayRight = false;
    form->arrangePlayListGrids();
    form->myResizeVideoPanel(false);
    keepShot(ui::qt::renderControl(*form), "player-folded.png");
    EXPECT_FALSE(form->findChild("sgPlayFiles")->visible);
    EXPECT_FLOAT_EQ(form->findChild("pVideo")->x, 0);
    EXPECT_FLOAT_EQ(form->findChild("pVideo")->width, form->findChild("rPlayer")->width);
}

TEST_F(EditorPlayerShot, SplitViewShrinksTheWindowAndRestoresIt) {
    form->show();
    form->setWindowState(ui::WindowState::Normal);
    form->setWindowBounds(0, 0, 1280, 700);
    settle();
    QWidget* w = ui::qt::formWidget(*form);
    ASSERT_EQ(w->height(), 700);
    form->showTabControl("player", "player", false);
    const int tabArea = static_cast<int>(form->TabControl->height);
    form->btDisplayViewClick(nullptr);
    settle();
    EXPECT_LT(w->height(), 700);
    EXPECT_EQ(w->height(), form->splitHeight);
    EXPECT_FALSE(form->TabControl->visible);
    EXPECT_GT(tabArea, 0);
    // A drag of the window is held at the split height.
    w->resize(1280, form->splitHeight + 100);
    settle();
    EXPECT_EQ(static_cast<int>(form->clientHeight()), form->splitHeight);
    form->btDisplayViewClick(nullptr);
    settle();
    EXPECT_TRUE(form->TabControl->visible);
    EXPECT_GE(w->height(), 700);
    form->hide();
}

TEST_F(EditorPlayerShot, SplitToDownMovesTheWindowAndIgnoredPositionsAreLoggedOnce) {
    form->configList.storeBooleanValue("SplitToDown", true);
    form->show();
    form->setWindowState(ui::WindowState::Normal);
    form->setWindowBounds(0, 0, 1000, 700);
    settle();
    QWidget* w = ui::qt::formWidget(*form);
    form->showTabControl("player", "player", false);
    form->btDisplayViewClick(nullptr);
    settle();
    const int shrink = 700 - w->height();
    EXPECT_GT(shrink, 0);
    EXPECT_GT(w->y(), 0);
    EXPECT_EQ(static_cast<int>(form->top), w->y());
    form->btDisplayViewClick(nullptr);
    settle();
    EXPECT_EQ(form->top, 0);

    // A window system that places windows itself: the move is dropped, one log line.
    testsupport::LogCapture log(1);
    ui::qt::setWindowPositionsIgnored(true);
    const int y = w->y();
    form->btDisplayViewClick(nullptr);
    form->btDisplayViewClick(nullptr);
    settle();
    ui::qt::setWindowPositionsIgnored(false);
    EXPECT_EQ(w->y(), y);
    int lines = 0;
    for (const std::string& l : log.lines()) lines += l.find("window position not supported") != std::string::npos;
    EXPECT_EQ(lines, 1);
    form->hide();
}

}  // namespace
