#pragma once
// The riding screen of one rider's ride at a given size, as the window shows it: the other
// pages hidden, the side menu folded, the tile with values, after a full layout pass. Needs
// the Qt backend installed.

#include <memory>

#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "model/Rider.h"
#include "ui/Style.h"

namespace ridingscreen {

inline void setText(TPedalzonF& form, const char* name, const char* text) {
    if (auto* t = dynamic_cast<ui::TextControl*>(form.findChild(name))) t->setText(text);
}

inline std::unique_ptr<TPedalzonF> make(float width, float height) {
    ui::ImageBook::shared().loadFolder(mainform::resourcesDir() + "/images");
    auto form = std::make_unique<TPedalzonF>();
    form->initStyle(true);
    form->setClientSize(width, height);
    form->finishedFormActivated = true;
    for (const char* page : {"pWizard", "pWorkouts", "tiDownload", "pDebug", "TabControl"})
        if (ui::Control* c = form->findChild(page)) c->visible = false;
    form->maximized = false;
    form->findChildAs<ui::CheckBox>("cbConnectionsRider1")->setChecked(true);
    form->pExercise->visible = true;
    static TRider rider;
    rider.powerDeviceID = "P1";
    form->workoutRun.rider1 = &rider;
    form->findChild("rRider1")->visible = true;
    form->findChild("pRider1")->visible = false;
    const char* const texts[][2] = {
        {"lLegInfo", "100%"},          {"lWattLeg", "250 W"},      {"lTimeLeg", "2:30"},
        {"lNextLegInfo", "120%"},      {"lNextWattLeg", "300 W"},  {"lNextTimeLeg", "5:00"},
        {"lGoneTimeLeg", "0:30"},      {"lResTimeLeg", "2:00"},    {"lGoneTimeExercise", "0:12:30"},
        {"lResTimeExercise", "0:47:30"}, {"lRider1Name", "Anna"},  {"lRider1Type1", "W"},
        {"lRider1Value1", "250"},      {"lRider1Value2", "142"},   {"lRider1Value3", "90"},
        {"lRider1Value4", "32.5"},
    };
    for (const auto& t : texts) setText(*form, t[0], t[1]);
    form->SetScaleValue();
    form->InitDisplayValues();
    if (auto* menu = form->settingsHelp.menuItemList.get()) menu->foldMenu();
    form->MyResize(nullptr);
    return form;
}

}  // namespace ridingscreen
