#pragma once
// The result preview's image: the photo (layer 0, the current layer) under the watermark layers,
// and the one-step undo of the photo. Every edit goes through the core's geometry and adjustment
// and works on the photo alone; the watermark layers keep their bitmaps and positions over it.
// What the preview shows, saves, prints and copies is Composed(): the layers merged as the core
// merges them, each cut to the photo.
#include <memory>
#include <optional>

#include "imaging/Geometry.h"
#include "imaging/Layer.h"

namespace velmora::preview {

class PreviewImage {
  public:
    // A fresh image: layer 0 current, no undo copy (it belonged to the image shown before).
    void Open(LayerStack stack);
    const LayerStack& Stack() const { return *stack_; }
    // The layers as they are now, for a view to hold: an edit never changes a snapshot handed out.
    std::shared_ptr<const LayerStack> Snapshot() const { return stack_; }
    const Layer& Photo() const { return stack_->Base(); }
    int Width() const { return stack_->Base().bitmap.Width(); }
    int Height() const { return stack_->Base().bitmap.Height(); }

    bool HasUndo() const { return undo_.has_value(); }
    void DiscardUndo() { undo_.reset(); }
    // Restores the undo copy and uses it up; nothing without one.
    bool Undo();

    void MirrorHorizontal();
    void MirrorVertical();
    void RotateClockwise();
    // Selection edits; an empty selection (after clipping to the photo) does nothing: false.
    bool Crop(const Rect& selection);
    bool Fill(const Rect& selection, Color color);  // what Cut leaves behind
    // The photo becomes `picture` (the watermark layers stay).
    void Replace(Bitmap picture);
    // The photo (or the part inside `area`) adjusted from `from`, the photo before the adjustment;
    // the undo copy becomes `from`.
    void Adjust(const Bitmap& from, int brightness, int contrast, int saturation, std::optional<Rect> area);

    // The layers merged; the selection's part of it when given.
    Bitmap Composed() const;
    Bitmap ComposedPart(const Rect& selection) const;
    // After a save: the merged image (Composed()) becomes the only layer, and there is no undo copy.
    void TakeMerged(Bitmap merged);

  private:
    void SaveUndo();
    // The photo to change; the layers are copied first when a snapshot of them is out.
    Bitmap& EditPhoto();

    std::shared_ptr<LayerStack> stack_ = std::make_shared<LayerStack>();
    std::optional<Bitmap> undo_;
};

}  // namespace velmora::preview
