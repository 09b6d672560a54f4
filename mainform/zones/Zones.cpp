/*
 * Puts the zones page and the two fitness-test tabs on screen. Each form is loaded from its form
 * file and embedded into its tab on the first click, and is only redrawn after that. Until a form
 * exists, the hooks set up in the constructor that forward to it do nothing. The zones form talks
 * back through ZonesHost, which saves the connections and asks the platform-zones question as 126
 * for power or 127 for heart rate, with the rider in the question's context. bindControls
 * registers the Yes and No answers of both questions, and answerReset reads the rider back from
 * that context.
 */
#include "mainform/zones/Zones.h"

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "forms/BPMForm.h"
#include "forms/ZonesForm.h"
#include "mainform/connections/Connections.h"
#include "mainform/questions/AnswerTable.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/run/WorkoutRun.h"
#include "mainform/shell/Resources.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/PedalzonF.h"
#include "model/PlatformZones.h"
#include "model/Rider.h"
#include "model/RiderZones.h"
#include "ui/App.h"

namespace {

// The question number doubles as the follow-up, so answerReset tells power from heart rate by the
// number it gets back.
constexpr int kPowerResetQuestion = 126;
constexpr int kBPMResetQuestion = 127;

class ZonesHost : public TZonesHost {
public:
    explicit ZonesHost(TPedalzonF& form) : form_(form) {}
    void saveConnections() override { form_.connections.btConnectionsSaveClick(nullptr); }
    void askPlatformZones(TRider* rider, bool power, const std::string& question) override {
        const int n = power ? kPowerResetQuestion : kBPMResetQuestion;
        // rider must not be null, because the source of its platform zones goes into the context
        // next to it.
        form_.showQuestion(question, n, n, TModalContext{rider, rider->platformZones->source});
    }

private:
    TPedalzonF& form_;
};

}  // namespace

Zones::Zones(TPedalzonF& owner) : FormPart(owner), host_(std::make_unique<ZonesHost>(owner)) {
    tiZonesClick = [this](ui::Control* sender) { tiZonesClickImpl(sender); };
    btZonesSave1Click = [this](ui::Control* sender) {
        if (zonesForm_) zonesForm_->btZonesSave1Click(sender);
    };
    btZonesSave2Click = [this](ui::Control* sender) {
        if (zonesForm_) zonesForm_->btZonesSave2Click(sender);
    };
    displayZones = [this](TRider* rider, bool isRider1, bool resetSaveButton, float w, float h) {
        if (zonesForm_) zonesForm_->displayZones(rider, isRider1, resetSaveButton, w, h);
    };

    // The check runs inside synchronize, so a click that is handled after the active tab has moved
    // away from tiBPM and tiBPM2 does nothing.
    tiBPMClick = [this](ui::Control* sender) {
        ui::App::instance().synchronize([this, sender] {
            ui::TabItem* active = form.TabControl ? form.TabControl->activeTab() : nullptr;
            if (active && (active->name == "tiBPM" || active->name == "tiBPM2")) displayBPMTab(static_cast<ui::TabItem*>(sender));
        });
    };
    displayBPMTab = [this](ui::TabItem* sender) { displayBPMTabImpl(sender); };
    updateBPMFormAvailability = [this](bool captions) {
        if (captions) setCaptions();
    };
    setBPMFontSize = [this](float size) {
        // The size is kept so that a fitness-test form created later starts with the size given
        // last.
        bpmFontSize_ = size;
        if (bpmForm_) bpmForm_->setFontSize(size);
    };
    setBPMFormWidth = [this](float xwidth) {
        if (bpmForm_) bpmForm_->xwidth = xwidth;
    };
    tiBPMTextColor = [this](bool beginUpdate, std::int32_t bpmMin, std::int32_t bpmMax) {
        if (bpmForm_) bpmForm_->tiBPMTextColor(beginUpdate, bpmMin, bpmMax);
    };
}

Zones::~Zones() = default;

void Zones::bindControls() {
    form.connections.updateBPMFormAvailability = [this] { updateBPMFormAvailability(true); };
    for (int n : {kPowerResetQuestion, kBPMResetQuestion}) {
        // Both questions share one pair of handlers; the follow-up number they receive says which
        // kind of zones is meant.
        form.registerAnswer({n}, mainform::Answer::Yes, [this](ui::Control*, int followUp) { answerReset(followUp, true); });
        form.registerAnswer({n}, mainform::Answer::No, [this](ui::Control*, int followUp) { answerReset(followUp, false); });
    }
}

void Zones::tiZonesClickImpl(ui::Control*) {
    // Without the tiZones tab nothing is created or drawn; once the form exists, later clicks only
    // redraw both riders.
    if (!zonesForm_) {
        ui::Control* tab = form.findChild("tiZones");
        if (!tab) return;
        zonesForm_ = std::make_unique<TfZones>(mainform::formFile("fZones"));
        ui::Form::embedForm(tab, zonesForm_.get());
        ZonesForm = tab;
        zonesForm_->init(host_.get(), form.metricSystem);
        zonesForm_->translate();
    }
    TRider* rider1 = form.connections.rider1;
    TRider* rider2 = form.connections.rider2;
    // Rider 1 is drawn with -1 sizes, keeping the ones given last; rider 2's call then passes the
    // current width less the side menu's fold width, and the tab height.
    zonesForm_->displayZones(rider1, true, true, -1, -1);
    const float fold = form.sideMenu() ? form.sideMenu()->getFoldWidth() : 0;
    zonesForm_->displayZones(rider2, false, true, form.xwidth - fold, form.getTabHeight());
}

void Zones::answerReset(int followUp, bool takePlatform) {
    // The context is cleared before the null checks, so it does not outlive the answer even when
    // the zones form is gone.
    TRider* rider = form.questions.modalResultObjectAs<TRider>(followUp);
    form.questions.clearModalResultObject(followUp);
    if (!rider || !zonesForm_) return;
    const bool power = followUp == kPowerResetQuestion;
    const bool isRider1 = rider == zonesForm_->rider1;
    // Yes takes the platform's zones (kind 1 for power, 2 for heart rate) and redraws without
    // resetting the save button. No drops the rider's own zones of that kind, redraws with the
    // save button reset and saves the connections.
    if (takePlatform) {
        form.connections.setDefaultRiderZones(rider, rider == form.connections.rider1, power ? 1 : 2);
        zonesForm_->displayZones(rider, isRider1, false, -1, -1);
        return;
    }
    (power ? rider->pwrZones : rider->bpmZones).reset();
    zonesForm_->displayZones(rider, isRider1, true, -1, -1);
    form.connections.btConnectionsSaveClick(nullptr);
}

void Zones::setCaptions() {
    const auto caption = [this](const char* name, int id, const char* text) {
        auto* tab = dynamic_cast<ui::TabItem*>(form.findChild(name));
        const std::string t = translation::get(id, text);
        if (tab && tab->text != t) tab->setText(t);
    };
    caption("tiBPM", 1591, "Power-Profile(s)");
    caption("tiBPM2", 1592, "BPM-Table");
}

void Zones::displayBPMTabImpl(ui::Control* sender) {
    mlog::info("tiBPMClick");
    ui::Control* tab1 = form.findChild("tiBPM");
    ui::Control* tab2 = form.findChild("tiBPM2");
    if (!tab1 || !tab2) return;
    // The form is built once, into tiBPM. Its FTP edits and save button are the main form's
    // connection controls, not controls of its own.
    if (!bpmForm_) {
        bpmForm_ = std::make_unique<TFBPM>(mainform::formFile("FBPM"));
        TFBPM& f = *bpmForm_;
        f.eFTP1 = dynamic_cast<ui::Edit*>(form.findChild("eConnectionsFTP1"));
        f.eFTP2 = dynamic_cast<ui::Edit*>(form.findChild("eConnectionsFTP2"));
        f.btSave = form.findChild("btConnectionsSave");
        f.myFormatSettings = form.myFormatSettings;
        ui::Form::embedForm(tab1, &f);
        f.translate();
        if (bpmFontSize_ > 0) f.setFontSize(bpmFontSize_);
        f.metricSystem = form.metricSystem;
        f.xwidth = form.xwidth;
        const ui::Color pink = form.darkMode ? 0xFFEA4FA3 : 0xFF0000FF;
        if (f.lBPMRider[1]) f.lBPMRider[1]->textSettings.fontColor = pink;
        // Rider 1's fields take rider 2's colour.
        for (int k : {0, 2, 4, 5})
            if (f.fields[0][k]) f.fields[0][k]->textSettings.fontColor = pink;
        if (f.sgBPM) f.sgBPM->setRowCount(0);
        if (f.pBPM) f.pBPM->visible = false;
        updateBPMFormAvailability(true);
    }
    TFBPM& f = *bpmForm_;
    const float tabHeight = form.getTabHeight();
    ui::Control* exercisePanel = form.findChild("pExercise");
    // room is the height left under the grid, less the exercise panel's height while that panel is
    // hidden. Example: a tab height of 600 and a grid at 200 give 399, and room/13 is 30. With a
    // hidden panel of 150 it is 249, and room/13 < 20 holds, which alone makes the third argument
    // true.
    float room = tabHeight - (f.sgBPM ? f.sgBPM->y : 0) - 1;
    if (exercisePanel && !exercisePanel->visible) room -= exercisePanel->height;
    const ui::Control* play = form.findChild("btPlay");
    form.tabClickCheck(true, true, !form.workoutLibrary.exercise || (play && play->enabled) || room / 13 < 20);

    // A click on either tab decides the page; otherwise the active tab does, and any page but the
    // two ends here. table is true for tiBPM2.
    ui::Control* page = sender == tab1 || sender == tab2 ? sender : form.TabControl ? form.TabControl->activeTab() : nullptr;
    if (page != tab1 && page != tab2) return;
    const bool table = page == tab2;
    // The grid and the heart-rate legend below it go with the page.
    for (ui::Control* c : {static_cast<ui::Control*>(f.sgBPM), static_cast<ui::Control*>(f.lBPMZones1),
                           static_cast<ui::Control*>(f.lBPMZones2)})
        if (c) c->setParent(page);
    const auto* cb1 = dynamic_cast<const ui::CheckBox*>(form.findChild("cbConnectionsRider1"));
    const auto* cb2 = dynamic_cast<const ui::CheckBox*>(form.findChild("cbConnectionsRider2"));
    // A missing rider checkbox counts as unchecked; without a tab control the width passed is -1.
    f.processBPMForm(sender, cb1 && cb1->isChecked(), cb2 && cb2->isChecked(), form.connections.rider1,
                     form.connections.rider2, form.TabControl ? form.TabControl->width : -1, tabHeight,
                     form.workoutRun.curLeg, table);
}

void Zones::translateBPMForm() {
    if (bpmForm_) bpmForm_->translate();
}
