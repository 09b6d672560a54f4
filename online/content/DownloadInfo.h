#pragma once
// The progress record of one running download: the download thread writes it, the display
// tick reads it. One mutex guards every field; the writer sets freeDownloadInfo last, after
// which only the tick touches the record.

#include <mutex>
#include <string>

class TDownloadInfo {
public:
    // The fields as one copy.
    struct Values {
        float downloadStepValue = 0;
        float downloadAllValue = 0;
        std::string downloadStepText;
        std::string downloadAllText;
        std::string errorText;
        bool requestUpdateList = false;
        bool freeDownloadInfo = false;
        bool rereadExercise = false;
    };

    // Runs `change` on the fields under the lock (any thread).
    template <class F>
    void update(F&& change) {
        std::lock_guard lock(mutex_);
        change(values_);
    }
    // A copy of the fields taken under the lock.
    Values snapshot() const {
        std::lock_guard lock(mutex_);
        return values_;
    }
    // The tick's read: a copy, with requestUpdateList and rereadExercise cleared in the record.
    Values takeForTick() {
        std::lock_guard lock(mutex_);
        Values copy = values_;
        values_.requestUpdateList = false;
        values_.rereadExercise = false;
        return copy;
    }

    void setStepValue(float value) {
        update([value](Values& v) { v.downloadStepValue = value; });
    }
    void setAllValue(float value) {
        update([value](Values& v) { v.downloadAllValue = value; });
    }
    void setStepText(std::string text) {
        update([&text](Values& v) { v.downloadStepText = std::move(text); });
    }
    void setAllText(std::string text) {
        update([&text](Values& v) { v.downloadAllText = std::move(text); });
    }
    void setErrorText(std::string text) {
        update([&text](Values& v) { v.errorText = std::move(text); });
    }
    // The file download has ended.
    void setRequestUpdateList() {
        update([](Values& v) { v.requestUpdateList = true; });
    }
    void setRereadExercise() {
        update([](Values& v) { v.rereadExercise = true; });
    }
    // The writer's last call.
    void setFreeDownloadInfo() {
        update([](Values& v) { v.freeDownloadInfo = true; });
    }

private:
    mutable std::mutex mutex_;
    Values values_;
};
