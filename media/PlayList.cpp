#include "media/PlayList.h"

double TPlayList::getDuration() const {
    double sum = 0;
    for (const TPlayEntry* e : *this) sum += e->duration;
    return sum;
}

int TPlayList::getNotPauseCount() const {
    int n = 0;
    for (const TPlayEntry* e : *this)
        if (!e->isPause()) ++n;
    return n;
}

TPlayEntry* TPlayList::addEntry(const std::string& filename, double startPos, double duration, double maxDuration,
                                std::int32_t bpm) {
    auto* e = new TPlayEntry();
    e->filename = filename;
    e->startPos = startPos;
    e->duration = duration;
    e->maxDuration = maxDuration;
    e->bpm = bpm;
    add(e);
    return e;
}

TPlayEntry* TPlayList::addPause(double duration) { return addEntry(kPauseFilename, 0, duration, 86400, 0); }
