// The help document's download against a web server on 127.0.0.1.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "forms/HelpForm.h"
#include "online/Http.h"
#include "tests/support/TestSupport.h"

namespace {

class HelpDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Serves a complete document whose body differs from the old file, so a successful
        // download can be told apart from an untouched target.
        server.Get("/ok.pdf", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("%PDF-1.4 new", "application/pdf");
        });
        // A 404 answer still carries a body; the failure test expects the status alone to make the
        // download fail.
        server.Get("/missing.pdf", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        // Announces 1000 bytes and drops the connection after 10.
        server.Get("/drop.pdf", [](const httplib::Request&, httplib::Response& res) {
            // The provider is first called with offset 0 and writes 10 bytes. The next call has
            // offset 10, and returning false there makes httplib abort the response, so the client
            // gets fewer bytes than the announced 1000.
            res.set_content_provider(1000, "application/pdf", [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0) return false;
                sink.write("%PDF-1.4 c", 10);
                return true;
            });
        });
        // Binding to any free port keeps test runs from clashing. listen_after_bind blocks, so it
        // runs on its own thread, and the loop below waits until it accepts connections.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The target starts with old content so the failure test can check that a failed download
        // left it untouched.
        target = dir.write("Pedalzon.pdf", "%PDF-1.4 old");
    }
    void TearDown() override {
        // stop makes listen_after_bind return; without it the join would never finish.
        server.stop();
        thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    testsupport::TempDir dir{"pedalzon-helpdoc"};
    std::string target;
    // The options are built in an immediately invoked lambda because the member is initialised
    // in-class; 10000 ms is the request timeout.
    online::Http http{[] {
        online::HttpOptions o;
        o.timeoutMs = 10000;
        return o;
    }()};
};

TEST_F(HelpDocumentTest, ACompleteAnswerReplacesTheDocument) {
    std::string error;
    EXPECT_TRUE(TFHelp::downloadHelpDocument(http, url("/ok.pdf"), target, error)) << error;
    EXPECT_EQ(testsupport::readFile(target), "%PDF-1.4 new");
    // A sibling ".part" file must not remain once the download has succeeded.
    EXPECT_FALSE(std::filesystem::exists(target + ".part"));
}

TEST_F(HelpDocumentTest, AFailedDownloadLeavesTheOldDocumentAndNoPart) {
    // Both a status failure and a truncated body must leave the old file intact, with no ".part"
    // file and a non-empty error text.
    for (const char* path : {"/missing.pdf", "/drop.pdf"}) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(TFHelp::downloadHelpDocument(http, url(path), target, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(testsupport::readFile(target), "%PDF-1.4 old");
        EXPECT_FALSE(std::filesystem::exists(target + ".part"));
    }
}

}  // namespace
