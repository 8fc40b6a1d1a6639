#include "editor/RenderWorker.h"

#include <algorithm>

#include "marks/Render.h"
#include "marks/RenderState.h"

namespace velmora::editor {

RenderWorker::RenderWorker(QObject* parent) : QObject(parent), thread_([this] { Run(); }) {}

RenderWorker::~RenderWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

std::uint64_t RenderWorker::Request(const marks::Marks& mark, int width, int height, double scale) {
    {
        std::lock_guard lock(mutex_);
        pending_ = Job{++requested_, mark, width, height, scale};
    }
    wake_.notify_one();
    return requested_;
}

RenderResult RenderWorker::Shown(Layer layer, int width, int height, double scale) {
    RenderResult result;
    const Bitmap& b = layer.bitmap;
    const QRect photo(0, 0, width, height);
    const QRect over = QRect(layer.x, layer.y, b.Width(), b.Height()).intersected(photo);
    if (!b.Empty() && !over.isEmpty()) {
        // A pixel counts with min(alpha, opacity), as the merge takes it.
        const int opacity = std::clamp(layer.opacity, 0, 255);
        QImage image(over.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < over.height(); ++y) {
            const int sy = over.y() + y - layer.y;
            const std::uint8_t* rgb = b.Row(sy) + 3 * std::size_t(over.x() - layer.x);
            const std::uint8_t* alpha = b.HasAlpha() ? b.AlphaRow(sy) + (over.x() - layer.x) : nullptr;
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < over.width(); ++x, rgb += 3) {
                const int a = std::min(alpha ? int(alpha[x]) : 255, opacity);
                out[x] = qRgba(rgb[0] * a / 255, rgb[1] * a / 255, rgb[2] * a / 255, a);
            }
        }
        const QPoint at(int(over.x() * scale), int(over.y() * scale));
        const QPoint end(int((over.x() + over.width()) * scale), int((over.y() + over.height()) * scale));
        const QSize size(std::max(1, end.x() - at.x()), std::max(1, end.y() - at.y()));
        result.shown = scale == 1.0 ? std::move(image)
                                    : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        result.shownAt = at;
    }
    result.layer = std::move(layer);
    result.scale = scale;
    return result;
}

void RenderWorker::Run() {
    // The worker's own renderer state: its caches (fonts, pictures, fits) last from one render to
    // the next.
    marks::RenderState state;
    for (;;) {
        Job job{};
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || pending_; });
            if (stop_) return;
            job = std::move(*pending_);
            pending_.reset();
        }
        auto result = std::make_shared<RenderResult>();
        try {
            *result = Shown(marks::RenderMark(state, job.mark, job.width, job.height), job.width, job.height,
                            job.scale);
        } catch (const std::exception& error) {
            result->error = QString::fromUtf8(error.what());
        }
        result->id = job.id;
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                if (result->id <= latest_->id) return;
                latest_ = result;
                emit Rendered();
            },
            Qt::QueuedConnection);
    }
}

}  // namespace velmora::editor
