#include "editor/RenderWorker.h"

#include <vector>

#include "marks/Render.h"
#include "marks/RenderState.h"

namespace velmora::editor {

namespace {

// What the worker keeps from one render to the next: its renderer state (fonts, pictures, fits)
// and the stacks it handed out.
struct Renderer {
    marks::RenderState state;
    struct Spare {
        std::shared_ptr<LayerStack> stack;
        std::uint64_t opening;  // the opening whose stack it was copied from
    };
    std::vector<Spare> spares;

    std::shared_ptr<RenderResult> Render(const RenderJob& job) {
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
        return result;
    }
};

}  // namespace

RenderWorker::RenderWorker(QObject* parent)
    : NewestWorker([renderer = std::make_shared<Renderer>()](RenderJob& job) { return renderer->Render(job); },
                   parent) {
    connect(this, &NewestWorkerSignals::Delivered, this, &RenderWorker::Rendered);
}

}  // namespace velmora::editor
