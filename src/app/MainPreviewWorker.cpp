#include "app/MainPreviewWorker.h"

#include <algorithm>

#include "codecs/Codecs.h"
#include "imaging/Compose.h"
#include "marks/Render.h"
#include "marks/RenderState.h"

namespace velmora::app {

MainPreviewWorker::MainPreviewWorker(QObject* parent) : QObject(parent), thread_([this] { Run(); }) {}

MainPreviewWorker::~MainPreviewWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

std::uint64_t MainPreviewWorker::Ask(Request request) {
    {
        std::lock_guard lock(mutex_);
        pending_ = Job{++asked_, std::move(request)};
    }
    wake_.notify_one();
    return asked_;
}

void MainPreviewWorker::Run() {
    // The worker's own renderer state, photo and layers last from one request to the next.
    marks::RenderState state;
    Photo photo;
    std::vector<Rendered> rendered;
    for (;;) {
        Job job{};
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || pending_; });
            if (stop_) return;
            job = std::move(*pending_);
            pending_.reset();
        }
        std::shared_ptr<Result> result;
        try {
            result = Make(job.request, photo, rendered, state);
        } catch (const std::exception& error) {
            result = std::make_shared<Result>();
            result->error = QString::fromUtf8(error.what());
        }
        result->id = job.id;
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                if (result->id <= latest_->id) return;
                latest_ = result;
                emit Finished();
            },
            Qt::QueuedConnection);
    }
}

std::shared_ptr<MainPreviewWorker::Result> MainPreviewWorker::Make(const Request& request, Photo& photo,
                                                                     std::vector<Rendered>& rendered,
                                                                     marks::RenderState& state) {
    const int boxWidth = std::max(1, int(request.box.width() * request.pixelRatio));
    const int boxHeight = std::max(1, int(request.box.height() * request.pixelRatio));
    if (!request.path.empty()) {
        std::error_code ignored;
        const auto stamp = std::filesystem::last_write_time(request.path, ignored);
        // The same file unchanged, decoded for the same view, is not decoded again.
        if (request.path != photo.path || stamp != photo.stamp || request.box != photo.box) {
            ImageForView loaded = LoadImageForSize(request.path, boxWidth, boxHeight);
            photo = Photo{request.path, stamp, request.box, std::move(loaded.image.bitmap), loaded.width,
                          loaded.height};
        }
    }
    auto result = std::make_shared<Result>();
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
    // The scale the view will show the photo at (shrunk to fit, never enlarged), in device pixels.
    double fit = std::min(double(request.box.width()) / width, double(request.box.height()) / height);
    fit = std::min(fit, 1.0);
    const double scale = fit * request.pixelRatio;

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

}  // namespace velmora::app
