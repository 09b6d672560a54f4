#pragma once
// Zones and fitness tests: the zones page (its form embedded into the tab on first use) and
// the answers to the reset questions. The fitness-test form is absent until it is built; what
// the shell calls of it are hooks until then.

#include <memory>

#include "mainform/shell/FormPart.h"

class TRider;
class TfZones;
class TZonesHost;

class Zones : public mainform::FormPart {
public:
    explicit Zones(TPedalzonF& form);
    ~Zones() override;

    void bindControls() override;

    mainform::Hook<void(ui::TabItem* tab)> displayBPMTab;
    mainform::Hook<void(ui::Control* sender)> tiBPMClick;
    mainform::Hook<void(ui::Control* sender)> tiZonesClick;
    mainform::Hook<void(bool enabled)> updateBPMFormAvailability;
    // The fitness-test form's font size.
    mainform::Hook<void(float size)> setBPMFontSize;
    mainform::Hook<void(ui::Control* sender)> btZonesSave1Click;
    mainform::Hook<void(ui::Control* sender)> btZonesSave2Click;
    // Shows a rider on the zones page; -1 for a size keeps the one given last.
    mainform::Hook<void(TRider* rider, bool isRider1, bool resetSaveButton, float xwidth, float xheight)> displayZones;

    // ---- Read by the page clicks
    // Holds the zones form's controls once it exists (its save buttons btZonesSave1 and
    // btZonesSave2): the tab they were moved onto.
    ui::Control* ZonesForm = nullptr;
    // The zones form (null until the page is first opened).
    TfZones* zonesForm() const { return zonesForm_.get(); }

    // ---- Layout values
    // The fitness-test form takes the layout width.
    mainform::Hook<void(float xwidth)> setBPMFormWidth;

private:
    void tiZonesClickImpl(ui::Control* sender);
    void answerReset(int followUp, bool takePlatform);

    std::unique_ptr<TZonesHost> host_;
    std::unique_ptr<TfZones> zonesForm_;
};
