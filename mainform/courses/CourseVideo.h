#pragma once
// The course video as the tick's speed check sees it: its media time (100-ns units), its
// position, its speed factor and the seek and speed calls. The media player implements it.

#include <cstdint>

class ICourseVideo {
public:
    virtual ~ICourseVideo() = default;
    virtual std::int64_t getImageCurrentTime() = 0;
    virtual double getImageCurrentPos() = 0;
    virtual double getImageSpeed() = 0;
    virtual void setImageCurrentTime(std::int64_t time) = 0;
    // Changes of 0.01 or less are ignored by the player.
    virtual void changeSpeedForImage(double ratio) = 0;
    virtual void resetSpeedForImage() = 0;
};
