// Exceptions thrown by event handlers reach the window's handler: logged with the sender's
// class and the stack, the skip mode of a stored ride's load, and the program goes on.

#include <gtest/gtest.h>

#include <stdexcept>

#include "mainform/settings/SupportMail.h"
#include "mainform/shell/PedalzonF.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "ui/ExceptionHandler.h"

namespace {

// Each click of this button is counted and then throws, so the tests can tell whether the handler
// ran.
class AppExceptionTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        thrower = form->add<ui::Button>("btThrows");
        thrower->onClick = [this](ui::Control*) {
            ++clicks;
            throw std::runtime_error("boom");
        };
    }
    ui::Button* thrower = nullptr;
    int clicks = 0;
};

// The log names the sender's class and name, followed by stack lines; the second click still runs,
// so the program goes on after the first exception.
TEST_F(AppExceptionTest, LoggedWithClassAndStackAndTheProgramGoesOn) {
    testsupport::LogCapture log;
    thrower->click();
    const std::string text = log.text();
    EXPECT_NE(text.find("App-Exception from ui::Button btThrows"), std::string::npos) << text;
    EXPECT_NE(text.find("  at "), std::string::npos) << "the stack follows: " << text;
    thrower->click();
    EXPECT_EQ(clicks, 2) << "the handler runs again on the next click";
    EXPECT_TRUE(log.contains("App-Exception from ui::Button"));
}

// Type 1 turns skip mode off and shows the training page, type 2 keeps it on without the page;
// neither logs an App-Exception line.
TEST_F(AppExceptionTest, SkipModeByType) {
    struct Case {
        int type;
        bool skipAfter;
        bool pageShown;
    };
    for (const Case& c : {Case{1, false, true}, Case{2, true, false}}) {
        SCOPED_TRACE(c.type);
        form->skipAppException = true;
        form->skipAppExceptionType = c.type;
        testsupport::LogCapture log;
        thrower->click();
        const std::string text = log.text();
        EXPECT_NE(text.find("skipAppException:" + std::to_string(c.type) + " boom"), std::string::npos) << text;
        EXPECT_EQ(text.find("App-Exception"), std::string::npos) << text;
        EXPECT_EQ(form->skipAppException, c.skipAfter);
        EXPECT_EQ(text.find("displayTrainingPage: ") != std::string::npos, c.pageShown) << text;
    }
}

// While the window is being destroyed the handler still runs but nothing is logged; the flag is
// cleared again before teardown.
TEST_F(AppExceptionTest, NothingWhileTheWindowIsDestroyed) {
    form->finishedFormActivated = true;
    form->formDestroyReached = true;
    testsupport::LogCapture log;
    thrower->click();
    EXPECT_FALSE(log.contains("App-Exception"));
    EXPECT_EQ(clicks, 1);
    form->formDestroyReached = false;
}

// Destroying the window removes the global handler; a later exception is then logged only as an
// event of its sender.
TEST_F(AppExceptionTest, AWindowGoneLeavesNoHandlerBehind) {
    ASSERT_TRUE(ui::hasExceptionHandler());
    form.reset();
    EXPECT_FALSE(ui::hasExceptionHandler());
    ui::Button orphan("orphan");
    orphan.onClick = [](ui::Control*) { throw std::runtime_error("late"); };
    testsupport::LogCapture log;
    orphan.click();
    EXPECT_TRUE(log.contains("Event of orphan"));
}

}  // namespace
