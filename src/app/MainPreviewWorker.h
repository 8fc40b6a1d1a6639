#pragma once
// The main preview's loading and rendering, off the interface thread. A request names the photo
// and the watermark records; one worker thread decodes the photo only as finely as the small view
// can show (a JPEG at a reduced DCT scale), renders every watermark for the photo's full size
// through the render protocol, cut to the photo as a run merges it, and makes the view's shrunk
// copies of the layers. The newest request wins: one that a newer request overtook before it
// started is skipped, and the window shows only the newest result.
//
// Between requests the worker keeps the decoded photo and each watermark's finished layer, so a
// refresh after one watermark changed renders only that one.
#include <QObject>
#include <QSize>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "imaging/Color.h"
#include "imaging/Layer.h"
#include "marks/Marks.h"
#include "widgets/LayerView.h"

namespace velmora::marks {
class RenderState;
}

namespace velmora::app {

class MainPreviewWorker : public QObject {
    Q_OBJECT
  public:
    struct Request {
        // The photo; empty: the one shown last, or, with `blank`, a photo of its size filled with
        // that colour (its entry left the list).
        std::filesystem::path path;
        std::optional<Color> blank;
        std::shared_ptr<const marks::MarksList> marks;
        QSize box;                  // the view's size, in its own pixels
        double pixelRatio = 1.0;    // device pixels per view pixel
    };
    struct Result {
        std::uint64_t id = 0;
        std::filesystem::path path;  // the photo shown (empty: none yet)
        // Layer 0 the photo as decoded for the view; the layers above in the full photo's pixels.
        std::shared_ptr<const LayerStack> stack;
        QSize imageSize;  // the full photo's W × H
        std::vector<widgets::LayerView::LayerImage> display;  // the layers above 0, shrunk for the view
        std::shared_ptr<const marks::MarksList> marks;        // the records rendered
        QString error;                                        // loading or rendering failed: why
    };

    explicit MainPreviewWorker(QObject* parent = nullptr);
    ~MainPreviewWorker() override;

    std::uint64_t Ask(Request request);
    std::uint64_t LastAsked() const { return asked_; }
    // The newest result delivered (id 0 before the first).
    const std::shared_ptr<const Result>& Latest() const { return latest_; }
    bool Idle() const { return latest_->id == asked_; }

  signals:
    void Finished();

  private:
    struct Job {
        std::uint64_t id;
        Request request;
    };
    struct Photo {
        std::filesystem::path path;
        std::filesystem::file_time_type stamp;
        QSize box;
        Bitmap bitmap;  // as decoded for the view
        int width = 0, height = 0;
    };
    struct Rendered {
        marks::Marks mark;
        int width, height;
        Layer layer;
        widgets::LayerView::LayerImage display;
    };
    void Run();
    std::shared_ptr<Result> Make(const Request& request, Photo& photo, std::vector<Rendered>& rendered,
                                 marks::RenderState& state);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> pending_;
    bool stop_ = false;
    std::uint64_t asked_ = 0;  // interface thread only
    std::shared_ptr<const Result> latest_ = std::make_shared<Result>();
    std::thread thread_;
};

}  // namespace velmora::app
