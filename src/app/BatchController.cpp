#include "app/BatchController.h"

#include <exception>

#include "batch/RecordsRenderer.h"

namespace velmora::app {

// One worker's question for its next job, answered on the interface thread.
struct BatchController::Request {
    std::size_t index = 0;
    bool done = false;
    std::optional<batch::ImageJob> job;
    std::exception_ptr failure;
};

BatchController::BatchController(QObject* parent) : QObject(parent) {}

BatchController::~BatchController() {
    Abandon();
}

void BatchController::Start(std::size_t count, batch::RunOptions options,
                            const std::vector<std::filesystem::path>& sources, JobSource jobs) {
    if (Running()) return;
    jobs_ = std::move(jobs);
    abandoned_ = false;
    runner_ = std::make_unique<batch::Runner>(options);
    runner_->ProtectSources(sources);
    thread_ = std::thread([this, count] {
        batch::Runner::Callbacks callbacks;
        callbacks.next = [this](std::size_t index) { return AskForJob(index); };
        callbacks.makeRenderer = [](const marks::MarksList& marks) {
            return std::make_unique<batch::RecordsRenderer>(marks);
        };
        // Posted in the order the runner reports, which is list order.
        callbacks.finished = [this](const batch::ImageOutcome& outcome) {
            QMetaObject::invokeMethod(
                this, [this, outcome] { emit ImageFinished(outcome); }, Qt::QueuedConnection);
        };
        const batch::RunTotals totals = runner_->Run(count, callbacks);
        // The planes the run kept for reuse are the size of its photos: give them back.
        batch::ReleaseRunMemory();
        QMetaObject::invokeMethod(
            this,
            [this, totals] {
                Joined();
                emit RunFinished(totals);
            },
            Qt::QueuedConnection);
    });
}

void BatchController::Stop() {
    if (runner_) runner_->RequestStop();
}

void BatchController::Abandon() {
    if (!Running()) return;
    runner_->RequestStop();
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    answered_.notify_all();
    Joined();
}

void BatchController::Joined() {
    if (thread_.joinable()) thread_.join();
}

// On a worker thread: the interface thread makes the job, since only it may read the window.
std::optional<batch::ImageJob> BatchController::AskForJob(std::size_t index) {
    auto request = std::make_shared<Request>();
    request->index = index;
    QMetaObject::invokeMethod(
        this, [this, request] { Answer(request); }, Qt::QueuedConnection);
    std::unique_lock lock(mutex_);
    answered_.wait(lock, [&] { return request->done || abandoned_; });
    if (!request->done) return std::nullopt;  // the window is going: no image starts any more
    if (request->failure) std::rethrow_exception(request->failure);
    return std::move(request->job);
}

void BatchController::Answer(const std::shared_ptr<Request>& request) {
    std::optional<batch::ImageJob> job;
    std::exception_ptr failure;
    // A stop pressed since the question was asked starts nothing more.
    if (!runner_->StopRequested()) {
        try {
            job = jobs_(request->index);
        } catch (...) {
            failure = std::current_exception();  // the runner fails that image with the reason
        }
    }
    {
        std::lock_guard lock(mutex_);
        request->job = std::move(job);
        request->failure = failure;
        request->done = true;
    }
    answered_.notify_all();
}

}  // namespace velmora::app
