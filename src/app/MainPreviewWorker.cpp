#include "app/MainPreviewWorker.h"

#include <algorithm>
#include <cmath>

#include "codecs/Codecs.h"
#include "imaging/Compose.h"
#include "imaging/Resample.h"
#include "marks/Render.h"
#include "marks/RenderState.h"

namespace velmora::app {

namespace {

// What the worker keeps from one request to the next: its renderer state, the photo as decoded
// for the view and each watermark's finished layer.
struct Previewer {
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
    marks::RenderState state;
    Photo photo;
    std::vector<Rendered> rendered;

    std::shared_ptr<MainPreviewResult> Make(const MainPreviewRequest& request);
};

// The scale the view shows a width × height photo at (shrunk to fit, never enlarged), in device
// pixels, as the view itself works it out.
double ViewScale(const MainPreviewRequest& request, int width, int height) {
    double fit = std::min(double(request.box.width()) / width, double(request.box.height()) / height);
    fit = std::min(fit, 1.0);
    return fit * request.pixelRatio;
}

std::shared_ptr<MainPreviewResult> Previewer::Make(const MainPreviewRequest& request) {
    const int boxWidth = std::max(1, int(request.box.width() * request.pixelRatio));
    const int boxHeight = std::max(1, int(request.box.height() * request.pixelRatio));
    if (!request.path.empty()) {
        std::error_code ignored;
        const auto stamp = std::filesystem::last_write_time(request.path, ignored);
        // The same file unchanged, decoded for the same view, is not decoded again.
        if (request.path != photo.path || stamp != photo.stamp || request.box != photo.box) {
            ImageForView loaded = LoadImageForSize(request.path, boxWidth, boxHeight);
            Bitmap& bitmap = loaded.image.bitmap;
            // Decoded larger than shown (any format but JPEG, or a JPEG between two eighths):
            // shrunk here, so the view never scales a large photo on the interface thread.
            const double scale = ViewScale(request, loaded.width, loaded.height);
            const int shownWidth = std::max(1, int(std::ceil(loaded.width * scale)));
            const int shownHeight = std::max(1, int(std::ceil(loaded.height * scale)));
            if (!bitmap.HasAlpha() && (bitmap.Width() > shownWidth || bitmap.Height() > shownHeight))
                bitmap = Resampled(bitmap, shownWidth, shownHeight);
            photo = Photo{request.path, stamp, request.box, std::move(bitmap), loaded.width, loaded.height};
        }
    }
    auto result = std::make_shared<MainPreviewResult>();
    if (photo.bitmap.Empty()) return result;  // nothing shown yet: nothing to draw on
    const int width = photo.width, height = photo.height;
    Bitmap base = photo.bitmap;
    if (request.path.empty() && request.blank) {
        base = Bitmap(base.Width(), base.Height());
        for (int y = 0; y < base.Height(); ++y)
            for (int x = 0; x < base.Width(); ++x) base.SetPixel(x, y, *request.blank);
    }
    auto stack = std::make_shared<LayerStack>(Layer{std::move(base)});
    static const marks::MarksList none;
    const marks::MarksList& marks = request.marks ? *request.marks : none;
    const double scale = ViewScale(request, width, height);

    // Layers of records that did not change since the last request are taken as they were.
    std::vector<Rendered> now;
    now.reserve(marks.size());
    bool checked = false;
    for (const marks::Marks& mark : marks) {
        auto same = std::find_if(rendered.begin(), rendered.end(), [&](const Rendered& r) {
            return r.width == width && r.height == height && r.mark == mark;
        });
        if (same != rendered.end()) {
            now.push_back(std::move(*same));
            rendered.erase(same);
        } else {
            // The work of all of them is known before any is drawn.
            if (!checked) marks::CheckMarksWork(state, marks, width, height);
            checked = true;
            Layer layer = marks::RenderMark(state, mark, width, height);
            ClipLayer(layer, width, height);
            now.push_back(Rendered{mark, width, height, std::move(layer), {}});
        }
        Rendered& r = now.back();
        if (r.display.scale != scale) r.display = widgets::LayerView::MakeLayerImage(r.layer, {width, height}, scale);
        stack->Add(r.layer);
        result->display.push_back(r.display);
    }
    rendered = std::move(now);
    stack->SetCurrent(0);
    result->path = photo.path;
    result->stack = std::move(stack);
    result->imageSize = QSize(width, height);
    result->marks = request.marks;
    return result;
}

}  // namespace

MainPreviewWorker::MainPreviewWorker(QObject* parent)
    : NewestWorker(
          [previewer = std::make_shared<Previewer>()](MainPreviewRequest& request) {
              try {
                  return previewer->Make(request);
              } catch (const std::exception& error) {
                  auto failed = std::make_shared<MainPreviewResult>();
                  failed->error = QString::fromUtf8(error.what());
                  return failed;
              }
          },
          parent) {
    connect(this, &NewestWorkerSignals::Delivered, this, &MainPreviewWorker::Finished);
}

}  // namespace velmora::app
