/*
 * Builds the status window from its form file, binds its four controls by name and gives the bar,
 * its fill and the label to a progress handler that lives from FormCreate to FormDestroy. A resize
 * spreads the background over the whole client area and centres the bar in it. setProgress passes
 * a value and text to the handler, then lets the UI process its pending messages once, so the
 * change is drawn while the caller goes on working.
 */
#include "mainform/shell/StatusForm.h"

#include "core/MyLog.h"
#include "mainform/shell/Resources.h"
#include "ui/App.h"
#include "ui/FormLoader.h"

TStatusF::TStatusF() : TStatusF(mainform::formFile("StatusF")) {}

TStatusF::TStatusF(const std::string& formFile) : ui::Form("TStatusF") {
    ui::FormLoader::loadInto(*this, formFile);
    ui::Binder (*this)(rBackground, "rBackground")(pbStatus, "pbStatus")(pbStatusValue, "pbStatusValue")(
        lStatus, "lStatus");
    onResize = [this](ui::Control*) { FormResize(); };
    onDestroy = [this](ui::Control*) { FormDestroy(); };
    FormCreate();
}

TStatusF::~TStatusF() {
    // The base class raises its events after this part is gone.
    onResize = nullptr;
    onDestroy = nullptr;
    FormDestroy();
}

void TStatusF::FormCreate() {
    myProgressHandler = std::make_unique<TMyProgressHandler>(pbStatus, pbStatusValue, lStatus);
}

void TStatusF::FormDestroy() { myProgressHandler.reset(); }

void TStatusF::FormResize() { MyResize(clientWidth(), clientHeight(), 0, 0); }

void TStatusF::MyResize(float xwidth, float xheight, float xPos, float yPos) {
    rBackground->setBounds(xPos, yPos, xwidth, xheight);
    lStatus->setSize(rBackground->width / 3, lStatus->height);
    // Without a handler, only the background and the label are sized.
    if (!myProgressHandler) return;
    myProgressHandler->setWidthAndHeight(rBackground->width / 3, 30);
    // Example: a 900 x 300 background gives a 300-wide bar, and once pbStatus is 300 x 30 it goes
    // to (300, 135).
    myProgressHandler->setPosition((rBackground->width - pbStatus->width) / 2,
                                   (rBackground->height - pbStatus->height) / 2);
}

void TStatusF::setProgress(std::int32_t value, const std::string& text) {
    if (myProgressHandler) myProgressHandler->setValueAndInfo(value, text);
    try {
        // A std::exception from handling messages is logged and dropped, so a progress report does
        // not throw it into the caller.
        ui::App::instance().processMessages();
    } catch (const std::exception& e) {
        mlog::info(std::string("ignore processMessages-Error: ") + e.what());
    }
}
