#pragma once
// The second-screen window: the main window's video panel shown full-size on another
// display. It has no controls of its own; the video panel is placed on it while it is out.

#include "ui/Control.h"

// What the window needs of the main window.
class TSecondHost {
public:
    virtual ~TSecondHost() = default;
    // Moves the video out or back (sender: the main window; none: only back).
    virtual void pVideoDblClick(ui::Control* sender) = 0;
    virtual ui::Control* mainFormControl() = 0;
    virtual ui::Control* videoPanel() = 0;
    virtual ui::Control* imageControl() = 0;
    // A video is shown in player 1 or 2.
    virtual bool videoShown() = 0;
    virtual void showMediaControlX() = 0;
    virtual void resizeMedia(float width, float height) = 0;
    virtual void logMediaSizeAndPos() = 0;
};

class TSecond : public ui::Form {
public:
    TSecond();

    TSecondHost* mainForm = nullptr;
    // Resize events are ignored while set (creation and the move).
    bool noResize = false;

    void FormCreate();
    void FormResize();
    void FormKeyUp(std::uint16_t key, ui::ShiftState shift);
    void FormClose();
};
