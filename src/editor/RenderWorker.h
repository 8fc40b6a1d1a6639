#pragma once
// The editor's renders, off the interface thread. Each request is a snapshot of the watermark as
// a record; one worker thread renders it through the same protocol as the preview and the run, so
// the editor shows exactly what a run would stamp. The newest request wins: requests that a newer
// one overtook before they started are skipped.
#include <QString>
#include <cstdint>
#include <memory>

#include "imaging/Layer.h"
#include "marks/Marks.h"
#include "widgets/LayerView.h"
#include "widgets/NewestWorker.h"

namespace velmora::editor {

struct RenderResult {
    std::uint64_t id = 0;
    // The view's stack with the finished layer at `index`, as a run would merge it.
    std::shared_ptr<const LayerStack> stack;
    std::size_t index = 0;
    // The finished layer as the view draws it, made for the scale the view had when asked.
    widgets::LayerView::LayerImage display;
    QString error;  // the render failed: why
    const Layer& layer() const {
        static const Layer none;
        return stack && index < stack->Count() ? (*stack)[index] : none;
    }
};

struct RenderJob {
    marks::Marks mark;
    int width = 0, height = 0;
    std::shared_ptr<const LayerStack> stack;
    std::size_t index = 0;
    std::uint64_t opening = 0;
    double viewScale = 0;
};

class RenderWorker : public widgets::NewestWorker<RenderJob, RenderResult> {
    Q_OBJECT
  public:
    explicit RenderWorker(QObject* parent = nullptr);

    // Renders `mark` for a width × height photo into layer `index` of a copy of `stack`, the
    // view's stack as the dialog's opening `opening` made it, and makes the view's copy of the
    // layer at `viewScale` (the view's device scale). The copy of the stack is made on the
    // worker, once per opening. Returns the request's number.
    std::uint64_t Request(const marks::Marks& mark, int width, int height,
                          std::shared_ptr<const LayerStack> stack, std::size_t index, std::uint64_t opening,
                          double viewScale = 0) {
        return Ask(RenderJob{mark, width, height, std::move(stack), index, opening, viewScale});
    }
    std::uint64_t LastRequested() const { return LastAsked(); }
    // The newest result delivered so far (id 0 before the first).
    const RenderResult& Latest() const { return *LatestResult(); }

  signals:
    void Rendered();
};

}  // namespace velmora::editor
