// The prepared HTTP clients: time-outs and the proxy of the "HttpProxy" setting.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Numbers.h"
#include "online/HttpClients.h"

namespace {

// The download client allows 3 minutes to connect (180000 ms) and 5 hours for the whole transfer
// (18000000 ms), while the short client allows 30 seconds for each.
TEST(HttpClients, TimeOutsOfTheSetUps) {
    const online::PreparedClient download = online::setupDownloadHttpClient("");
    EXPECT_EQ(download.options.connectTimeoutMs, 180000);
    EXPECT_EQ(download.options.timeoutMs, 18000000);
    const online::PreparedClient quick = online::setupShortHttpClient("");
    EXPECT_EQ(quick.options.connectTimeoutMs, 30000);
    EXPECT_EQ(quick.options.timeoutMs, 30000);
}

TEST(HttpClients, ProxySetting) {
    struct Case {
        std::string setting;
        std::string proxy;
        std::string note;
    };
    const std::vector<Case> cases = {
        {"", "", ""},
        {"proxy.test:8080", "proxy.test:8080", "Update Application via Proxy proxy.test:8080"},
        {"10.0.0.2:03128", "10.0.0.2:3128", "Update Application via Proxy 10.0.0.2:03128"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // Both set-ups must give the same proxy and note for each setting. The port is read as a
        // number, so "03128" becomes 3128 in the proxy, while the note keeps the setting as it was
        // written.
        for (auto setup : {&online::setupDownloadHttpClient, &online::setupShortHttpClient}) {
            const online::PreparedClient prepared = setup(c.setting);
            EXPECT_EQ(prepared.options.proxy, c.proxy);
            EXPECT_EQ(prepared.proxyNote, c.note);
        }
    }
}

TEST(HttpClients, ProxyPortThatIsNoNumberRaises) {
    // None of these settings has a port that reads as a whole number after a single colon, so both
    // set-ups throw EConvertError.
    for (const std::string setting : {"a:b:c", "proxy.test", "proxy.test:", "host:80x"}) {
        SCOPED_TRACE(setting);
        EXPECT_THROW(online::setupDownloadHttpClient(setting), EConvertError);
        EXPECT_THROW(online::setupShortHttpClient(setting), EConvertError);
    }
}

}  // namespace
