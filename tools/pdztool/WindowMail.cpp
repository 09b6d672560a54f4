// The mail server of a window scenario: `serve NAME smtp` runs the loopback SMTP sink (implicit
// TLS, its own CA, one test account) for the whole run and writes the home's mail settings
// (~/.config/Pedalzon/mail.json, mode 0600) naming it. `expect served NAME` reads the
// sink's lines "MAIL FROM:<a> RCPT TO:<b> Subject: s".

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/SmtpSink.h"
#include "tools/pdztool/WindowRun.h"
#include "BuildPaths.h"

namespace windowscenario {

namespace {

class MailServer : public Server {
public:
    explicit MailServer(const std::string& folder) : sink_(PEDALZON_SMTP_SINK, folder) {}

    testsupport::SmtpSink& sink() { return sink_; }
    std::string address() const override { return "127.0.0.1:" + std::to_string(sink_.port()); }
    std::vector<std::string> requests() const override {
        std::vector<std::string> mails;
        for (const std::string& line : sink_.events())
            if (line.rfind("MAIL FROM:", 0) == 0) mails.push_back(line);
        return mails;
    }

private:
    testsupport::SmtpSink sink_;
};

void runServe(Head& head, const Step& s) {
    const std::string home = head.paths().home;
    std::shared_ptr<MailServer> mail;
    try {
        mail = std::make_shared<MailServer>(home + "/.cache/smtp-sink");
    } catch (const std::exception& e) {
        throw LineError(std::string("cannot start the mail server: ") + e.what());
    }
    const std::string folder = home + "/.config/Pedalzon";
    std::filesystem::create_directories(folder);
    const nlohmann::json settings = {
        {"MailHost", "127.0.0.1"},
        {"MailPort", std::to_string(mail->sink().port())},
        {"MailLogSender", testsupport::SmtpSink::kUser},
        {"MailInviteSender", testsupport::SmtpSink::kUser},
        {"MailPassword", testsupport::SmtpSink::kPassword},
        {"SupportEmail", "support@example.org"},
        {"MailCaFile", mail->sink().caFile()},
    };
    const std::string file = folder + "/mail.json";
    {
        std::ofstream out(file, std::ios::trunc);
        out << settings.dump(2) << "\n";
        if (!out) throw LineError("cannot write " + file);
    }
    ::chmod(file.c_str(), 0600);
    head.serve(s.words[1], mail);
}

Line serveMailLine() {
    Line line;
    line.pattern = {"serve", "*", "smtp"};
    line.words = 3;
    line.place = Place::Head;
    line.usage = "serve NAME smtp";
    line.namesValue = true;
    line.runHead = runServe;
    return line;
}

const bool registered = registerLine(serveMailLine());

}  // namespace

}  // namespace windowscenario
