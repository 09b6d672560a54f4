/*
 * Runs the group-session invite panel. checkInput validates the sender, the receivers and the
 * text, and splits lines that hold several addresses. buildInfoText turns the memo into an HTML
 * mail body with links. btInviteClick formats the date and time, then uploads the workout under a
 * temporary admin key with prefixed comments. processInvitationMails sends one mail per receiver
 * in turn: each send's callback re-enters processNextMailReceiver, which counts the previous
 * result and starts the next send, and processResult reports the totals. dateText, timeText,
 * infoText, index and the receiver lists carry state between these steps.
 */
#include "forms/Invite.h"

#include <algorithm>
#include <cctype>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsIds.h"
#include "core/Utf16.h"
#include "forms/EmailUtils.h"
#include "model/Exercises.h"
#include "ui/App.h"
#include "ui/FormLoader.h"

namespace {

constexpr ui::Color kErrorColor = 0xFFA95DE4;

// Every byte at or below space counts as whitespace at either end. Bytes of 0x80 and above are
// kept.
std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// Replaces the first occurrence only; false when there is none.
bool replaceFirst(std::string& text, const std::string& from, const std::string& to) {
    // An empty search text would match at position 0, so it is refused instead.
    if (from.empty()) return false;
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

// Letters, digits and the listed signs count as part of an address. A full stop does not;
// findAddress handles it separately.
bool urlChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || std::string_view("/-_~%?#=&+:@").find(c) != std::string_view::npos;
}

// The first place where the address stands as a whole (not the start of a longer address,
// as the site's address is of its English pages); npos when none.
std::size_t findAddress(const std::string& text, const std::string& address) {
    if (address.empty()) return std::string::npos;
    // Each new search starts one past the last hit, so overlapping occurrences are tried too.
    for (std::size_t at = text.find(address); at != std::string::npos; at = text.find(address, at + 1)) {
        const std::size_t end = at + address.size();
        // Example with address "site.com": in "site.com/en" the '/' continues the address and the
        // hit is rejected. In "site.com." at the end of a sentence it is accepted. In
        // "site.com.au" the dot is followed by 'a', so it is skipped.
        if (end >= text.size() || !urlChar(text[end])) {
            // A full stop ends the address unless more of an address follows it.
            if (end < text.size() && text[end] == '.' && end + 1 < text.size() && urlChar(text[end + 1])) continue;
            return at;
        }
    }
    return std::string::npos;
}

std::string link(const std::string& address, const std::string& label) {
    return "<a href=\"" + address + "\">" + label + "</a>";
}

void setFontColor(ui::TextControl* c, ui::Color color, bool bold) {
    if (!c) return;
    // Clearing these styled flags lets the explicit color and bold take effect instead of the
    // style's values.
    c->styledSettings &= ~(ui::StyledFontColor | ui::StyledStyle);
    c->textSettings.fontColor = color;
    c->textSettings.font.bold = bold;
    c->repaint();
}

}  // namespace

// Converts to UTF-16 and joins surrogate pairs, so each non-ASCII character becomes one decimal
// numeric reference. Example: "é" gives "&#233;". A lone surrogate is emitted as its own unit
// value.
std::string inviteHtmlEscape(const std::string& text) {
    std::string out;
    const std::u16string units = core::toUtf16(text);
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // A high unit D800 to DBFF followed by a low unit DC00 to E000 is one code point. Example:
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default:
                // Every code point from 128 up becomes a numeric reference. Other ASCII, apart
                // from the four special signs, is copied as is.
                if (c >= 128)
                    out += "&#" + std::to_string(static_cast<std::uint32_t>(c)) + ";";
                else
                    out += static_cast<char>(c);
        }
    }
    return out;
}

// Looks up each control by name and leaves missing ones null. FormCreate then styles and wires the
// ones that exist.
TFInvite::TFInvite(const std::string& formFile) : ui::Form("TFInvite") {
    ui::FormLoader::loadInto(*this, formFile);
    pInvite = findChild("pInvite");
    lInviteInfo = findChildAs<ui::TextControl>("lInviteInfo");
    lInviteGroupSessionDateTime = findChildAs<ui::TextControl>("lInviteGroupSessionDateTime");
    eInviteGroupSessionDateTime = findChildAs<ui::DateEdit>("eInviteGroupSessionDateTime");
    cbInviteWithVideoChat = findChildAs<ui::CheckBox>("cbInviteWithVideoChat");
    lInviteSender = findChildAs<ui::TextControl>("lInviteSender");
    eInviteSender = findChildAs<ui::Edit>("eInviteSender");
    lInviteReceiver = findChildAs<ui::TextControl>("lInviteReceiver");
    mInviteReceiver = findChildAs<ui::Memo>("mInviteReceiver");
    lInviteText = findChildAs<ui::TextControl>("lInviteText");
    mInviteText = findChildAs<ui::Memo>("mInviteText");
    btInvite = findChildAs<ui::Button>("btInvite");
    btInviteCancel = findChildAs<ui::Button>("btInviteCancel");
    FormCreate();
}

void TFInvite::FormCreate() {
    if (eInviteGroupSessionDateTime) {
        eInviteGroupSessionDateTime->format = "DD.MM.YYYY hh:mm";
        eInviteGroupSessionDateTime->textSettings.font.size = 16;
        // Clearing StyledSize keeps the style from overriding the font size of 16.
        eInviteGroupSessionDateTime->styledSettings &= ~(ui::StyledSize);
    }
    const auto hover = [](ui::Button* b, const std::string& style) {
        if (!b) return;
        b->setStyleLookup(style);
        // The closures capture the style by value, so each button switches between its own style
        // and style + "_Hover".
        b->onMouseEnter = [style](ui::Control* s) { s->setStyleLookup(style + "_Hover"); };
        b->onMouseLeave = [style](ui::Control* s) { s->setStyleLookup(style); };
    };
    hover(btInvite, "ButtonCStyle_Pink");
    hover(btInviteCancel, "ButtonCStyle_Grey");
    if (btInvite) btInvite->onClick = [this](ui::Control* s) { btInviteClick(s); };
    if (btInviteCancel) btInviteCancel->onClick = [this](ui::Control* s) { btInviteCancelClick(s); };
}

void TFInvite::translate() {
    const auto set = [](ui::TextControl* c, const std::string& text) {
        if (c) c->setText(text);
    };
    set(lInviteGroupSessionDateTime, translation::get(1384, "Date/Time"));
    set(lInviteSender, translation::get(1315, "Your name/eMail-address"));
    set(lInviteReceiver, translation::get(1316, "The eMail-addresses of your friends"));
    set(lInviteText, translation::get(1317, "more infos"));
    set(btInvite, translation::get(1318, "Invite friends"));
    set(btInviteCancel, translation::get(1002, "Cancel"));
}

void TFInvite::myResizeTab(float tabWidth, float tabHeight, float posX, float posY) {
    if (!pInvite) return;
    pInvite->setBounds(posX, posY, tabWidth, tabHeight);
    const float w = pInvite->width, h = pInvite->height;
    // The steps run in order because the memo's height uses the Cancel button's height, and the
    // buttons' y depends on the memo's final height.
    if (lInviteInfo) lInviteInfo->setSize(w - 2 * lInviteInfo->x, lInviteInfo->height);
    for (ui::Control* c : {static_cast<ui::Control*>(eInviteSender), static_cast<ui::Control*>(mInviteReceiver),
                           static_cast<ui::Control*>(mInviteText)})
        if (c) c->setSize(w - c->x - 5, c->height);
    if (btInviteCancel) btInviteCancel->x = w - 5 - btInviteCancel->width;
    // The memo ends 10 plus the button height above the panel's bottom. The buttons then sit 5
    // below the memo, which leaves 5 at the bottom.
    if (mInviteText && btInviteCancel) mInviteText->setSize(mInviteText->width, h - mInviteText->y - btInviteCancel->height - 10);
    if (btInvite && mInviteText) btInvite->y = mInviteText->y + mInviteText->height + 5;
    if (btInviteCancel && btInvite) btInviteCancel->y = btInvite->y;
}

void TFInvite::enableButtons(bool on) {
    if (btInvite) btInvite->enabled = on;
    if (btInviteCancel) btInviteCancel->enabled = on;
}

void TFInvite::setInfo(const std::string& text) {
    if (lInviteInfo) lInviteInfo->setText(text);
}

std::string TFInvite::checkInput() {
    std::string message;
    const std::string sender = eInviteSender ? trim(eInviteSender->text) : std::string();
    std::vector<std::string> none;
    // When the memo is missing, receivers binds to an empty local vector so the loops below still
    // run.
    std::vector<std::string>& receivers = mInviteReceiver ? mInviteReceiver->lines : none;
    const std::string text = mInviteText ? trim(mInviteText->text()) : std::string();
    bool anyReceiver = false;
    for (const std::string& r : receivers) anyReceiver = anyReceiver || !trim(r).empty();
    // Only the first missing field is reported, and an invalid address found later overwrites that
    // message.
    if (sender.empty())
        message = translation::get(3034, "You have to fill in your name/eMail-Address");
    else if (!anyReceiver)
        message = translation::get(3035, "You have to fill minimum one receiver eMail-Address(es)");
    else if (text.empty())
        message = translation::get(3036, "You have to fill an info for your friend");
    // Several addresses on a line: the first stays, the rest goes to a new last line.
    const std::size_t existing = receivers.size();
    for (std::size_t i = 0; i < existing; ++i) {
        const std::string line = trim(receivers[i]);
        if (line.empty()) continue;
        // The first separator kind present wins, not the earliest position: ';' before ',' before
        // space.
        std::size_t cut = line.find(';');
        if (cut == std::string::npos) cut = line.find(',');
        if (cut == std::string::npos) cut = line.find(' ');
        if (cut == std::string::npos) continue;
        receivers[i] = trim(line.substr(0, cut));
        receivers.push_back(trim(line.substr(cut + 1)));
    }
    for (const std::string& r : receivers) {
        const std::string line = trim(r);
        // Each invalid line replaces the message, so the last invalid address is the one reported.
        if (!line.empty() && !TStringUtils::isValidEmailAddress(line))
            message = line + " " + translation::get(3037, "is not a valid eMail-address");
    }
    if (mInviteReceiver) mInviteReceiver->repaint();
    return message;
}

std::string TFInvite::buildInfoText(const std::string& lang, const std::string& date, const std::string& time,
                                    bool withVideoChat) const {
    std::string body;
    if (mInviteText)
        for (const std::string& line : mInviteText->lines) body += inviteHtmlEscape(line) + "<br>";
    // Without mainForm every address is empty, and findAddress and link get empty strings.
    const auto url = [this](const char* use) { return mainForm ? mainForm->url(use) : std::string(); };
    const std::string productPageEn = url("inviteProductPageEn");
    // The site's addresses get their demo videos.
    if (const std::string de = url("website"); !de.empty()) {
        // The German site address keeps its place and gets a demo-video link after it. The English
        // address is replaced by the product page plus a video link.
        if (const std::size_t at = findAddress(body, de); at != std::string::npos)
            body.insert(at + de.size(), " (" + link(url("inviteDemoVideoDe"), "Demo-Video") + ")");
    }
    if (const std::string en = url("websiteEn"); !en.empty()) {
        if (const std::size_t at = findAddress(body, en); at != std::string::npos)
            body.replace(at, en.size(),
                         productPageEn + " (" + link(url("inviteDemoVideoEn"), "watch the video") + ")");
    }
    // Each placeholder is replaced once, at its first occurrence only.
    replaceFirst(body, "[DATE]", date);
    replaceFirst(body, "[TIME]", time);
    for (const char* test : {"Do-It-Your-Self-Performance-Test (FTP-Test)", "Do-It-Your-Self-Leistungstest (FTP-Test)"})
        replaceFirst(body, test, std::string("<i>") + test + "</i>");
    // The match is case-sensitive: German text links the first "Code", any other language the
    // first "code".
    if (lang == "DE")
        replaceFirst(body, "Code", link(url("inviteCodePictureDe"), "Code"));
    else
        replaceFirst(body, "code", link(url("inviteCodePictureEn"), "Code"));
    body += "<br><br>" + translation::get(1320, "You can download your Pedalzon-version here") + ":<br>";
    const bool de = lang == "DE";
    const std::pair<const char*, std::string> stores[] = {
        {"Microsoft-Store (Windows)", url(de ? "storeMicrosoftDe" : "storeMicrosoftEn")},
        {"Apple App-Store (iOS/iPad)", url(de ? "storeAppleIosDe" : "storeAppleIosEn")},
        {"Apple App-Store (MacOS)", url(de ? "storeAppleMacDe" : "storeAppleMacEn")},
        {"Google Play-Store (Android)", url("storeGooglePlay")},
        {"Amazon App-Store (Amazon Fire-Tablets)", url("storeAmazon")},
    };
    for (const auto& [label, address] : stores) body += link(address, label) + "<br>";
    body += "<br>";
    body += de ? link(url("tutorialGroupSessionsDe"), "Tutorial Gruppen-Einheiten") + "<br>"
               : link(url("tutorialGroupSessionsEn"), "Tutorial Group-Sessions") + "<br>";
    // The audio setup link is added only when the invite is without video chat.
    if (!withVideoChat)
        body += de ? link(url("videoConferenceAudioDe"),
                          "Video-Konferenz-Audio-Konfiguration (wenn die Pedalzon-Musik stummgeschaltet ist)") +
                         "<br>"
                   : link(url("videoConferenceAudioEn"), "Video-Conference-Audio-Setup (if Pedalzon-Music is muted)") +
                         "<br>";
    const std::string media = url("advertisingMedia");
    // The product line is appended when the advertising address is empty or does not appear in the
    // body.
    if (media.empty() || body.find(media) == std::string::npos)
        body += "<br>" + translation::get(1547, productPageEn + " (" + link(url("inviteDemoVideoEn"), "watch the video") + ")");
    return body;
}

std::string TFInvite::groupSessionPrefix(const std::string& sender) const {
    // Uses dateText and timeText, so it must run after btInviteClick has formatted them.
    return translation::get(1386, "Group-Session with") + " " + sender + " " + translation::get(1387, "at") + " " +
           dateText + " " + translation::get(1388, "at") + " " + timeText;
}

void TFInvite::prefixComments(const std::string& prefix) {
    TExercise* workout = mainForm ? mainForm->exercise() : nullptr;
    auto* comment = mainForm ? dynamic_cast<ui::TextControl*>(mainForm->mainControl("eEditorComment")) : nullptr;
    // A workout code starting with q or Q is treated as already prefixed. cutOld drops everything
    // up to the first ": ", so repeated invites do not stack prefixes.
    const bool groupCode = workout && !workout->code.empty() && (workout->code[0] == 'q' || workout->code[0] == 'Q');
    const auto cutOld = [](std::string& text) {
        if (const std::size_t at = text.find(": "); at != std::string::npos) text.erase(0, at + 2);
    };
    // An empty comment becomes the prefix alone, with no trailing ": ".
    const auto withPrefix = [&prefix](const std::string& text) { return text.empty() ? prefix : prefix + ": " + text; };
    if (comment) {
        std::string text = comment->text;
        if (groupCode) cutOld(text);
        comment->setText(withPrefix(text));
    }
    if (workout)
        for (TTranslationEntry* entry : workout->commentTrans) {
            if (groupCode) cutOld(entry->translation);
            entry->translation = withPrefix(entry->translation);
        }
}

void TFInvite::btInviteClick(ui::Control*) {
    enableButtons(false);
    if (mainForm) mainForm->showHourglass();
    setInfo(translation::get(1403, "Please wait until the mail(s) was sended..."));
    if (lInviteInfo) {
        // Resets the styling that displayGroupSessionError may have set on the info label.
        lInviteInfo->styledSettings = ui::kAllStyled;
        lInviteInfo->textSettings.font.bold = false;
    }
    const std::string mailLanguage = mainForm ? mainForm->language() : std::string("EN");
    TFormatSettings fs = core::userFormatSettings();
    TStringUtils::setShortNames(fs, mailLanguage);
    fs.dateSeparator = " ";
    fs.timeSeparator = ":";
    // Without the date control the time used is 0.
    const TDateTime when = eInviteGroupSessionDateTime ? eInviteGroupSessionDateTime->date() : 0;
    dateText = core::formatDateTime("ddd, DD mmm YYYY", when, fs);
    timeText = core::formatDateTime("hh:mm", when, fs);

    const std::string message = checkInput();
    // On invalid input the message is shown, the hourglass hidden and the buttons enabled again.
    // Otherwise the buttons stay disabled until processResult or displayGroupSessionError.
    if (!message.empty()) {
        if (mainForm) {
            mainForm->showInfo(message, true);
            mainForm->hideHourglass();
        }
        enableButtons(true);
        return;
    }
    infoText.clear();
    language = mailLanguage;
    infoText = buildInfoText(language, dateText, timeText, cbInviteWithVideoChat && cbInviteWithVideoChat->isChecked());

    if (!mainForm || !eInviteSender) return;
    std::string& adminKey = mainForm->adminKey();
    // The admin key is "GROUP_SESSION" only around the upload and is restored right after it.
    const std::string keptAdminKey = adminKey;
    adminKey = "GROUP_SESSION";
    if (auto* key = dynamic_cast<ui::TextControl*>(mainForm->mainControl("eDownloadsCloudKey"))) key->setText(qCode);
    if (auto* author = dynamic_cast<ui::TextControl*>(mainForm->mainControl("eEditorAuthor"));
        author && trim(author->text).empty())
        author->setText(eInviteSender->text);
    prefixComments(groupSessionPrefix(eInviteSender->text));
    mainForm->uploadToCloud(btInvite);
    mainForm->adminKey() = keptAdminKey;
    messageStr.clear();
}

void TFInvite::btInviteCancelClick(ui::Control*) {
    if (mainForm) mainForm->leave(backToEditor, backToExercises, false);
}

void TFInvite::processInvitationMails() {
    // Non-blank memo lines are kept untrimmed. The sender is added when no line equals it exactly,
    // so the sender also gets a copy.
    mailReceiver.clear();
    if (mInviteReceiver)
        for (const std::string& line : mInviteReceiver->lines)
            if (!trim(line).empty()) mailReceiver.push_back(line);
    const std::string sender = eInviteSender ? eInviteSender->text : std::string();
    if (std::find(mailReceiver.begin(), mailReceiver.end(), sender) == mailReceiver.end())
        mailReceiver.push_back(sender);
    sendSuccessful = sendError = index = 0;
    unsuccessfulReceiver.clear();
    // The mails use the sender's TLS connection; the send-logs controls wait meanwhile.
    for (ui::Control* c : {TEMailUtils::sendLogsButton, TEMailUtils::sendLogsLabel, TEMailUtils::remoteLogsButton,
                           TEMailUtils::remoteLogsLabel})
        if (c) c->enabled = false;
    processNextMailReceiver();
}

void TFInvite::processNextMailReceiver() {
    if (btInvite) btInvite->enabled = false;
    // index > 0 means a send has finished. Its result, read from mailSent and lastErrorMessage,
    // belongs to receiver index - 1. Example: with three receivers, calls at index 0, 1 and 2
    // send, and the fourth call counts the last result and goes to processResult.
    if (index > 0) {
        if (TEMailUtils::mailSent) {
            ++sendSuccessful;
        } else {
            ++sendError;
            unsuccessfulReceiver.push_back(trim(mailReceiver[static_cast<std::size_t>(index - 1)]) + ": " +
                                           TEMailUtils::lastErrorMessage);
        }
    }
    const int count = static_cast<int>(mailReceiver.size());
    if (index < count) {
        mlog::info("processNextMailReceiver: " + std::to_string(index + 1) + "-" + std::to_string(count));
        setInfo(translation::get(1403, "Please wait until the mail(s) was sended...") + " - " +
                std::to_string(index + 1) + " " + translation::get(1058, "of") + " " + std::to_string(count));
        const std::string receiver = trim(mailReceiver[static_cast<std::size_t>(index)]);
        // index is raised before sending, so the callback's call sees the finished receiver at
        // index - 1.
        ++index;
        const std::string sender = eInviteSender ? eInviteSender->text : std::string();
        TEMailUtils::sendHTMLEmailWithCallback(receiver, translation::get(2158, "Invitation from a friend") + ": " + sender,
                                               infoText, "", true, false, sender, "", "", 0, 0,
                                               [this, alive = std::weak_ptr<int>(alive_)] {
                                                   if (alive.lock()) processNextMailReceiver();
                                               },
                                               false);
        return;
    }
    processResult();
    if (btInvite) btInvite->enabled = true;
}

void TFInvite::processResult() {
    mlog::info("TFInvite.processResult");
    mailReceiver.clear();
    if (mainForm) mainForm->hideHourglass();
    enableButtons(true);
    for (ui::Control* c : {TEMailUtils::sendLogsButton, TEMailUtils::sendLogsLabel, TEMailUtils::remoteLogsButton,
                           TEMailUtils::remoteLogsLabel})
        if (c) c->enabled = true;
    const std::string sent = TStringUtils::IntToStrFormated(sendSuccessful) + " " +
                             translation::get(2323, "mail(s) send successfully.");
    // All sent: the panel is left and the count shown. None sent: only the last error is shown.
    // Mixed: "|"-separated lines list each failed receiver with its error.
    if (sendError == 0) {
        if (mainForm) {
            mainForm->leave(backToEditor, backToExercises, true);
            mainForm->showInfo(sent, false);
        }
    } else if (mainForm) {
        if (sendSuccessful == 0) {
            mainForm->showInfo(translation::get(2326, "Mail(s) can´t be sent") + ": " + TEMailUtils::lastErrorMessage,
                               false);
        } else {
            std::string text = sent + "|" + std::to_string(sendError) + " " +
                               translation::get(2324, "mail(s) can´t be sent.") + "|" +
                               translation::get(2325, "The following receiver won´t be reached:");
            for (const std::string& failed : unsuccessfulReceiver) text += "|" + failed;
            mainForm->showInfo(text, false);
        }
    }
    unsuccessfulReceiver.clear();
}

void TFInvite::displayGroupSessionError(const std::string& message) {
    const std::string title = translation::get(2074, "Error during create Group-Session");
    // Reports to the session progress only when it is displaying progress.
    if (mainForm && mainForm->sessionDisplaysProgress()) mainForm->sessionProgressFailed(title + ": " + message);
    mlog::error("Error during create Group-Session (Entry)");
    // messageStr is added when it is not empty; btInviteClick clears it after each upload.
    setInfo(translation::get(2074, "Error during create Group-Session (Entry)") +
            (messageStr.empty() ? std::string() : ": " + messageStr));
    // Bold error color on the info label. The next btInviteClick resets it.
    setFontColor(lInviteInfo, kErrorColor, true);
    if (mainForm) mainForm->hideHourglass();
    enableButtons(true);
}
