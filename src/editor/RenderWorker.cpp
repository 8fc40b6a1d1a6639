#include "editor/RenderWorker.h"

#include <vector>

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

std::uint64_t RenderWorker::Request(const marks::Marks& mark, int width, int height,
                                    std::shared_ptr<const LayerStack> stack, std::size_t index,
                                    std::uint64_t opening, double viewScale) {
    {
        std::lock_guard lock(mutex_);
        pending_ = Job{++requested_, mark, width, height, std::move(stack), index, opening, viewScale};
    }
    wake_.notify_one();
    return requested_;
}

void RenderWorker::Run() {
    // The worker's own renderer state: its caches (fonts, pictures, fits) last from one render to
    // the next.
    marks::RenderState state;
    struct Spare {
        std::shared_ptr<LayerStack> stack;
        std::uint64_t opening;  // the opening whose stack it was copied from
    };
    std::vector<Spare> spares;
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
            Layer layer = marks::RenderMark(state, job.mark, job.width, job.height);
            // Within one opening only the edited layer changes, so a stack handed out before and
            // given back by the view is reused: the photo is copied once per opening, not per render.
            std::shared_ptr<LayerStack> stack;
            for (Spare& s : spares)
                if (s.stack.use_count() == 1 && s.opening == job.opening) stack = s.stack;
            if (!stack) {
                stack = std::make_shared<LayerStack>(job.stack ? *job.stack : LayerStack{});
                while (stack->Count() <= job.index) stack->Add();
                if (spares.size() >= 3) spares.erase(spares.begin());
                spares.push_back({stack, job.opening});
            }
            (*stack)[job.index] = std::move(layer);
            // Shrinking a photo-sized layer for the view is as slow as rendering it: not on the
            // interface thread.
            if (job.viewScale > 0) {
                result->display = widgets::LayerView::MakeLayerImage((*stack)[job.index],
                                                                     QSize(job.width, job.height), job.viewScale);
            }
            result->stack = std::move(stack);
            result->index = job.index;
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
