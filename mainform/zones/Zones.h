#pragma once
// Zones and fitness tests. It owns no controls yet; what the shell calls of it are hooks
// until they are built; the zones and fitness-test forms are absent until then.

#include "mainform/shell/FormPart.h"

class TRider;

class Zones : public mainform::FormPart {
public:
    explicit Zones(TPedalzonF& form);

    mainform::Hook<void(ui::TabItem* tab)> displayBPMTab;
    mainform::Hook<void(ui::Control* sender)> tiBPMClick;
    mainform::Hook<void(ui::Control* sender)> tiZonesClick;
    mainform::Hook<void(bool enabled)> updateBPMFormAvailability;
    // The fitness-test form's font size.
    mainform::Hook<void(float size)> setBPMFontSize;
    mainform::Hook<void(ui::Control* sender)> btZonesSave1Click;
    mainform::Hook<void(ui::Control* sender)> btZonesSave2Click;
    // -1 for the three values: none given.
    mainform::Hook<void(TRider* rider, bool isRider1, bool flag, int a, int b, int c)> displayZones;

    // ---- Read by the page clicks
    // The zones form, once it exists (its save buttons btZonesSave1 and btZonesSave2).
    ui::Control* ZonesForm = nullptr;

    // ---- Layout values
    // The fitness-test form takes the layout width.
    mainform::Hook<void(float xwidth)> setBPMFormWidth;
};
