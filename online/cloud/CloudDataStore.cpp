/*
 * Runs cloud store requests one at a time on a worker thread and sends their results back through
 * the poster. Each public call wraps its store call in a Work lambda and passes it to request with
 * a pointer to its handler field. request moves to the UI thread if needed, captures table and
 * state, and queues a job. The job connects the store if needed, fills a shared Answer, then posts
 * a completion. The completion restores state and table, copies the results into fields and fires
 * a handler. alive_ lets posted callbacks return once the object is gone.
 */
#include "online/cloud/CloudDataStore.h"

#include <charconv>

#include "core/MyLog.h"

namespace online::cloud {

// The result of one request, built on the worker and read on the UI thread. A shared_ptr keeps it
// alive across the post.
struct TCloudDataStore::Answer {
    CloudResult result;
    std::vector<CloudColumn> columns;
    std::vector<CloudRow> rows;
    CloudRow row;
    bool connectAnswer = false;
    ConnectResult connect = ConnectResult::failed;
};

TCloudDataStore::TCloudDataStore(std::string name, Poster post, std::function<bool()> onUiThread)
    : name_(std::move(name)),
      post_(std::move(post)),
      onUiThread_(std::move(onUiThread)),
      alive_(std::make_shared<bool>(true)),
      worker_([this] { run(); }) {}

// alive_ is cleared first, so completions still waiting in the poster return without touching this
// object. stop_ and the notify wake the worker, and join waits for it to finish.
TCloudDataStore::~TCloudDataStore() {
    *alive_ = false;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    worker_.join();
}

// Gives Table's index in cloudTableNames, or -1 when the name is not listed.
int TCloudDataStore::TableId() const {
    const auto& names = cloudTableNames();
    for (std::size_t k = 0; k < names.size(); ++k)
        if (names[k] == Table) return static_cast<int>(k);
    return -1;
}

void TCloudDataStore::run() {
    for (;;) {
        Task job;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            // After stop, the worker still runs every queued job and returns only once the queue
            // is empty.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // busy_ is set under the same lock as the pop, so waitIdle cannot see an empty queue
            // while this job has yet to run.
            busy_ = true;
        }
        try {
            job();
        } catch (const std::exception& e) {
            mlog::error(name_ + " request failed: " + e.what());
        }
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
    }
}

// Returns once the queue is empty and no job is running; completions already posted may still be
// pending.
void TCloudDataStore::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void TCloudDataStore::request(Work work, Handler TCloudDataStore::*event) {
    if (onUiThread_ && !onUiThread_()) {
        // The state, the table and the answers live on the UI thread: start from there.
        std::weak_ptr<bool> alive = alive_;
        post_([this, alive, work = std::move(work), event]() mutable {
            // The request runs again only if the object still exists.
            if (auto a = alive.lock(); a && *a) request(std::move(work), event);
        });
        return;
    }
    // The state and the table are taken now and restored on the UI thread before the handler runs.
    const int state = captureState ? captureState() : 0;
    const std::string table = Table;
    std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<std::unique_ptr<ICloudStore>> made;
    // storeMade_ becomes true only when the factory returns a store, so a null result makes the
    // next request try again. made carries the new store to the worker, which moves it into store_
    // on its first job.
    if (!storeMade_ && storeFactory) {
        made = std::make_shared<std::unique_ptr<ICloudStore>>(storeFactory());
        storeMade_ = *made != nullptr;
    }
    auto job = [this, alive, state, table, made, work = std::move(work), event] {
        auto answer = std::make_shared<Answer>();
        try {
            if (!store_ && made && *made) store_ = std::move(*made);
            if (!store_) {
                answer->result = CloudResult::fail("no cloud store configured");
            } else {
                std::string error;
                // Each job connects first if needed. When the store is still unconnected
                // afterwards, connectAnswer sends the completion to the failure handlers instead
                // of the request's own.
                if (!store_->connected()) {
                    answer->connect = store_->connect(error);
                    if (answer->connect != ConnectResult::connected) answer->result = CloudResult::fail(error);
                }
                if (store_->connected()) work(*store_, *answer);
                else answer->connectAnswer = true;
            }
        } catch (const std::exception& e) {
            answer->result = CloudResult::fail(e.what());
        }
        post_([this, alive, state, table, answer, event] {
            auto a = alive.lock();
            if (!a || !*a) return;
            if (restoreState) restoreState(state);
            Table = table;
            if (answer->connectAnswer) {
                // The store could not be reached: the request ends in the failure events.
                Handler& h = answer->connect == ConnectResult::accessDenied ? OnAccessDenied : OnRequestTestTokensResult;
                if (h) h(*this, answer->result);
                return;
            }
            // MetaData changes only on success, while Entities, InsertedRow and InsertedRows are
            // replaced whatever the result.
            if (event == &TCloudDataStore::OnGetMetaData && answer->result.success) MetaData = answer->columns;
            if (event == &TCloudDataStore::OnQuery) Entities = answer->rows;
            if (event == &TCloudDataStore::OnInsert) InsertedRow = answer->row;
            if (event == &TCloudDataStore::OnInsertAll) InsertedRows = answer->rows;
            // A null event marks Connect, which reports through OnConnected without a result.
            if (event == nullptr) {
                if (OnConnected) OnConnected(*this);
                return;
            }
            Handler& h = this->*event;
            if (h) h(*this, answer->result);
        });
    };
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    cv_.notify_all();
}

void TCloudDataStore::Connect() {
    request([](ICloudStore&, Answer& a) { a.result = CloudResult::ok(); }, nullptr);
}

void TCloudDataStore::GetMetaData() {
    request([table = Table](ICloudStore& s, Answer& a) { a.result = s.metadata(table, a.columns); },
            &TCloudDataStore::OnGetMetaData);
}

void TCloudDataStore::Query(const std::vector<CloudFilter>& filters, const std::vector<CloudSort>& sorts) {
    request([table = Table, filters, sorts](ICloudStore& s, Answer& a) { a.result = s.query(table, filters, sorts, a.rows); },
            &TCloudDataStore::OnQuery);
}

void TCloudDataStore::Insert(const std::vector<std::string>& lines) {
    request([table = Table, lines](ICloudStore& s, Answer& a) { a.result = s.insert(table, lines, a.row); },
            &TCloudDataStore::OnInsert);
}

void TCloudDataStore::InsertAll(const std::vector<std::vector<std::string>>& rows) {
    request([table = Table, rows](ICloudStore& s, Answer& a) { a.result = s.insertAll(table, rows, a.rows); },
            &TCloudDataStore::OnInsertAll);
}

namespace {

// Stops at the first bad text and names it in bad. Empty text and texts with trailing characters,
// such as "12a", are rejected.
bool parseIds(const std::vector<std::string>& texts, std::vector<std::int64_t>& ids, std::string& bad) {
    for (const std::string& t : texts) {
        std::int64_t v = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc() || p != t.data() + t.size() || t.empty()) {
            bad = t;
            return false;
        }
        ids.push_back(v);
    }
    return true;
}

}  // namespace

void TCloudDataStore::Update(const std::vector<std::string>& idTexts, const std::vector<std::string>& lines) {
    request(
        [table = Table, idTexts, lines](ICloudStore& s, Answer& a) {
            std::vector<std::int64_t> ids;
            std::string bad;
            a.result = parseIds(idTexts, ids, bad) ? s.update(table, ids, lines) : CloudResult::fail("bad row id: " + bad);
        },
        &TCloudDataStore::OnUpdateAll);
}

void TCloudDataStore::Delete(const std::string& id) {
    request(
        [table = Table, id](ICloudStore& s, Answer& a) {
            std::vector<std::int64_t> ids;
            std::string bad;
            a.result = parseIds({id}, ids, bad) ? s.remove(table, ids) : CloudResult::fail("bad row id: " + bad);
        },
        &TCloudDataStore::OnDelete);
}

void TCloudDataStore::Delete(const std::vector<std::string>& idTexts) {
    request(
        [table = Table, idTexts](ICloudStore& s, Answer& a) {
            std::vector<std::int64_t> ids;
            std::string bad;
            a.result = parseIds(idTexts, ids, bad) ? s.remove(table, ids) : CloudResult::fail("bad row id: " + bad);
        },
        &TCloudDataStore::OnDeleteAll);
}

}  // namespace online::cloud
