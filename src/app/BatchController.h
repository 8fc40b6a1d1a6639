#pragma once
// The window's run: the core's Runner on threads of its own, so the window stays usable while
// images are stamped. Each image asks the window for its job on the interface thread as it starts,
// so whatever the user changed meanwhile (list, folders, settings, watermarks) applies from the
// next image started. Outcomes come back to the interface thread as signals.
#include <QObject>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "batch/Runner.h"

namespace velmora::app {

class BatchController final : public QObject {
    Q_OBJECT
  public:
    // Called on the interface thread as image `index` starts; nothing when the list has ended there.
    using JobSource = std::function<std::optional<batch::ImageJob>(std::size_t index)>;

    explicit BatchController(QObject* parent = nullptr);
    // Stops a run in progress and waits for its images.
    ~BatchController() override;

    bool Running() const { return thread_.joinable(); }
    bool Stopping() const { return Running() && runner_->StopRequested(); }

    // Runs `count` images; `sources` are the files no result may replace unless
    // `options.overwriteSources`. Refused while a run is in progress.
    void Start(std::size_t count, batch::RunOptions options,
               const std::vector<std::filesystem::path>& sources, JobSource jobs);
    // No image starts after it; the images in progress finish and are reported.
    void Stop();

  signals:
    void ImageFinished(const velmora::batch::ImageOutcome& outcome);
    void RunFinished(const velmora::batch::RunTotals& totals);

  private:
    struct Request;
    // Stops and blocks until the images in progress have ended: for the controller's end.
    void Abandon();
    std::optional<batch::ImageJob> AskForJob(std::size_t index);
    void Answer(const std::shared_ptr<Request>& request);
    void Joined();

    JobSource jobs_;
    std::unique_ptr<batch::Runner> runner_;
    std::thread thread_;
    std::mutex mutex_;  // guards the requests' answers and abandoned_
    std::condition_variable answered_;
    bool abandoned_ = false;
};

}  // namespace velmora::app
