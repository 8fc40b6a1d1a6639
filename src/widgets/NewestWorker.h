#pragma once
// One background thread for work of which only the newest request matters, such as a view that
// follows the user's changes: a request that a newer one overtook before it started is skipped,
// and a result older than one already delivered is dropped. Results reach the interface thread
// through a queued call, after which Delivered() is emitted.
#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace velmora::widgets {

class NewestWorkerSignals : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
  signals:
    void Delivered();
};

// `Result` has a member `std::uint64_t id`: the number of the request it answers.
template <typename Request, typename Result>
class NewestWorker : public NewestWorkerSignals {
  public:
    // Runs on the worker thread, one request at a time. It must own whatever it keeps between
    // requests: the thread ends only in this class's destructor, after a derived class's members.
    using Work = std::function<std::shared_ptr<Result>(Request&)>;

    explicit NewestWorker(Work work, QObject* parent = nullptr)
        : NewestWorkerSignals(parent), work_(std::move(work)), thread_([this] { Run(); }) {}
    ~NewestWorker() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    // Returns the request's number.
    std::uint64_t Ask(Request request) {
        {
            std::lock_guard lock(mutex_);
            pending_.emplace(++asked_, std::move(request));
        }
        wake_.notify_one();
        return asked_;
    }
    std::uint64_t LastAsked() const { return asked_; }
    // The newest result delivered (id 0 before the first).
    const std::shared_ptr<const Result>& LatestResult() const { return latest_; }
    bool Idle() const { return latest_->id == asked_; }

  private:
    void Run() {
        for (;;) {
            std::optional<std::pair<std::uint64_t, Request>> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || pending_; });
                if (stop_) return;
                job = std::move(pending_);
                pending_.reset();
            }
            std::shared_ptr<Result> result = work_(job->second);
            result->id = job->first;
            QMetaObject::invokeMethod(
                this,
                [this, result] {
                    if (result->id <= latest_->id) return;
                    latest_ = result;
                    emit Delivered();
                },
                Qt::QueuedConnection);
        }
    }

    Work work_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::pair<std::uint64_t, Request>> pending_;
    bool stop_ = false;
    std::uint64_t asked_ = 0;  // interface thread only
    std::shared_ptr<const Result> latest_ = std::make_shared<Result>();
    std::thread thread_;
};

}  // namespace velmora::widgets
