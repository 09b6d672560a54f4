// The cloud store contract, run against a temporary SQLite file and a PostgreSQL server the
// test starts itself: one table of request cases and one of the owner rules.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/cloud/CloudStore.h"
#include "online/cloud/PgTestServer.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace online::cloud;

// The PostgreSQL server shared by all rows: started by the first row that needs it (each
// test of this program may run in a process of its own), stopped at the end.
class PgEnvironment : public ::testing::Environment {
public:
    // Set during static initialisation below; Google Test owns the object once it is added as a
    // global environment.
    static PgEnvironment* instance;
    // Start is tried once: later calls return the cached server, or null with reason saying why.
    PgTestServer* server() {
        if (tried_) return server_.get();
        tried_ = true;
        if (!PgTestServer::available()) {
            // The reason is shown when a test is skipped, or reported as a failure under CI.
            reason = "PostgreSQL server not installed: run scripts/install-deps";
            return nullptr;
        }
        // The folder lives as long as the server, and TearDown releases the server before the
        // folder.
        dir_ = std::make_unique<testsupport::TempDir>("pedalzon-pg");
        // The server's own user must reach its folder.
        ::chmod(dir_->path().c_str(), 0711);
        // Mode 0711 lets other users pass through the folder without listing it.
        server_ = std::make_unique<PgTestServer>();
        if (!server_->start(dir_->file("server"))) {
            reason = "test server did not start: " + server_->error();
            // On a failed start the server is dropped, so this call and every later one returns
            // null.
            server_.reset();
        }
        return server_.get();
    }
    void TearDown() override {
        // The server is stopped before its folder is removed.
        server_.reset();
        dir_.reset();
    }
    std::string reason;

private:
    bool tried_ = false;
    std::unique_ptr<testsupport::TempDir> dir_;
    std::unique_ptr<PgTestServer> server_;
};
PgEnvironment* PgEnvironment::instance =
    static_cast<PgEnvironment*>(::testing::AddGlobalTestEnvironment(new PgEnvironment));

// One backend as the rows see it: stores for the logins alice and bob, and the
// administrator's hands (rows of the race tables, row ids far up).
struct Backend {
    virtual ~Backend() = default;
    // Returns a store that is not connected yet; tweak carries per-test settings such as wait
    // times.
    virtual std::unique_ptr<ICloudStore> open(const std::string& login, CloudStoreConfig tweak = {}) = 0;
    // csv holds "table,..." header lines, each naming the columns of the rows that follow; a row's
    // first field is the table and its second the owner.
    virtual void adminLoad(const std::string& csv) = 0;
    // After this the table's next generated row ID is next.
    virtual void raiseIds(const std::string& table, long long next) = 0;
};

struct SqliteBackend : Backend {
    testsupport::TempDir dir{"pedalzon-cloud"};
    // Declared after dir, so dir exists when the file name is built from it.
    std::string file = dir.file("PedalzonCloud.db");
    std::unique_ptr<ICloudStore> open(const std::string& login, CloudStoreConfig c) override {
        c.kind = "sqlite";
        c.sqliteFile = file;
        c.user = login;
        return makeCloudStore(c);
    }
    void adminLoad(const std::string& csv) override {
        std::string error;
        // loadCloudCsv returns a positive count on success and leaves a message in error
        // otherwise.
        ASSERT_GT(loadCloudCsv(file, csv, error), 0) << error;
    }
    void raiseIds(const std::string& table, long long next) override {
        std::string error;
        // A store connects once before the file is opened directly, so what the store sets up on
        // connect is in place first.
        ASSERT_EQ(open("alice", {})->connect(error), ConnectResult::connected) << error;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // Adds the sqlite_sequence row if it is missing, then sets it; seq is next - 1 because the
        // next ID is seq + 1, so 3,000,000,000 stores 2,999,999,999.
        const std::string sql = "INSERT INTO sqlite_sequence(name, seq) SELECT '" + table + "', " +
                                std::to_string(next - 1) + " WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name='" +
                                table + "'); UPDATE sqlite_sequence SET seq = " + std::to_string(next - 1) +
                                " WHERE name = '" + table + "';";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
};

struct PgBackend : Backend {
    PgTestServer& server;
    explicit PgBackend(PgTestServer& s) : server(s) {
        // Each row starts from empty tables.
        std::string sql;
        // RESTART IDENTITY also resets the ID sequences, so each backend's rows start from ID 1 as
        // in a fresh SQLite file.
        for (const std::string& t : cloudTableNames()) sql += "TRUNCATE \"" + t + "\" RESTART IDENTITY;";
        EXPECT_TRUE(server.adminExec(sql)) << server.error();
    }
    std::unique_ptr<ICloudStore> open(const std::string& login, CloudStoreConfig c) override {
        // The login's URI fills the host, port, database and user; the password is set apart.
        EXPECT_TRUE(parseStoreUri(server.uri(login), c));
        c.password = PgTestServer::passwordOf(login);
        return makeCloudStore(c);
    }
    void adminLoad(const std::string& csv) override {
        // The same rows as the SQLite loader takes, written as the administrator.
        std::istringstream in(csv);
        // header keeps the last header line seen, and each data line is read against it.
        std::string line, header;
        while (std::getline(in, line)) {
            // Lines starting with "table," are headers, not rows.
            if (line.rfind("table,", 0) == 0) {
                header = line;
                continue;
            }
            std::vector<std::string> h, f;
            std::stringstream hs(header), fs(line);
            for (std::string x; std::getline(hs, x, ',');) h.push_back(x);
            for (std::string x; std::getline(fs, x, ',');) f.push_back(x);
            // getline drops a trailing empty field, so "cloudRaceEvent,organizer,Spring Race,0,"
            // gives four fields; resize pads it to five with an empty lastRefresh.
            f.resize(h.size());
            // Field 1 goes into owner and fields from index 2 on go under their header names, all
            // written as quoted text.
            std::string names = "\"owner\"", values = "'" + f[1] + "'";
            for (std::size_t k = 2; k < h.size(); ++k) {
                names += ", \"" + h[k] + "\"";
                values += ", '" + f[k] + "'";
            }
            ASSERT_TRUE(server.adminExec("INSERT INTO \"" + f[0] + "\" (" + names + ") VALUES (" + values + ")"))
                << server.error();
        }
    }
    void raiseIds(const std::string& table, long long next) override {
        // setval to next - 1 makes the sequence's next value next, on the sequence named after the
        // table with _ID_seq.
        EXPECT_TRUE(server.adminExec("SELECT setval('\"" + table + "_ID_seq\"', " + std::to_string(next - 1) + ")"))
            << server.error();
    }
};

// Names the instantiated tests after the backend, e.g. Requests/sqlite.
std::string kindName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

class CloudStoreContract : public ::testing::TestWithParam<std::string> {
protected:
    // A SQLite backend is a new file on each call; a PostgreSQL backend shares the one server but
    // empties its tables. Null means no server: the failure is recorded only when CI is "true",
    // otherwise the caller skips.
    std::unique_ptr<Backend> backend() {
        if (GetParam() == "sqlite") return std::make_unique<SqliteBackend>();
        PgEnvironment* env = PgEnvironment::instance;
        if (!env->server()) {
            if (std::getenv("CI") && std::string(std::getenv("CI")) == "true") ADD_FAILURE() << env->reason;
            return nullptr;
        }
        return std::make_unique<PgBackend>(*env->server());
    }
};

// EXPECT and not ASSERT, so the store is returned even when the connect fails and the caller
// carries on.
std::unique_ptr<ICloudStore> connected(Backend& b, const std::string& login, CloudStoreConfig tweak = {}) {
    auto store = b.open(login, tweak);
    std::string error;
    EXPECT_EQ(store->connect(error), ConnectResult::connected) << error;
    return store;
}

// The inserted row, with its generated id, is returned through row.
CloudRow inserted(ICloudStore& s, const std::string& table, const std::vector<std::string>& lines) {
    CloudRow row;
    const CloudResult r = s.insert(table, lines, row);
    EXPECT_TRUE(r.success) << r.resultString;
    return row;
}

std::vector<CloudRow> rowsOf(ICloudStore& s, const std::string& table, const std::vector<CloudFilter>& filters = {},
                             const std::vector<CloudSort>& sorts = {}) {
    std::vector<CloudRow> rows;
    const CloudResult r = s.query(table, filters, sorts, rows);
    EXPECT_TRUE(r.success) << r.resultString;
    return rows;
}

// One value per row, in the rows' order, so expectations also check the order.
std::vector<std::string> column(const std::vector<CloudRow>& rows, const std::string& c) {
    std::vector<std::string> out;
    for (const CloudRow& r : rows) out.push_back(r.value(c));
    return out;
}

const std::string kSession = "cloudGroupSession";

struct Case {
    const char* name;
    std::function<void(Backend&)> run;
};

// Each case runs on a backend of its own, so IDs and rows of one case do not reach the next.
const Case kRequestCases[] = {
    {"connects, selects, loads the columns",
     [](Backend& b) {
         auto s = connected(b, "alice");
         // selectTable gives an index or -1: names are case-sensitive, SQLite's own tables are not
         // cloud tables, and the same name always gives the same index.
         EXPECT_EQ(s->selectTable("PedalzonRider"), 0);
         EXPECT_EQ(s->selectTable(kSession), s->selectTable(kSession));
         EXPECT_EQ(s->selectTable("pedalzonrider"), -1);
         EXPECT_EQ(s->selectTable("sqlite_master"), -1);
         std::vector<CloudColumn> cols;
         ASSERT_TRUE(s->metadata("PedalzonRider", cols).success);
         ASSERT_EQ(cols.size(), 10u);
         EXPECT_EQ(cols.front().name, "email");
         EXPECT_EQ(cols.back().name, "hwInfo");
         ASSERT_TRUE(s->metadata(kSession, cols).success);
         EXPECT_EQ(cols[1].name, "isHost");
         EXPECT_EQ(cols[1].type, CloudType::Boolean);
         EXPECT_FALSE(s->metadata("nothing", cols).success);
     }},
    {"filters fold left to right, sorts are exact",
     [](Backend& b) {
         auto s = connected(b, "alice");
         // Each line splits at "|" into two field lines; the rows get IDs in this order.
         for (const char* line : {"sessionCode=q1|userName=a", "sessionCode=q1|userName=B", "sessionCode=q2|userName=c",
                                  "sessionCode=q2|userName=b", "sessionCode=Q1|userName=A"}) {
             std::string text(line);
             const auto bar = text.find('|');
             inserted(*s, kSession, {text.substr(0, bar), text.substr(bar + 1)});
         }
         // (sessionCode = q1 and userName = a) or userName = c
         const auto folded = rowsOf(*s, kSession,
                                    {{"sessionCode", "q1", CloudCondition::coEqual, CloudLogical::loAnd},
                                     {"userName", "a", CloudCondition::coEqual, CloudLogical::loAnd},
                                     {"userName", "c", CloudCondition::coEqual, CloudLogical::loOr}});
         // Filters fold left to right, as ((sessionCode = q1 and userName = a) or userName = c):
         // q1|a and q2|c match, q1|B fails the second term, and Q1|A fails the case-sensitive
         // first term.
         EXPECT_EQ(column(folded, "userName"), (std::vector<std::string>{"a", "c"}));
         // Exact, case-sensitive text.
         EXPECT_EQ(column(rowsOf(*s, kSession, {{"sessionCode", "q1"}}), "userName"),
                   (std::vector<std::string>{"a", "B"}));
         // Byte order: "B" before "a"; later keys break ties; without sorts rows go by ID.
         EXPECT_EQ(column(rowsOf(*s, kSession, {}, {{"userName"}}), "userName"),
                   (std::vector<std::string>{"A", "B", "a", "b", "c"}));
         // Descending by sessionCode gives q2, q1, Q1 since lower case sorts after upper case;
         // ties go ascending by userName: b, c, then B, a, then A.
         EXPECT_EQ(column(rowsOf(*s, kSession, {}, {{"sessionCode", CloudOrder::soDescending}, {"userName"}}), "userName"),
                   (std::vector<std::string>{"b", "c", "B", "a", "A"}));
         // With no sorts, rows come back in ID order, which is the insert order here.
         EXPECT_EQ(column(rowsOf(*s, kSession), "userName"), (std::vector<std::string>{"a", "B", "c", "b", "A"}));
     }},
    {"values: ids over 32 bits, '=' inside, rounding, Booleans, quotes",
     [](Backend& b) {
         // An ID above 2^31 shows that IDs are kept in 64 bits end to end.
         b.raiseIds(kSession, 3'000'000'000LL);
         auto s = connected(b, "alice");
         // hostName splits at the first "=" only, and the quoted userName must be stored as
         // literal text.
         const CloudRow row = inserted(*s, kSession,
                                       {"hostName=a=b", "userStatus=12.5", "currentDuration=13.5", "isHost=true",
                                        "userName='; DROP TABLE \"cloudGroupSession\"; --"});
         EXPECT_EQ(row.id, 3'000'000'000LL);
         auto rows = rowsOf(*s, kSession, {{"ID", std::to_string(row.id)}});
         ASSERT_EQ(rows.size(), 1u);
         EXPECT_EQ(rows[0].value("hostName"), "a=b");
         // The expected numbers match rounding half to even: 12.5 to 12, 13.5 to 14, and below
         // -2.5 to -2.
         EXPECT_EQ(rows[0].value("userStatus"), "12");
         EXPECT_EQ(rows[0].value("currentDuration"), "14");
         EXPECT_EQ(rows[0].value("isHost"), "true");
         EXPECT_EQ(rows[0].value("userName"), "'; DROP TABLE \"cloudGroupSession\"; --");
         // Updating by the row's id keeps the id, as checked below.
         ASSERT_TRUE(s->update(kSession, {row.id}, {"isHost=false", "userStatus=-2.5"}).success);
         rows = rowsOf(*s, kSession, {{"isHost", "false"}});
         ASSERT_EQ(rows.size(), 1u);
         EXPECT_EQ(rows[0].value("userStatus"), "-2");
         EXPECT_EQ(rows[0].id, row.id);
         // The filter value goes as it is: a quote matches only a stored quote.
         EXPECT_TRUE(rowsOf(*s, kSession, {{"userName", "' OR '1'='1"}}).empty());
     }},
    {"refusals: unknown columns, bad numbers, missing rows",
     [](Backend& b) {
         auto s = connected(b, "alice");
         const CloudRow row = inserted(*s, kSession, {"userName=x", "userStatus=1"});
         CloudRow dummy;
         std::vector<CloudRow> rows;
         struct Refusal {
             const char* what;
             CloudResult result;
         };
         // Every request runs while the array is built, in this order, and only the results are
         // kept.
         const Refusal refusals[] = {
             {"insert unknown column", s->insert(kSession, {"nope=1"}, dummy)},
             {"insert the owner", s->insert(kSession, {"owner=bob"}, dummy)},
             {"insert a line without =", s->insert(kSession, {"userName"}, dummy)},
             {"insert text into a number", s->insert(kSession, {"userStatus=many"}, dummy)},
             {"filter unknown column", s->query(kSession, {{"nope", "1"}}, {}, rows)},
             {"sort unknown column", s->query(kSession, {}, {{"nope"}}, rows)},
             {"unknown table", s->query("nothing", {}, {}, rows)},
             {"update unknown column", s->update(kSession, {row.id}, {"nope=1"})},
             {"update one of two missing", s->update(kSession, {row.id, row.id + 1000}, {"userName=y"})},
             {"delete one of two missing", s->remove(kSession, {row.id, row.id + 1000})},
         };
         for (const Refusal& r : refusals) EXPECT_FALSE(r.result.success) << r.what;
         // Nothing of the refused changes landed.
         rows = rowsOf(*s, kSession);
         // The single row is still there with userName x, so none of the refused writes, partial
         // ones included, changed it.
         ASSERT_EQ(rows.size(), 1u);
         EXPECT_EQ(rows[0].value("userName"), "x");
         EXPECT_TRUE(s->remove(kSession, {row.id}).success);
         EXPECT_TRUE(rowsOf(*s, kSession).empty());
     }},
    {"insertAll writes all rows or none",
     [](Backend& b) {
         auto s = connected(b, "alice");
         std::vector<CloudRow> rows;
         const CloudResult ok = s->insertAll("cloudExercisesContent",
                                             {{"contentOrder=0", "contentString=a"}, {"contentOrder=1", "contentString=b"}},
                                             rows);
         ASSERT_TRUE(ok.success) << ok.resultString;
         ASSERT_EQ(rows.size(), 2u);
         EXPECT_LT(rows[0].id, rows[1].id);
         // The second row names an unknown column, so the valid first row is not kept either and
         // the count stays 2.
         EXPECT_FALSE(s->insertAll("cloudExercisesContent", {{"contentOrder=2"}, {"bad=1"}}, rows).success);
         EXPECT_EQ(rowsOf(*s, "cloudExercisesContent").size(), 2u);
     }},
};

TEST_P(CloudStoreContract, Requests) {
    for (const Case& c : kRequestCases) {
        // A skip for a missing PostgreSQL server ends the test at the first case.
        SCOPED_TRACE(c.name);
        auto b = backend();
        if (!b) GTEST_SKIP() << PgEnvironment::instance->reason;
        // Each case gets its own backend, so a PostgreSQL case starts from truncated tables.
        c.run(*b);
    }
}

// What bob may do with alice's rows, table by table.
TEST_P(CloudStoreContract, OwnerRules) {
    // Rows of the race tables are written by the administrator with owner "organizer", since the
    // logins can't add them.
    auto b = backend();
    if (!b) GTEST_SKIP() << PgEnvironment::instance->reason;
    b->adminLoad(
        "table,owner,eventName,nextRunID,lastRefresh\n"
        "cloudRaceEvent,organizer,Spring Race,0,\n"
        "table,owner,eventID,runID,lane,resultTime,firstName\n"
        "cloudRaceAthlete,organizer,1,1,2,0,Eve\n");
    auto alice = connected(*b, "alice");
    auto bob = connected(*b, "bob");
    struct Rule {
        const char* table;
        std::vector<std::string> row;
        bool bobReads, bobUpdates, bobDeletes;
    };
    // For each table: whether bob sees, changes or removes a row alice made.
    const Rule rules[] = {
        {"PedalzonRider", {"riderId=R1", "email=E"}, false, false, false},
        {"PedalzonPlatformTokens", {"email=E", "Strava=T"}, false, false, false},
        {"PedalzonLeaderboard", {"event=E", "nettoDuration=5"}, false, false, false},
        {"cloudExercises", {"uploadDownloadKey=q1234", "author=A"}, true, false, false},
        {"cloudGroupSession", {"sessionCode=q1234", "userName=A"}, true, true, false},
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(r.table);
        const CloudRow row = inserted(*alice, r.table, r.row);
        // col is the name before "=" in the row's first field, e.g. riderId from "riderId=R1".
        const std::string col = r.row.front().substr(0, r.row.front().find('='));
        EXPECT_EQ(rowsOf(*bob, r.table).size(), r.bobReads ? 1u : 0u);
        EXPECT_EQ(bob->update(r.table, {row.id}, {col + "=changed"}).success, r.bobUpdates);
        EXPECT_EQ(bob->remove(r.table, {row.id}).success, r.bobDeletes);
        const auto mine = rowsOf(*alice, r.table);
        ASSERT_EQ(mine.size(), 1u);
        // If bob's update went through, alice sees "changed"; otherwise the value after "col=",
        // e.g. R1.
        EXPECT_EQ(mine[0].value(col), r.bobUpdates ? "changed" : r.row.front().substr(col.size() + 1));
        // Bob's own row is his to see; alice's stays hers.
        inserted(*bob, r.table, r.row);
        // Bob now sees his own row, plus alice's where reads are shared.
        EXPECT_EQ(rowsOf(*bob, r.table).size(), r.bobReads ? 2u : 1u);
    }
    // Race tables: read by all, only three columns written, no rows added or removed.
    for (ICloudStore* s : {alice.get(), bob.get()}) {
        // Both logins run the same checks against the race rows owned by the organizer.
        const auto events = rowsOf(*s, "cloudRaceEvent");
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].value("eventName"), "Spring Race");
        const auto athletes = rowsOf(*s, "cloudRaceAthlete");
        ASSERT_EQ(athletes.size(), 1u);
        // nextRunID, lastRefresh and resultTime are the columns the expectations allow a login to
        // write.
        EXPECT_TRUE(s->update("cloudRaceEvent", {events[0].id}, {"nextRunID=7", "lastRefresh=2026-12-16 10:00:00"}).success);
        EXPECT_TRUE(s->update("cloudRaceAthlete", {athletes[0].id}, {"resultTime=61000"}).success);
        EXPECT_FALSE(s->update("cloudRaceEvent", {events[0].id}, {"eventName=Mine"}).success);
        EXPECT_FALSE(s->update("cloudRaceAthlete", {athletes[0].id}, {"lane=1"}).success);
        EXPECT_FALSE(s->remove("cloudRaceEvent", {events[0].id}).success);
        CloudRow dummy;
        // Inserting into cloudRaceRun is expected to be refused.
        EXPECT_FALSE(s->insert("cloudRaceRun", {"raceCode=k1"}, dummy).success);
    }
    // The resultTime written by the logins stays, and the refused eventName change left the name
    // as it was.
    EXPECT_EQ(rowsOf(*bob, "cloudRaceAthlete")[0].value("resultTime"), "61000");
    EXPECT_EQ(rowsOf(*bob, "cloudRaceEvent")[0].value("eventName"), "Spring Race");
}

// A request that waits for a held lock (SQLite) or a stopped server process (PostgreSQL)
// answers "timeout", and the next request works.
TEST_P(CloudStoreContract, StuckRequestsAnswer) {
    auto b = backend();
    if (!b) GTEST_SKIP() << PgEnvironment::instance->reason;
    // busyWait and requestWait are cut to 200 ms and 500 ms so a stuck request answers well within
    // the test.
    CloudStoreConfig quick;
    quick.busyWait = std::chrono::milliseconds(200);
    quick.requestWait = std::chrono::milliseconds(500);
    auto s = connected(*b, "alice", quick);
    inserted(*s, kSession, {"userName=before"});
    std::vector<CloudRow> rows;
    if (GetParam() == "sqlite") {
        // GetParam decides which Backend backend() built, so the cast matches the object.
        auto* lite = static_cast<SqliteBackend*>(b.get());
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(lite->file.c_str(), &other), SQLITE_OK);
        // A second connection holds an exclusive transaction, so the store's insert waits for the
        // lock until it gives up.
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        CloudRow dummy;
        const CloudResult held = s->insert(kSession, {"userName=held"}, dummy);
        EXPECT_FALSE(held.success);
        EXPECT_EQ(held.resultString, "timeout");
        // The lock is released so the final query can run.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    } else {
        auto* pg = static_cast<PgBackend*>(b.get());
        // backendPid gives the server process serving alice's connection; SIGSTOP freezes it so
        // the query gets no answer.
        const int pid = pg->server.backendPid("alice");
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        const CloudResult stuck = s->query(kSession, {}, {}, rows);
        ::kill(pid, SIGCONT);
        EXPECT_FALSE(stuck.success);
        EXPECT_EQ(stuck.resultString, "timeout");
    }
    // Only the row from before is there: the held insert added nothing, and the store answers
    // again after the timeout.
    EXPECT_EQ(column(rowsOf(*s, kSession), "userName"), (std::vector<std::string>{"before"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, CloudStoreContract, ::testing::Values("sqlite", "postgresql"), kindName);

TEST(CloudStoreSqlite, FileIsPrivateAndWal) {
    testsupport::TempDir dir{"pedalzon-cloud"};
    CloudStoreConfig c;
    c.sqliteFile = dir.file("sub/PedalzonCloud.db");
    c.user = "alice";
    auto s = makeCloudStore(c);
    std::string error;
    ASSERT_EQ(s->connect(error), ConnectResult::connected) << error;
    // Zero-initialised so it is filled only by stat.
    struct stat st {};
    ASSERT_EQ(::stat(c.sqliteFile.c_str(), &st), 0);
    // Only the owner may read and write the database file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(c.sqliteFile.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &q, nullptr);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), "wal");
    sqlite3_finalize(q);
    sqlite3_close(db);
    // A file in a folder that can't be made fails to connect.
    c.sqliteFile = "/proc/pedalzon/none.db";
    // A file in a folder under /proc can't be made, so the connect fails.
    EXPECT_EQ(makeCloudStore(c)->connect(error), ConnectResult::failed);
}

TEST(CloudStorePostgres, LoginsAndTls) {
    PgEnvironment* env = PgEnvironment::instance;
    if (!env->server()) {
        if (std::getenv("CI") && std::string(std::getenv("CI")) == "true") ADD_FAILURE() << env->reason;
        GTEST_SKIP() << env->reason;
    }
    PgTestServer& server = *env->server();
    struct Login {
        const char* what;
        std::string host, user, password, sslMode, rootCert;
        ConnectResult expected;
    };
    // Socket logins use the server's socket folder; the TLS cases connect over TCP to check the
    // certificate against the given CA file.
    const Login logins[] = {
        {"socket", server.socketDir(), "alice", PgTestServer::passwordOf("alice"), "verify-full", "", ConnectResult::connected},
        {"wrong password", server.socketDir(), "alice", "wrong", "verify-full", "", ConnectResult::accessDenied},
        {"unknown login", server.socketDir(), "mallory", "x", "verify-full", "", ConnectResult::accessDenied},
        {"TLS verified with the test CA", "127.0.0.1", "bob", PgTestServer::passwordOf("bob"), "verify-full",
         server.caFile(), ConnectResult::connected},
        {"TLS without the CA", "127.0.0.1", "bob", PgTestServer::passwordOf("bob"), "verify-full",
         server.dir() + "/missing.crt", ConnectResult::failed},
    };
    for (const Login& l : logins) {
        SCOPED_TRACE(l.what);
        CloudStoreConfig c;
        c.kind = "postgresql";
        c.host = l.host;
        c.port = server.port();
        c.database = "pedalzon";
        c.user = l.user;
        c.password = l.password;
        c.sslMode = l.sslMode;
        c.sslRootCert = l.rootCert;
        std::string error;
        EXPECT_EQ(makeCloudStore(c)->connect(error), l.expected) << error;
    }
}

TEST(CloudStoreUri, Parses) {
    struct UriCase {
        const char* uri;
        bool ok;
        const char* kind;
        const char* host;
        int port;
    };
    // A PostgreSQL URI without a port gets 5432; a SQLite URI leaves the port at 5432. A URI
    // without a user, a port over 65535, an unknown scheme and an empty SQLite path are refused.
    const UriCase cases[] = {
        {"sqlite:/tmp/x.db", true, "sqlite", "", 5432},
        {"postgresql://alice@127.0.0.1:5433/pedalzon", true, "postgresql", "127.0.0.1", 5433},
        {"postgresql://bob@[/tmp/pg dir]:6000/pedalzon", true, "postgresql", "/tmp/pg dir", 6000},
        {"postgresql://bob@host/db", true, "postgresql", "host", 5432},
        {"postgresql://host:1/db", false, "", "", 0},
        {"postgresql://a@host:99999/db", false, "", "", 0},
        {"mysql://a@b/c", false, "", "", 0},
        {"sqlite:", false, "", "", 0},
    };
    for (const UriCase& u : cases) {
        SCOPED_TRACE(u.uri);
        CloudStoreConfig c;
        ASSERT_EQ(parseStoreUri(u.uri, c), u.ok);
        // A refused URI is only checked for the false result.
        if (!u.ok) continue;
        EXPECT_EQ(c.kind, u.kind);
        EXPECT_EQ(c.host, u.host);
        EXPECT_EQ(c.port, u.port);
    }
}

}  // namespace
