#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/ble/Bluez.h"

namespace {

using ble::Uuid;

// Works whether or not the machine has an adapter: what is checked is that the
// backend answers consistently and refuses what cannot work. (Kept out of the
// thread-checker run: the Qt libraries are not built for it, so their own
// hand-overs show up as false reports.)
class BleBluezTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QCoreApplication::instance() == nullptr) app_ = std::make_unique<QCoreApplication>(argc_, argv_);
        central_ = ble::makeBluez();
    }
    void TearDown() override { central_.reset(); }

    int argc_ = 1;
    char name_[8] = "test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
    std::unique_ptr<ble::Central> central_;
};

TEST_F(BleBluezTest, SwitchingOnFollowsTheAdapter) {
    bool adapterOn = false;
    try {
        adapterOn = central_->adapterState() == ble::AdapterState::On;
    } catch (const std::runtime_error&) {
        adapterOn = false;
    }
    EXPECT_FALSE(central_->isEnabled());
    EXPECT_EQ(central_->setEnabled(true), adapterOn);
    EXPECT_EQ(central_->isEnabled(), adapterOn);
    EXPECT_TRUE(central_->setEnabled(false));
    EXPECT_FALSE(central_->isEnabled());
}

TEST_F(BleBluezTest, RefusesWorkWithoutALink) {
    const std::string id = "00:11:22:33:44:55";
    const Uuid hr = Uuid::fromShort(0x180D), measurement = Uuid::fromShort(0x2A37);
    EXPECT_FALSE(central_->startDiscovery(4000));  // switched off
    EXPECT_FALSE(central_->connect(id));
    EXPECT_FALSE(central_->isConnected(id));
    EXPECT_FALSE(central_->disconnect(id));
    EXPECT_FALSE(central_->discoverServices(id));
    EXPECT_TRUE(central_->services(id).empty());
    EXPECT_FALSE(central_->subscribe(id, hr, measurement));
    EXPECT_FALSE(central_->unsubscribe(id, hr, measurement));
    EXPECT_FALSE(central_->read(id, hr, measurement));
    EXPECT_FALSE(central_->write(id, hr, measurement, {1}, true));
    EXPECT_FALSE(central_->isDiscovering());
    EXPECT_TRUE(central_->knownDevices().empty());
    EXPECT_EQ(central_->deviceName(id), "");
    if (central_->setEnabled(true)) {
        EXPECT_FALSE(central_->connect("not an address"));
    }
}

}  // namespace
