#pragma once
// The program's mail sender: SMTP over implicit TLS (libcurl), AUTH LOGIN with the configured
// sender account. A send returns at once; mails go out one after another from a queue on a
// worker thread, and each mail's completion (reports, buttons, deleted attachments,
// callback) runs on the UI thread in the order the mails were sent.

#include <functional>
#include <string>
#include <vector>

namespace ui {
class Control;
}

// The mail server and accounts: resources/defaults/mail.json (shipped empty), each key
// replaced by a mail.json in the configuration folder that holds it.
struct MailSettings {
    std::string host;
    int port = 465;
    std::string logSender;
    std::string inviteSender;
    std::string password;
    std::string supportEmail;
    // Certificates to trust instead of the system's store (empty: the system's).
    std::string caFile;

    // Keys "MailHost", "MailPort", "MailLogSender", "MailInviteSender", "MailPassword",
    // "SupportEmail", "MailCaFile". A file that cannot be read is logged and skipped.
    static MailSettings load(const std::string& defaultsFile, const std::string& overrideFile);
};

// One SMTP reply the exchange saw: the request it answered (0 greeting, 2 MAIL FROM,
// 4 RCPT TO, 5 end of DATA, 6 QUIT, 10 EHLO, 11 AUTH), its code as error (0 below 400; a
// transport failure without reply carries the libcurl code) and the reply text.
struct SmtpRequestDone {
    int rq = 0;
    int error = 0;
    std::string message;
};

class TEMailUtils {
public:
    using TMyCallbackMethod = std::function<void()>;

    // Where the reports go (filled by the main window): a question whose Yes and No both
    // carry the number, or an information of the given type.
    struct Reports {
        std::function<void(const std::string& text, int followUp)> showQuestion;
        std::function<void(const std::string& text, int infoType)> showInfo;
    };

    // attachment: empty or paths joined by "|". Buttons are greyed and restored; no callback.
    static void sendEmail(const std::string& receiver, const std::string& subject, const std::string& body,
                          const std::string& attachment, bool doNotReply, bool deleteAttachmentFile,
                          const std::string& okInfoText, const std::string& errorInfoText, int questionOkNr,
                          int questionErrorNr, const std::string& replyTo);
    // The body's "|" separate its lines. The callback runs once on the UI thread after the
    // exchange; mailSent and lastErrorMessage then tell this mail's outcome.
    static void sendHTMLEmailWithCallback(const std::string& receiver, const std::string& subject,
                                          const std::string& body, const std::string& attachment, bool doNotReply,
                                          bool deleteAttachmentFile, const std::string& replyTo,
                                          const std::string& okInfoText, const std::string& errorInfoText,
                                          int questionOkNr, int questionErrorNr, TMyCallbackMethod callbackMethod,
                                          bool updateButtons);
    // A mail whose body is used as it is, from the log or the invitation sender account.
    static void sendMail(const std::string& receiver, const std::string& subject, const std::string& htmlBody,
                         const std::vector<std::string>& attachments, bool inviteSender, const std::string& replyTo,
                         TMyCallbackMethod callback);

    // The data step: hands out at most maxLen bytes of the pending body into buffer
    // (terminated, so buffer holds maxLen + 1) and drops them; more becomes false (and
    // nothing is copied) once the body is empty. Returns the bytes copied.
    static int SslSmtpClientGetData(std::string& pendingBody, char* buffer, int maxLen, bool& more);

    // "Name" <address> and the Reply-To address by the sender table.
    static std::string fromHeader(const std::string& senderAccount, bool doNotReply, const std::string& replyTo);
    static std::string replyToHeader(const std::string& supportEmail, const std::string& replyTo);
    // The value without CR, LF and NUL.
    static std::string headerSafe(const std::string& value);
    // The text as it stands in a header: plain ASCII as it is, else RFC 2047 encoded words.
    static std::string encodeHeaderText(const std::string& text);

    // Blocks until every mail sent so far has finished its exchange (not its completion).
    static void waitIdle();

    // ---- State of the last completed mail (UI thread)
    static inline bool mailSent = false;
    static inline bool mailFinished = true;
    static inline std::string lastErrorMessage;
    // Where a mail with follow-up 119 leaves a copy of its first attachment when it fails;
    // taken by each mail when it is sent.
    static inline std::string attachmentCopyPath;

    // ---- Filled by the main window
    static inline MailSettings settings;
    static inline Reports reports;
    static inline ui::Control* sendLogsButton = nullptr;
    static inline ui::Control* sendLogsLabel = nullptr;
    static inline ui::Control* remoteLogsButton = nullptr;
    static inline ui::Control* remoteLogsLabel = nullptr;
    static inline std::string sendLogsText = "Logfiles: Send us your logfile to allow us to analyse a problem";
    static inline std::string remoteLogsText = "Send logfiles";
    static inline std::string sendingText = "Send E-Mail";
};

// The crash reporter's sender: server, port and account come from the caller. It sends copies
// of the attachments made in a fresh temporary folder (deleted after the exchange) and shows a
// failure in the platform's message box.
class TICSEMailUtils {
public:
    static void sendEmail(const std::string& host, unsigned short port, const std::string& username,
                          const std::string& password, const std::string& receiver, const std::string& subject,
                          const std::string& body, const std::string& replyTo,
                          const std::vector<std::string>& attachments);

    // State of the last completed mail (UI thread).
    static inline bool mailSent = false;
    static inline bool mailFinished = true;
    static inline std::string lastErrorMessage;
    // Certificates to trust instead of the system's store (tests).
    static inline std::string caFile;
};
