#pragma once
// The editor's renders, off the interface thread. Each request is a snapshot of the watermark as
// a record; one worker thread renders it through the same protocol as the preview and the run, so
// the editor shows exactly what a run would stamp. The newest request wins: requests that a newer
// one overtook before they started are skipped.
#include <QImage>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "imaging/Layer.h"
#include "marks/Marks.h"

namespace velmora::editor {

struct RenderResult {
    std::uint64_t id = 0;
    Layer layer;     // the finished layer, as a run would merge it
    QImage shown;    // the part over the photo, for the screen, scaled by `scale`
    QPoint shownAt;  // its top-left on the scaled photo
    double scale = 1.0;
    QString error;  // the render failed: why
};

class RenderWorker : public QObject {
    Q_OBJECT
  public:
    explicit RenderWorker(QObject* parent = nullptr);
    ~RenderWorker() override;

    // Renders `mark` for a width × height photo; the screen image is scaled by `scale`. Returns
    // the request's number.
    std::uint64_t Request(const marks::Marks& mark, int width, int height, double scale);
    std::uint64_t LastRequested() const { return requested_; }
    // The newest result delivered so far (id 0 before the first).
    const RenderResult& Latest() const { return *latest_; }
    bool Idle() const { return latest_->id == requested_; }

    // The screen image of a layer over a width × height photo, cut to the photo and scaled.
    static RenderResult Shown(Layer layer, int width, int height, double scale);

  signals:
    void Rendered();

  private:
    struct Job {
        std::uint64_t id;
        marks::Marks mark;
        int width, height;
        double scale;
    };
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> pending_;
    bool stop_ = false;
    std::uint64_t requested_ = 0;  // interface thread only
    std::shared_ptr<const RenderResult> latest_ = std::make_shared<RenderResult>();
    std::thread thread_;
};

}  // namespace velmora::editor
