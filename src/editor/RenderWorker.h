#pragma once
// The editor's renders, off the interface thread. Each request is a snapshot of the watermark as
// a record; one worker thread renders it through the same protocol as the preview and the run, so
// the editor shows exactly what a run would stamp. The newest request wins: requests that a newer
// one overtook before they started are skipped.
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
#include "widgets/LayerView.h"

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

class RenderWorker : public QObject {
    Q_OBJECT
  public:
    explicit RenderWorker(QObject* parent = nullptr);
    ~RenderWorker() override;

    // Renders `mark` for a width × height photo into layer `index` of a copy of `stack`, the
    // view's stack as the dialog's opening `opening` made it, and makes the view's copy of the
    // layer at `viewScale` (the view's device scale). The copy of the stack is made on the
    // worker, once per opening. Returns the request's number.
    std::uint64_t Request(const marks::Marks& mark, int width, int height,
                          std::shared_ptr<const LayerStack> stack, std::size_t index, std::uint64_t opening,
                          double viewScale = 0);
    std::uint64_t LastRequested() const { return requested_; }
    // The newest result delivered so far (id 0 before the first).
    const RenderResult& Latest() const { return *latest_; }
    bool Idle() const { return latest_->id == requested_; }

  signals:
    void Rendered();

  private:
    struct Job {
        std::uint64_t id;
        marks::Marks mark;
        int width, height;
        std::shared_ptr<const LayerStack> stack;
        std::size_t index;
        std::uint64_t opening;
        double viewScale;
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
