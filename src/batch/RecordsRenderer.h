#pragma once
// The batch run's renderer: each worker's RecordsRenderer renders the project's watermark records
// through a renderer state of its own, by the render protocol, so the batch run stamps exactly
// what the preview and the editor show and never touches the editor's state. The workers' states
// share one decode of each picture (PictureStore::Shared); an image whose watermarks together are
// over the work limit fails before any is drawn; and every layer comes back cut to the photo, so
// merging never grows the result past the photo's size.
#include <memory>

#include "batch/Pipeline.h"
#include "imaging/Compose.h"
#include "marks/Marks.h"
#include "marks/Render.h"
#include "marks/RenderState.h"

namespace velmora::batch {

class RecordsRenderer final : public LayerRenderer {
public:
    explicit RecordsRenderer(const marks::MarksList& marks) : marks_(marks) {}
    std::size_t Count() const override { return marks_.size(); }
    Layer Render(std::size_t index, int imageWidth, int imageHeight) override {
        // The first watermark of an image: the work of all of them is known before any is drawn.
        // Images of one size have the same work, so it is worked out once per size.
        if (index == 0 && (imageWidth != checkedWidth_ || imageHeight != checkedHeight_)) {
            marks::CheckMarksWork(state_, marks_, imageWidth, imageHeight);
            checkedWidth_ = imageWidth;
            checkedHeight_ = imageHeight;
        }
        Layer layer = marks::RenderMark(state_, marks_[index], imageWidth, imageHeight);
        ClipLayer(layer, imageWidth, imageHeight);
        return layer;
    }

private:
    const marks::MarksList& marks_;
    marks::RenderState state_;
    int checkedWidth_ = -1, checkedHeight_ = -1;
};

}  // namespace velmora::batch
