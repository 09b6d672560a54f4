/*
 * Start-up of the main window. FormCreate records the program folder, loads the font, and binds
 * the three progress bars to their track, value and label controls. FormActivate does its work
 * only on the first call. It shows a status window while it picks and loads the translation and
 * applies the display translations, then sizes and scales the window. setStartProgress drives the
 * status window and also logs each percent.
 */
#include "mainform/PedalzonF.h"

#include <QLocale>
#include <memory>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/DisplayTranslations.h"
#include "mainform/StatusForm.h"
#include "platform/Folders.h"
#include "ui/qt/DefaultFont.h"

void TPedalzonF::FormCreate() {
    appPath = platform::programFolder();
    if (TDefaultFont::loadFont("PedalzonFont")) {
        mlog::info("Font.ttf loaded");
    } else {
        mlog::info("Can´t load Font.ttf");
    }
    // Each handler gets the three children found by name. dynamic_cast leaves a pointer null when
    // the child is missing or of another type, and the handler is still built with that pointer.
    auto bindBar = [this](const char* track, const char* value, const char* label) {
        auto* t = dynamic_cast<ui::Rectangle*>(findChild(track));
        auto* v = dynamic_cast<ui::Rectangle*>(findChild(value));
        auto* l = dynamic_cast<ui::TextControl*>(findChild(label));
        return std::make_unique<TMyProgressHandler>(t, v, l);
    };
    myConnectionsProgressHandler = bindBar("pbConnections", "pbConnectionsValue", "lConnectionsStatus");
    myDownloadAllHandler = bindBar("pbDownloadAll", "pbDownloadAllValue", "lDownloadAll");
    myDownloadStepHandler = bindBar("pbDownloadStep", "pbDownloadStepValue", "lDownloadStep");
    settingsHelp.createMenuItemList();
}

// statusForm may be null, but the percent and text are logged either way. For example, 10 and
// "Initialize Pedalzon" log "10 - Initialize Pedalzon".
void TPedalzonF::setStartProgress(TStatusF* statusForm, int percent, const std::string& text) {
    if (statusForm) statusForm->setProgress(percent, text);
    mlog::info(std::to_string(percent) + " - " + text);
}

// Starts from the form's default translation context, then overrides the style, unit system, event
// info and program folder with the form's current values before applying it.
void TPedalzonF::setDisplayTranslations() {
    mainform::DisplayTranslationContext ctx = mainform::defaultDisplayTranslationContext(*this);
    ctx.darkStyle = darkMode;
    ctx.metricSystem = metricSystem;
    ctx.activeEventInfo = activeEventInfo;
    ctx.appPath = appPath;
    mainform::applyDisplayTranslations(*this, ctx);
}

void TPedalzonF::FormActivate() {
    // Activation can repeat. The start-up below runs only on the first activation, because
    // firstActivation is cleared before any other work.
    if (!firstActivation) return;
    firstActivation = false;
    initStyle(true);
    auto status = std::make_unique<TStatusF>();
    // The status window takes pWizard's fill color after initStyle(true) has run.
    status->rBackground->fill.color = pWizard->fill.color;
    setStartProgress(status.get(), 0, "Initialize Pedalzon");
    status->show();
    setStartProgress(status.get(), 10, "Initialize Pedalzon");

    const std::string osLanguage = QLocale::languageToCode(QLocale::system().language()).toStdString();
    mlog::info("OS Default Language: " + (osLanguage.empty() ? std::string("en") : osLanguage));
    const std::string code =
        translation::chooseLanguageCode("", translation::defaultLanguageCode(osLanguage));
    // A failing translation load is only logged, and start-up goes on, so the display translations
    // below still run.
    try {
        translation::init(translation::languageFileName(appPath, code));
    } catch (const std::exception& e) {
        mlog::exception("translation.init", e);
    }
    setDisplayTranslations();
    // These calls only advance the status bar and log; no other work happens between them.
    for (int p : {20, 30, 40, 50, 70, 80, 90}) setStartProgress(status.get(), p, "Initialize Pedalzon");
    setStartProgress(status.get(), 100, "Initialized Pedalzon");
    status->close();
    // The status window is closed and freed before the window is sized.
    status.reset();
    // formActivated is already true while SizeWindow and SetScaleValue run, but
    // finishedFormActivated becomes true only after both have returned.
    formActivated = true;
    SizeWindow(true);
    SetScaleValue();
    finishedFormActivated = true;
    // handleFormResize is called with true as the last step, after both flags are set.
    handleFormResize(this, true);
}
