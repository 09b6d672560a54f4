#include "mainform/zones/Zones.h"

#include "core/MyLog.h"
#include "forms/ZonesForm.h"
#include "mainform/connections/Connections.h"
#include "mainform/questions/AnswerTable.h"
#include "mainform/shell/Resources.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/PedalzonF.h"
#include "model/PlatformZones.h"
#include "model/Rider.h"
#include "model/RiderZones.h"

namespace {

constexpr int kPowerResetQuestion = 126;
constexpr int kBPMResetQuestion = 127;

class ZonesHost : public TZonesHost {
public:
    explicit ZonesHost(TPedalzonF& form) : form_(form) {}
    void saveConnections() override { form_.connections.btConnectionsSaveClick(nullptr); }
    void askPlatformZones(TRider* rider, bool power, const std::string& question) override {
        const int n = power ? kPowerResetQuestion : kBPMResetQuestion;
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
}

Zones::~Zones() = default;

void Zones::bindControls() {
    for (int n : {kPowerResetQuestion, kBPMResetQuestion}) {
        form.registerAnswer({n}, mainform::Answer::Yes, [this](ui::Control*, int followUp) { answerReset(followUp, true); });
        form.registerAnswer({n}, mainform::Answer::No, [this](ui::Control*, int followUp) { answerReset(followUp, false); });
    }
}

void Zones::tiZonesClickImpl(ui::Control*) {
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
    zonesForm_->displayZones(rider1, true, true, -1, -1);
    const float fold = form.sideMenu() ? form.sideMenu()->getFoldWidth() : 0;
    zonesForm_->displayZones(rider2, false, true, form.xwidth - fold, form.getTabHeight());
}

void Zones::answerReset(int followUp, bool takePlatform) {
    TRider* rider = form.questions.modalResultObjectAs<TRider>(followUp);
    form.questions.clearModalResultObject(followUp);
    if (!rider || !zonesForm_) return;
    const bool power = followUp == kPowerResetQuestion;
    const bool isRider1 = rider == zonesForm_->rider1;
    if (takePlatform) {
        form.connections.setDefaultRiderZones(rider, rider == form.connections.rider1, power ? 1 : 2);
        zonesForm_->displayZones(rider, isRider1, false, -1, -1);
        return;
    }
    (power ? rider->pwrZones : rider->bpmZones).reset();
    zonesForm_->displayZones(rider, isRider1, true, -1, -1);
    form.connections.btConnectionsSaveClick(nullptr);
}
