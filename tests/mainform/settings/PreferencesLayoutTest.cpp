// The Preferences tab after the simple or the full mode has placed its boxes: on the window
// sizes the settings scenarios use, with and without smartphone mode (and just after leaving
// it, which shows the media box again without placing the boxes anew), no two shown controls
// overlap, each lies inside the panel on the rows of the tab's grid and takes a click at its
// centre.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mainform/settings/SettingsPage.h"
#include "mainform/shell/ShellControls.h"
#include "tests/mainform/shell/PagesFixture.h"

namespace {

class PreferencesLayout : public PagesFixture {
protected:
    void SetUp() override {
        PagesFixture::SetUp();
        form->settingsHelp.btConfigSaveClick = [](ui::Control*) { return true; };
    }

    // The window's size in screen pixels, shown at the zoom the program chooses there (90 %
    // at 1280 x 800, 70 % at 1024 x 600): the page is laid out in the larger logical size.
    void apply(float width, float height, bool full, bool phone) {
        const float zoom = width < 1280 ? 0.7f : 0.9f;
        form->setClientSize(width / zoom, height / zoom);
        form->handleFormResize(form.get(), true);
        form->showTabControl("preferences;config;audio;browserconfig", "preferences", false);
        form->TabControl->visible = true;
        form->settingsHelp.isPhoneMode = phone;
        mainform::setCheckedQuietly(&control<ui::Control>("cbWizardActiveAllFunctionalities"), full);
        form->settingsHelp.cbWizardActiveAllFunctionalitiesChange(nullptr);
        form->settingsHelp.myResizeConfig();
    }

    std::vector<ui::Control*> shown() {
        std::vector<ui::Control*> out;
        for (ui::Control* c : control<ui::Control>("pConfigPreferences").children())
            if (c->visible) out.push_back(c);
        return out;
    }

    static bool overlap(const ui::Control& a, const ui::Control& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    }
};

TEST_F(PreferencesLayout, ShownControlsStandApartOnTheGridAndTakeClicks) {
    struct Case {
        float width, height;
        bool full, phone, leavePhone;
    };
    const Case cases[] = {
        {1280, 800, false, false, false}, {1280, 800, true, false, false}, {1024, 600, false, false, false},
        {1024, 600, true, false, false},  {1280, 800, false, true, false}, {1280, 800, true, true, false},
        {1024, 600, false, true, false},  {1024, 600, true, true, false},  {1280, 800, false, true, true},
        {1024, 600, true, true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(k.width)) + "x" + std::to_string(static_cast<int>(k.height)) +
                     (k.full ? " full" : " simple") + (k.phone ? " phone" : "") + (k.leavePhone ? " left" : ""));
        apply(k.width, k.height, k.full, k.phone);
        if (k.leavePhone) {
            form->settingsHelp.isPhoneMode = false;
            mainform::settingspage::setConfigPanelPosY(*form);
        }
        const ui::Control& panel = control<ui::Control>("pConfigPreferences");
        EXPECT_EQ(control<ui::Control>("cbConfigSlowHardware").visible, k.full);
        EXPECT_EQ(control<ui::Control>("cbConfigDisplayMediaInfo").visible, !k.phone || k.leavePhone);
        const std::vector<ui::Control*> controls = shown();
        ASSERT_GT(controls.size(), 30u);
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const ui::Control& a = *controls[i];
            EXPECT_GE(a.x, 0) << a.name;
            EXPECT_GE(a.y, 0) << a.name;
            EXPECT_LE(a.x + a.width, panel.width) << a.name;
            EXPECT_LE(a.y + a.height, panel.height) << a.name;
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(overlap(a, *controls[j])) << a.name << " overlaps " << controls[j]->name;
            if (a.kind() == ui::Kind::CheckBox) {
                // Check boxes stand on rows 38 apart below the scale row.
                EXPECT_GE(a.y, 56) << a.name;
                EXPECT_FLOAT_EQ(std::fmod(a.y - 56, 38.0f), 0) << a.name << " at " << a.y;
                const ui::PointF centre = a.localToAbsolute({a.width / 2, a.height / 2});
                EXPECT_EQ(form->controlAtAbsolute(centre), &a) << a.name << " is covered";
            }
        }
    }
}

// The compressed view box sits beside the updates box in simple mode, beside the slow
// hardware box in full mode, and the Vulkan box below it or, in smartphone mode, in the
// media box's place.
TEST_F(PreferencesLayout, MovedBoxesFollowTheirNeighbours) {
    const auto y = [this](const char* name) { return control<ui::Control>(name).y; };
    for (bool phone : {false, true}) {
        SCOPED_TRACE(phone ? "phone" : "desktop");
        apply(1280, 800, false, phone);
        EXPECT_FLOAT_EQ(y("cbConfigShowCompressedView"), y("cbConfigSmallUpdates"));
        EXPECT_FLOAT_EQ(y("cbConfigUseFFMPEGAudioPlayer"), y("cbConfigVideoH265"));
        EXPECT_FLOAT_EQ(y("cbConfigUseVulkan"),
                        phone ? y("cbConfigDisplayMediaInfo") : y("cbConfigShowCompressedView") + 38);
        apply(1280, 800, true, phone);
        EXPECT_FLOAT_EQ(y("cbConfigShowCompressedView"), y("cbConfigSlowHardware"));
        EXPECT_FLOAT_EQ(y("cbConfigUseFFMPEGAudioPlayer"), y("cbConfigVideoHardwareAccelerated"));
        EXPECT_FLOAT_EQ(y("cbConfigDeactivateNewAutoPause"), 512);
        EXPECT_FLOAT_EQ(y("cbConfigDeactivateLogging"), 550);
    }
}

}  // namespace
