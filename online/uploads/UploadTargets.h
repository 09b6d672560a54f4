#pragma once
// The platforms a ride can be uploaded to, and the upload requests of those that take one.
// A platform's request is a target registered for its bit; a platform that needs a request
// and has none registered is not available.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/PlatformTokens.h"
#include "online/Http.h"
#include "online/oauth/PlatformSettings.h"

namespace online::uploads {

// The ride file a target sends, named after the ride file.
enum class RideFileKind { Ride, Fit, Tcx, Gpx };

// The ride file of that kind for a ride file name (".pdzt", letter case ignored, replaced).
std::string rideFileOf(const std::string& rideFile, RideFileKind kind);

struct UploadContext {
    std::string file;         // the ride file of the target's kind
    std::string bearer;       // the rider's usable bearer of the platform
    std::string workoutName;  // the ride's workout name
    oauth::PlatformSettings settings;
};

class IUploadTarget {
public:
    virtual ~IUploadTarget() = default;
    virtual RideFileKind fileKind() const = 0;
    // The upload request; throws (HttpError or any std::exception) when it cannot be made.
    virtual HttpRequest request(const UploadContext& context) const = 0;
    // Whether the answer means the platform took the ride.
    virtual bool succeeded(const HttpResponse& answer) const = 0;
};

// The targets by platform bit; any thread.
void registerUploadTarget(std::int64_t bit, std::shared_ptr<const IUploadTarget> target);
void unregisterUploadTarget(std::int64_t bit);
std::shared_ptr<const IUploadTarget> uploadTarget(std::int64_t bit);

struct UploadPlatform {
    std::int64_t bit;
    std::optional<ETokenPlatform> platform;  // none: the leaderboard
    const char* methodName;                  // logged on entry: "uploadTrainingStrava"
    // What Yes does: a request (through a target), a hand-over of a file, the leaderboard,
    // SpeedVille's login and tokens only (its rides go through Strava), or nothing.
    enum class Kind { Request, HandOver, Leaderboard, LoginOnly, Nothing } kind;
    // Its token requests are known: a code can be exchanged, a bearer refreshed.
    bool tokenRequests;
};

// The platform of a bit; none for a bit no upload knows.
const UploadPlatform* uploadPlatform(std::int64_t bit);
// The platform's name as the rider sees it: the token table's, "Leaderboard" for bit 2.
std::string uploadPlatformName(std::int64_t bit);
// The platform that uploads for a token platform; none for one without an upload.
const UploadPlatform* uploadPlatformOf(ETokenPlatform platform);

}  // namespace online::uploads
