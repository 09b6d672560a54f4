#pragma once
// One data-store component of the main window: its own store connection and worker
// thread; requests run on the worker in the order given, and each answer is handed to the
// UI thread through `post`, in the same order. A request remembers the owner's state and
// the table it was made for; both are put back just before its answer's handler runs, so
// an answer is routed by the request it belongs to even when a later request changed the
// state meanwhile.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/cloud/CloudStore.h"

namespace online::cloud {

class TCloudDataStore {
public:
    using Task = std::function<void()>;
    using Poster = std::function<void(Task)>;
    using Handler = std::function<void(TCloudDataStore& sender, const CloudResult& result)>;

    // `post` hands a call to the UI thread; `onUiThread` tells whether the caller is on it.
    TCloudDataStore(std::string name, Poster post, std::function<bool()> onUiThread);
    ~TCloudDataStore();
    TCloudDataStore(const TCloudDataStore&) = delete;
    TCloudDataStore& operator=(const TCloudDataStore&) = delete;

    const std::string& name() const { return name_; }
    // Makes the store at the first request, on the UI thread (it may read the settings); the
    // store is used on the worker only. Asked again while it makes none.
    std::function<std::unique_ptr<ICloudStore>()> storeFactory;
    // The owner's request state, read when a request is made and put back before its answer.
    std::function<int()> captureState;
    std::function<void(int)> restoreState;

    // ---- As the window's handlers use it (UI thread)
    std::string Table;
    // Index of `Table` among the cloud tables, -1 for any other name.
    int TableId() const;
    std::vector<CloudColumn> MetaData;
    std::vector<CloudRow> Entities;
    // The row of the last insert answer, the rows of the last insertAll answer.
    CloudRow InsertedRow;
    std::vector<CloudRow> InsertedRows;

    void Connect();
    void GetMetaData();
    void Query(const std::vector<CloudFilter>& filters, const std::vector<CloudSort>& sorts);
    void Insert(const std::vector<std::string>& lines);
    void InsertAll(const std::vector<std::vector<std::string>>& rows);
    void Update(const std::vector<std::string>& ids, const std::vector<std::string>& lines);
    void Delete(const std::string& id);
    void Delete(const std::vector<std::string>& ids);

    // Events (UI thread). OnConnected has no result.
    std::function<void(TCloudDataStore& sender)> OnConnected;
    Handler OnAccessDenied, OnRequestTestTokensResult, OnGetMetaData, OnQuery, OnInsert, OnInsertAll, OnUpdate,
        OnUpdateAll, OnDelete, OnDeleteAll;

    // Waits until the worker has no request left (tests, shut-down).
    void waitIdle();

private:
    struct Answer;
    using Work = std::function<void(ICloudStore& store, Answer& answer)>;
    void request(Work work, Handler TCloudDataStore::*event);
    void run();

    std::string name_;
    Poster post_;
    std::function<bool()> onUiThread_;
    std::shared_ptr<bool> alive_;
    std::mutex mutex_;
    std::condition_variable cv_, idle_;
    std::deque<Task> jobs_;
    bool stop_ = false, busy_ = false;
    std::unique_ptr<ICloudStore> store_;  // worker thread only
    bool storeMade_ = false;              // UI thread only
    std::thread worker_;
};

}  // namespace online::cloud
