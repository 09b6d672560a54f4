// Counting a stored ride into its rider's yearly achievements.

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "ride/Training.h"

// Counts a ride into the rider's record for the current calendar year: its distance rounded half
// to even, its net duration in whole seconds (90 500 ms gives 90) and one workout. The achievement
// list is created on first use. Nothing is counted without a rider, in power test mode, when the
// year has no record, or when distance is checked and a ride with a power device covered no
// distance. After counting, the connections are saved and, if asked, the rider profile is sent.
void RideStorage::addRideToAchievements(TRider* rider, const TTraining& ride, bool checkDistance, bool sendProfile) {
    if (!rider) return;
    if (checkDistance && ride.distance == 0 && !ride.wattDeviceID.empty()) return;
    if (mainform::powerTestMode) return;
    if (!rider->achievementList) rider->achievementList = std::make_unique<TRiderAchievementList>();
    int year = 0, month = 0, day = 0;
    core::decodeDate(core::Clock::now(), year, month, day);
    TRiderAchievement* record = rider->achievementList->getRiderAchievement(year);
    if (!record) return;
    record->meter += static_cast<std::int32_t>(core::roundHalfEven(ride.distance));
    record->duration += static_cast<std::int32_t>(core::roundHalfEven(static_cast<double>(ride.durationNetto) / 1000.0));
    record->workouts += 1;
    form.sensorIntake.enableConnectionsSave();
    form.connections.btConnectionsSaveClick(nullptr);
    if (sendProfile) form.contentCloud.sendRiderXML(nullptr);
}
