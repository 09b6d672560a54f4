/*
 * Tests KeepAwake, which asks a screen-saver service over D-Bus not to blank the screen, and the
 * TSystemCritical guard built on it. Without a bus, inhibit returns an error text and the program
 * goes on. A recording guard shows that setIsCritical passes on only changes and that finalize
 * withdraws an open request. The PrivateBus fixture spawns its own dbus-daemon and serves a fake
 * org.freedesktop.ScreenSaver on a separate thread. It points KeepAwake at that bus so the Inhibit
 * and UnInhibit calls can be counted.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/SystemCriticalUtils.h"
#include "platform/KeepAwake.h"

// Passed to posix_spawn so the daemon inherits this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Points KeepAwake at a bus for the life of the object.
class BusAddress {
public:
    // useBusAddress is static and so affects every KeepAwake. The destructor resets it with an
    // empty address so later tests are not affected.
    explicit BusAddress(const std::string& address) { platform::KeepAwake::useBusAddress(address); }
    ~BusAddress() { platform::KeepAwake::useBusAddress(""); }
};

// A socket in a folder that does not exist, so every connection attempt fails.
const char* const kNoBus = "unix:path=/nonexistent-pedalzon-test/bus";

TEST(KeepAwake, WithoutBusReportsAndGoesOn) {
    BusAddress bus(kNoBus);
    platform::KeepAwake awake;
    // inhibit returns an explanation on failure and an empty string on success.
    const std::string why = awake.inhibit("Pedalzon", "test");
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(awake.active());
    EXPECT_EQ(awake.release(), "");  // nothing held
}

// Records what the guard asks of the system.
class RecordingGuard : public TSystemCritical {
public:
    explicit RecordingGuard(std::shared_ptr<std::vector<bool>> calls) : calls_(std::move(calls)) {}

protected:
    // Records each value the base class passes on instead of touching the system.
    void apply(bool on) override { calls_->push_back(on); }

private:
    std::shared_ptr<std::vector<bool>> calls_;
};

TEST(SystemCritical, AppliesOnlyChanges) {
    struct Case {
        std::vector<bool> sets;
        std::vector<bool> applied;
    };
    // Setting false from the initial false applies nothing. Repeated values are dropped, and each
    // change is applied exactly once.
    const Case cases[] = {
        {{}, {}},
        {{false}, {}},
        {{true, true}, {true}},
        {{true, false, false, true}, {true, false, true}},
    };
    for (const Case& c : cases) {
        auto calls = std::make_shared<std::vector<bool>>();
        RecordingGuard guard(calls);
        EXPECT_FALSE(guard.getIsCritical());
        for (bool v : c.sets) guard.setIsCritical(v);
        EXPECT_EQ(*calls, c.applied);
        // The reported state is the last value set, or false when nothing was set.
        EXPECT_EQ(guard.getIsCritical(), c.sets.empty() ? false : c.sets.back());
    }
}

TEST(SystemCritical, FinalizeClearsTheRequestBeforeFreeing) {
    auto calls = std::make_shared<std::vector<bool>>();
    // The global takes ownership of the guard. calls is shared so the record outlives the guard
    // once finalize frees it.
    core::initSystemCritical(std::make_unique<RecordingGuard>(calls));
    ASSERT_NE(core::systemCritical(), nullptr);
    core::systemCritical()->setIsCritical(true);
    core::finalizeSystemCritical();
    // Finalize applies false to the still-critical guard before freeing it.
    EXPECT_EQ(*calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(core::systemCritical(), nullptr);
    core::finalizeSystemCritical();  // twice is harmless
}

TEST(SystemCritical, RealGuardWithoutBusGoesOn) {
    BusAddress bus(kNoBus);
    // Without an argument the default guard is made. Its requests fail here, yet getIsCritical
    // still follows each setIsCritical.
    core::initSystemCritical();
    TSystemCritical* guard = core::systemCritical();
    ASSERT_NE(guard, nullptr);
    guard->setIsCritical(true);
    EXPECT_TRUE(guard->getIsCritical());
    guard->setIsCritical(false);
    EXPECT_FALSE(guard->getIsCritical());
    // Left critical so finalize has to withdraw the request.
    guard->setIsCritical(true);
    core::finalizeSystemCritical();
    EXPECT_EQ(core::systemCritical(), nullptr);
}

// A screen-saver service on a private bus.
class FakeScreenSaver : public QDBusVirtualObject {
public:
    // Atomic because handleMessage runs on the service thread while the test reads the counts from
    // its own.
    std::atomic<int> inhibits{0};
    std::atomic<int> uninhibits{0};
    std::atomic<unsigned> releasedCookie{0};
    // The cookie answered to Inhibit; UnInhibit is expected to send it back.
    static constexpr unsigned kCookie = 4711;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false leaves other interfaces, members and argument counts unhandled by this
        // object.
        if (message.interface() != QLatin1String("org.freedesktop.ScreenSaver")) return false;
        if (message.member() == QLatin1String("Inhibit") && message.arguments().size() == 2) {
            ++inhibits;
            // The cookie is sent as an unsigned integer, matching the toUInt read on UnInhibit.
            connection.send(message.createReply(QVariant::fromValue(static_cast<uint>(kCookie))));
            return true;
        }
        if (message.member() == QLatin1String("UnInhibit") && message.arguments().size() == 1) {
            releasedCookie = message.arguments().at(0).toUInt();
            ++uninhibits;
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
};

class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override {
        if (access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "no dbus-daemon";
        // QtDBus needs an application object. One is made only if none exists, and TearDown frees
        // it.
        if (QCoreApplication::instance() == nullptr) app_ = std::make_unique<QCoreApplication>(argc_, argv_);
        dir_ = fs::temp_directory_path() / ("pedalzon-bus-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        address_ = "unix:path=" + (dir_ / "bus").string();
        const std::string addressArg = "--address=" + address_;
        std::vector<char*> args = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"),
                                   const_cast<char*>("--nofork"), const_cast<char*>(addressArg.c_str()),
                                   nullptr};
        // --nofork keeps the daemon as the spawned child, so TearDown can signal and reap it by
        // pid.
        ASSERT_EQ(posix_spawn(&daemon_, "/usr/bin/dbus-daemon", nullptr, nullptr, args.data(), environ), 0);
        // Waits up to about 2 s (200 × 10 ms) for the daemon to create its socket.
        for (int i = 0; i < 200 && !fs::exists(dir_ / "bus"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::exists(dir_ / "bus"));

        // The service runs on its own thread so it can answer while the test thread waits for
        // KeepAwake's replies.
        thread_.start();
        service_ = new FakeScreenSaver;
        service_->moveToThread(&thread_);
        // A named connection separate from KeepAwake's own, so the service is a distinct peer on
        // the bus.
        QDBusConnection conn =
            QDBusConnection::connectToBus(QString::fromStdString(address_), "fake-screensaver");
        ASSERT_TRUE(conn.isConnected());
        ASSERT_TRUE(conn.registerVirtualObject("/org/freedesktop/ScreenSaver", service_));
        ASSERT_TRUE(conn.registerService("org.freedesktop.ScreenSaver"));
    }
    void TearDown() override {
        // Resets the static address first. Then it drops the connection and stops the thread
        // before deleting the service object that ran on it.
        platform::KeepAwake::useBusAddress("");
        QDBusConnection::disconnectFromBus("fake-screensaver");
        thread_.quit();
        thread_.wait();
        delete service_;
        // daemon_ stays 0 when SetUp skipped before spawning, so there is nothing to kill.
        if (daemon_ > 0) {
            kill(daemon_, SIGTERM);
            waitpid(daemon_, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
        app_.reset();
    }

    // Static storage gives QCoreApplication an argc and argv that outlive it.
    static inline int argc_ = 1;
    static inline char arg0_[] = "test_platform";
    static inline char* argv_[] = {arg0_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
    fs::path dir_;
    std::string address_;
    pid_t daemon_ = 0;
    QThread thread_;
    FakeScreenSaver* service_ = nullptr;
};

TEST_F(PrivateBus, InhibitsOnceAndReleasesWithTheCookie) {
    platform::KeepAwake::useBusAddress(address_);
    {
        platform::KeepAwake awake;
        EXPECT_EQ(awake.inhibit("Pedalzon", "ride"), "");
        EXPECT_TRUE(awake.active());
        // A second inhibit while active reuses the first request, so the service counts one
        // Inhibit.
        EXPECT_EQ(awake.inhibit("Pedalzon", "ride"), "");
        EXPECT_EQ(service_->inhibits.load(), 1);
        EXPECT_EQ(awake.release(), "");
        EXPECT_FALSE(awake.active());
        EXPECT_EQ(service_->uninhibits.load(), 1);
        // Release sends back the exact cookie the service handed out.
        EXPECT_EQ(service_->releasedCookie.load(), FakeScreenSaver::kCookie);

        // A new request after release reaches the service as a fresh Inhibit.
        EXPECT_EQ(awake.inhibit("Pedalzon", "ride"), "");
    }  // destruction releases the second request
    EXPECT_EQ(service_->inhibits.load(), 2);
    EXPECT_EQ(service_->uninhibits.load(), 2);
}

TEST_F(PrivateBus, GuardSwitchesTheService) {
    platform::KeepAwake::useBusAddress(address_);
    core::initSystemCritical();
    core::systemCritical()->setIsCritical(true);
    // The repeated true is dropped by the guard, so only one Inhibit reaches the service.
    core::systemCritical()->setIsCritical(true);
    EXPECT_EQ(service_->inhibits.load(), 1);
    core::finalizeSystemCritical();  // ends while critical: the request is withdrawn
    EXPECT_EQ(service_->uninhibits.load(), 1);
}

TEST_F(PrivateBus, MissingServiceIsReported) {
    // Connecting under the same name returns the fixture's connection, so this withdraws the
    // service name before KeepAwake looks for it.
    QDBusConnection::connectToBus(QString::fromStdString(address_), "fake-screensaver")
        .unregisterService("org.freedesktop.ScreenSaver");
    platform::KeepAwake::useBusAddress(address_);
    platform::KeepAwake awake;
    // The error text names the missing service, and nothing is held.
    EXPECT_NE(awake.inhibit("Pedalzon", "ride").find("org.freedesktop.ScreenSaver"), std::string::npos);
    EXPECT_FALSE(awake.active());
}

}  // namespace
