/*
 * Turns one snapshot of the session table into the group grid and into the orders the host row
 * gives this computer. rebuild makes two prescans before its main pass. The first picks this
 * computer's former participant row to skip. The second, in distance sessions, decides whether
 * other riders' started rows are hidden and distances zeroed. Each kept row yields a name cell
 * coloured by freshness and status, four value cells from the pipe-separated userInfo, and a
 * possible distance cell; the host row also drives start time, clock step, pause, resume and stop.
 * A separator and a status row close the grid.
 */
#include "online/GroupSessionRebuild.h"

#include <cmath>
#include <cstdlib>
#include <exception>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsSystem.h"

namespace oc = online::cloud;

namespace {

// Reads exactly n ASCII digits starting at `at`, e.g. "07" gives 7; false when the text is too
// short or any of them is not a digit.
bool digits(const std::string& s, std::size_t at, std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (std::size_t k = at; k < at + n; ++k) {
        if (s[k] < '0' || s[k] > '9') return false;
        out = out * 10 + (s[k] - '0');
    }
    return true;
}

// Leading digits count even with trailing text ("12abc" gives 12); an empty text or one with no
// leading number gives `def`.
std::int32_t toInt(const std::string& s, std::int32_t def) {
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (s.empty() || end == s.c_str()) return def;
    return static_cast<std::int32_t>(v);
}

// TDateTime counts days, so the absolute difference is scaled to milliseconds.
double msBetween(TDateTime a, TDateTime b) { return std::abs(a - b) * core::kMSecsPerDay; }

std::string fixed3(double v) { return core::floatToStrFixed(v, 15, 3, core::fileFormatSettings()); }

// Only these spellings count as true; anything else, the empty text included, is false.
bool isTrue(const std::string& v) { return v == "1" || v == "true" || v == "True" || v == "TRUE" || v == "t"; }

}  // namespace

std::shared_ptr<TGroupSessionEntity> TGroupSessionEntity::create(const oc::CloudRow& row, const TFormatSettings& fs) {
    auto e = std::make_shared<TGroupSessionEntity>();
    e->ID = row.id;
    e->sessionCode = row.value("sessionCode");
    e->isHost = isTrue(row.value("isHost"));
    TDateTime start = 0;
    // An unreadable start time leaves startTime at 0.
    if (core::tryStrToDateTime(row.value("startTime"), fs, start)) e->startTime = start;
    e->computerName = row.value("computerName");
    e->hostName = row.value("hostName");
    e->userName = row.value("userName");
    e->userInfo = row.value("userInfo");
    e->userStatus = toInt(row.value("userStatus"), 0);
    e->currentTimeStampZulu = row.value("currentTimeStampZulu");
    // The row holds milliseconds, e.g. "1500" becomes 1.5 seconds.
    e->currentDuration = toInt(row.value("currentDuration"), 0) / 1000.0;
    e->sessionStatus = toInt(row.value("sessionStatus"), 0);
    return e;
}

namespace groupsession {

bool parseZulu(const std::string& s, TDateTime& utc) {
    int y, mo, d, h, mi, sec, ms = 0;
    // The length check guarantees that index 19 exists; the separators sit at fixed positions.
    if (s.size() < 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') return false;
    if (!digits(s, 0, 4, y) || !digits(s, 5, 2, mo) || !digits(s, 8, 2, d) || !digits(s, 11, 2, h) ||
        !digits(s, 14, 2, mi) || !digits(s, 17, 2, sec))
        return false;
    std::size_t at = 19;
    // Milliseconds are optional but must be exactly three digits. The text must then end in one
    // 'Z': with milliseconds at is 23, so the length is 24; without them at is 19 and the length
    // is 20.
    if (s[at] == '.') {
        if (!digits(s, at + 1, 3, ms)) return false;
        at += 4;
    }
    if (at != s.size() - 1 || s[at] != 'Z') return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59) return false;
    utc = core::encodeDateTime(y, mo, d, h, mi, sec, ms);
    return true;
}

TDateTime localToUtc(TDateTime local) {
    // The offset is taken as minutes, e.g. 60 adds 60*60/86400 = 1/24 day.
    return local + static_cast<double>(core::zuluTimeDifference()) * 60.0 / core::kSecsPerDay;
}

TAlphaColor statusColor(int userStatus, int position) {
    switch (userStatus) {
    case 0: return groupgrid::kSilver;
    case 1: return groupgrid::kLightGreen;
    case 2: return groupgrid::kGreen;
    // Started rows alternate white and light yellow by odd and even position.
    case 3: return position % 2 == 1 ? groupgrid::kWhite : groupgrid::kLightYellow;
    case 4: return groupgrid::kLightCyan;
    case 5: return groupgrid::kLightCoral;
    default: return groupgrid::kWhite;
    }
}

int paceClass(const std::string& paceText, int userStatus) {
    // 50 marks "no class": a rider not yet at status 2, a text without a colon, or a zero
    // duration.
    if (userStatus < 2 || paceText.find(':') == std::string::npos) return 50;
    const int s = TStringUtils::getDurationSeconds(paceText);
    if (s == 0) return 50;
    if (s >= 550) return 17;
    if (s < 100) return 7;
    // Classes run from 7 to 17 in 50-second steps, e.g. 300 s gives 7 + 250/50 = 12, and 100 s
    // gives 8.
    return 7 + (s - 50) / 50;
}

TGroupGridRow statusRow(int sessionStatus) {
    struct Look {
        int id;
        const char* text;
        TAlphaColor color;
    };
    static const Look looks[] = {{1395, "planned", 0xFFF5F5DC},  {1401, "connected", 0xFF90EE90},
                                 {1396, "starts soon", 0xFF00FF00}, {1397, "started", 0xFF32CD32},
                                 {1398, "pause", 0xFFE0FFFF},       {1399, "stopped", 0xFFA95DE4},
                                 {1400, "finished", 0xFFFF7F50}};
    TGroupGridRow row;
    // The table is indexed by status 0 to 6; any other status yields a row without cells.
    if (sessionStatus < 0 || sessionStatus > 6) return row;
    const Look& l = looks[sessionStatus];
    row.cells.emplace_back(translation::get(1394, "Status"), l.color);
    row.cells.emplace_back(translation::get(l.id, l.text), l.color);
    for (int k = 0; k < 3; ++k) row.cells.emplace_back("", l.color);
    return row;
}

RebuildResult rebuild(const std::vector<oc::CloudRow>& rows, const RebuildInput& in) {
    RebuildResult out;
    out.rider1 = in.rider1;
    out.rider2 = in.rider2;
    out.host = in.host;
    out.hostId = in.host ? in.host->ID : -1;
    bool isHost = in.isHost;

    // nowX is the local time shifted onto the session clock by syncTimeDiff milliseconds.
    const TDateTime nowX = in.now + static_cast<double>(in.syncTimeDiff) / core::kMSecsPerDay;
    // Rows whose stamp is not later than this 60-seconds-old Zulu text are painted silver; the
    // comparison is done on the text.
    const std::string staleLimit = TStringUtils::getZuluTime(nowX - 60000.0 / core::kMSecsPerDay, true);
    const TDateTime nowZulu = localToUtc(nowX);
    // Race sessions skip the waiting rules below.
    const bool race = in.sessionCode.rfind("RACE-", 0) == 0;

    // The former participant row of this computer.
    std::optional<std::size_t> skip;
    // The flag is reported cleared whenever it was set and rows exist, even if no row matches. The
    // search runs from the last row backwards and takes the first non-host row with the host
    // record's computer and user name.
    if (in.deleteOldHostFalseEntries && !rows.empty()) {
        mlog::info("gs.deleteOldHostFalseEntries:=false");
        out.deleteFlagCleared = true;
        for (std::size_t k = rows.size(); k-- > 0;) {
            const oc::CloudRow& r = rows[k];
            if (in.host && !isTrue(r.value("isHost")) && r.value("computerName") == in.host->computerName &&
                r.value("userName") == in.host->userName) {
                mlog::info("Deleted old entry for group session.isHost=false: " + std::to_string(r.id));
                out.deleteOldId = r.id;
                skip = k;
                break;
            }
        }
    }

    bool hostWaiting = false, ownWaiting = false;
    // hostWaiting: the host is at status 0 or 1, so other riders' rows above status 2 are hidden.
    // ownWaiting: one of this computer's rows is at status 0 to 2, so every shown distance is
    // reset to 0.
    if (in.hasTargetDistance && !rows.empty() && !race) {
        for (const oc::CloudRow& r : rows) {
            if (isTrue(r.value("isHost"))) {
                const int s = toInt(r.value("sessionStatus"), 0);
                if (s == 0 || s == 1) hostWaiting = true;
            }
            if (r.id == in.rider1Id || r.id == in.rider2Id) {
                const int u = toInt(r.value("userStatus"), 0);
                if (u >= 0 && u <= 2) ownWaiting = true;
            }
        }
    }

    TGroupSessionEntityPtr newRider1, newRider2, newHost;
    std::int64_t newHostId = -1;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (skip && *skip == k) continue;
        const oc::CloudRow& r = rows[k];
        try {
            const bool own = r.id == in.rider1Id || r.id == in.rider2Id;
            std::string name = r.value("userName");
            const int userStatus = toInt(r.value("userStatus"), 0);
            const std::string stamp = r.value("currentTimeStampZulu");
            std::int32_t distance = toInt(r.value("distance"), -1);
            if (hostWaiting && !own && userStatus > 2) continue;
            if (ownWaiting) distance = 0;

            TGroupGridRow row;
            row.userStatus = userStatus;
            if (r.id == in.rider1Id) {
                // Each own row gets a marker telling rider 1 from rider 2.
                name += "\xC2\xB9";
                newRider1 = TGroupSessionEntity::create(r, in.formatSettings);
            } else if (r.id == in.rider2Id) {
                name += "\xC2\xB2";
                newRider2 = TGroupSessionEntity::create(r, in.formatSettings);
            }
            if (isTrue(r.value("isHost"))) {
                // A host row that is not one of this computer's rows takes the role away from this
                // computer for the rest of the pass, which also affects the host-only values
                // below.
                if (isHost && !own) {
                    mlog::info("Overwrite isGroupSessionHost");
                    isHost = false;
                    out.hostOverwritten = true;
                }
                newHostId = r.id;
                name += "*";
                // The rider branch above ran for this same row, so an own host row shares one
                // record with its rider.
                if (newRider1 && newRider1->ID == r.id) newHost = newRider1;
                else if (newRider2 && newRider2->ID == r.id) newHost = newRider2;
                else newHost = TGroupSessionEntity::create(r, in.formatSettings);
                if (!isHost) {
                    const int status = newHost->sessionStatus;
                    TDateTime ts = 0;
                    const bool hasTs = parseZulu(stamp, ts);
                    // The age of the host's stamp in seconds; 0 when the stamp cannot be parsed.
                    const double tsGone = hasTs ? msBetween(ts, nowZulu) / 1000.0 : 0.0;
                    // value_or lets only the first host row in a pass set the start time.
                    const TDateTime startAt = out.startAt.value_or(in.groupSessionStartAt);
                    if (status == 2 && startAt == 0) {
                        const double f = newHost->currentDuration;
                        mlog::info("GroupSession-StartAt(1) " + fixed3(f) + " " + stamp + " " +
                                   TStringUtils::getZuluTime(nowX, true));
                        // The start lies h seconds from now, e.g. duration -10 and a stamp 2 s old
                        // give h = 8, so the start is 8000 ms after in.now.
                        const double h = -(f + tsGone);
                        mlog::info("GroupSession-StartAt(2) " + fixed3(h));
                        const double ms = std::round(h * 1000.0);
                        out.startAt = in.now + ms / core::kMSecsPerDay;
                        mlog::info("GroupSession-StartAt " + TStringUtils::myDatetimeToStr(*out.startAt, in.formatSettings));
                    } else if (status == 3 && in.pauseEnabled && !in.inPause) {
                        const double d = newHost->currentDuration + tsGone;
                        const double diff = d - in.exerciseDurationGonePlanned;
                        // Only drifts over 3 s are reported, e.g. host 100 s plus a 1.5 s-old
                        // stamp against an own 97 s gives a step of 4.5.
                        if (std::abs(diff) > 3.0) {
                            mlog::info("GroupSession-ExerciseDurationGonePlanned-Diff: " +
                                       fixed3(in.exerciseDurationGonePlanned) + " vs " + fixed3(d) + "=" + fixed3(diff) +
                                       " (" + stamp + " vs " + TStringUtils::getZuluTime(nowX, true) + ")");
                            out.timeStep = diff;
                        }
                    } else if (status == 3 && in.inPause) {
                        out.inPause = false;
                        out.todo = 3;
                    } else if (status == 4 && in.exerciseTimerEnabled) {
                        out.inPause = true;
                        out.todo = 4;
                    } else if (status == 5) {
                        // A stop is ordered only when stopping is allowed and the exercise has
                        // run.
                        if (in.stopEnabled && in.exerciseDurationGonePlanned > 0) out.todo = 5;
                    }
                }
            }

            // Name cell.
            const int position = static_cast<int>(out.rows.size());
            // position counts the rows already emitted, so hidden and skipped rows do not shift
            // the alternation.
            const TAlphaColor nameColor = !(stamp > staleLimit) ? groupgrid::kSilver : statusColor(userStatus, position);
            row.cells.emplace_back(name, nameColor);

            // Value cells.
            std::vector<std::string> f;
            {
                const std::string info = r.value("userInfo");
                // The split keeps empty fields; an empty userInfo yields one field.
                std::size_t b = 0;
                for (;;) {
                    const std::size_t e = info.find('|', b);
                    f.push_back(info.substr(b, e == std::string::npos ? std::string::npos : e - b));
                    if (e == std::string::npos) break;
                    b = e + 1;
                }
            }
            // Nine fields hold four text/colour pairs and a display choice: "0" shows the values
            // to everyone, "1" only when this computer hosts. Otherwise grey "*" marks hidden
            // values and "-" a malformed text.
            if (f.size() == 9 && (f[8] == "0" || (f[8] == "1" && isHost))) {
                for (int c = 0; c < 4; ++c)
                    row.cells.emplace_back(f[2 * c], static_cast<TAlphaColor>(std::strtoul(f[2 * c + 1].c_str(), nullptr, 10)));
            } else {
                const std::string mark = f.size() == 9 ? "*" : "-";
                for (int c = 0; c < 4; ++c) row.cells.emplace_back(mark, groupgrid::kGrey);
            }

            // Distance.
            if (distance >= 0) {
                // cells[3] is the third value cell; its pace class is read from the last cell
                // before it is overwritten. Millimetres become whole metres, e.g. 12345 shows
                // "12m".
                TRiderGridCell& cell = row.cells[3];
                cell.value2 = paceClass(row.cells[4].textX, userStatus);
                const std::int32_t metres = distance / 1000;
                cell.textX = TStringUtils::IntToStrFormated(metres) + "m";
                cell.value = metres;
                cell.color = groupgrid::kSkyBlue;
            } else if (distance == -2) {
                TRiderGridCell& cell = row.cells[3];
                const std::int32_t time = toInt(r.value("distanceTime"), 0);
                cell.textX = TStringUtils::getDurationStrX(time / 1000.0);
                cell.value = -2;
                cell.value2 = time;
                cell.color = groupgrid::kLightGreen;
            }
            out.rows.push_back(std::move(row));
        } catch (const std::exception& e) {
            // A row that throws is dropped from the grid, but records created for it earlier in
            // the pass are kept.
            mlog::info(std::string("Can´t read Entity-Info: ") + e.what());
        }
    }

    // Records of this cycle; a cycle without them keeps the ones before.
    if (newRider1) out.rider1 = newRider1;
    if (newRider2) out.rider2 = newRider2;
    // Without a host row this pass, the old host record is relinked to a new rider record with the
    // same ID, so host and rider remain one object.
    if (newHost) {
        out.host = newHost;
        out.hostId = newHostId;
    } else if (out.host) {
        // The host record follows a rider record of the same row.
        if (out.rider1 && out.rider1->ID == out.host->ID) out.host = out.rider1;
        else if (out.rider2 && out.rider2->ID == out.host->ID) out.host = out.rider2;
    }

    TGroupGridRow separator;
    for (int k = 0; k < 5; ++k) separator.cells.emplace_back("", groupgrid::kSeparator);
    out.rows.push_back(std::move(separator));
    // The status row follows the host record's status; without one, it gets no cells.
    out.rows.push_back(statusRow(out.host ? out.host->sessionStatus : -1));
    return out;
}

}  // namespace groupsession
