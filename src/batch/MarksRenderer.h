#pragma once
// The batch run's renderer: one editor state per worker renders the project's watermarks by the
// render protocol, so the batch run stamps exactly what the preview and the editor show.
#include <memory>

#include "batch/Pipeline.h"
#include "marks/EditorState.h"
#include "marks/Marks.h"
#include "marks/Render.h"

namespace velmora::batch {

class MarksRenderer final : public MarkRenderer {
public:
    explicit MarksRenderer(const marks::MarksList& marks) : marks_(marks) {}
    std::size_t Count() const override { return marks_.size(); }
    Layer Render(std::size_t index, int imageWidth, int imageHeight) override {
        return marks::RenderMark(state_, marks_[index], imageWidth, imageHeight);
    }

private:
    const marks::MarksList& marks_;
    marks::EditorState state_;
};

}  // namespace velmora::batch
