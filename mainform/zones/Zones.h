#pragma once
// Zones and fitness tests: the zones page and the fitness-test pages (each form embedded into
// its tab on first use) and the answers to the reset questions.

#include <cstdint>
#include <memory>

#include "mainform/shell/FormPart.h"

class TRider;
class TfZones;
class TFBPM;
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
    // A leg change: highlights the leg's heart-rate range on the heart-rate table (when the
    // fitness-test form exists).
    mainform::Hook<void(bool beginUpdate, std::int32_t bpmMin, std::int32_t bpmMax)> tiBPMTextColor;

    // The translation pass: the fitness-test form's texts and hints, when it exists.
    void translateBPMForm();
    // The fitness-test form (null until one of its tabs is first opened).
    TFBPM* BPMForm() const { return bpmForm_.get(); }

private:
    void tiZonesClickImpl(ui::Control* sender);
    void answerReset(int followUp, bool takePlatform);
    void displayBPMTabImpl(ui::Control* sender);
    void setCaptions();

    std::unique_ptr<TZonesHost> host_;
    std::unique_ptr<TfZones> zonesForm_;
    std::unique_ptr<TFBPM> bpmForm_;
    // The small-text size the layout pass gave last (0: none yet).
    float bpmFontSize_ = 0;
};
