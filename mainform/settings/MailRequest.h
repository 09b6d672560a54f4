#pragma once
// One mail the program sends: the settings part's mailer takes it.

#include <string>
#include <vector>

namespace mainform {

struct MailRequest {
    // Which configured sender address the mail goes from.
    enum class Sender { Log, Invite };
    std::string to;
    std::string replyTo;
    std::string subject;
    std::string htmlBody;
    std::vector<std::string> attachmentPaths;
    Sender sender = Sender::Log;
};

}  // namespace mainform
