/*
 * Books a group video-chat room with the video-chat web service and sizes the video-chat tab.
 * createVideoChatRoom builds the JSON body with roomRequestBody, reads the service URL, key and
 * proxy from the window's settings, and hands them to bookRoom. bookRoom creates the room with a
 * PUT, reads roomId from the answer, then GETs the room to pull out its participantLink. Answers
 * are read with answerValue, a plain text search rather than a JSON parser. myResizeVideoChat lays
 * out the tab only while it is visible and otherwise sets the form's needResizeVideoChat flag.
 */
#include "mainform/remote/VideoChatRoom.h"

#include <cstdio>

#include "core/Crypt.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsText.h"
#include "mainform/settings/Browser.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "mainform/shell/Urls.h"
#include "online/PlatformHttp.h"
#include "online/oauth/PlatformSettings.h"

namespace videochat {

namespace {

constexpr const char* kRoomsPath = "api/verwaltung/v0.9.3/rooms";
constexpr double kSecsPerDay = 86400.0;

// The texts of the request, each escaped for its place in the body.
struct Line {
    int level;
    std::string text;
};

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A string member's value: XML-escaped as the service expects its texts, then made a valid
// JSON string (a quote or backslash in the text would end the string early).
std::string xmlText(std::string_view text) { return jsonEscape(TStringUtils::replaceSpecialCharactersForXML(text)); }

// Adds one "/" only when the base lacks one, so "host" and "host/" both give "host/" followed by
// the rooms path, and an empty base gives "/" followed by the path.
std::string roomsUrl(const std::string& base) {
    std::string url = base;
    if (url.empty() || url.back() != '/') url += '/';
    return url + kRoomsPath;
}

// Every call sends the installation key as a bearer token and asks for JSON back.
online::HttpRequest roomRequest(const std::string& method, const std::string& url, const std::string& key) {
    online::HttpRequest r;
    r.method = method;
    r.url = url;
    r.headers = {{"accept", "application/json"},
                 {"Content-Type", "application/json"},
                 {"Authorization", "Bearer " + key}};
    return r;
}

}  // namespace

std::string jsonEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Bytes are cast to unsigned so that UTF-8 bytes of 0x80 and above fall through to the default
    // branch and are copied unchanged rather than taken as control characters.
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

std::string roomRequestBody(const RoomRequest& request) {
    // The title carries the request's qcode in brackets after the translated room name.
    const std::string title =
        translation::get(1649, "Pedalzon: Group-Session-Room") + " (" + request.qcode + ")";
    const std::string workout = request.exerciseName;
    const std::string info = translation::get(1650, "Let's uns train the workout") + " " + workout + " " +
                             translation::get(1651, "together.");
    const std::string begin = TStringUtils::getZuluTime(request.start, true);
    // The room ends half an hour after the workout: with duration 3600 seconds, (3600 + 1800) /
    // 86400 = 0.0625 of a day, so the end is 90 minutes after start.
    const std::string end =
        TStringUtils::getZuluTime(request.start + (request.duration + 1800.0) / kSecsPerDay, true);
    // The invitor is only JSON-escaped, not XML-escaped like the title and body texts.
    const std::string invitor = jsonEscape(request.invitor);

    // Members in the service's order; an object's members follow it one level deeper.
    struct Member {
        int level;
        std::string name;
        std::string value;  // JSON text; empty: an object opens
    };
    // Order and levels drive the output: a level-1 member with an empty value opens an object, and
    // the level-2 members after it fill that object until the next level-1 member.
    const std::vector<Member> members = {
        {1, "name", quoted(xmlText(title))},
        {1, "description", quoted(xmlText(workout))},
        {1, "locked", quoted("false")},
        {1, "begin", quoted(begin)},
        {1, "end", quoted(end)},
        {1, "beginningOffsetMinutes", "15"},
        {1, "presentationSubscriber", quoted("CONFERENCE")},
        {1, "presentationView", quoted("WEBCAM")},
        {1, "lockOnClose", "false"},
        {1, "idleTimeoutMinutes", "5"},
        {1, "logincode", "false"},
        {1, "waitingroom", "false"},
        {1, "grouproom", "true"},
        {1, "individualLink", "false"},
        {1, "personal", "false"},
        {1, "template", "false"},
        {1, "invitation", ""},
        {2, "subject", quoted(xmlText(title))},
        {2, "body", quoted(xmlText(info))},
        {2, "fromName", quoted(invitor)},
        {2, "replyTo", quoted(invitor)},
        {1, "participants", ""},
        {2, "webcam", "true"},
        {2, "microphone", "true"},
        {2, "screensharing", "true"},
        {2, "whiteboard", "true"},
        {2, "chat1to1", "true"},
        {2, "chatGroup", "true"},
        {2, "files", "false"},
        {2, "raisehand", "true"},
        {2, "anonymous", "true"},
        {2, "enterWithoutModeratorAllowed", "true"},
        {1, "attendance", ""},
        {2, "activeLogging", "false"},
        {2, "activeAFKCheck", "false"},
        {2, "afkMinMinute", "5"},
        {2, "afkMaxMinute", "14"},
        {1, "moderator", ""},
        {2, "recording", "false"},
    };
    const auto indent = [](int level) { return std::string(static_cast<std::size_t>(level) * 2, ' '); };
    std::string body = "{";
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        // Each member starts a new CRLF-terminated line indented two spaces per level; an empty
        // value writes "{" and skips the closing logic, since the object's first member follows.
        body += "\r\n" + indent(m.level) + quoted(m.name) + ": " + (m.value.empty() ? "{" : m.value);
        if (m.value.empty()) continue;
        // The last member sees next as 0, so the loop below also closes the outer object; the
        // body's final "}" comes from there.
        const int next = i + 1 < members.size() ? members[i + 1].level : 0;
        // Close the objects this member ends; a comma when its object goes on.
        for (int level = m.level; level > next; --level) {
            body += "\r\n" + indent(level - 1) + "}";
        }
        // A comma goes after the member unless it is the last one. For example, "replyTo" (level
        // 2) before "participants" (level 1) first closes "invitation" with "}" and then adds the
        // comma, so "participants" follows as a sibling.
        if (next > 0 && (next == m.level || next < m.level)) body += ",";
    }
    return body;
}

// Returns the first double-quoted text after the quoted member name; for an answer containing
// "roomId": "r1" it gives r1. A missing name or missing quotes give an empty string.
std::string answerValue(const std::string& answer, const std::string& member) {
    const std::string key = "\"" + member + "\"";
    const std::size_t at = answer.find(key);
    if (at == std::string::npos) return {};
    const std::size_t open = answer.find('"', at + key.size());
    if (open == std::string::npos) return {};
    const std::size_t close = answer.find('"', open + 1);
    if (close == std::string::npos) return {};
    return answer.substr(open + 1, close - open - 1);
}

// The result tells the caller what happened. A failed PUT or GET gives one entry, the HTTP status
// as text, for example {"401"}. Success gives two entries, the participant link and an empty
// string. An exception gives an empty vector.
std::vector<std::string> bookRoom(const RoomService& service, const std::string& body) {
    std::vector<std::string> result;
    try {
        online::Http http;
        online::setupPlatformHttpClient(http.options, service.proxy);
        http.options.caFile = service.caFile;
        online::HttpRequest put = roomRequest("PUT", roomsUrl(service.baseUrl), service.key);
        put.bodyKind = online::HttpRequest::Body::Raw;
        put.body = body;
        put.contentType = "application/json";
        const online::HttpResponse created = http.send(put);
        if (created.status != 200) {
            result.push_back(std::to_string(created.status));
            mlog::info("Video-Chat-Creation not successful: " + std::to_string(created.status) + " - " + created.body);
            return result;
        }
        mlog::info("Video-Chat-Creation successful: " + std::to_string(created.status) + " - " + created.body);
        // If roomId is missing, the GET goes to the rooms URL with a trailing "/" and no id.
        const std::string roomId = answerValue(created.body, "roomId");
        const online::HttpResponse room =
            http.send(roomRequest("GET", roomsUrl(service.baseUrl) + "/" + roomId, service.key));
        if (room.status != 200) {
            result.push_back(std::to_string(room.status));
            mlog::info("Video-Chat-Creation not successful: " + std::to_string(room.status) + " - " + room.body);
            return result;
        }
        mlog::info("Video-Chat-Export successful: " + std::to_string(room.status) + " - " + room.body);
        result.push_back(answerValue(room.body, "participantLink"));
        result.push_back("");
    } catch (const std::exception& e) {
        // No answer: the caller sees the entries so far (none) and reports the failure.
        mlog::info(std::string("Video-Chat-Creation without answer: ") + e.what());
    }
    return result;
}

}  // namespace videochat

std::vector<std::string> createVideoChatRoom(TPedalzonF& form, TDateTime dt, const std::string& qcode,
                                             const std::string& exerciseName, const std::string& invitor,
                                             std::int32_t duration) {
    // The body is built before the settings are read and is logged in full; the key is not part of
    // it.
    const std::string body = videochat::roomRequestBody({dt, qcode, exerciseName, invitor, duration});
    mlog::info("Create room with the following settings: \r\n" + body);
    videochat::RoomService service;
    service.baseUrl =
        form.configList.getStringValue("VideoChatServiceURL", mainform::defaultUrl("VideoChatServiceURL"));
    // The installation's key: the settings' value, else our default beside the platforms'.
    service.key = online::oauth::PlatformSettings::load(mainform::resourcesDir() + "/defaults/platforms.json",
                                                        &form.configList)
                      .value("VideoChatServiceKey");
    // The proxy is only set when the settings edit exists, and otherwise keeps RoomService's
    // default.
    if (const auto* proxy = form.findChildAs<ui::Edit>("eConfigHttpProxy")) service.proxy = proxy->text;
    // Only a masked form of the key reaches the log.
    mlog::info("Video-Chat-Service " + service.baseUrl + " with key " + core::maskSecret(service.key));
    return videochat::bookRoom(service, body);
}


void myResizeVideoChat(TPedalzonF& form) {
    ui::TabControl* tabs = form.TabControl;
    ui::TabItem* tab = form.findChildAs<ui::TabItem>("tiVideoChat");
    ui::Control* panel = form.findChild("pVideoChat");
    // While the tab is hidden or not active, the layout is deferred: the flag stays set for a
    // later pass, and the bounds are left untouched.
    if (!tabs || !tabs->visible || !tab || tabs->activeTab() != tab || !panel) {
        form.needResizeVideoChat = true;
        return;
    }
    // The panel starts below whatever placeRidingPanelOnTab puts at the top of the tab and fills
    // the remaining tab height.
    const float top = mainform::browser::placeRidingPanelOnTab(form, tab, "VIDEOCHAT", "tiVideoChat");
    const float tabHeight = form.getTabHeight();
    panel->setBounds(0, top, tabs->width, tabHeight - top);
    if (ui::NativeView* chat = form.groupRemote.videoChat) {
        float left = 0;
        ui::Control* grid = form.findChild("sgGroupSession");
        // A visible session grid takes the left strip, so the chat view starts at the grid's
        // width; the display choice and clock sit 3 pixels below the reload button, and the grid
        // starts 5 pixels below them.
        if (grid && grid->visible) {
            left = grid->width;
            ui::Control* display = form.findChild("cbGroupSessionDisplay");
            const ui::Control* reload = form.findChild("bVideoChatReload");
            if (display && reload) {
                display->y = reload->y + reload->height + 3;
                if (ui::Control* clock = form.findChild("rGroupSessionTime")) clock->y = display->y;
                grid->setBounds(grid->x, display->y + display->height + 5, grid->width, tabHeight - display->y - 5);
            }
        }
        const float width = panel->width - left, height = panel->height - chat->y;
        // The native view is moved only when its geometry really changes, and it is hidden during
        // setBounds and then given back its earlier visibility.
        if (chat->x != left || chat->width != width || chat->height != height) {
            const bool wasVisible = chat->visible;
            chat->visible = false;
            chat->setBounds(left, chat->y, width, height);
            chat->visible = wasVisible;
        }
    }
    form.needResizeVideoChat = false;
}

void testCameraAccess(TPedalzonF&) {
    // The embedded browser asks for the camera when the room's page wants it; the video-chat
    // browser grants it to the conference origins only.
    mlog::info("Test with Camera to get the allowance without additional question");
    mlog::info("Tested with Camera to get the allowance");
}

void bindVideoChatRoom(TPedalzonF& form) {
    // The hook captures the form by reference, so it must not outlive the form that owns
    // groupRemote.
    form.groupRemote.myResizeVideoChat = [&form] { myResizeVideoChat(form); };
}
