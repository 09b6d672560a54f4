// Storing a file on an FTP server: against a loopback pyftpdlib server.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "online/FtpUpload.h"
#include "tests/support/FtpSink.h"
#include "tests/support/TestSupport.h"

namespace {

// Needs a local FTP server helper and is skipped when that cannot start. ftpUpload returns "" on
// success and an error text otherwise.
TEST(FtpUpload, StoresReplacesAndReportsFailures) {
    testsupport::TempDir dir{"pedalzon-ftp"};
    const std::filesystem::path served = dir.path() / "served";
    std::filesystem::create_directories(served);
    testsupport::FtpSink sink(served.string(), "sharer", "s3cret-word");
    if (!sink.ok()) GTEST_SKIP() << "no pyftpdlib";
    const std::string local = (dir.path() / "picture.jpeg").string();
    // Zero bytes and a CR LF pair inside the data make the comparison pass only for a byte-exact
    // transfer. sizeof minus 1 drops the literal's terminator but keeps the embedded zeros.
    static constexpr char kBytes[] = "\xFF\xD8\x00\x01" "binary\r\n\x00\xFF\xD9";
    const std::string bytes(kBytes, sizeof kBytes - 1);
    testsupport::writeFile(local, bytes);

    online::FtpTarget target{"127.0.0.1", sink.port(), "sharer", "s3cret-word"};
    EXPECT_EQ(online::ftpUpload(target, local, "ABC.jpeg"), "");
    EXPECT_EQ(testsupport::readFile((served / "ABC.jpeg").string()), bytes);
    // A file of that name is replaced.
    testsupport::writeFile(local, "second");
    EXPECT_EQ(online::ftpUpload(target, local, "ABC.jpeg"), "");
    EXPECT_EQ(testsupport::readFile((served / "ABC.jpeg").string()), "second");

    struct Case {
        const char* name;
        online::FtpTarget target;
        std::string file;
        std::string remote;
    };
    // For each failure the error is not empty, never contains the password, and nothing is stored
    // as X.jpeg, even for a remote name that starts with "../".
    const Case failures[] = {
        {"wrong password", {"127.0.0.1", sink.port(), "sharer", "wrong"}, local, "X.jpeg"},
        {"no host", {"", 21, "sharer", "s3cret-word"}, local, "X.jpeg"},
        {"missing file", target, (dir.path() / "none.jpeg").string(), "X.jpeg"},
        {"path in the remote name", target, local, "../X.jpeg"},
    };
    for (const Case& c : failures) {
        const std::string error = online::ftpUpload(c.target, c.file, c.remote);
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(error.find("s3cret-word"), std::string::npos) << c.name;
        EXPECT_FALSE(std::filesystem::exists(served / "X.jpeg")) << c.name;
    }
}

}  // namespace
