// Places of the riding screen that the ride display lays out itself once it lands: the
// diagram between the rider tiles and the progress area, the upcoming-segment values beside
// their units, and the value labels of the rider tiles. Used only while those operations are
// not there, so that the riding screen keeps a sound arrangement meanwhile.

#include <cmath>
#include <string>
#include <vector>

#include "mainform/LayoutSupport.h"
#include "mainform/PedalzonF.h"

using namespace mainform::layout;

void TPedalzonF::placeExerciseAreaStandIn() {
    auto* rRider1 = findChild("rRider1");
    auto* rRider2 = findChild("rRider2");
    auto* pRider2 = findChild("pRider2");
    auto* rProgress = findChild("rProgress");
    auto* rExercise = findChild("rExercise");
    if (inCompressedView) {
        // Tiles side by side, the progress area between them; the diagram lies below.
        rRider2->setPosition(rProgress->x + rProgress->width, rRider2->y);
        pRider2->setPosition(rRider2->x, pRider2->y);
        return;
    }
    // A rider shows either the tile or the panel with the value grid, in the same place.
    const bool rider1Shown = rRider1->visible || findChild("pRider1")->visible;
    const bool rider2Shown = rRider2->visible || pRider2->visible;
    const float start = rider1Shown ? rRider1->x + rRider1->width + 3 : 0;
    float end = rProgress->x - 3;
    if (rider2Shown) {
        rRider2->setPosition(rProgress->x - 3 - rRider2->width, rRider2->y);
        end = rRider2->x - 3;
        if (ui::Control* diffLine = findChild("lRider2Diff")) diffLine->setPosition(rProgress->x - 2, diffLine->y);
    }
    pRider2->setPosition(rRider2->x, pRider2->y);
    rExercise->setBounds(start, rExercise->y, end - start, rExercise->height);
    for (const char* name : {"iExercise", "rExerciseDescription", "rGPXZoom"}) {
        ui::Control* c = findChild(name);
        c->setPosition(rExercise->x, c->y);
    }
    auto* countdown = findChild("rCountdown");
    countdown->setPosition(rExercise->x + (rExercise->width - countdown->width) / 2, countdown->y);
}

void TPedalzonF::arrangeRiderValuesStandIn() {
    for (const char* rider : {"1", "2"}) {
        const std::string n = rider;
        auto label = [&](const std::string& name) { return findChild("lRider" + n + name); };
        const ui::Control* ring = findChild("pRider" + n + "Out");
        const ui::Control* tile = findChild("rRider" + n);
        const float x0 = ring->x;
        const float nameX = std::round(x0 * 0.03f);
        const float valueX = std::round(x0 * 0.33f);
        const float lapX = std::round(x0 * 0.72f);
        label("Name")->setBounds(nameX, label("Name")->y, (x0 - nameX) * 1.2f, label("Name")->height);
        for (const char* row : {"2", "3", "4"}) {
            ui::Control* type = label(std::string("Type") + row);
            ui::Control* value = label(std::string("Value") + row);
            ui::Control* lap = label(std::string("Value") + row + "Lap");
            type->setBounds(nameX, type->y, valueX - nameX, type->height);
            value->setBounds(valueX, value->y, (lapX - valueX) * 0.97f, value->height);
            lap->setBounds(lapX, lap->y, x0 - lapX, lap->height);
        }
        // The first value stands inside the rings.
        for (const char* name : {"Type1", "Value1", "Value1Lap", "Info1"}) {
            auto* c = dynamic_cast<ui::TextControl*>(label(name));
            c->setBounds(ring->x, c->y, ring->width, c->height);
            c->textSettings.hAlign = ui::TextAlign::Center;
        }
    }
}

void TPedalzonF::setRiderGridRowHeightStandIn(ui::Grid& grid) {
    const std::string n = grid.name == "sgRider1" ? "1" : "2";
    // Header and lower rows alike, the current values take the rest.
    if (grid.rowCount() >= 5) {
        float header = inCompressedView ? grid.height / 5 : 22;
        auto rest = [&] { return grid.height - 4 * header; };
        const float d = rest() - header;
        header += d >= 24 ? 4 : d >= 18 ? 3 : d >= 12 ? 2 : d > 11 ? 1 : 0;
        for (int row : {0, 2, 3, 4}) grid.setRowHeight(row, header);
        grid.setRowHeight(1, rest());
    }
    // Round power buttons: square, a share of the tile's height, in a strip at its bottom.
    ui::Control* tile = findChild("rRider" + n);
    ui::Control* strip = findChild("rRider" + n + "Watt");
    const float side = (inCompressedView ? 0.18f : 0.23f) * tile->height;
    const char* const kinds[] = {"DoubleUp", "Up", "Down", "DoubleDown"};
    for (const char* kind : kinds) findChild("btRider" + n + kind)->setBounds(0, 15, side, side);
    strip->setBounds(0, tile->height - (side + 20), tile->width, side + 20);
    std::vector<const char*> shown;
    for (const char* kind : kinds) {
        if (findChild("rRider" + n + kind)->visible) shown.push_back(kind);
    }
    const float gap = (strip->width - static_cast<float>(shown.size()) * side) / static_cast<float>(shown.size() + 1);
    float x = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const bool first = i == 0, last = i + 1 == shown.size();
        const float cell = side + (first || last ? 1.5f : 1.0f) * gap;
        findChild("rRider" + n + shown[i])->setBounds(x, 0, cell, strip->height);
        ui::Control* image = findChild("btRider" + n + shown[i]);
        image->setPosition(first ? gap : 0.5f * gap, image->y);
        x += cell;
    }
}
