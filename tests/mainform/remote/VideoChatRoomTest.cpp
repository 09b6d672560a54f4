// The video chat's room booking against the loopback web server (headers, the body as the
// service and any JSON parser read it, the answers), and the video-chat page's layout.

#include "mainform/remote/VideoChatRoom.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/FormatSettings.h"
#include "core/StringUtilsText.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/httpfake/HttpFake.h"

namespace {

// Every route and request path below is built from this rooms path; the lookup of a room appends
// "/" and the room id.
const std::string kRooms = "/api/verwaltung/v0.9.3/rooms";
// Bearer key for the Authorization header. The masked-logging test checks only that the text after
// its first four characters never shows up in the log.
const std::string kKey = "$12$abcdefghijABCDEFGHIJ0123456789abcdefghijABCDEFGHIJ";

// Builds a request starting at 18:00 local time. The texts hold an ampersand, quotes, a backslash,
// an umlaut and a less-than sign, so every escaping path is exercised. The duration is in seconds,
// going by 3600 standing for one hour in the tests.
videochat::RoomRequest sessionAt18(std::int32_t duration) {
    videochat::RoomRequest r;
    r.start = core::encodeDateTime(2025, 6, 6, 18, 0, 0, 0);
    r.qcode = "q7k2p";
    r.exerciseName = "Tour & \"Alpen\" ä \\ <3";
    r.invitor = "Ann \"Q\" \\ B";
    r.duration = duration;
    return r;
}

TEST(VideoChatRoomBody, MembersInOrderAndTextsAParserReadsBack) {
    // Pins the local offset so that begin and end do not depend on the machine running the test.
    testsupport::ZuluGuard zulu(-60);
    const std::string body = videochat::roomRequestBody(sessionAt18(3600));
    // ordered_json keeps the members in body order, which the name list below relies on; plain
    // json would sort them.
    nlohmann::ordered_json json;
    // On a parse failure the whole body is printed, so the offending character can be found.
    ASSERT_NO_THROW(json = nlohmann::ordered_json::parse(body)) << body;

    std::vector<std::string> names;
    for (const auto& [name, value] : json.items()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"name", "description", "locked", "begin", "end",
                                               "beginningOffsetMinutes", "presentationSubscriber", "presentationView",
                                               "lockOnClose", "idleTimeoutMinutes", "logincode", "waitingroom",
                                               "grouproom", "individualLink", "personal", "template", "invitation",
                                               "participants", "attendance", "moderator"}));
    // The inviter arrives as typed; the other texts as the service shows them, XML-escaped.
    const std::string workout = TStringUtils::replaceSpecialCharactersForXML("Tour & \"Alpen\" ä \\ <3");
    // The ampersand and the umlaut must come out as numeric character references, so the
    // description check below compares against escaped text, not a copy of the input.
    EXPECT_NE(workout.find("&#38;"), std::string::npos);
    EXPECT_NE(workout.find("&#228;"), std::string::npos);
    // fromName and replyTo both carry the inviter unescaped; its quotes and backslash survive only
    // through JSON's own escaping.
    EXPECT_EQ(json["invitation"]["fromName"], "Ann \"Q\" \\ B");
    EXPECT_EQ(json["invitation"]["replyTo"], "Ann \"Q\" \\ B");
    EXPECT_EQ(json["description"], workout);
    // The name is a fixed prefix followed by the qcode in parentheses, and the invitation subject
    // repeats it.
    EXPECT_EQ(json["name"], "Pedalzon: Group-Session-Room (q7k2p)");
    EXPECT_EQ(json["invitation"]["subject"], json["name"]);
    // Escaped once as a whole: the workout name inside it is not escaped twice.
    EXPECT_EQ(json["invitation"]["body"], TStringUtils::replaceSpecialCharactersForXML(
                                              "Let's uns train the workout Tour & \"Alpen\" ä \\ <3 together."));
    // 18:00 local, UTC 60 minutes behind: 17:00; one hour of workout and half an hour more.
    EXPECT_EQ(json["begin"], "2025-06-06T17:00:00.000Z");
    EXPECT_EQ(json["end"], "2025-06-06T18:30:00.000Z");
    // Compared with the string "false", so a JSON boolean false here would fail.
    EXPECT_EQ(json["locked"], "false") << "a string, not a boolean";
    EXPECT_EQ(json["beginningOffsetMinutes"], 15);
    EXPECT_EQ(json["lockOnClose"], false);
    EXPECT_EQ(json["grouproom"], true);
    // The participants object must hold exactly ten members, though only two are checked by value.
    EXPECT_EQ(json["participants"].size(), 10u);
    EXPECT_EQ(json["participants"]["files"], false);
    EXPECT_EQ(json["participants"]["enterWithoutModeratorAllowed"], true);
    EXPECT_EQ(json["attendance"]["afkMaxMinute"], 14);
    EXPECT_EQ(json["moderator"]["recording"], false);

    // Written line by line: CR LF, two blanks a level, the nested braces on their own lines.
    EXPECT_EQ(body.rfind("{\r\n  \"name\": \"Pedalzon: Group-Session-Room (q7k2p)\",\r\n", 0), 0u) << body;
    EXPECT_NE(body.find("\r\n  \"invitation\": {\r\n    \"subject\": "), std::string::npos);
    // In the raw body the quotes appear as \" and the backslash as \\. The invitation object
    // closes right after replyTo, and participants follows it.
    EXPECT_NE(body.find("\"replyTo\": \"Ann \\\"Q\\\" \\\\ B\"\r\n  },\r\n  \"participants\": {"), std::string::npos);
    EXPECT_NE(body.find("\"beginningOffsetMinutes\": 15,\r\n"), std::string::npos);
    // The body ends with the moderator object's last member and two closing braces, with no
    // trailing line break.
    const std::string end = "\r\n    \"recording\": false\r\n  }\r\n}";
    EXPECT_EQ(body.substr(body.size() - end.size()), end);
    // Every line feed must follow a carriage return. at is never 0, because the body starts with a
    // brace.
    for (std::size_t at = body.find('\n'); at != std::string::npos; at = body.find('\n', at + 1))
        ASSERT_EQ(body[at - 1], '\r') << "a bare line feed at " << at;
}

// answerValue parses no JSON: it finds the member name and returns the next quoted text after it,
// or empty when there is none.
TEST(VideoChatRoomBody, ValueFoundByTextSearch) {
    struct Case {
        const char* answer;
        const char* member;
        const char* value;
    };
    // For a member with a numeric value, the next quoted text is the following member's name. A
    // missing member, or nothing quoted after it, gives an empty result.
    const Case cases[] = {
        {R"({"roomId": "r-17", "x": "y"})", "roomId", "r-17"},
        {R"({"roomId":"r-18"})", "roomId", "r-18"},
        // A bare number: the next quoted text after the member name.
        {R"({"roomId": 42, "participantLink": "https://meet.example/42"})", "roomId", "participantLink"},
        {R"({"id": 42, "participantLink": "https://meet.example/42"})", "participantLink", "https://meet.example/42"},
        {R"({"id": 42})", "roomId", ""},
        {R"({"roomId": 42})", "roomId", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(videochat::answerValue(c.answer, c.member), c.value) << c.answer;
}

// Each test gets its own loopback HTTP server. SetUp fails the test and prints the server's
// problem when it did not start.
class VideoChatRoomService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running()) << server.problem();
        service.baseUrl = server.address();
        service.key = kKey;
    }
    // Registers the answer to a PUT on the rooms path, which is where the booking is sent.
    void putAnswers(int status, const std::string& text) {
        httpfake::Route r;
        r.method = "PUT";
        r.path = kRooms;
        r.status = status;
        r.body = text;
        server.addRoute(r);
    }
    // Registers the answer on the room's own path. No method is set, and the booking's GET is
    // matched by it.
    void getAnswers(const std::string& id, int status, const std::string& text) {
        httpfake::Route r;
        r.path = kRooms + "/" + id;
        r.status = status;
        r.body = text;
        server.addRoute(r);
    }

    httpfake::Server server{httpfake::Server::Scheme::Http};
    videochat::RoomService service;
};

// bookRoom PUTs the body and reads roomId from the answer. It then GETs that room and returns its
// participantLink plus an empty second entry; the moderator code in the PUT answer is not
// returned.
TEST_F(VideoChatRoomService, BooksTheRoomAndReturnsItsParticipantLink) {
    putAnswers(200, R"({"roomId": "r-17", "moderatorCode": "secret"})");
    getAnswers("r-17", 200, R"({"roomId": "r-17", "participantLink": "https://meet.example/join/r-17"})");
    const std::string body = videochat::roomRequestBody(sessionAt18(1800));
    testsupport::LogCapture log;
    const auto result = videochat::bookRoom(service, body);
    EXPECT_EQ(result, (std::vector<std::string>{"https://meet.example/join/r-17", ""}));

    const auto requests = server.requests();
    // Exactly two requests are sent, booking first and lookup second.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_EQ(requests[0].path, kRooms);
    EXPECT_EQ(requests[0].body, body);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].path, kRooms + "/r-17");
    // Both requests carry the same three headers, Content-Type included on the bodiless GET.
    for (const auto& r : requests) {
        EXPECT_EQ(r.header("accept"), "application/json") << r.method;
        EXPECT_EQ(r.header("Content-Type"), "application/json") << r.method;
        EXPECT_EQ(r.header("Authorization"), "Bearer " + kKey) << r.method;
    }
    const std::string text = log.text();
    // Each success is logged with its status and the answer text.
    EXPECT_NE(text.find("Video-Chat-Creation successful: 200 - {\"roomId\": \"r-17\""), std::string::npos) << text;
    EXPECT_NE(text.find("Video-Chat-Export successful: 200 - "), std::string::npos) << text;
}

TEST_F(VideoChatRoomService, RefusalsGiveTheStatusAndNoAnswerGivesNothing) {
    struct Case {
        const char* name;
        int putStatus;
        int getStatus;
        std::vector<std::string> result;
        std::size_t requests;
    };
    const Case cases[] = {
        {"PUT refused", 401, 200, {"401"}, 1},
        {"GET refused", 200, 404, {"404"}, 2},
    };
    // Each case runs its own server, so the request count covers only that case.
    for (const Case& c : cases) {
        httpfake::Server s(httpfake::Server::Scheme::Http);
        ASSERT_TRUE(s.running());
        httpfake::Route put;
        put.method = "PUT";
        put.path = kRooms;
        put.status = c.putStatus;
        // Only the successful answer names r-9, which matches the GET route's path.
        put.body = c.putStatus == 200 ? R"({"roomId": "r-9"})" : R"({"error": "invalid key"})";
        s.addRoute(put);
        httpfake::Route get;
        get.path = kRooms + "/r-9";
        get.status = c.getStatus;
        get.body = R"({"participantLink": "https://meet.example/join/r-9"})";
        s.addRoute(get);
        // The copy keeps the key from SetUp. The trailing slash on the base URL must still reach
        // the rooms path, as the request counts show.
        videochat::RoomService to = service;
        to.baseUrl = s.address() + "/";
        testsupport::LogCapture log;
        // A refusal ends the booking with one entry, the status code as text. After a refused PUT
        // no GET is sent, so the count is 1.
        EXPECT_EQ(videochat::bookRoom(to, "{}"), c.result) << c.name;
        EXPECT_EQ(s.requests().size(), c.requests) << c.name;
        // A refused GET is also logged as a creation that was not successful.
        EXPECT_NE(log.text().find("Video-Chat-Creation not successful: " + c.result[0] + " - "), std::string::npos)
            << c.name;
    }
    // A closed port: no answer, no entry.
    videochat::RoomService closed = service;
    {
        // The server is destroyed at the end of this block, so its port is closed before the
        // booking is attempted.
        httpfake::Server gone(httpfake::Server::Scheme::Http);
        closed.baseUrl = gone.address();
    }
    EXPECT_TRUE(videochat::bookRoom(closed, "{}").empty());
}

using VideoChatWindow = ShellFormFixture;

// createVideoChatRoom takes the service URL and key from configList and builds the request body
// from its own arguments before booking.
TEST_F(VideoChatWindow, BookingUsesTheSettingsAndLogsTheKeyMasked) {
    httpfake::Server server(httpfake::Server::Scheme::Http);
    ASSERT_TRUE(server.running());
    httpfake::Route put;
    put.method = "PUT";
    put.path = kRooms;
    put.body = R"({"roomId": "abc"})";
    server.addRoute(put);
    httpfake::Route get;
    get.path = kRooms + "/abc";
    get.body = R"({"participantLink": "https://meet.example/abc"})";
    server.addRoute(get);
    form->configList.storeStringValue("VideoChatServiceURL", server.address());
    form->configList.storeStringValue("VideoChatServiceKey", kKey);
    testsupport::LogCapture log;
    const auto result = createVideoChatRoom(*form, core::encodeDateTime(2025, 6, 6, 18, 0, 0, 0), "q1234", "Ride",
                                            "ann@example.org", 3600);
    EXPECT_EQ(result, (std::vector<std::string>{"https://meet.example/abc", ""}));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer " + kKey);
    const std::string text = log.text();
    // The request body is logged before sending, with the CR LF line breaks it is written with.
    EXPECT_NE(text.find("Create room with the following settings: \r\n{\r\n"), std::string::npos) << text;
    // Only the key after its first four characters is checked absent; those four may still appear.
    EXPECT_EQ(text.find(kKey.substr(4)), std::string::npos) << "the key is never logged in the clear";
}

TEST_F(VideoChatWindow, PageLayoutBesideTheGroupGridOrFullWidth) {
    ui::Control* page = form->findChild("pVideoChat");
    ASSERT_NE(page, nullptr);
    // The chat view starts at x 7 and y 50, so the later checks can show which bounds the layout
    // changes.
    auto* chat = new ui::NativeView("videoChat");
    chat->setParent(page);
    chat->setBounds(7, 50, 100, 100);
    chat->visible = true;
    form->groupRemote.videoChat = chat;

    // Not the active page: only marked.
    form->needResizeVideoChat = false;
    // While the video-chat tab is not active, only needResizeVideoChat is set and the bounds stay
    // as they were.
    form->groupRemote.myResizeVideoChat();
    EXPECT_TRUE(form->needResizeVideoChat);
    EXPECT_EQ(chat->x, 7);

    form->TabControl->visible = true;
    form->TabControl->setActiveTab(form->findChildAs<ui::TabItem>("tiVideoChat"));
    form->inFullscreenMode = true;
    ui::Control* grid = form->findChild("sgGroupSession");
    grid->visible = false;
    testsupport::LogCapture log;
    // With the tab active, full screen on and the grid hidden, the page fills the tab control from
    // top 0. The chat takes the full width from x 0 and keeps its 50 at the top.
    form->groupRemote.myResizeVideoChat();
    EXPECT_FALSE(form->needResizeVideoChat);
    EXPECT_EQ(page->y, 0);
    EXPECT_EQ(page->width, form->TabControl->width);
    EXPECT_EQ(page->height, form->getTabHeight());
    EXPECT_EQ(chat->x, 0);
    EXPECT_EQ(chat->width, page->width) << "without the group grid the browser takes the full width";
    EXPECT_EQ(chat->height, page->height - 50);
    EXPECT_TRUE(chat->visible);

    // Outside full screen, pExercise is moved into the video-chat tab and the move is recorded as
    // "VIDEOCHAT".
    form->inFullscreenMode = false;
    grid->visible = true;
    form->groupRemote.myResizeVideoChat();
    EXPECT_EQ(form->pExercise->parent()->name, "tiVideoChat");
    EXPECT_EQ(form->pExerciseParent, "VIDEOCHAT");
    EXPECT_TRUE(log.contains("pExercise.parent=tiVideoChat (0)"));
    // The page starts below pExercise when it is visible, otherwise at 0, and loses that much
    // height.
    const float top = form->pExercise->visible ? form->pExercise->y + form->pExercise->height : 0;
    EXPECT_EQ(page->y, top);
    EXPECT_EQ(page->height, form->getTabHeight() - top);
    // The grid takes the left side and the chat fills the rest of the width.
    EXPECT_EQ(chat->x, grid->width);
    EXPECT_EQ(chat->width, page->width - grid->width);
    const ui::Control* reload = form->findChild("bVideoChatReload");
    const ui::Control* display = form->findChild("cbGroupSessionDisplay");
    // Below the reload button the display combo follows with a 3 gap, the time control on its row,
    // then the grid with a 5 gap.
    EXPECT_EQ(display->y, reload->y + reload->height + 3);
    EXPECT_EQ(form->findChild("rGroupSessionTime")->y, display->y);
    EXPECT_EQ(grid->y, display->y + display->height + 5);

    // testCameraAccess writes two log lines, each ending in a bare line feed rather than CR LF.
    testCameraAccess(*form);
    const std::string camera = log.text();
    EXPECT_NE(camera.find("Test with Camera to get the allowance without additional question\n"), std::string::npos);
    EXPECT_NE(camera.find("Tested with Camera to get the allowance\n"), std::string::npos);
}

}  // namespace
