#pragma once
// The main window after its first activation, on a settable clock, with the deterministic
// text measurer and one 1920 x 1080 display; the log is captured.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/App.h"
#include "ui/TextMetrics.h"

class LayoutFixture : public ShellFormFixture {
protected:
    void SetUp() override {
        ui::TextMetrics::setCurrent(std::make_shared<ui::FakeTextMetrics>());
        clock = std::make_unique<core::FakeClock>();
        ShellFormFixture::SetUp();
        log = std::make_unique<testsupport::LogCapture>(1);
        form->finishedFormActivated = true;
    }
    void TearDown() override {
        log.reset();
        ShellFormFixture::TearDown();
        clock.reset();
    }

    // The client size changes without a resize event; display values follow.
    void sizeTo(float width, float height) {
        form->skipFormResize = true;
        form->setClientSize(width, height);
        form->skipFormResize = false;
        form->InitDisplayValues();
    }
    // A full pass, after the throttle's second has passed.
    void fullPass(ui::Control* sender = nullptr) {
        clock->advanceMs(1001);
        form->MyResize(sender);
    }
    // Captured lines holding the text.
    int linesWith(const std::vector<std::string>& lines, const std::string& part) {
        int n = 0;
        for (const std::string& l : lines) n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    ui::Control& c(const char* name) { return control<ui::Control>(name); }
    // A display at (x, y) of w x h logical pixels, its work area 40 / scale shorter.
    static ui::Display display(float x, float y, float w, float h, float scale, bool primary) {
        return {ui::RectF::fromXYWH(x, y, w, h), ui::RectF::fromXYWH(x, y, w, h - 40 / scale), scale, primary};
    }

    std::unique_ptr<core::FakeClock> clock;
    std::unique_ptr<testsupport::LogCapture> log;
};
