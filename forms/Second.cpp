/*
 * Shows the main window's video panel on a window of its own. Resizes fit the video, the image and
 * the media to the client area, Ctrl with key 70 or 102 calls the host's move with the main window
 * as sender, and closing hides the window after asking the host to move the video back.
 */
#include "forms/Second.h"

#include <cmath>

#include "core/MyLog.h"

namespace {

// Rounds to the nearest whole number for the size log.
std::string num(float v) { return std::to_string(static_cast<long long>(std::lround(v))); }

}  // namespace

TSecond::TSecond() : ui::Form("Second") {
    onResize = [this](ui::Control*) { FormResize(); };
    onKeyUp = [this](ui::Control*, std::uint16_t& key, char32_t&, ui::ShiftState shift) { FormKeyUp(key, shift); };
    onClose = [this](ui::Control*, ui::CloseAction& action) {
        FormClose();
        action = ui::CloseAction::Hide;
    };
    FormCreate();
}

void TSecond::FormCreate() {
    // Resizes stay ignored until the host clears noResize, so setting the first client size here
    // does not move the video.
    noResize = true;
    setCaption("Pedalzon-Video");
    setClientSize(640, 480);
}

void TSecond::FormResize() {
    if (noResize || !mainForm) return;
    ui::Control* video = mainForm->videoPanel();
    if (!video) return;
    video->setSize(clientWidth(), clientHeight());
    if (mainForm->videoShown()) {
        video->bringToFront();
        mainForm->showMediaControlX();
    }
    if (ui::Control* image = mainForm->imageControl()) image->setSize(video->width, video->height);
    mainForm->resizeMedia(video->width, video->height);
    mlog::info("myResizeVideo2nd(Resize) " + num(width) + "/" + num(clientWidth()) + "*" + num(height) + "/" +
               num(clientHeight()) + " " + num(left) + "x" + num(top));
    mainForm->logMediaSizeAndPos();
}

void TSecond::FormKeyUp(std::uint16_t key, ui::ShiftState shift) {
    // Only Ctrl with neither Shift nor Alt passes; Ctrl+Shift with the same key does nothing.
    const ui::ShiftState modifiers = shift & (ui::ShiftKey | ui::AltKey | ui::CtrlKey);
    if (modifiers == ui::CtrlKey && (key == 70 || key == 102) && mainForm)
        mainForm->pVideoDblClick(mainForm->mainFormControl());
}

void TSecond::FormClose() {
    if (mainForm) mainForm->pVideoDblClick(nullptr);
}
