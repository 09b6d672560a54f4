#pragma once
// The main window started on temporary folders: the program-data and configuration
// folders the main block would have prepared, a settable clock, and the UI thread of the
// test. The form is made by the test once its files are written.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/Clock.h"
#include "core/ConfigUtils.h"
#include "core/FormatSettings.h"
#include "core/StartUp.h"
#include "mainform/shell/PedalzonF.h"
#include "platform/Folders.h"
#include "tests/support/TestSupport.h"
#include "ui/App.h"

class StartUpFixture : public ::testing::Test {
protected:
    void SetUp() override {
        tmp_ = std::make_unique<testsupport::TempDir>("pdz-startup");
        data = tmp_->dir() + "data/";
        config = tmp_->dir() + "config/";
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(config);
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
    }
    void TearDown() override {
        form.reset();
        core::StartUp::setCurrent(core::StartResult{});
        ui::App::instance().reset();
        tmp_.reset();
    }

    // The folders as the main block hands them over; emptyCfg as its first-start mark.
    void prepareStart(bool emptyCfg = false) {
        core::StartResult start;
        start.ok = true;
        start.appPath = platform::programFolder();
        start.appPathOrg = start.appPath;
        start.appPathRef = data;
        start.appPathRefInit = config;
        start.emptyCfgListAtStart = emptyCfg;
        core::StartUp::setCurrent(std::move(start));
    }

    void writeSettings(const std::map<std::string, std::string>& values, const std::string& name = "Pedalzon.pdzc") {
        TConfigList list;
        for (const auto& [key, value] : values) list.storeStringValue(key, value);
        list.saveAs(data + name, nullptr, nullptr, core::fileFormatSettings());
    }

    TPedalzonF& makeForm() {
        form = std::make_unique<TPedalzonF>();
        // The log's pending lines stay for the tests' log captures.
        form->rideDisplay.takeDebugMemoLines = nullptr;
        form->rideDisplay.takeConnectionsMemoLines = nullptr;
        form->setClientSize(1280, 800);
        return *form;
    }

    template <class T>
    T& control(const char* name) {
        T* c = form->findChildAs<T>(name);
        if (!c) throw std::runtime_error(std::string("no control ") + name);
        return *c;
    }

    std::string data;
    std::string config;
    std::unique_ptr<TPedalzonF> form;

private:
    std::unique_ptr<testsupport::TempDir> tmp_;
};
