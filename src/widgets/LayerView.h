#pragma once
// Draws a LayerStack: layer 0 (the photo) with every layer above it at its position, cut to the
// photo and counted with min(alpha, opacity), which is what the merge of a run gives. The main
// preview, the editor and the result preview all show their images through it.
//
// The view keeps a scaled copy of the photo and of each layer at the present zoom, made at the
// screen's device pixel ratio, so a repaint or a re-rendered watermark never rescales the photo.
// A stack is a shared snapshot the view never changes; whoever renders makes a new one.
#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>
#include <vector>

#include "imaging/Layer.h"

namespace velmora::widgets {

class LayerView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    enum class FitMode {
        None,         // the zoom set by SetZoom; scroll bars when the image is larger than the view
        Fit,          // shrink or enlarge so the whole image fits, proportions kept
        ShrinkToFit,  // shrink larger images to fit; smaller ones at their own size
    };

    // One layer above 0 as the view draws it at one device scale: cut to the image, premultiplied
    // with alpha = min(alpha, opacity), shrunk to the scale when that is below 1. Making it is
    // the slow part of showing a large layer, so whoever renders in the background may make it
    // there (MakeLayerImage is safe on any thread) and hand it over with the stack.
    struct LayerImage {
        QRect rect;    // in image pixels, inside the image; empty when nothing of it shows
        QImage image;  // rect's pixels at `scale` (at their own size when scale >= 1)
        double scale = 0;
    };
    static LayerImage MakeLayerImage(const Layer& layer, QSize imageSize, double deviceScale);

    explicit LayerView(QWidget* parent = nullptr);
    ~LayerView() override;

    // Shows `stack` (null: nothing). `imageSize` is the size of the image layer 0 stands for when
    // layer 0 was decoded at a reduced scale: the layers above it are in that size's pixels and
    // the photo is stretched to it. An empty size means layer 0's own size.
    // `prepared` may hold the layers above 0 made for this view (one per layer, in order); those
    // made for another scale than the one shown are made again.
    void SetStack(std::shared_ptr<const LayerStack> stack, QSize imageSize = {},
                  std::vector<LayerImage> prepared = {});
    // The same photo with other layers above it (its layer 0 shows what the previous one did):
    // the scaled photo is kept.
    void SetLayers(std::shared_ptr<const LayerStack> stack, std::vector<LayerImage> prepared = {});
    // The same photo and layers, only layer `index` (>= 1) re-rendered; `prepared`, when made
    // for the scale shown, is its copy.
    void UpdateLayer(std::shared_ptr<const LayerStack> stack, std::size_t index,
                     const LayerImage* prepared = nullptr);
    // The device scale at which the view would show an image of `imageSize` as it stands now.
    double DeviceScaleFor(QSize imageSize) const;
    void Clear() { SetStack(nullptr); }
    // The same layers above with a new layer 0 of the same size (an edit of the photo): the
    // layers' copies are kept and only the photo's is made again. Anything else is a SetStack.
    void UpdatePhoto(std::shared_ptr<const LayerStack> stack);
    // While the photo alone changes faster than the stack can follow (a slider being dragged):
    // `photo`, of any size, is shown stretched over the image in place of layer 0, under the
    // layers of the stack shown. SetStack, SetLayers and UpdateLayer end it.
    void ShowPhoto(std::shared_ptr<const Bitmap> photo);
    bool ShowingPhoto() const { return photo_ != nullptr; }

    const std::shared_ptr<const LayerStack>& Stack() const { return stack_; }
    // The size of the image shown, in image pixels (0 × 0 without a stack).
    QSize ImageSize() const { return imageSize_; }

    void SetFitMode(FitMode mode);
    FitMode Fit() const { return fitMode_; }
    // Leaves fit mode and shows the image at `percent`; a zoom of 0 or below is refused (false).
    bool SetZoom(double percent);
    // The zoom in percent as shown, also when fitted (a fitted 4000-pixel image in 1740 pixels: 43.5).
    double Zoom() const { return scale_ * 100.0; }

    // Rectangle selection with the left mouse button, in image pixels, kept inside the image.
    void SetSelecting(bool on);
    bool Selecting() const { return selecting_; }
    QRect Selection() const { return selection_; }
    void SetSelection(const QRect& rect);
    void ClearSelection() { SetSelection({}); }

    // Between the viewport's coordinates and image pixels at the present zoom and scroll.
    QPointF ViewportToImage(const QPoint& point) const;
    QPointF ImageToViewport(const QPointF& point) const;

    QSize sizeHint() const override;

  signals:
    void DoubleClicked();
    // After the user changed the selection with the mouse, or SetSelection changed it.
    void SelectionChanged(const QRect& selection);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void MakeBase();
    void KeepBase();
    void ScaleBase();
    void TakeLayers(std::vector<LayerImage> prepared, bool makeMissing);
    double FitScale(QSize image) const;
    void Relayout();
    void RescaleCaches();
    double DeviceScale() const;
    QPointF Origin() const;  // viewport position of image pixel (0, 0)
    QRect ClampToImage(const QRect& rect) const;

    std::shared_ptr<const LayerStack> stack_;
    QSize imageSize_;
    QImage base_;        // layer 0 as Qt draws it (shares the bitmap's pixels when opaque)
    QImage baseScaled_;  // at the device scale when that is below 1
    std::shared_ptr<const Bitmap> photo_;  // shown in place of layer 0 (ShowPhoto)
    std::vector<LayerImage> layers_;
    double cachedScale_ = 0;  // device scale the photo's scaled copy was made for

    FitMode fitMode_ = FitMode::ShrinkToFit;
    double scale_ = 1.0;
    bool selecting_ = false;
    bool dragging_ = false;
    QPointF dragStart_;
    QRect selection_;
};

}  // namespace velmora::widgets
