// The rider page layout: one rider wide (General, Values and Devices side by side) or two
// riders compact, the log area below, and the device setup panel.

#include <algorithm>
#include <cstdio>

#include "core/MyLog.h"
#include "core/StringUtils.h"
#include "mainform/connections/Connections.h"
#include "mainform/connections/Layout.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "sensors/Device.h"
#include "ui/TextMetrics.h"

namespace {

// The designed width of a slot's status label (the Search New button's).
constexpr float kStatusWidth = 118;

// A combo's text margins: the inner inset on both sides and room after the text.
constexpr float kComboTextMargin = 16;

// %g drops trailing zeros and keeps six significant digits: 420 gives "420" and 68.571428 gives
// "68.5714".
std::string num(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

}  // namespace

// Measures, in each combo's own font, every list item of rider r's five slot combos and, for
// editable combos, the typed text too. Names that are not found, or are not combos, are skipped.
float mainform::widestSlotText(const Connections& con, int r) {
    const std::string n = std::to_string(r + 1);
    const ui::TextMetrics& metrics = ui::TextMetrics::current();
    float widest = 0;
    for (const std::string& name : {"eConnectionsBPM" + n, "eConnectionsRPM" + n, "eConnectionsRPM" + n + "II",
                                    "eConnectionsPower" + n, "eConnectionsTrainer" + n}) {
        const auto* combo = dynamic_cast<const ui::ComboBox*>(con.find(name));
        if (!combo) continue;
        const ui::Font& font = combo->textSettings.font;
        for (const ui::ListItem& item : combo->items) widest = std::max(widest, metrics.textWidth(item.text, font));
        if (const auto* edit = dynamic_cast<const ui::ComboEdit*>(combo))
            widest = std::max(widest, metrics.textWidth(edit->text, font));
    }
    // A result of 0 means nothing was measured, and the caller treats it as no demand. Otherwise
    // the margin is added: a widest text of 150 gives 166.
    return widest > 0 ? widest + kComboTextMargin : 0;
}

// The page is arranged only while its tab is active in a visible tab control; otherwise
// needResizeConnections records that an arrangement is still owed.
void Connections::myResizeConnectionsImpl(ui::Control* sender) {
    const auto* tab = form.findChildAs<ui::TabItem>("tiConnections");
    if (form.TabControl && form.TabControl->visible && tab && tab->isActive()) {
        arrangeConnectionsPage(sender, false);
        form.needResizeConnections = false;
    } else {
        form.needResizeConnections = true;
    }
}

void Connections::arrangeConnectionsPageImpl(ui::Control* sender) {
    ui::Control* page = find("pConnections");
    ui::Control* tab = find("tiConnections");
    if (!page || !tab) return;
    // 1. The page rectangle.
    ui::Control* background = form.rBackground;
    // On the background the page takes 80% of its width, centred with 10% on each side, and leaves
    // 30 above and below.
    if (background && background->visible && form.connectionsOnBackground) {
        page->setParent(background);
        form.hideExercise(sender);
        page->setBounds(background->width * 0.1f, 30, background->width * 0.8f, background->height - 60);
    } else {
        float top = 0;
        ui::Control* exercise = find("pExercise");
        // A visible exercise panel is moved onto the tab at its top-left, and the page starts
        // below it.
        if (exercise && exercise->visible) {
            exercise->setParent(tab);
            form.pExerciseParent = "CONNECTIONS";
            exercise->setPosition(0, 0);
            mlog::info("pExercise.parent=tiConnections (" + num(exercise->x) + ")");
            top = exercise->height;
        }
        page->setParent(tab);
        const float width = form.TabControl ? form.TabControl->width : tab->width;
        page->setBounds(0, top, width, form.getTabHeight() - top);
    }
    // The page rectangle is set first because every panel size that follows is taken from
    // page->width and page->height.
    arrangeRiderPanels(sender);
}

void Connections::arrangeRiderPanels(ui::Control* sender) {
    ui::Control* page = find("pConnections");
    ui::Control* panel[2] = {find("pConnections1"), find("pConnections2")};
    ui::Control* general[2] = {find("pConnections1General"), find("pConnections2General")};
    ui::Control* values[2] = {find("pConnections1Values"), find("pConnections2Values")};
    ui::Control* devices[2] = {find("pConnections1Devices"), find("pConnections2Devices")};
    // If any of the eight panels is missing, nothing is changed. arrangeSubPanels looks these
    // panels up again by the same names and uses them unchecked, so this guard covers it.
    if (!panel[0] || !panel[1] || !general[0] || !general[1] || !values[0] || !values[1] || !devices[0] ||
        !devices[1])
        return;
    const int riders = getRiderCount();
    // 2. Choice of riders.
    auto named = [&](std::initializer_list<const char*> names) {
        if (!sender) return false;
        for (const char* n : names)
            if (sender->name == n) return true;
        return false;
    };
    // A sender from a wizard button or a rider panel already names the rider to show, so it is
    // never replaced below.
    const bool keeps = named({"btWizardCreateNewRider1", "btWizardConfigureRider1", "pConnections1",
                              "btWizardCreateNewRider2", "btWizardConfigureRider2", "pConnections2"});
    if (!keeps && riders > 1 && !form.settingsHelp.isPhoneMode) {
        if (rider1 && rider2) {
            // Riders that differ both in bike type and in type string are not shown side by side:
            // the sender becomes one panel, chosen by the rider-2 checkbox, which then matches a
            // branch that shows that rider alone.
            if (rider1->isBike() != rider2->isBike() && rider1->typeStr != rider2->typeStr)
                sender = find(currentChecked("cbConnectionsRider2") ? "pConnections2" : "pConnections1");
        } else if (rider1) {
            // With only one rider object present, that rider's panel becomes the sender and is
            // shown alone.
            sender = panel[0];
        } else if (rider2) {
            sender = panel[1];
        }
    }
    // 3. Rider panels.
    auto autoLapHeight = [&](int r) {
        const ui::Control* lap = find(r == 0 ? "cbConnectionsAutoLap1" : "cbConnectionsAutoLap2");
        // The panel is 330 tall when the auto-lap checkbox is visible and 294 without it.
        return lap && lap->visible ? 330.0f : 294.0f;
    };
    // Both panels get the full width less a 20 margin on each side, so the hidden one is already
    // sized when it is swapped in. The extra sensors are shown only when the sender is that panel
    // itself.
    auto alone = [&](int shown) {
        const float h = autoLapHeight(shown);
        for (int r = 0; r < 2; ++r) {
            panel[r]->setBounds(20, panel[r]->y, page->width - 40, h);
            general[r]->height = h;
        }
        panel[shown]->visible = true;
        panel[1 - shown]->visible = false;
        if (sender == panel[shown]) form.sensorIntake.displayConnectionsMore(shown + 1, true, nullptr);
    };
    bool compact = false;
    // A sender named TFProfileSync also shows rider 1 alone.
    if (named({"btWizardCreateNewRider1", "pConnections1", "btWizardConfigureRider1"}) ||
        (sender && sender->name == "TFProfileSync")) {
        alone(0);
    } else if (named({"btWizardCreateNewRider2", "pConnections2", "btWizardConfigureRider2"})) {
        alone(1);
    } else if (riders < 2 || form.settingsHelp.isPhoneMode) {
        const float h = autoLapHeight(0);
        for (int r = 0; r < 2; ++r) {
            panel[r]->setBounds(20, panel[r]->y, page->width - 40, h);
            general[r]->height = h;
        }
        panel[0]->visible = true;
        panel[1]->visible = false;
    } else {
        compact = true;
        // Two panels with a gap of 5 and a margin of 2: a page of 1004 gives w = 495, panel 1 at x
        // 2 and panel 2 at x 502. Each is 343 tall, 271 for General plus the 72-tall Values strip
        // below it.
        const float w = (page->width - 4) / 2 - 5;
        panel[0]->setBounds(2, panel[0]->y, w, 271 + 72);
        panel[1]->setBounds(panel[0]->x + w + 5, panel[1]->y, w, 271 + 72);
        for (int r = 0; r < 2; ++r) {
            general[r]->height = 271;
            panel[r]->visible = true;
        }
    }
    for (int r = 0; r < 2; ++r) {
        // 4.
        devices[r]->height = general[r]->height;
        arrangeSubPanels(r, compact);
    }
    // 7. Log area.
    ui::Control* memo = find("mConnections");
    ui::Control* bar = find("pbConnections");
    ui::Control* logging = find("cbConnectionsLogging");
    if (memo) {
        // The memo leaves room for the logging checkbox plus 10 when that checkbox is visible;
        // otherwise it keeps equal margins on both sides.
        memo->width = logging && logging->visible ? page->width - memo->x - logging->width - 10 : page->width - 2 * memo->x;
        // The memo starts 2 below rider panel 1, plus the progress bar's height, and is never
        // shorter than 100, even if it then reaches past the page.
        memo->y = panel[0]->y + panel[0]->height + 2 + (bar ? bar->height : 0);
        memo->height = std::max(100.0f, page->height - memo->y - 3);
        if (logging) logging->setPosition(memo->x + memo->width + 5, memo->y);
    }
    if (ui::Control* more = find("cbConnectionsMoreLogs")) more->x = page->width - more->width - 10;
    const float tabWidth = form.TabControl ? form.TabControl->width : page->width;
    // These checkboxes are right-aligned to the tab control's width, falling back to the page's,
    // with a margin of 10.
    for (const char* name : {"cbConnectionsRenewWatt", "cbConnectionsSecondPowerDevice", "cbConnectionsOverwriteDT"})
        if (ui::Control* c = find(name)) c->x = tabWidth - c->width - 10;
    form.settingsHelp.applyLoggingVisibility();
    // 8. Slot identifier labels.
    ui::Control* bpmLabel = find("lConnectionsBPM1");
    ui::Control* bpmCombo = find("eConnectionsBPM1");
    ui::Control* bpmButton = find("btConnectionsBPM1Reconnect");
    // 12. The info label.
    if (ui::Control* info = find("lConnectionsInfo")) info->width = page->width - 2 * info->x;
    // 13. The setup panel takes the page's place.
    if (ui::Control* setup = find("pConnectionsSetup")) {
        // The setup panel is moved to the page's parent and covers the same rectangle, so it can
        // stand in place of the page.
        if (setup->parent() != page->parent()) setup->setParent(page->parent());
        setup->setBounds(page->x, page->y, page->width, page->height);
    }
    if (bpmLabel && bpmCombo && bpmButton) {
        // The BPM label spans from its own x to the end of the combo plus the reconnect button's
        // width, and every other slot label copies that width.
        bpmLabel->width = bpmCombo->x + bpmCombo->width + bpmButton->width - bpmLabel->x;
        for (const char* name : {"lConnectionsBPM2", "lConnectionsRPM1", "lConnectionsRPM1II", "lConnectionsRPM2",
                                 "lConnectionsRPM2II", "lConnectionsPower1", "lConnectionsPower1II",
                                 "lConnectionsPower2", "lConnectionsPower2II", "lConnectionsTrainer1",
                                 "lConnectionsTrainer2"})
            if (ui::Control* c = find(name)) c->width = bpmLabel->width;
    }
    // 14 - 16. Device setup and cloud buttons.
    for (int r = 0; r < 2; ++r) {
        const std::string n = std::to_string(r + 1);
        ui::Control* setupButton = find("btConnections" + n + "DevicesSetup");
        ui::Control* cloud = find("btConnections" + n + "Cloud");
        TRider* rider = r == 0 ? rider1 : rider2;
        // Worked out afresh: the rider's trainer or power device may have changed since it was shown.
        if (rider && form.deviceList) {
            sensors::DeviceListLookup lookup(*form.deviceList);
            rider->calcSetupDetails(&lookup);
        }
        if (setupButton) {
            // The setup button is aligned to the bottom-right corner of the Devices panel, 1 from
            // the edge for rider 1 and 10 for rider 2.
            setupButton->setPosition(devices[r]->x + devices[r]->width - setupButton->width - (r == 0 ? 1 : 10),
                                     devices[r]->y + devices[r]->height - setupButton->height);
            // It is hidden in compact mode, when there is no rider, and when the rider has no
            // setup details.
            setupButton->visible = !compact && rider && rider->hasSetupDetails;
        }
        if (cloud) {
            cloud->y = setupButton ? setupButton->y : cloud->y;
            cloud->visible = !compact && rider && !rider->email.empty();
            // The cloud button sits 15 to the left of a visible setup button; otherwise it takes
            // the setup button's x.
            if (setupButton) cloud->x = setupButton->visible ? setupButton->x - 15 - cloud->width : setupButton->x;
        }
    }
    // This runs after the setup panel has been given the page's rectangle, because it reads that
    // panel's width and height.
    arrangeDeviceSetupPanel();
    // 17.
    form.sensorIntake.showSecondPowerDeviceControls();
    arrangeSlotRows();
    form.arrangeReconnectProgress();
    form.sensorIntake.arrangeConnectionsButtons();
    // The setup and cloud buttons lie over the Devices panel: they stay above it, clickable,
    // and a status label of the bottom row ends before them.
    for (int r = 0; r < 2; ++r) {
        const std::string n = std::to_string(r + 1);
        ui::Control* panel = devices[r];
        for (const char* name : {"Cloud", "DevicesSetup"}) {
            ui::Control* button = find("btConnections" + n + name);
            if (!button || !button->visible || !panel) continue;
            // This loop runs after the slot rows and the connection buttons have been placed, so
            // it reads the positions those calls leave.
            button->bringToFront();
            const float left = button->x - panel->x;
            const float top = button->y - panel->y;
            for (ui::Control* label : panel->children()) {
                if (!label->visible || label->name.find("Status") == std::string::npos) continue;
                // Both sides are in the panel's coordinates. The label overlaps the button's rows
                // and reaches to within 5 of its left edge.
                const bool meets = label->y < top + button->height && label->y + label->height > top &&
                                   label->x + label->width > left - 5;
                // Such a label is cut to end 5 before the button, but is never narrower than 20.
                if (meets) label->width = std::max(20.0f, left - 5 - label->x);
            }
        }
    }
}

void Connections::arrangeSubPanels(int r, bool compact) {
    const std::string n = std::to_string(r + 1);
    ui::Control* panel = find("pConnections" + n);
    ui::Control* general = find("pConnections" + n + "General");
    ui::Control* values = find("pConnections" + n + "Values");
    ui::Control* devices = find("pConnections" + n + "Devices");
    auto c = [&](const char* base) { return find(std::string(base) + n); };
    // 5. Sub-panels.
    if (compact) {
        // In compact mode General is at most 300 or half the panel, and Devices takes the rest to
        // its right. Values is 72 tall under General, which matches the 271 + 72 panel height.
        general->width = std::min(300.0f, panel->width / 2);
        devices->width = panel->width - general->width;
        devices->setPosition(general->x + general->width, general->y);
        values->setBounds(general->x, general->y + general->height, general->width, 72);
    } else {
        values->setSize(160, general->height);
        // With a panel 1000 wide, Devices is (1000 - 160) / 2 = 420, General is 300 and Values is
        // 160, which leaves a spare of 120.
        devices->width = (panel->width - 160) / 2;
        general->width = std::min(300.0f, devices->width);
        float spare = panel->width - general->width - values->width - devices->width;
        if (panel->visible)
            mlog::info("Connection-widths: " + num(general->width) + "/" + num(values->width) + "/" +
                       num(devices->width) + "->" + num(spare));
        if (spare > 0) {
            // The spare is split into equal parts that always add up to the spare. For a panel
            // under 450, one seventh goes half to Values and half to General, four sevenths to
            // Devices and two sevenths to the two gaps. For 120 that is 8.57 each, 68.57, and gaps
            // of 17.14.
            if (devices->width < 450) {
                spare /= 7;
                values->width += spare / 2;
                general->width += spare / 2;
                devices->width += 4 * spare;
            } else {
                // In sixths: one each to Values and General, then Devices gets 0, 1 or 2 sixths
                // while the two gaps share the rest. Over 700 each gap is 2 sixths, over 500 each
                // is 1.5 sixths, and otherwise each gap is 1 sixth.
                spare /= 6;
                values->width += spare;
                general->width += spare;
                if (devices->width > 700) {
                    spare *= 2;
                } else if (devices->width > 500) {
                    devices->width += spare;
                    spare *= 1.5f;
                } else {
                    devices->width += 2 * spare;
                }
            }
        } else {
            spare = 0;
        }
        // A name the slot combos would cut: the Devices panel takes the missing width from
        // the gaps, then from what General and Values gained above their own widths.
        ui::Control* combo = c("eConnectionsBPM");
        ui::Control* rm = find("btConnectionsBPM" + n + "Remove");
        ui::Control* search = find("btConnectionsBPM" + n + "Reconnect");
        if (combo && rm && search) {
            // This is the same combo width formula that the wide layout uses further down.
            const float comboWidth = devices->width - combo->x - search->width - rm->width - 20;
            const float widest = mainform::widestSlotText(*this, r);
            float missing = widest - comboWidth;
            if (widest > 0 && missing > 0) {
                // The spare is one gap, and there are two gaps, so taking fromGaps from Devices'
                // neighbours shrinks each gap by half of it.
                const float fromGaps = std::min(missing, 2 * spare);
                spare -= fromGaps / 2;
                devices->width += fromGaps;
                missing -= fromGaps;
                // The gains are what General and Values got above their base widths. The rest of
                // the shortfall is taken in proportion: missing 40 with gains of 20 and 20 takes
                // 20 from each.
                const float generalGain = general->width - std::min(300.0f, (panel->width - 160) / 2);
                const float valuesGain = values->width - 160;
                const float gained = generalGain + valuesGain;
                if (missing > 0 && gained > 0) {
                    const float take = std::min(missing, gained);
                    general->width -= generalGain * take / gained;
                    values->width -= valuesGain * take / gained;
                    devices->width += take;
                }
            }
        }
        // The spare is now a single gap's width, used both between General and Values and between
        // Values and Devices.
        values->setPosition(general->x + general->width + spare, general->y);
        devices->setPosition(values->x + values->width + spare, general->y);
    }
    // 6. Row tops.
    struct Row {
        const char* names[3];
        float compact, wide;
    };
    // Controls in one row share a top, with one value for compact and one for wide; nullptr pads
    // rows that have fewer than three controls.
    const Row rows[] = {{{"eConnectionsRider", "cbConnectionsRider", nullptr}, 3, 5},
                        {{"eConnectionsEmail", "lConnectionsEmail", nullptr}, 36, 42},
                        {{"lConnectionsPlatform", "cbConnectionsStrava", nullptr}, 70, 79},
                        {{"lConnectionsBirthday", "eConnectionsBirthday", "btConnectionsBirthdayClean"}, 104, 116},
                        {{"lConnectionsGender", "cbConnectionsGender", nullptr}, 138, 153},
                        {{"lConnectionsRiderType", "cbConnectionsRiderType", nullptr}, 172, 190},
                        {{"lConnectionsRiderLevel", "cbConnectionsRiderLevel", nullptr}, 206, 227},
                        {{"lConnectionsRiderDist", "cbConnectionsRiderDist", nullptr}, 240, 264}};
    for (const Row& row : rows)
        for (const char* base : row.names) {
            if (!base) continue;
            // Only the Strava combo carries an "X" after the rider number, as in
            // cbConnectionsStrava1X.
            const std::string name = std::string(base) + n + (std::string(base) == "cbConnectionsStrava" ? "X" : "");
            if (ui::Control* ctl = find(name)) ctl->y = compact ? row.compact : row.wide;
        }
    ui::Control* lMax = c("lConnectionsMaxBPM");
    ui::Control* eMax = c("eConnectionsMaxBPM");
    ui::Control* lFtp = c("lConnectionsFTP");
    ui::Control* eFtp = c("eConnectionsFTP");
    ui::Control* ePace = c("eConnectionsTPace");
    ui::Control* lWeight = c("lConnectionsWeight");
    ui::Control* eWeight = c("eConnectionsWeight");
    ui::Control* lHeight = c("lConnectionsHeight");
    ui::Control* eHeight = c("eConnectionsHeight");
    ui::Control* lBmi = c("lConnectionsBMI");
    auto top = [](ui::Control* ctl, float y) {
        if (ctl) ctl->y = y;
    };
    if (compact) {
        // The compact Values strip has two rows, at 3 and 37, and hides BMI to fit into its 72 of
        // height.
        for (ui::Control* ctl : {lMax, eMax, lWeight, eWeight}) top(ctl, 3);
        for (ui::Control* ctl : {lFtp, eFtp, ePace, lHeight, eHeight}) top(ctl, 37);
        if (lBmi) lBmi->visible = false;
    } else {
        for (ui::Control* ctl : {lMax, eMax}) top(ctl, 5);
        for (ui::Control* ctl : {lFtp, eFtp, ePace}) top(ctl, 43);
        for (ui::Control* ctl : {lWeight, eWeight}) top(ctl, 81);
        for (ui::Control* ctl : {lHeight, eHeight}) top(ctl, 119);
        top(lBmi, 157);
        if (lBmi) lBmi->visible = true;
    }
    // 10. General columns.
    ui::Control* name = c("eConnectionsRider");
    if (name) {
        name->width = general->width - name->x - 5;
        // The width is taken from the old x before x is set. Over 135 the column starts at 130;
        // otherwise x moves left by the shortfall, so a width of 120 gives x 115.
        name->x = name->width > 135 ? 130 : 130 + (name->width - 135);
        for (const char* base : {"eConnectionsEmail", "cbConnectionsGender", "cbConnectionsRiderType",
                                 "cbConnectionsRiderLevel", "cbConnectionsRiderDist"})
            if (ui::Control* ctl = c(base)) ctl->setBounds(name->x, ctl->y, name->width, ctl->height);
        if (ui::Control* strava = find("cbConnectionsStrava" + n + "X"))
            strava->setBounds(name->x, strava->y, name->width, strava->height);
        ui::Control* birthday = c("eConnectionsBirthday");
        ui::Control* clean = c("btConnectionsBirthdayClean");
        if (birthday) {
            birthday->x = name->x;
            // The birthday field leaves room for the clear button only when that button is
            // visible.
            birthday->width = clean && clean->visible ? name->width - clean->width - 5 : name->width;
            if (clean) clean->x = birthday->x + birthday->width + 5;
        }
        float labelWidth = 0;
        if (ui::Control* level = c("lConnectionsRiderLevel")) {
            // The label column ends where the edits begin, and the other labels and the rider
            // checkbox copy that width.
            level->width = name->x - level->x;
            labelWidth = level->width;
        }
        if (labelWidth > 0)
            for (const char* base : {"lConnectionsRiderType", "lConnectionsGender", "lConnectionsBirthday",
                                     "lConnectionsPlatform", "lConnectionsEmail", "lConnectionsRiderDist",
                                     "cbConnectionsRider"})
                if (ui::Control* ctl = c(base)) ctl->width = labelWidth;
    }
    // 9. Values columns.
    if (compact) {
        for (ui::Control* ctl : {lMax, lFtp})
            if (ctl) ctl->x = 5;
        for (ui::Control* ctl : {eMax, eFtp, ePace})
            if (ctl && name) ctl->x = name->x;
        for (ui::Control* ctl : {lWeight, lHeight})
            if (ctl && eMax) ctl->x = eMax->x + eMax->width + 10;
        ui::Control* dist = c("cbConnectionsRiderDist");
        for (ui::Control* ctl : {eWeight, eHeight})
            if (ctl && dist) ctl->x = dist->x + dist->width - ctl->width;
    } else {
        for (ui::Control* ctl : {lMax, lFtp, lWeight, lHeight})
            if (ctl) ctl->x = 5;
        for (ui::Control* ctl : {eMax, eFtp, ePace, eWeight, eHeight})
            if (ctl) ctl->x = values->width - 5 - ctl->width;
    }
    if (lBmi) lBmi->width = values->width - 5;
    for (ui::Control* ctl : {lWeight, lHeight})
        if (ctl && eWeight) ctl->width = eWeight->x - ctl->x;
    for (ui::Control* ctl : {lFtp, lMax})
        if (ctl && eFtp) ctl->width = eFtp->x - ctl->x;
    // 11. Slot combos.
    ui::Control* bpm = c("eConnectionsBPM");
    ui::Control* remove = c("btConnectionsBPMRemove");
    if (!remove) remove = find("btConnectionsBPM" + n + "Remove");
    ui::Control* search = find("btConnectionsBPM" + n + "Reconnect");
    if (bpm && remove && search) {
        // The compact layout leaves no room for the search button, so only the Remove button is
        // subtracted.
        bpm->width = compact ? devices->width - bpm->x - remove->width - 10
                             : devices->width - bpm->x - search->width - remove->width - 20;
        for (const std::string& base : {"eConnectionsRPM" + n, "eConnectionsPower" + n, "eConnectionsRPM" + n + "II",
                                       "eConnectionsTrainer" + n})
            if (ui::Control* ctl = find(base)) ctl->width = bpm->width;
        // 12. Remove buttons, More Sensors and the status labels.
        for (const char* kind : {"BPM", "RPM", "RPMII", "Power", "Trainer"}) {
            const std::string k = kind;
            // The second RPM slot puts the rider number before "II", as in RPM1II.
            const std::string suffix = k == "RPMII" ? "RPM" + n + "II" : k + n;
            if (ui::Control* rm = find("btConnections" + suffix + "Remove")) rm->x = bpm->x + bpm->width + 3;
        }
        if (ui::Control* more = find("btConnectionsMore" + n))
            if (ui::Control* power = find("btConnectionsPower" + n + "Reconnect")) {
                more->x = devices->x + devices->width - more->width - 10;
                more->y = devices->y + power->y;
            }
        for (const std::string& status : {"lConnectionsBPM" + n + "Status", "lConnectionsRPM" + n + "Status",
                                         "lConnectionsPower" + n + "Status", "lConnectionsRPM" + n + "IIStatus",
                                         "lConnectionsPower" + n + "IIStatus", "lConnectionsTrainer" + n + "Status"})
            if (ui::Control* st = find(status)) {
                // Right-aligned under the slot's row, so that a status with the sensor's place
                // and range ("connected/Right Crank/80%") is not cut: from the combo's left, or
                // from the Remove button when the identifier labels are shown under the combos.
                const float from = showConnectionLabels ? bpm->x + bpm->width + 3 : bpm->x;
                // The status label is at least 118 wide and is right-aligned 10 from Devices'
                // right edge. A width of 500 with the combo at 100 gives 390, at x 100.
                st->width = std::max(kStatusWidth, devices->width - 10 - from);
                st->x = devices->width - st->width - 10;
            }
    }
}

void Connections::arrangeDeviceSetupPanel() {
    ui::Control* panel = find("pConnectionsSetup");
    if (!panel) return;
    const float w = panel->width;
    const float h = panel->height;
    const ui::Control* bar = find("pbConnections");
    // One unit u is a 21st of the larger of the progress bar's bottom less 20 or 75% of the panel
    // height. With h 420 and no bar, u = 15, and the label tops are 10, 70, 130, 190 and 250.
    const float u = std::max(bar ? bar->y + bar->height - 20 : 0.0f, 0.75f * h) / 21;
    // 2. Section labels.
    const char* labels[] = {"lConnectionsSetupTrainerVirtualShifter", "lConnectionsSetupShifter",
                            "lConnectionsSetupTrainerLevel", "lConnectionsSetupTrainer", "lConnectionsSetupPower"};
    float labelTop[5];
    for (int i = 0; i < 5; ++i) {
        labelTop[i] = 10 + 4 * u * static_cast<float>(i);
        if (ui::Control* l = find(labels[i])) l->setBounds(15, labelTop[i], std::min(900.0f, w - 30), 2 * u);
    }
    if (ui::Control* edit = find("eConnectionsSetupTrainerVirtualShifter"))
        edit->setPosition(w - 5 - edit->width, labelTop[0]);
    // 3, 4. Rows of choices in columns.
    const float c = std::min(220.0f, (w - 30) / 4);
    auto place = [&](const char* name, int column, int section, bool sized) {
        if (ui::Control* ctl = find(name)) {
            // Each choice sits 2u below its section label's top. The two "max" checkboxes keep
            // their own width.
            ctl->setPosition(15 + c * static_cast<float>(column), labelTop[section] + 2 * u);
            if (sized) ctl->width = c;
        }
    };
    place("rbConnectionsSetupTrainerVirtShiftOff", 0, 0, true);
    place("rbConnectionsSetupTrainerVirtShiftEasy", 1, 0, true);
    place("rbConnectionsSetupTrainerVirtShiftMedium", 2, 0, true);
    place("rbConnectionsSetupTrainerVirtShiftHard", 3, 0, true);
    place("rbConnectionsSetupShifterPaging", 0, 1, true);
    place("rbConnectionsSetupShifterShift", 1, 1, true);
    place("cbConnectionsSetupTrainerLevelERG", 0, 2, true);
    place("cbConnectionsSetupTrainerLevelERGmax", 1, 2, false);
    place("cbConnectionsSetupTrainerLevelSIM", 2, 2, true);
    place("cbConnectionsSetupTrainerLevelSIMmax", 3, 2, false);
    place("rbConnectionsSetupTrainerFTMS", 0, 3, true);
    place("rbConnectionsSetupTrainerProvider", 1, 3, true);
    place("rbConnectionsSetupPowerCP", 0, 4, true);
    place("rbConnectionsSetupPowerFTMS", 1, 4, true);
    // 6. Back, 2u below the power row.
    if (ui::Control* back = find("btConnectionsSetupBack")) {
        // The Back button sits 4u below the power label's top, which is 2u below the power
        // choices.
        back->setPosition(15, labelTop[4] + 4 * u);
    }
}

// Gives 0 without a rider list.
int Connections::getRiderCount() const { return form.riderList ? form.riderList->count() : 0; }
