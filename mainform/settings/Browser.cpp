#include "mainform/settings/Browser.h"

#include "core/MyLog.h"
#include "mainform/shell/PedalzonF.h"
#include "online/LogMask.h"
#include "ui/App.h"

namespace mainform::browser {

void createBrowser(TPedalzonF& form, const std::string& address, bool keepCookies) {
    SettingsHelp& help = form.settingsHelp;
    ui::Control* page = form.findChild("rBrowser");
    if (!page) return;
    if (address.empty() && help.browser) return;
    mlog::info("createBrowser " + online::maskSecrets(address));
    if (ui::NativeView* old = help.browser) {
        help.browser = nullptr;
        old->request("close");
        old->visible = false;
        old->setParent(nullptr);
        ui::App::instance().queue([old] { delete old; });
    }
    auto* view = page->add<ui::NativeView>("browser", ui::NativeView::ViewKind::Browser);
    // Below the toolbar (its buttons and address field are 50 high).
    view->align = ui::Align::Client;
    view->margins.top = 50;
    page->realign();
    const auto settings = form.planDownloads.login.settings();
    for (const std::string& site : {settings.value("RedirectSite"), settings.stravaRedirectSite()})
        if (!site.empty()) view->blockedAddresses.push_back(site);
    view->url = address;
    view->onViewEvent = [&form](ui::NativeView*, const std::string& event, const std::string&) {
        if (event == "loadFinished") form.planDownloads.login.browserDidFinishLoad();
    };
    help.browser = view;
    help.browserKeepsCookies = keepCookies;
}

}  // namespace mainform::browser
