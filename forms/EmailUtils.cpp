/*
 * Sends mail over SMTPS with libcurl on one background worker thread and reports the outcome back
 * on the UI thread. The public send methods build a MailJob with receiver, headers, body,
 * attachments, texts to show and a callback. start() copies the current mail settings into it and
 * disables the send buttons, and MailQueue sends the jobs one at a time in the order pushed.
 * perform() runs one exchange and follows the SMTP dialog through libcurl's debug output to find
 * which request failed. Then complete(), or a job's own completion, sets the static result fields,
 * shows info or questions, deletes attachments and calls back.
 */
#include "forms/EmailUtils.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/Codecs.h"
#include "core/MyLog.h"
#include "ui/App.h"
#include "ui/Control.h"

namespace fs = std::filesystem;

namespace {

// Request numbers used in the RequestDone log lines and failure texts; the current request is the
// last command seen going out.
constexpr int kRqConnect = 0;
constexpr int kRqMailFrom = 2;
constexpr int kRqRcptTo = 4;
constexpr int kRqData = 5;
constexpr int kRqQuit = 6;
constexpr int kRqEhlo = 10;
constexpr int kRqAuth = 11;

// sent is true only when a reply to DATA was counted and no reply was an error. startFailed marks
// ends outside the SMTP dialog: a missing attachment, no curl handle, or an exception.
struct MailResult {
    bool sent = false;
    bool startFailed = false;
    std::string lastErrorMessage;
    // The failure's log text ("Can`t send mail: RequestDone Rq=n Error=message").
    std::string failureText;
};

// One mail waiting in the queue, with everything its completion needs.
struct MailJob {
    std::string receiver;
    std::string subject;
    std::string body;
    std::vector<std::string> attachments;
    std::string senderAccount;
    std::string from;
    std::string replyTo;
    std::string okInfoText;
    std::string errorInfoText;
    // Above 0 the ok or error text goes to the question with this number instead of an info.
    int questionOkNr = 0;
    int questionErrorNr = 0;
    bool deleteAttachments = false;
    bool updateButtons = false;
    TEMailUtils::TMyCallbackMethod callback;
    std::string attachmentCopyPath;
    MailSettings settings;
    // Replaces the completion below when set.
    std::function<void(const MailJob&, const MailResult&)> completion;
};


// Runs fn at once when called on the UI thread; otherwise it hands fn to the app's synchronize.
void runOnUi(std::function<void()> fn) {
    ui::App& app = ui::App::instance();
    if (app.isUiThread())
        fn();
    else
        app.synchronize(std::move(fn));
}

// Enables or disables both log buttons and their labels together and sets the label texts; any
// null control is skipped.
void setControls(bool enabled, const std::string& sendLogsLabelText, const std::string& remoteLabelText) {
    auto apply = [enabled](ui::Control* button, ui::Control* label, const std::string& text) {
        if (button) button->enabled = enabled;
        if (label) {
            label->enabled = enabled;
            if (auto* t = dynamic_cast<ui::TextControl*>(label)) t->setText(text);
        }
    };
    apply(TEMailUtils::sendLogsButton, TEMailUtils::sendLogsLabel, sendLogsLabelText);
    apply(TEMailUtils::remoteLogsButton, TEMailUtils::remoteLogsLabel, remoteLabelText);
}

// Splits on '|' and keeps empty parts: "a||b" gives "a", "", "b", while an empty string gives no
// parts. An empty part then fails the attachment check in perform.
std::vector<std::string> splitBar(const std::string& text) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return parts;
}

// Builds the Date header in UTC with fixed English day and month names, so the locale has no
// effect: weekday, day, month, four-digit year, time and a +0000 offset.
std::string rfc2822Date() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}

// gethostname gets one byte less than the zero-filled buffer, so the last byte always ends the
// string. A failure, an empty name, or a name with nothing left after filtering all give
// "localhost".
std::string heloName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
    std::string s = name;
    // Only what a host name may hold.
    s.erase(std::remove_if(s.begin(), s.end(),
                           [](unsigned char c) { return !(std::isalnum(c) || c == '-' || c == '.'); }),
            s.end());
    return s.empty() ? "localhost" : s;
}

// Watches the exchange through libcurl's debug output: outgoing commands are matched to
// their verb (never logged: AUTH carries the credentials), every final reply becomes one
// "RequestDone" of the request it answers.
struct Exchange {
    int current = kRqConnect;
    bool dataAccepted = false;
    std::vector<SmtpRequestDone> done;
    std::string pendingIn;

    // The verb is everything before the first space or line end, in upper case, so "rcpt TO:<...>"
    // counts as RCPT.
    void outgoing(std::string_view line) {
        std::string verb;
        for (char c : line) {
            if (c == ' ' || c == '\r' || c == '\n') break;
            verb.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
        if (verb == "EHLO" || verb == "HELO")
            current = kRqEhlo;
        else if (verb == "AUTH")
            current = kRqAuth;
        else if (verb == "MAIL")
            current = kRqMailFrom;
        else if (verb == "RCPT")
            current = kRqRcptTo;
        else if (verb == "DATA")
            current = kRqData, dataAccepted = false;
        else if (verb == "QUIT")
            current = kRqQuit;
        // Anything else (the login's Base64 answers) belongs to the running request.
    }

    // A reply can arrive split across callbacks. pendingIn holds an unfinished line until its
    // newline arrives, and a trailing CR is stripped.
    void incoming(std::string_view text) {
        pendingIn.append(text);
        std::size_t end;
        while ((end = pendingIn.find('\n')) != std::string::npos) {
            std::string line = pendingIn.substr(0, end);
            pendingIn.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            reply(line);
        }
    }

    // Only lines that start with three digits count. Continuation lines such as "250-SIZE" are
    // skipped, so a multi-line reply is recorded once, at its last line.
    void reply(const std::string& line) {
        if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
            !std::isdigit(static_cast<unsigned char>(line[1])) || !std::isdigit(static_cast<unsigned char>(line[2])))
            return;
        if (line.size() > 3 && line[3] == '-') return;  // not the last line of the reply
        const int code = std::stoi(line.substr(0, 3));
        if (current == kRqAuth && code == 334) return;  // the login's prompts
        if (current == kRqData && code == 354 && !dataAccepted) {
            dataAccepted = true;  // the message follows; its end gets the reply that counts
            return;
        }
        // Codes of 400 and above keep their code as the error, and a success records 0, so the
        // first nonzero entry in done is the failure.
        SmtpRequestDone d{current, code >= 400 ? code : 0, line};
        mlog::info("RequestDone Rq=" + std::to_string(d.rq) + " Error=" + std::to_string(d.error));
        done.push_back(std::move(d));
    }
};

// Only the header kinds are used here, commands going out and replies coming in; every other kind
// of debug data is ignored.
int debugCallback(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* ex = static_cast<Exchange*>(user);
    if (type == CURLINFO_HEADER_OUT)
        ex->outgoing(std::string_view(data, size));
    else if (type == CURLINFO_HEADER_IN)
        ex->incoming(std::string_view(data, size));
    return 0;
}

struct BodySource {
    std::string pending;
};

// Read callback for the HTML part: it asks SslSmtpClientGetData for up to room bytes. chunk has
// one byte more because that function writes a terminating zero after the data. Returning 0 ends
// the part.
size_t readBody(char* buffer, size_t size, size_t nitems, void* user) {
    auto* source = static_cast<BodySource*>(user);
    const std::size_t room = size * nitems;
    if (room == 0) return 0;
    std::vector<char> chunk(room + 1);
    bool more = true;
    const int n = TEMailUtils::SslSmtpClientGetData(source->pending, chunk.data(), static_cast<int>(room), more);
    if (!more || n <= 0) return 0;
    std::memcpy(buffer, chunk.data(), static_cast<std::size_t>(n));
    return static_cast<std::size_t>(n);
}

// Runs one mail's exchange on the worker thread.
MailResult perform(const MailJob& job) {
    MailResult result;
    mlog::info("start sendMail (ICS)");
    // Every attachment must be a regular file before anything connects. The first missing one ends
    // the job as a failed start, and the message names only its file name.
    for (const std::string& path : job.attachments) {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            result.startFailed = true;
            result.lastErrorMessage = "Attachment not found: " + fs::path(path).filename().string();
            return result;
        }
    }
    Exchange ex;
    // Sets failureText and lastErrorMessage together; the message goes into both texts, and the
    // number is not used.
    auto fail = [&](int rq, int, const std::string& message) {
        result.failureText = std::string("Can`t send mail: RequestDone Rq=") + std::to_string(rq) + " Error=" + message;
        mlog::info(result.failureText);
        result.lastErrorMessage = message;
    };
    // Without a host no curl handle is made: the failure is logged as a malformed URL on request
    // 0. startFailed stays false, so complete shows the normal error texts.
    if (job.settings.host.empty()) {
        mlog::info("RequestDone Rq=0 Error=" + std::to_string(CURLE_URL_MALFORMAT));
        fail(kRqConnect, CURLE_URL_MALFORMAT, "No mail server set");
        return result;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.startFailed = true;
        result.lastErrorMessage = "Cannot create the mail client";
        return result;
    }
    // smtps means TLS from the first byte; libcurl takes the host name after the slash as the EHLO
    // name.
    const std::string url = "smtps://" + job.settings.host + ":" + std::to_string(job.settings.port) + "/" + heloName();
    // Envelope addresses pass through headerSafe, so no CR or LF reaches the SMTP commands.
    const std::string mailFrom = "<" + TEMailUtils::headerSafe(job.senderAccount) + ">";
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + TEMailUtils::headerSafe(job.receiver) + ">").c_str());
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("Date: " + rfc2822Date()).c_str());
    headers = curl_slist_append(headers, ("From: " + job.from).c_str());
    headers = curl_slist_append(headers, ("To: " + TEMailUtils::headerSafe(job.receiver)).c_str());
    headers = curl_slist_append(headers, ("Reply-To: " + job.replyTo).c_str());
    headers = curl_slist_append(headers, ("Subject: " + TEMailUtils::encodeHeaderText(job.subject)).c_str());

    // body holds its own copy of the text, and readBody takes it from the front. body, ex,
    // errorBuffer and both lists must live until curl_easy_perform returns.
    BodySource body{job.body};
    curl_mime* mime = curl_mime_init(curl);
    curl_mimepart* text = curl_mime_addpart(mime);
    // The size given is the whole body length, which is exactly what readBody hands out before it
    // returns 0.
    curl_mime_data_cb(text, static_cast<curl_off_t>(job.body.size()), readBody, nullptr, nullptr, &body);
    curl_mime_type(text, "text/html; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    // Each attachment becomes a base64 part that libcurl reads from its path during the transfer.
    for (const std::string& path : job.attachments) {
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_filedata(part, path.c_str());
        curl_mime_type(part, "application/octet-stream");
        curl_mime_encoder(part, "base64");
    }

    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtps");
    // TLS is required, and both the peer certificate and the host name are checked; an optional CA
    // file replaces the default store.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!job.settings.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, job.settings.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_USERNAME, job.senderAccount.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, job.settings.password.c_str());
    // Logs in with AUTH LOGIN, using the sender account as the user and the configured password.
    curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    // For SMTP, libcurl takes the mail's header lines from this same option.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    // No signals are used, because the handle runs on the worker thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The connection ends with the transfer, so QUIT and its reply pass the debug output too.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    // 30 s to connect, and 5 min for the whole exchange.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 300000L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // libcurl calls the debug function only in verbose mode; without this line Exchange would see
    // nothing.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, debugCallback);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &ex);

    const CURLcode code = curl_easy_perform(curl);
    // A server error reply takes priority over curl's result code, because it names the request
    // that failed.
    const auto firstError = std::find_if(ex.done.begin(), ex.done.end(), [](const auto& d) { return d.error != 0; });
    if (firstError != ex.done.end()) {
        fail(firstError->rq, firstError->error, firstError->message);
    } else if (code != CURLE_OK) {
        // No reply carried the failure: the connection, the certificate or the transfer.
        const std::string message = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
        mlog::info("RequestDone Rq=" + std::to_string(ex.current) + " Error=" + std::to_string(code));
        fail(ex.current, code, message);
    } else {
        // Success needs a counted DATA entry, which reply() makes only after the 354 and the final
        // reply to the message.
        result.sent = std::any_of(ex.done.begin(), ex.done.end(), [](const auto& d) { return d.rq == kRqData; });
    }
    // Closing the connection sends QUIT; a QUIT error changes nothing of the outcome.
    curl_easy_cleanup(curl);
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    curl_slist_free_all(recipients);
    return result;
}

void deleteFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        std::error_code ec;
        fs::remove(path, ec);  // a file that cannot be deleted stays
    }
}

// Completion of one mail on the UI thread.
void complete(const MailJob& job, const MailResult& result) {
    // The static fields are set first, so any question, info or callback below already sees the
    // outcome.
    TEMailUtils::mailSent = result.sent;
    TEMailUtils::lastErrorMessage = result.lastErrorMessage;
    TEMailUtils::mailFinished = true;
    const auto& reports = TEMailUtils::reports;
    // A failed start is logged as an error; any other end is logged as an exchange that quit.
    if (result.startFailed) {
        mlog::error("Can\u00b4t send email: " + job.receiver + "/" + result.lastErrorMessage);
    } else {
        mlog::info("Quit SMTP");
    }
    // The ok text is shown only when one was given: as that question when its number is above 0,
    // otherwise as an info.
    if (result.sent) {
        if (!job.okInfoText.empty()) {
            if (job.questionOkNr > 0) {
                if (reports.showQuestion) reports.showQuestion(job.okInfoText, job.questionOkNr);
            } else if (reports.showInfo) {
                reports.showInfo(job.okInfoText, 3);
            }
        }
    } else if (!job.errorInfoText.empty()) {
        // The error text is followed by a blank line and then the last error message.
        const std::string text = job.errorInfoText + "||" + result.lastErrorMessage;
        if (job.questionErrorNr > 0) {
            // For question number 119, when there is an attachment and a copy path, the first
            // attachment is copied there before the question is shown; the folder is created and
            // an older file overwritten.
            if (job.questionErrorNr == 119 && !job.attachments.empty() && !job.attachmentCopyPath.empty()) {
                std::error_code ec;
                fs::create_directories(fs::path(job.attachmentCopyPath).parent_path(), ec);
                fs::copy_file(job.attachments.front(), job.attachmentCopyPath, fs::copy_options::overwrite_existing,
                              ec);
                if (ec) {
                    // The remaining steps of this mail are skipped.
                    mlog::error("Can\u00b4t copy attachment: " + ec.message());
                    return;
                }
            }
            if (reports.showQuestion) reports.showQuestion(text, job.questionErrorNr);
        } else if (reports.showInfo) {
            reports.showInfo(text, 3);
        }
    }
    // Also after a failed start: the buttons come back and the caller hears of the end once.
    if (job.updateButtons)
        setControls(true, TEMailUtils::sendLogsText, TEMailUtils::remoteLogsText);
    // Deleting comes after the copy above, which reads the first attachment.
    if (job.deleteAttachments) deleteFiles(job.attachments);
    if (job.callback) job.callback();
}

// The queue of mails and the one worker thread that sends them in order.
class MailQueue {
public:
    // Sets stopping_ under the lock, wakes the worker and joins it. run() returns only on an empty
    // queue, so every job already queued is still sent first.
    ~MailQueue() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

    // busy_ counts jobs pushed but not yet finished, so waitIdle also waits for the one being
    // sent. The worker thread starts on the first push and is reused afterwards.
    void push(MailJob job) {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ++busy_;
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
        wake_.notify_all();
    }

    // Blocks until every pushed job has been performed and its completion queued for the UI
    // thread; that completion may not have run yet.
    void waitIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return busy_ == 0; });
    }

private:
    // Each job is taken out under the lock and sent outside it, so push can add jobs while a mail
    // is being sent.
    void run() {
        while (true) {
            MailJob job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            MailResult result;
            // An exception from perform becomes a failed start carrying its message, so the job
            // still gets its completion.
            try {
                result = perform(job);
            } catch (const std::exception& e) {
                result.startFailed = true;
                result.lastErrorMessage = e.what();
            }
            // Job and result move into a shared pair so the queued lambda can be copied. On the UI
            // thread a job's own completion runs in place of complete().
            auto shared = std::make_shared<std::pair<MailJob, MailResult>>(std::move(job), std::move(result));
            ui::App::instance().queue([shared] {
                if (shared->first.completion)
                    shared->first.completion(shared->first, shared->second);
                else
                    complete(shared->first, shared->second);
            });
            {
                // busy_ drops only after the completion is queued.
                std::lock_guard lock(mutex_);
                --busy_;
            }
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<MailJob> jobs_;
    int busy_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

// One queue for the whole process, built on first use.
MailQueue& mailQueue() {
    static MailQueue queue;
    return queue;
}

void start(MailJob job) {
    static std::once_flag initialised;
    // curl_global_init runs once, on the thread that queues the first mail through start().
    std::call_once(initialised, [] {
        mlog::info("Init SSL-SMTP-Client");
        curl_global_init(CURL_GLOBAL_DEFAULT);
        mlog::info("Init SSL-Context");
        mlog::info("Inited SSL-SMTP");
    });
    // The result fields are reset when a job is queued, not when it is sent, so a second mail
    // queued behind a first resets them again.
    TEMailUtils::mailFinished = false;
    TEMailUtils::mailSent = false;
    // Settings and copy path are taken now, so later changes do not affect mails already queued.
    job.settings = TEMailUtils::settings;
    job.attachmentCopyPath = TEMailUtils::attachmentCopyPath;
    // The buttons go off at once on the UI thread and come back in complete().
    if (job.updateButtons) runOnUi([] { setControls(false, TEMailUtils::sendingText, TEMailUtils::sendingText); });
    mailQueue().push(std::move(job));
}

// A string is taken as it is and an integer as its decimal text, so MailPort may be 465 or "465".
// Any other type, or a missing key, keeps the fallback.
std::string readText(const nlohmann::json& doc, const char* key, const std::string& fallback) {
    const auto it = doc.find(key);
    if (it == doc.end()) return fallback;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return fallback;
}

}  // namespace

// The override file is read after the defaults: each key it holds replaces the earlier value, and
// missing keys keep it. A missing or empty file name is skipped. A file that cannot be opened or
// parsed is logged, and the values from before it stay.
MailSettings MailSettings::load(const std::string& defaultsFile, const std::string& overrideFile) {
    MailSettings s;
    for (const std::string& file : {defaultsFile, overrideFile}) {
        std::error_code ec;
        if (file.empty() || !fs::exists(file, ec)) continue;
        try {
            std::ifstream in(file);
            if (!in) throw std::runtime_error("cannot open the file");
            const nlohmann::json doc = nlohmann::json::parse(in);
            s.host = readText(doc, "MailHost", s.host);
            const std::string port = readText(doc, "MailPort", std::to_string(s.port));
            try {
                const int p = std::stoi(port);
                // A port outside 1..65535 is ignored without a message; text that is not a number
                // is logged.
                if (p > 0 && p < 65536) s.port = p;
            } catch (const std::exception&) {
                mlog::error("Mail settings " + file + ": MailPort is no port");
            }
            s.logSender = readText(doc, "MailLogSender", s.logSender);
            s.inviteSender = readText(doc, "MailInviteSender", s.inviteSender);
            s.password = readText(doc, "MailPassword", s.password);
            s.supportEmail = readText(doc, "SupportEmail", s.supportEmail);
            s.caFile = readText(doc, "MailCaFile", s.caFile);
        } catch (const std::exception& e) {
            mlog::error("Mail settings " + file + ": " + e.what());
        }
    }
    return s;
}

// Drops CR, LF and NUL, so a value cannot end its header line or SMTP command early.
std::string TEMailUtils::headerSafe(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value)
        if (c != '\r' && c != '\n' && c != '\0') out.push_back(c);
    return out;
}

// Printable ASCII passes unchanged; anything else turns the whole text into RFC 2047 Base64
// encoded words.
std::string TEMailUtils::encodeHeaderText(const std::string& text) {
    const std::string safe = headerSafe(text);
    if (std::all_of(safe.begin(), safe.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7f; })) return safe;
    // Encoded words of at most 45 bytes each, cut between characters.
    std::string out;
    std::size_t pos = 0;
    while (pos < safe.size()) {
        // Steps back while the byte at end is a UTF-8 continuation byte, so no character is split.
        // If byte 45 continues a two-byte character, the word takes bytes 0 to 43 and the next
        // word starts at 44.
        std::size_t end = std::min(safe.size(), pos + 45);
        while (end < safe.size() && end > pos && (static_cast<unsigned char>(safe[end]) & 0xC0) == 0x80) --end;
        if (!out.empty()) out += ' ';
        out += "=?UTF-8?B?" + core::base64Encode(std::string_view(safe).substr(pos, end - pos)) + "?=";
        pos = end;
    }
    return out;
}

// The display name marks a no-reply mail only when doNotReply is set and no Reply-To was given.
std::string TEMailUtils::fromHeader(const std::string& senderAccount, bool doNotReply, const std::string& replyTo) {
    const std::string name = replyTo.empty() && doNotReply ? "doNotReply-Pedalzon" : "Pedalzon";
    return "\"" + name + "\" <" + headerSafe(senderAccount) + ">";
}

// An explicit replyTo wins; otherwise replies go to the support address.
std::string TEMailUtils::replyToHeader(const std::string& supportEmail, const std::string& replyTo) {
    return headerSafe(replyTo.empty() ? supportEmail : replyTo);
}

// Moves up to maxLen bytes from the front of pendingBody into buffer and writes a zero after them,
// so buffer needs maxLen + 1 bytes. more turns false only when nothing is left or maxLen is not
// positive; the call that empties the body still returns its bytes.
int TEMailUtils::SslSmtpClientGetData(std::string& pendingBody, char* buffer, int maxLen, bool& more) {
    if (pendingBody.empty() || maxLen <= 0) {
        more = false;
        return 0;
    }
    const std::size_t n = std::min(pendingBody.size(), static_cast<std::size_t>(maxLen));
    std::memcpy(buffer, pendingBody.data(), n);
    buffer[n] = '\0';
    pendingBody.erase(0, n);
    return static_cast<int>(n);
}

// Log mail: sent from the log sender, with attachments given as one '|'-separated string, and the
// buttons always updated.
void TEMailUtils::sendEmail(const std::string& receiver, const std::string& subject, const std::string& body,
                            const std::string& attachment, bool doNotReply, bool deleteAttachmentFile,
                            const std::string& okInfoText, const std::string& errorInfoText, int questionOkNr,
                            int questionErrorNr, const std::string& replyTo) {
    MailJob job;
    job.receiver = receiver;
    job.subject = subject;
    job.body = body;
    job.attachments = splitBar(attachment);
    job.senderAccount = settings.logSender;
    job.from = fromHeader(settings.logSender, doNotReply, replyTo);
    job.replyTo = replyToHeader(settings.supportEmail, replyTo);
    job.okInfoText = okInfoText;
    job.errorInfoText = errorInfoText;
    job.questionOkNr = questionOkNr;
    job.questionErrorNr = questionErrorNr;
    job.deleteAttachments = deleteAttachmentFile;
    job.updateButtons = true;
    start(std::move(job));
}

// Same as sendEmail, but sent from the invite sender, with a callback and a choice about the
// buttons.
void TEMailUtils::sendHTMLEmailWithCallback(const std::string& receiver, const std::string& subject,
                                            const std::string& body, const std::string& attachment, bool doNotReply,
                                            bool deleteAttachmentFile, const std::string& replyTo,
                                            const std::string& okInfoText, const std::string& errorInfoText,
                                            int questionOkNr, int questionErrorNr, TMyCallbackMethod callbackMethod,
                                            bool updateButtons) {
    MailJob job;
    job.receiver = receiver;
    job.subject = subject;
    std::string lines = body;
    // Every bar in the body becomes a CRLF line break, so "a|b" becomes "a\r\nb".
    std::size_t bar;
    while ((bar = lines.find('|')) != std::string::npos) lines.replace(bar, 1, "\r\n");
    job.body = lines;
    job.attachments = splitBar(attachment);
    job.senderAccount = settings.inviteSender;
    job.from = fromHeader(settings.inviteSender, doNotReply, replyTo);
    job.replyTo = replyToHeader(settings.supportEmail, replyTo);
    job.okInfoText = okInfoText;
    job.errorInfoText = errorInfoText;
    job.questionOkNr = questionOkNr;
    job.questionErrorNr = questionErrorNr;
    job.deleteAttachments = deleteAttachmentFile;
    job.updateButtons = updateButtons;
    job.callback = std::move(callbackMethod);
    start(std::move(job));
}

// No info texts and no button update: only the callback reports the end. The From name never marks
// a no-reply mail here.
void TEMailUtils::sendMail(const std::string& receiver, const std::string& subject, const std::string& htmlBody,
                           const std::vector<std::string>& attachments, bool inviteSender, const std::string& replyTo,
                           TMyCallbackMethod callback) {
    MailJob job;
    job.receiver = receiver;
    job.subject = subject;
    job.body = htmlBody;
    job.attachments = attachments;
    job.senderAccount = inviteSender ? settings.inviteSender : settings.logSender;
    job.from = fromHeader(job.senderAccount, false, replyTo);
    job.replyTo = replyToHeader(settings.supportEmail, replyTo);
    job.callback = std::move(callback);
    start(std::move(job));
}

void TEMailUtils::waitIdle() { mailQueue().waitIdle(); }

// Sends with explicit server data instead of MailSettings, through the same queue but with a
// completion of its own. Attachments are first copied into a fresh temporary folder; the copies
// are sent and then deleted together with the folder.
void TICSEMailUtils::sendEmail(const std::string& host, unsigned short port, const std::string& username,
                               const std::string& password, const std::string& receiver, const std::string& subject,
                               const std::string& body, const std::string& replyTo,
                               const std::vector<std::string>& attachments) {
    mailFinished = false;
    auto showDialog = [](const std::string& text) {
        if (ui::App::instance().hooks.messageBox) ui::App::instance().hooks.messageBox(text, "Pedalzon");
    };
    MailJob job;
    job.receiver = receiver;
    job.subject = subject;
    job.body = body;
    job.senderAccount = username;
    job.from = TEMailUtils::headerSafe(receiver);
    job.replyTo = TEMailUtils::headerSafe(replyTo);
    job.settings.host = host;
    job.settings.port = port;
    job.settings.password = password;
    job.settings.caFile = caFile;
    // Copies in a folder of their own, under their own names.
    std::string folder;
    if (!attachments.empty()) {
        std::string pattern = (fs::temp_directory_path() / "pedalzon-mail-XXXXXX").string();
        // mkdtemp replaces XXXXXX with a unique name and creates the folder. If it fails, folder
        // stays empty and every attachment is skipped with a logged error.
        if (::mkdtemp(pattern.data())) folder = pattern;
    }
    for (const std::string& path : attachments) {
        std::error_code ec;
        const fs::path copy = fs::path(folder) / fs::path(path).filename();
        // An attachment that cannot be copied is left out of the mail, and the mail is still sent.
        if (folder.empty() || !fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ec)) {
            const std::string message = "Can\u00b4t copy attachment: " + (ec ? ec.message() : std::string("no folder"));
            mlog::error(message);
            continue;
        }
        job.attachments.push_back(copy.string());
    }
    // folder and showDialog are captured by value because the completion runs later, on the UI
    // thread.
    job.completion = [folder, showDialog](const MailJob& done, const MailResult& result) {
        TICSEMailUtils::mailSent = result.sent;
        TICSEMailUtils::lastErrorMessage = result.lastErrorMessage;
        TICSEMailUtils::mailFinished = true;
        if (result.startFailed) {
            const std::string text = "Can\u00b4t send email: " + done.receiver + "/" + result.lastErrorMessage;
            mlog::error(text);
            showDialog(text);
            return;  // the copies stay
        }
        // A failure is shown in a dialog only when perform recorded a failure text for it.
        if (!result.sent && !result.failureText.empty()) showDialog(result.failureText);
        mlog::info("Quit SMTP");
        // Deletes the copies first and then the folder; fs::remove removes only an empty folder,
        // so a copy that could not be deleted keeps the folder.
        deleteFiles(done.attachments);
        std::error_code ec;
        if (!folder.empty()) fs::remove(folder, ec);
    };
    mlog::info("Init SSL-SMTP-Client");
    // Pushed without start(): no settings are copied, no buttons change and the static fields of
    // TEMailUtils are left alone.
    mailQueue().push(std::move(job));
}
