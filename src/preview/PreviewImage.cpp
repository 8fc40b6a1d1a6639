/*
 * Keeps the layer stack behind a shared pointer that snapshots share, and copies the stack before
 * the first change while any snapshot is out. Every edit copies the photo into the single undo
 * slot, then writes the new photo through EditPhoto; Adjust instead fills the slot from its
 * caller's bitmap.
 */
#include "preview/PreviewImage.h"

#include "imaging/Adjust.h"
#include "imaging/Compose.h"

namespace velmora::preview {

void PreviewImage::Open(LayerStack stack) {
    stack_ = std::make_shared<LayerStack>(std::move(stack));
    stack_->SetCurrent(0);
    undo_.reset();
}

Bitmap& PreviewImage::EditPhoto() {
    // A count above 1 means a snapshot still holds this stack; copying leaves that snapshot's
    // bitmaps as they were, and this object alone holds the new stack.
    if (stack_.use_count() > 1) stack_ = std::make_shared<LayerStack>(*stack_);
    return stack_->Base().bitmap;
}

void PreviewImage::SaveUndo() {
    // Overwriting the slot on each edit is what limits undo to one step.
    undo_ = stack_->Base().bitmap;
}

bool PreviewImage::Undo() {
    if (!undo_) return false;
    EditPhoto() = std::move(*undo_);
    undo_.reset();
    return true;
}

void PreviewImage::MirrorHorizontal() {
    SaveUndo();
    FlipHorizontal(EditPhoto());
}

void PreviewImage::MirrorVertical() {
    SaveUndo();
    FlipVertical(EditPhoto());
}

void PreviewImage::RotateClockwise() {
    Bitmap turned = RotateQuarterTurns(stack_->Base().bitmap, 1);
    SaveUndo();
    EditPhoto() = std::move(turned);
}

bool PreviewImage::Crop(const Rect& selection) {
    const Rect r = ClipRect(selection, Width(), Height());
    if (r.Empty()) return false;
    // Qualified to reach the free Crop function rather than this member.
    Bitmap part = velmora::Crop(stack_->Base().bitmap, r.x, r.y, r.width, r.height);
    SaveUndo();
    EditPhoto() = std::move(part);
    return true;
}

bool PreviewImage::Fill(const Rect& selection, Color color) {
    const Rect r = ClipRect(selection, Width(), Height());
    if (r.Empty()) return false;
    SaveUndo();
    FillRect(EditPhoto(), r.x, r.y, r.width, r.height, color);
    return true;
}

void PreviewImage::Replace(Bitmap picture) {
    SaveUndo();
    EditPhoto() = std::move(picture);
}

void PreviewImage::Adjust(const Bitmap& from, int brightness, int contrast, int saturation,
                          std::optional<Rect> area) {
    Bitmap adjusted = from;
    AdjustBrightnessContrastSaturation(adjusted, brightness, contrast, saturation, area);
    // The slot takes `from`, not the current photo, so repeated adjustments all undo to the photo
    // from before the first of them.
    undo_ = from;
    EditPhoto() = std::move(adjusted);
}

Bitmap PreviewImage::Composed() const {
    return MergeStack(*stack_).bitmap;
}

Bitmap PreviewImage::ComposedPart(const Rect& selection) const {
    const Rect r = ClipRect(selection, Width(), Height());
    if (r.Empty()) return {};
    return velmora::Crop(Composed(), r.x, r.y, r.width, r.height);
}

void PreviewImage::TakeMerged(Bitmap merged) {
    Layer layer;
    layer.bitmap = std::move(merged);
    stack_ = std::make_shared<LayerStack>(std::move(layer));
    undo_.reset();
}

}  // namespace velmora::preview
