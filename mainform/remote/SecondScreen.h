#pragma once
// The video's move between the player page and the second-screen window (TSecond),
// maximised on the second display; back by a double click, Ctrl+F, closing the window or
// when that display goes away.

#include <memory>

#include "forms/Second.h"
#include "ui/Timer.h"

class TPedalzonF;

class SecondScreen : public TSecondHost {
public:
    explicit SecondScreen(TPedalzonF& form);
    ~SecondScreen() override;

    TPedalzonF& form;
    std::unique_ptr<TSecond> second;
    // The display the window was put on.
    int displayIndex = 0;

    // Moves the video out (with a sender) or back.
    void pVideoDblClick(ui::Control* sender) override;
    // Moves the video back when the window's display is gone.
    void checkDisplays();

    ui::Control* mainFormControl() override;
    ui::Control* videoPanel() override;
    ui::Control* imageControl() override;
    bool videoShown() override;
    void showMediaControlX() override;
    void resizeMedia(float width, float height) override;
    void logMediaSizeAndPos() override;

private:
    ui::Timer displayWatch_{"secondScreenDisplays"};
    ui::Control* video_ = nullptr;
};

// Fills Media::pVideoDblClick (and GroupRemote::secondScreenGeometry once the window exists).
void bindSecondScreen(TPedalzonF& form);
