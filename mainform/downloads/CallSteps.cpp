#include "mainform/downloads/CallSteps.h"

#include <cassert>

#include "core/MyLog.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "online/downloads/DownloadPlatforms.h"
#include "ui/App.h"

// PlanDownloads.cpp: true the first time in a window's life.
bool takeLogMailTurn();

CallSteps::CallSteps(PlanDownloads& downloads, std::shared_ptr<DownloadCall> call)
    : d(downloads), form(downloads.form), call(std::move(call)) {}

void CallSteps::onUi(const std::function<void()>& fn) {
    ui::App& app = ui::App::instance();
    if (app.isUiThread())
        fn();
    else if (form.contentCloud.workoutOfTheDayCutOff)
        mlog::info("Download cut off: the window closes");
    else
        app.synchronize(fn);
}

void CallSteps::setInfo(const std::string& text) {
    assert(ui::App::instance().isUiThread());
    if (form.myDownloadAllHandler)
        form.myDownloadAllHandler->setInfo(text);
    else if (auto* label = form.findChildAs<ui::TextControl>("lDownloadAll"))
        label->setText(text);
}

void CallSteps::saveConnections() {
    onUi([this] { form.connections.btConnectionsSaveClick(nullptr); });
}

void CallSteps::sendLogs(const std::string& marker) {
    if (!takeLogMailTurn()) {
        mlog::info("Logs sent already " + marker);
        return;
    }
    onUi([this, marker] {
        if (form.rideHistory.storage) form.rideHistory.storage->sendLogsAddOn = marker;
        form.settingsHelp.btDownloadSendLogsClickInner(form.findChild("btHelpSendLogs"), false);
    });
}

void CallSteps::restart() {
    if (call->restarts > 0) {
        if (call->interactive()) onUi([this] { setInfo(online::downloads::kNewAuthorization.get()); });
        return;
    }
    auto again = std::make_shared<DownloadCall>(*call);
    again->authCode.clear();
    again->restarts = call->restarts + 1;
    again->helpList.clear();
    d.run(again);
}
