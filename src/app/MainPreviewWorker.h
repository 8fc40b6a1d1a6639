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
#include <QSize>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "imaging/Color.h"
#include "imaging/Layer.h"
#include "marks/Marks.h"
#include "widgets/LayerView.h"
#include "widgets/NewestWorker.h"

namespace velmora::app {

struct MainPreviewRequest {
    // The photo; empty: the one shown last, or, with `blank`, a photo of its size filled with that
    // colour (its entry left the list).
    std::filesystem::path path;
    std::optional<Color> blank;
    std::shared_ptr<const marks::MarksList> marks;
    QSize box;                // the view's size, in its own pixels
    double pixelRatio = 1.0;  // device pixels per view pixel
};

struct MainPreviewResult {
    std::uint64_t id = 0;
    std::filesystem::path path;  // the photo shown (empty: none yet)
    // Layer 0 the photo as decoded for the view; the layers above in the full photo's pixels.
    std::shared_ptr<const LayerStack> stack;
    QSize imageSize;  // the full photo's W × H
    std::vector<widgets::LayerView::LayerImage> display;  // the layers above 0, shrunk for the view
    std::shared_ptr<const marks::MarksList> marks;        // the records rendered
    QString error;                                        // loading or rendering failed: why
};

class MainPreviewWorker : public widgets::NewestWorker<MainPreviewRequest, MainPreviewResult> {
    Q_OBJECT
  public:
    using Request = MainPreviewRequest;
    using Result = MainPreviewResult;
    explicit MainPreviewWorker(QObject* parent = nullptr);

  signals:
    void Finished();
};

}  // namespace velmora::app
