#pragma once
// A group session's video chat: booking a room at the conference service (its REST rooms
// interface), the layout of the video-chat page and the camera check before a join.
// The service's base address and key are settings ("VideoChatServiceURL",
// "VideoChatServiceKey"); the key is logged masked only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Clock.h"

class TPedalzonF;

namespace videochat {

// What the room request is made of.
struct RoomRequest {
    TDateTime start = 0;  // planned start, local time
    std::string qcode;
    std::string exerciseName;
    std::string invitor;
    std::int32_t duration = 0;  // seconds
};

// The text between JSON string quotes: quote, backslash and control characters escaped.
std::string jsonEscape(std::string_view text);

// The room request body: one member a line, CR LF between lines, two blanks a level.
std::string roomRequestBody(const RoomRequest& request);

// The value of `member` found by text search: after the quoted member name, the text from
// the next double quote to the one after it; empty when there is none.
std::string answerValue(const std::string& answer, const std::string& member);

// Where rooms are booked and how the client is set up.
struct RoomService {
    std::string baseUrl;  // the rooms path is appended ("/" added when missing)
    std::string key;
    std::string proxy;   // "host:port", empty: none
    std::string caFile;  // certificates to trust besides the system's (tests)
};

// PUTs the body, then GETs the room: {participant link, ""} on success, {status} when a
// request is answered with another status than 200, {} when a request got no answer.
std::vector<std::string> bookRoom(const RoomService& service, const std::string& body);

}  // namespace videochat

// Books a room for a group session (dt: planned start in local time; duration in seconds).
std::vector<std::string> createVideoChatRoom(TPedalzonF& form, TDateTime dt, const std::string& qcode,
                                             const std::string& exerciseName, const std::string& invitor,
                                             std::int32_t duration);

// Lays out the video-chat page when it is the active page, else marks it for later.
void myResizeVideoChat(TPedalzonF& form);

// Before a join: this platform asks for camera access inside the browser, so only the log.
void testCameraAccess(TPedalzonF& form);

// Fills the window's hooks of the video chat.
void bindVideoChatRoom(TPedalzonF& form);
