// The tile view's rings: zone scales laid over the outer and inner ring, value and marker
// placement on them, the pedal-balance marker, and the tiles' clearing and layout.

#include <cmath>
#include <string>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "mainform/display/ZoneRings.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "ride/Training.h"

namespace {

// Shorthand for core::roundHalfEvenInt, used for every angle, percentage and column position
// rounded in this file.
int rnd(double v) { return core::roundHalfEvenInt(v); }

// Tag of a ring's zone segments: the ring's tag without its "_Mama" mark, plus the kind.
std::string zoneTag(const ui::ProgressRing& ring, const char* kind) {
    std::string tag = ring.tagString;
    // Only the first "_Mama" (five characters) is cut. For a ring tagged "pRider1Out_Mama" and
    // kind "_Watt" this gives "pRider1Out_Watt", which is the tag showOutPanel looks for.
    if (const auto p = tag.find("_Mama"); p != std::string::npos) tag.erase(p, 5);
    return tag + kind;
}

void clearText(ui::Control* c) {
    // A null control or one that is not a text control is left as it is, because the dynamic_cast
    // gives null for both.
    if (auto* t = dynamic_cast<ui::TextControl*>(c)) t->setText({});
}

// Places a value (or the threshold marker) on `ring` from a zone list: each zone takes an
// equal share of the ring; the last zone ends at `lastHi` per cent. Nothing for a value
// beyond every zone or for an empty zone (hi = lo).
void placeOnZones(ui::ProgressRing& ring, const TLevelCounterList& zones, int pct, int lastHi, bool markerMode) {
    // Linear search for the first zone whose maxPercentage is at least pct. Null entries are
    // passed over.
    const int count = zones.count();
    int i = 0;
    while (i < count && !(zones.items(i) && pct <= zones.items(i)->maxPercentage)) ++i;
    // If pct is above every zone's maximum, the ring keeps what it showed before.
    if (i >= count) return;
    // The zone spans from the previous zone's maximum (or 0 for the first zone) to its own. When
    // there is more than one zone, the last zone ends at lastHi instead. Example: maxima 60, 80,
    // 200 with lastHi 150 and pct 70 give i = 1, lo = 60, hi = 80, within = 0.5.
    const double lo = i == 0 ? 0 : zones.items(i - 1)->maxPercentage;
    const double hi = i == count - 1 && i > 0 ? lastHi : zones.items(i)->maxPercentage;
    // Guards the division below against a zone of zero width.
    if (hi == lo) return;
    const double within = (pct - lo) / (hi - lo);
    if (!markerMode) {
        // Value mode gives every zone the same share of a 0–100 scale, whatever its percentage
        // width. In the example above, share = 33.3 and value = 33.3 + 0.5 × 33.3 = 50.
        const double share = 100.0 / count;
        ring.beginUpdate();
        ring.value = static_cast<float>(share * i + within * share);
        ring.endUpdate();
        ring.repaint();
        return;
    }
    // Marker mode interpolates inside the zone's own angular span. A zone from 0° to 120° with
    // within = 0.5 gives a = 60, and the marker is drawn as a one-degree arc from 60 to 61, filled
    // by setting value to max.
    const TLevelCounter& zone = *zones.items(i);
    const int a = rnd(zone.startAngle + within * (zone.endAngle - zone.startAngle));
    ring.startAngle = static_cast<float>(a);
    ring.endAngle = static_cast<float>(a + 1);
    ring.value = ring.max;
    ring.repaint();
}

// Used when the caller passes -1: the ring's fill drops to 0 and its angles stay as they were.
void clearRing(ui::ProgressRing& ring) {
    ring.beginUpdate();
    ring.value = 0;
    ring.endUpdate();
    ring.repaint();
}

// Draws the zone segments of both rings through `draw`; where segments of the kind stand,
// they are the ring's scale and its own track gives way to them.
template <class Draw>
void drawZoneSegments(ui::ProgressRing* outFill, ui::ProgressRing* inFill, const char* kind, Draw draw) {
    // Rings that are null or have no parent are skipped. showOutPanel finds the zone overlays
    // among the ring parent's children.
    for (ui::ProgressRing* ring : {outFill, inFill}) {
        if (!ring || !ring->parent()) continue;
        // The segments are tagged after the ring.
        if (ring->tagString.empty()) ring->tagString = ring->name;
        // A fresh owner is made for each ring, so segments are drawn and counted per ring.
        TProgressRingZoneOwner owner(*ring);
        draw(*ring, owner);
        // When segments of this kind exist for the ring, its unfinished track colour is set to 0
        // so that only the zone segments show as its scale.
        if (owner.overlayCount(zoneTag(*ring, kind)) > 0) ring->unfinishedColor = 0;
    }
}

}  // namespace

// A threshold of 0 or less hides the marker ring and draws no zone segments.
void RideDisplay::configurePie(ui::ProgressRing* outFill, ui::ProgressRing* inFill, ui::ProgressRing* pieFTP,
                               double ftp, double maxWatt, TTraining* training) {
    if (ftp <= 0) {
        if (pieFTP) pieFTP->visible = false;
        return;
    }
    // With a training, the segments are scaled to maxWatt as a percentage of ftp. Without one, the
    // standard bitmap is drawn with 160.
    drawZoneSegments(outFill, inFill, "_Watt", [&](ui::ProgressRing& ring, TProgressRingZoneOwner& owner) {
        if (training)
            training->getMaxWattBitmap(static_cast<float>(maxWatt / ftp * 100), ring.height, ring.startAngle, owner,
                                       form.runDisplay);
        else
            TTraining::getStandardMaxWattBitmap(160, ring.height, ring.startAngle, owner, form.runDisplay);
    });
    if (!pieFTP) return;
    pieFTP->bringToFront();
    // The marker is placed at the threshold itself. Value = ftp gives pct 100 in both bike and run
    // mode.
    setPieValue(pieFTP, ftp, ftp, maxWatt, training, true);
    // During a race event the marker is positioned and brought to the front but is not made
    // visible here.
    if (!form.groupRemote.raceEvent) pieFTP->visible = true;
}

// Heart-rate twin of configurePie: segments are scaled to maxBPM as a percentage of bpmMax, and
// the marker sits at bpmMax.
void RideDisplay::configurePieBPM(ui::ProgressRing* outFill, ui::ProgressRing* inFill, ui::ProgressRing* pieFTP,
                                  double bpmMax, double maxBPM, TTraining* training) {
    if (bpmMax <= 0) {
        if (pieFTP) pieFTP->visible = false;
        return;
    }
    drawZoneSegments(outFill, inFill, "_BPM", [&](ui::ProgressRing& ring, TProgressRingZoneOwner& owner) {
        if (training)
            training->getMaxBPMBitmap(static_cast<float>(maxBPM / bpmMax * 100), ring.height, ring.startAngle, owner,
                                      form.runDisplay);
        else
            TTraining::getStandardMaxBPMBitmap(160, ring.height, ring.startAngle, owner, form.runDisplay);
    });
    if (!pieFTP) return;
    pieFTP->bringToFront();
    setPieValueBPM(pieFTP, bpmMax, bpmMax, maxBPM, training, true);
    if (!form.groupRemote.raceEvent) pieFTP->visible = true;
}

void RideDisplay::setPieValue(ui::ProgressRing* ring, double ftp, double value, double gridMax, TTraining* training,
                              bool markerMode) {
    if (!ring) return;
    // -1 means "no value": the ring is emptied instead of placed.
    if (value == -1) {
        clearRing(*ring);
        return;
    }
    // A threshold or a pace of 0 or less gives no place on the ring: it stays as it was.
    if (ftp <= 0 || (form.runDisplay && value <= 0)) return;
    // In run display the value is a pace, where lower is faster, so the ratio is inverted.
    // Threshold pace 300 with value 360 gives pct 83, while the bike case of 240 against ftp 300
    // gives 80.
    const int pct = form.runDisplay ? rnd(100 / value * ftp) : rnd(value / ftp * 100);
    // The top of the last zone is gridMax in the same percentage units. For example, gridMax 450
    // with ftp 300 gives 150.
    const int lastHi = rnd(gridMax / ftp * 100);
    if (training) {
        // The lock is held only while the training's own zone list is read and used. The
        // standard-zone path below runs after it has been released.
        auto guard = training->lock();
        if (training->targetWattLevelCounterList && training->targetWattLevelCounterList->count() > 0) {
            placeOnZones(*ring, *training->targetWattLevelCounterList, pct, lastHi, markerMode);
            return;
        }
    }
    // The first argument picks between zone sets: false here, true in the heart-rate variant.
    TTraining::withStandardZones(false, form.runDisplay, [&](const TLevelCounterList& zones) {
        placeOnZones(*ring, zones, pct, lastHi, markerMode);
    });
}

void RideDisplay::setPieValueBPM(ui::ProgressRing* ring, double maxHeartRate, double value, double gridMax,
                                 TTraining* training, bool markerMode) {
    if (!ring) return;
    if (value == -1) {
        clearRing(*ring);
        return;
    }
    if (maxHeartRate <= 0) return;
    // No pace inversion for heart rate. 150 bpm against a maximum of 200 gives pct 75.
    const int pct = rnd(value / maxHeartRate * 100);
    const int lastHi = rnd(gridMax / maxHeartRate * 100);
    if (training) {
        auto guard = training->lock();
        if (training->targetBPMLevelCounterList && training->targetBPMLevelCounterList->count() > 0) {
            placeOnZones(*ring, *training->targetBPMLevelCounterList, pct, lastHi, markerMode);
            return;
        }
    }
    TTraining::withStandardZones(true, form.runDisplay, [&](const TLevelCounterList& zones) {
        placeOnZones(*ring, zones, pct, lastHi, markerMode);
    });
}

void RideDisplay::setPieBalance(ui::ProgressRing* ring, double balance) {
    if (!ring) return;
    // Balance 100 means even. Balance 80 gives v = rnd(20 / 100 × 130) = 26; balance 120 gives v =
    // 360 − 26 = 334. Both sides span at most 130° from the top.
    const int v = balance <= 100 ? rnd((100 - balance) / 100 * 130) : 360 - rnd((balance - 100) / 100 * 130);
    ring->beginUpdate();
    // The marker is a two-degree arc around v. Balance 80 draws 25–27.
    if (v > 0 && v < 360) {
        ring->startAngle = static_cast<float>(v - 1);
        ring->endAngle = static_cast<float>(v + 1);
    } else {
        // When v is 0 or 360 (balance at or within rounding of 100), the arc wraps from 359 to 1
        // across the top.
        ring->startAngle = 359;
        ring->endAngle = 1;
    }
    ring->value = ring->max;
    ring->endUpdate();
    ring->bringToFront();
    ring->repaint();
}

namespace {

void clearRiderValues(TPedalzonF& form, const std::string& n, bool withUnits) {
    auto label = [&](const std::string& name) { return form.findChild("lRider" + n + name); };
    // The unit labels Type1–Type4 are cleared only when asked to, so a refresh can keep them.
    if (withUnits)
        for (const char* k : {"Type1", "Type2", "Type3", "Type4"}) clearText(label(k));
    for (const char* k : {"Value1", "Info1", "Value1Lap", "Value2", "Value2Lap", "Value3"}) clearText(label(k));
    // In run display the third lap value is kept.
    if (!form.runDisplay) clearText(label("Value3Lap"));
    clearText(label("Value4"));
    clearText(label("Value4Lap"));
    // Only the FTP and balance ring panels are hidden. Their contents are left as they are.
    for (const char* k : {"FTP", "Balance"})
        if (ui::Control* c = form.findChild("pRider" + n + k)) c->visible = false;
}

void showOutPanel(TPedalzonF& form, const std::string& ringName, bool visible) {
    ui::Control* ring = form.findChild(ringName);
    if (!ring) return;
    ring->visible = visible;
    if (!ring->parent()) return;
    for (ui::Control* c : ring->parent()->children()) {
        auto* zone = dynamic_cast<TZoneRingOverlay*>(c);
        // Only zone overlays tagged ringName + "_Watt" or "_BPM" follow the ring's visibility.
        // These tags match what zoneTag builds once drawZoneSegments has set an empty ring tag to
        // the ring's name.
        if (zone && (zone->tagString == ringName + "_Watt" || zone->tagString == ringName + "_BPM")) zone->visible = visible;
    }
}

}  // namespace

void RideDisplay::clearRider1Values(bool withUnits) { clearRiderValues(form, "1", withUnits); }
void RideDisplay::clearRider2Values(bool withUnits) { clearRiderValues(form, "2", withUnits); }
void RideDisplay::showRider1OutPanel(bool visible) { showOutPanel(form, "pRider1Out", visible); }
void RideDisplay::showRider2OutPanel(bool visible) { showOutPanel(form, "pRider2Out", visible); }

float RideDisplay::getTrainingControlRight() const {
    const ui::Control* panel = form.findChild("pTrainingControl");
    // With the panel missing or hidden, the left margin of 10 is returned.
    if (!panel || !panel->visible) return 10;
    // The panel's right edge plus a 20-pixel gap.
    return panel->x + panel->width + 20;
}

void RideDisplay::rearrangeRiderValues() {
    WorkoutRun& run = form.workoutRun;
    // Each rider's columns are laid out as fractions of the x position x0 of that rider's out
    // panel. A rider whose panel or tile is missing is skipped.
    for (int r = 1; r <= 2; ++r) {
        const std::string n = std::to_string(r);
        auto label = [&](const std::string& name) { return form.findChild("lRider" + n + name); };
        const ui::Control* out = form.findChild("pRider" + n + "Out");
        ui::Control* tile = form.findChild("rRider" + n);
        if (!out || !tile) continue;
        const float x0 = out->x;
        const TRider* rider = r == 1 ? run.rider1 : run.rider2;
        mlog::info("Rearrange Rider-Values: " + std::to_string(x0) + " " + std::to_string(x0) + " " +
                   std::to_string(tile->width) + " " + (form.inCompressedView ? "true" : "false"));
        // b stays -1 outside the compressed view, and the value-width choice below relies on that.
        float nameX = 0, valueX = 0, lapX = 0, b = -1;
        if (form.inCompressedView) {
            // Measures a sample text with the source label's font in a hidden, unwrapped scratch
            // label.
            auto measure = [&](const char* source, const char* text) {
                const auto* src = dynamic_cast<const ui::TextControl*>(label(source));
                ui::Label m;
                m.visible = false;
                m.styledSettings = 0;
                m.textSettings.wordWrap = false;
                if (src) m.textSettings.font = src->textSettings.font;
                m.text = text;
                return m.textSize().width;
            };
            const float m1 = measure("Type2", "500m");
            const float m2 = measure("Value2", "5:00");
            nameX = static_cast<float>(rnd(x0 * 0.03));
            const ui::Control* other = form.findChild("rRider1");
            const ui::Control* other2 = form.findChild("rRider2");
            const bool both = other && other2 && other->visible && other2->visible;
            // a is the end of the type column. It gets a 2 % margin when both rider tiles are
            // shown, otherwise 10 %.
            const float a = both ? nameX + m1 * 1.02f : nameX + m1 * 1.1f;
            b = both ? m2 * 1.02f : m2 * 1.05f;
            lapX = static_cast<float>(rnd(x0 * 0.8));
            // Centres the value column between a and lapX. Example: x0 = 400, m1 = 40, m2 = 50,
            // both tiles shown gives nameX 12, a = 52.8, b = 51, lapX 320, valueX ≈ 160.9.
            valueX = a + (lapX - a - b) / 2;
        } else if (!rider || rider->isBike() || form.runDisplay) {
            nameX = static_cast<float>(rnd(x0 * 0.03));
            valueX = static_cast<float>(rnd(x0 * 0.33));
            lapX = static_cast<float>(rnd(x0 * 0.72));
        } else {
            nameX = static_cast<float>(rnd(x0 * 0.01));
            valueX = static_cast<float>(rnd(x0 * 0.33));
            lapX = static_cast<float>(rnd(x0 * 0.8));
        }
        ui::Control* name = label("Name");
        // The name may run 20 % past x0.
        if (name) name->setBounds(nameX, name->y, (x0 - nameX) * 1.2f, name->height);
        const float typeWidth = valueX - nameX;
        // The measured value width is used only in the compressed view (b > 0) on tiles wider than
        // 400. Otherwise the value takes 97 % of the gap up to the lap column.
        const float valueWidth = tile->width > 400 && b > 0 ? b : (lapX - valueX) * 0.97f;
        // Only rows 2–4 are moved. Row 1's labels keep their bounds.
        for (const char* k : {"2", "3", "4"}) {
            if (ui::Control* t = label(std::string("Type") + k)) t->setBounds(nameX, t->y, typeWidth, t->height);
            if (ui::Control* v = label(std::string("Value") + k)) v->setBounds(valueX, v->y, valueWidth, v->height);
            if (ui::Control* l = label(std::string("Value") + k + "Lap")) l->setBounds(lapX, l->y, x0 - lapX, l->height);
        }
    }
}
