#pragma once
// The small borderless start-up status window with one progress bar.

#include <cstdint>
#include <memory>
#include <string>

#include "mainform/shell/MyProgressHandler.h"
#include "ui/Control.h"

class TStatusF : public ui::Form {
public:
    // Loads the form file from the resources folder (or the given file).
    TStatusF();
    explicit TStatusF(const std::string& formFile);
    ~TStatusF() override;

    ui::Rectangle* rBackground = nullptr;
    ui::Rectangle* pbStatus = nullptr;
    ui::Rectangle* pbStatusValue = nullptr;
    ui::Label* lStatus = nullptr;
    std::unique_ptr<TMyProgressHandler> myProgressHandler;

    void FormCreate();
    void FormDestroy();
    void FormResize();
    // Background xwidth x xheight at (xPos, yPos); the bar a third as wide, 30 high, centred.
    void MyResize(float xwidth, float xheight, float xPos, float yPos);
    // Reports a value and text, then lets the UI handle its pending messages once.
    void setProgress(std::int32_t value, const std::string& text);
};
