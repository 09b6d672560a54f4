/*
 * Builds a rider's yearly achievement records, one per year from a fixed first year up to the
 * current year, and hands out copies of the rider's token block taken under its token lock.
 */
#include "model/Rider.h"

#include "core/FormatSettings.h"

namespace {

constexpr std::int32_t kFirstAchievementYear = 2022;

std::int32_t currentYear() {
    int year = 0;
    int month = 0;
    int day = 0;
    core::decodeDate(core::Clock::now(), year, month, day);
    return year;
}

}  // namespace

void TRiderAchievementList::createAllRiderAchievements() {
    const std::int32_t lastYear = currentYear();
    // Example: created in 2024, this appends 2022, 2023 and 2024 in that order; a clock before
    // 2022 appends nothing.
    for (std::int32_t year = kFirstAchievementYear; year <= lastYear; ++year) {
        auto achievement = std::make_unique<TRiderAchievement>();
        achievement->year = year;
        // Release only after add returns, so a throwing add leaves the record freed by the
        // unique_ptr.
        add(achievement.get());
        achievement.release();
    }
}

TRiderAchievement* TRiderAchievementList::getRiderAchievement(std::int32_t year) {
    // Linear search.
    for (TRiderAchievement* achievement : *this) {
        if (achievement->year == year) return achievement;
    }
    auto achievement = std::make_unique<TRiderAchievement>();
    achievement->year = year;
    add(achievement.get());
    return achievement.release();
}

TRider::TRider() : achievementList(std::make_unique<TRiderAchievementList>(true)) {
    achievementList->createAllRiderAchievements();
}

TRider::~TRider() = default;

TPlatformTokenBlock TRider::tokenSnapshot() const {
    // The copy is made while locked, so the caller gets one consistent block even while another
    // thread writes tokens.
    std::lock_guard<std::recursive_mutex> lock(tokenMutex_);
    return tokenBlock_;
}
