#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <memory>
#include <string>

#include "QtTestSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "sensors/Device.h"
#include "tests/support/TestSupport.h"
#include "ui/Style.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtCanvas.h"

namespace {

// Share of pixels near a colour inside a control's rectangle on the picture.
double shareIn(const ui::Bitmap& shot, const ui::Control& c, ui::Color colour, int tol) {
    const ui::RectF r = c.absoluteRect();
    return shareNear(shot, static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                     static_cast<int>(r.bottom), colour, tol);
}

}  // namespace

// Rider 1 with the simulated trainer, power meter and heart-rate strap on the rider tab: the
// three slots read "Reconnect"; once the sensors report "connected" (as the sensor objects
// queue it) the status labels show it in the connected colour at 1280x800.
TEST(RiderPageShot, RiderOnesThreeSlotsAndTheirConnectedStatus) {
    ensureQtApp();
    testsupport::TempDir dir("pedalzon-rider-shot");
    testsupport::EnvVar home("HOME", dir.dir());
    ui::ImageBook::shared().loadFolder(mainform::resourcesDir() + "/images");
    TPedalzonF form;
    form.setClientSize(1280, 800);
    form.FormActivate();
    if (!form.deviceList) form.deviceList = std::make_unique<TDeviceList>();
    if (!form.riderList) form.riderList = std::make_unique<TRiderList>();
    if (!form.updateLabelList) form.updateLabelList = std::make_unique<TUpdateLabelList>();
    if (!form.enableCheckBoxList) form.enableCheckBoxList = std::make_unique<TEnableCheckBoxList>();
    const std::string trainer = "SIM Trainer [5A:17:00:00:00:01]";
    const std::string power = "SIM Power [5A:17:00:00:00:02]";
    const std::string hrm = "SIM HRM [5A:17:00:00:00:04]";
    form.deviceList->add(new TDevice(TDeviceType::TRAINER, trainer, "SIM Trainer"));
    form.deviceList->add(new TDevice(TDeviceType::POWER, power, "SIM Power"));
    form.deviceList->add(new TDevice(TDeviceType::HEARTBEAT, hrm, "SIM HRM"));
    auto* rider = new TRider();
    rider->riderID = "{shot}";
    rider->name = "Anna";
    rider->typeStr = "Road";
    rider->trainerDeviceID = trainer;
    rider->powerDeviceID = power;
    rider->bpmDeviceID = hrm;
    rider->trainerDevice = rider->powerDevice = rider->bpmDevice = true;
    form.riderList->add(rider);
    form.showTabControl("connections;connections2", "connections", false);
    form.sensorIntake.displayRider(rider, 0);
    // As at the start: the slot combos list the known devices, then the slot rows are laid out.
    form.connections.FillConnectionsCombos();
    form.sensorIntake.displayConnectionsMore(1, false, nullptr);
    if (auto* box = form.findChildAs<ui::CheckBox>("cbConnectionsRider1")) box->setChecked(true);
    form.sensorIntake.enableReconnectRemoveButtons();
    form.rideDisplay.processUpdateLabelList();
    form.rideDisplay.processEnableCheckBoxList();
    for (const char* button : {"btConnectionsTrainer1Reconnect", "btConnectionsPower1Reconnect", "btConnectionsBPM1Reconnect"})
        EXPECT_EQ(form.findChildAs<ui::TextControl>(button)->text, "Reconnect") << button;

    const char* statuses[] = {"lConnectionsTrainer1Status", "lConnectionsPower1Status", "lConnectionsBPM1Status"};
    const ui::Color connected = 0xFF006400;
    for (const char* s : statuses) {
        EXPECT_EQ(form.findChildAs<ui::TextControl>(s)->text, "not connected") << s;
        form.updateLabelList->addNewElementWithColor(form.findChild(s), "connected", connected);
    }
    form.rideDisplay.processUpdateLabelList();
    const ui::Bitmap shot = ui::qt::renderControl(form);
    keepShot(shot, "rider-page.png");
    ASSERT_EQ(shot.width(), 1280);
    for (const char* s : statuses) {
        SCOPED_TRACE(s);
        const ui::Control& label = *form.findChild(s);
        ASSERT_TRUE(label.isVisibleEffective());
        EXPECT_EQ(form.findChildAs<ui::TextControl>(s)->text, "connected");
        EXPECT_GT(shareIn(shot, label, connected, 40), 0.01);
    }
    // The rider's name stands in the panel; the empty cadence slot shows no status colour.
    EXPECT_EQ(shareIn(shot, *form.findChild("lConnectionsRPM1Status"), connected, 40), 0.0);
}
