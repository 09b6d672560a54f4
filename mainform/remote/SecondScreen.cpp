/*
 * Moves the video panel between the main window's "rPlayer" area and a maximised TSecond window,
 * and serves that window as its TSecondHost by forwarding to the form's media center.
 * pVideoDblClick does both directions, chosen by form.media.videoOnSecondScreen. The TSecond
 * window is made on the first move out and only hidden on the way back, so later moves reuse it. A
 * one-second timer runs only while the video is out and calls checkDisplays, which moves it back
 * when its display disappears. bindSecondScreen keeps the SecondScreen alive through the lambda it
 * stores in form.media.pVideoDblClick.
 */
#include "mainform/remote/SecondScreen.h"

#include <cmath>

#include "core/MyLog.h"
#include "mainform/shell/PedalzonF.h"
#include "media/MediaCenter.h"
#include "ui/App.h"

SecondScreen::SecondScreen(TPedalzonF& f) : form(f) {
    // Polls once a second, but the timer is only enabled by a move out and disabled again on the
    // way back or at destruction.
    displayWatch_.onTimer = [this](ui::Timer*) { checkDisplays(); };
    displayWatch_.setInterval(1000);
}

SecondScreen::~SecondScreen() {
    // The timer is stopped first so that no check runs during teardown.
    displayWatch_.setEnabled(false);
    // The panel belongs to the main window: it goes back before the window is freed.
    if (video_ && second && video_->parent() != nullptr && video_->form() == second.get())
        if (ui::Control* player = form.findChild("rPlayer")) video_->setParent(player);
}

ui::Control* SecondScreen::mainFormControl() { return &form; }
// Kept from the first move: while out, the panel is not in the main window's tree.
ui::Control* SecondScreen::videoPanel() {
    // Looked up once and cached: after a move out, findChild on the main window would no longer
    // find the panel.
    if (!video_) video_ = form.findChild("pVideo");
    return video_;
}
ui::Control* SecondScreen::imageControl() {
    ui::Control* video = videoPanel();
    return video ? video->findChild("ImageControl") : nullptr;
}
bool SecondScreen::videoShown() { return form.media.displayVideo || form.media.displayVideo2; }
void SecondScreen::showMediaControlX() {
    if (form.media.MyMediaCenter) form.media.MyMediaCenter->showMediaControl();
}
void SecondScreen::resizeMedia(float width, float height) {
    if (form.media.MyMediaCenter) form.media.MyMediaCenter->resize(width, height, 1);
}
void SecondScreen::logMediaSizeAndPos() {
    if (form.media.MyMediaCenter) form.media.MyMediaCenter->logSizeAndPos();
}

void SecondScreen::pVideoDblClick(ui::Control* sender) {
    ui::Control* video = videoPanel();
    ui::Control* player = form.findChild("rPlayer");
    if (!video || !player) return;
    ui::App& app = ui::App::instance();
    if (!form.media.videoOnSecondScreen) {
        // A null sender only comes from checkDisplays, so a display check never moves the video
        // out.
        if (!sender) return;
        if (!second) {
            second = std::make_unique<TSecond>();
            second->mainForm = this;
            // The player's layout sizes the video by this window from now on.
            TSecond* window = second.get();
            // The lambda holds a raw pointer to the window; `second` is never reset before
            // destruction, so the pointer stays valid while this object lives.
            form.groupRemote.secondScreenGeometry = [window] {
                GroupRemote::SecondScreenGeometry g;
                g.width = g.clientWidth = window->clientWidth();
                g.height = g.clientHeight = window->clientHeight();
                g.left = window->left;
                g.top = window->top;
                return g;
            };
        }
        // noResize is held true while the bounds, state and parent change and is cleared only
        // after the panel fills the new client area.
        second->noResize = true;
        // Two or more displays put the window on display 1; with a single display it goes on
        // display 0, over the main window.
        displayIndex = app.displayCount() >= 2 ? 1 : 0;
        const ui::Display d = app.display(displayIndex);
        second->setWindowBounds(d.bounds.left, d.bounds.top, d.bounds.width(), d.bounds.height());
        second->show();
        second->setWindowState(ui::WindowState::Maximized);
        video->setParent(second.get());
        video->setBounds(0, 0, second->clientWidth(), second->clientHeight());
        form.media.videoOnSecondScreen = true;
        second->noResize = false;
        // The image and the media center are sized to the panel's new size, which is the second
        // window's client area.
        if (ui::Control* image = imageControl()) image->setSize(video->width, video->height);
        resizeMedia(video->width, video->height);
        const auto n = [](float v) { return std::to_string(std::lround(v)); };
        mlog::info("myResizeVideo2nd " + n(second->clientWidth()) + "/" + n(second->clientWidth()) + "*" +
                   n(second->clientHeight()) + "/" + n(second->clientHeight()) + " " + n(second->left) + "x" +
                   n(second->top));
        logMediaSizeAndPos();
        // Switches the main window to the compressed-view tab while the video is elsewhere, if
        // that tab exists.
        if (auto* results = dynamic_cast<ui::TabItem*>(form.findChild("tiCompressedView"))) form.selectTab(results);
        displayWatch_.setEnabled(true);
        mlog::info("Video moved to display " + std::to_string(displayIndex));
    } else {
        displayWatch_.setEnabled(false);
        // The way back needs no sender, so both a double click and a lost display can take it.
        video->setParent(player);
        form.media.videoOnSecondScreen = false;
        if (second) {
            second->noResize = true;
            // The window is hidden rather than freed and is shown again by the next move out.
            second->hide();
        }
        form.myResizeVideoPanel(false);
        mlog::info("Video moved back to the main window");
    }
}

void SecondScreen::checkDisplays() {
    if (!form.media.videoOnSecondScreen || !second) return;
    // For example, with displayIndex 1 and the display count dropping to 1, the video moves back.
    if (ui::App::instance().displayCount() <= displayIndex) {
        mlog::info("The second screen's display is gone");
        pVideoDblClick(nullptr);
    }
}

void bindSecondScreen(TPedalzonF& form) {
    // The shared_ptr lives in the hook's lambda, so the SecondScreen exists as long as
    // form.media.pVideoDblClick holds it.
    auto screen = std::make_shared<SecondScreen>(form);
    form.media.pVideoDblClick = [screen](ui::Control* sender) { screen->pVideoDblClick(sender); };
}
