// The data-store component: answers arrive on the "UI thread" (here: the test's thread,
// draining a queue) in request order, each with the state of the request it answers.

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/cloud/CloudDataStore.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace online::cloud;

// Ui stands in for the UI thread: the store posts its tasks here from any thread, and the test
// thread runs them in drain.
class Ui {
public:
    // Callable from the store's worker threads, so the queue is changed only under the lock.
    void post(TCloudDataStore::Task t) {
        std::lock_guard lock(m_);
        q_.push_back(std::move(t));
    }
    // Runs what was posted until the store is idle and nothing is left.
    void drain(TCloudDataStore& store) {
        // Running a task may post more tasks, so the loop repeats until waitIdle returns and the
        // queue is empty; the cap of 1000 rounds keeps a store that never stops posting from
        // hanging the test.
        for (int round = 0; round < 1000; ++round) {
            store.waitIdle();
            std::deque<TCloudDataStore::Task> now;
            {
                std::lock_guard lock(m_);
                // The queue is swapped out under the lock and run outside it, so a task that posts
                // again does not block on m_.
                now.swap(q_);
            }
            if (now.empty()) return;
            for (auto& t : now) t();
        }
    }
    // Set when the Ui is made, on the test's thread; the store's is-UI-thread check compares
    // against it.
    std::thread::id id = std::this_thread::get_id();

private:
    std::mutex m_;
    std::deque<TCloudDataStore::Task> q_;
};

struct Fixture {
    testsupport::TempDir dir{"pedalzon-cloudds"};
    Ui ui;
    int state = 0;
    // Each callback appends one entry, with state being the fixture's state value as the callback
    // sees it.
    std::vector<std::string> seen;  // "event:state:table:success"
    std::unique_ptr<TCloudDataStore> store;

    // With no file given, the database goes into the temporary folder; a test passes a path that
    // can't be created to get an unreachable store.
    explicit Fixture(const std::string& file = "") {
        store = std::make_unique<TCloudDataStore>(
            "csRiderDS", [this](TCloudDataStore::Task t) { ui.post(std::move(t)); },
            [this] { return std::this_thread::get_id() == ui.id; });
        const std::string db = file.empty() ? dir.file("PedalzonCloud.db") : file;
        // The factory copies db, so it does not depend on the file argument outliving the
        // constructor.
        store->storeFactory = [db] {
            CloudStoreConfig c;
            c.sqliteFile = db;
            c.user = "alice";
            return makeCloudStore(c);
        };
        // The store takes the state through captureState and puts it back through restoreState;
        // the tests expect each callback to see the value current when its request was made.
        store->captureState = [this] { return state; };
        store->restoreState = [this](int s) { state = s; };
        // note makes a callback that records the event name, the current state, the store's Table
        // and the outcome.
        auto note = [this](const char* what) {
            return [this, what](TCloudDataStore& s, const CloudResult& r) {
                seen.push_back(std::string(what) + ":" + std::to_string(state) + ":" + s.Table + ":" +
                               (r.success ? "ok" : "fail"));
            };
        };
        store->OnConnected = [this](TCloudDataStore& s) { seen.push_back("connected:" + std::to_string(state) + ":" + s.Table); };
        store->OnGetMetaData = note("meta");
        store->OnQuery = note("query");
        store->OnInsert = note("insert");
        store->OnUpdateAll = note("update");
        store->OnDelete = note("delete");
        store->OnAccessDenied = note("denied");
        store->OnRequestTestTokensResult = note("tokens");
    }
};

// Eight requests across three states and two tables are queued before any answer runs; the
// expected list shows that each answer comes in request order with its own request's state and
// table.
TEST(CloudDataStore, AnswersInOrderWithTheirRequestsState) {
    Fixture f;
    f.store->Table = "PedalzonRider";
    f.state = 1;
    f.store->Connect();
    f.store->GetMetaData();
    f.store->Insert({"riderId=R1", "email=x"});
    // A later request in another state and on another table, before the first answers arrive.
    f.state = 2;
    f.store->Table = "PedalzonPlatformTokens";
    f.store->Query({{"email", "x"}}, {});
    f.state = 3;
    f.store->Table = "PedalzonRider";
    f.store->Query({{"riderId", "R1"}}, {});
    // Row 1 is the one the Insert above made, so this update succeeds, while "one" is expected to
    // fail, as is deleting the missing row 99.
    f.store->Update({"1"}, {"riderId=R2"});
    f.store->Update({"one"}, {"riderId=R3"});
    f.store->Delete(std::string("99"));
    f.ui.drain(*f.store);
    EXPECT_EQ(f.seen, (std::vector<std::string>{
                          "connected:1:PedalzonRider", "meta:1:PedalzonRider:ok", "insert:1:PedalzonRider:ok",
                          "query:2:PedalzonPlatformTokens:ok", "query:3:PedalzonRider:ok", "update:3:PedalzonRider:ok",
                          "update:3:PedalzonRider:fail", "delete:3:PedalzonRider:fail"}));
    // After all answers have run, the state is back to the value last set by the test, 3.
    EXPECT_EQ(f.state, 3);
    // Entities are expected to hold the rows of the last query on PedalzonRider, the rider R1.
    ASSERT_EQ(f.store->Entities.size(), 1u);
    EXPECT_EQ(f.store->Entities[0].value("riderId"), "R1");
    // InsertedRow keeps the id of the inserted row, 1 in a fresh database.
    EXPECT_EQ(f.store->InsertedRow.id, 1);
    // PedalzonRider has 10 columns, as the metadata answer shows.
    EXPECT_EQ(f.store->MetaData.size(), 10u);
}

TEST(CloudDataStore, WorkerThreadRequestsStartOnTheUiThread) {
    Fixture f;
    f.store->Table = "PedalzonRider";
    f.state = 5;
    // The request is made on a worker thread with state 5, but it only starts when the UI thread
    // drains, so its answer shows 6.
    std::thread worker([&] { f.store->Query({}, {}); });
    worker.join();
    // Nothing ran yet: the request waits for the UI thread, which takes the state then.
    f.state = 6;
    f.ui.drain(*f.store);
    EXPECT_EQ(f.seen, (std::vector<std::string>{"query:6:PedalzonRider:ok"}));
}

TEST(CloudDataStore, TheStoreIsMadeOnTheUiThreadUntilOneIsMade) {
    Fixture f;
    // The original factory is kept so the wrapper can return a real store once none is false.
    const auto make = f.store->storeFactory;
    std::vector<bool> calls;  // per call: on the UI thread
    bool none = true;
    f.store->storeFactory = [&]() -> std::unique_ptr<ICloudStore> {
        calls.push_back(std::this_thread::get_id() == f.ui.id);
        return none ? nullptr : make();
    };
    f.store->Table = "PedalzonRider";
    // Without a store the request fails; the next one asks again and keeps the store made.
    f.store->Query({}, {});
    f.ui.drain(*f.store);
    none = false;
    f.store->Query({}, {});
    f.store->Query({}, {});
    f.ui.drain(*f.store);
    // Two calls only: the first returns no store and its query fails, the second makes a store
    // that the third query reuses; both calls ran on the UI thread.
    EXPECT_EQ(calls, (std::vector<bool>{true, true}));
    EXPECT_EQ(f.seen, (std::vector<std::string>{"query:0:PedalzonRider:fail", "query:0:PedalzonRider:ok",
                                                "query:0:PedalzonRider:ok"}));
}

TEST(CloudDataStore, UnreachableStoreAnswersEveryRequest) {
    // The folder under /proc can't be made, so no store connects.
    Fixture f("/proc/pedalzon/none.db");
    f.store->Table = "PedalzonRider";
    f.store->Connect();
    f.store->Query({}, {});
    f.ui.drain(*f.store);
    // Both the connect and the query are expected to answer through OnRequestTestTokensResult with
    // a failure, one answer each.
    EXPECT_EQ(f.seen, (std::vector<std::string>{"tokens:0:PedalzonRider:fail", "tokens:0:PedalzonRider:fail"}));
    // TableId gives 0 for PedalzonRider even without a connection, and -1 for a name that is not a
    // cloud table.
    EXPECT_EQ(f.store->TableId(), 0);
    f.store->Table = "Other";
    EXPECT_EQ(f.store->TableId(), -1);
}

}  // namespace
