/*
 * Paints a shared, read-only layer stack in a scroll area. Layer 0 is drawn as one QImage, with a
 * smoothly shrunk copy when zoomed out. Each upper layer is drawn as a premultiplied cache cut to
 * the image and sized for the device scale. Relayout derives the zoom from the fit mode, sets the
 * scroll ranges and calls RescaleCaches, which remakes only caches built for another scale.
 * SetStack resets everything. SetLayers, UpdateLayer and UpdatePhoto rebuild the least they can
 * and fall back to a fuller reset when the stacks or sizes don't match, while ShowPhoto swaps only
 * the base drawn. Drags in selecting mode map viewport points to an image-pixel rectangle.
 */
#include "widgets/LayerView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "imaging/Display.h"

namespace velmora::widgets {

namespace {

// Layer 0 as an image Qt draws. An opaque bitmap is shown in place (its rows are RGB888 already);
// one with alpha is converted to straight ARGB, the colour model of the bitmap.
QImage BaseImage(const Bitmap& bitmap) {
    // An empty bitmap gives a null QImage, which paintEvent skips.
    if (bitmap.Empty()) return {};
    if (!bitmap.HasAlpha()) {
        // A QImage built on a data pointer does not copy, so these pixels stay owned by the
        // bitmap; stack_ or photo_ keeps it alive, and base_ is remade whenever either changes.
        return QImage(bitmap.Data(), bitmap.Width(), bitmap.Height(), qsizetype(bitmap.Stride()),
                      QImage::Format_RGB888);
    }
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* rgb = bitmap.Row(y);
        const std::uint8_t* alpha = bitmap.AlphaRow(y);
        // Format_ARGB32 holds straight alpha, so the three colour bytes from Row and the byte from
        // AlphaRow go in unchanged.
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x)
            out[x] = qRgba(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2], alpha[x]);
    }
    return image;
}

}  // namespace

LayerView::LayerImage LayerView::MakeLayerImage(const Layer& layer, QSize imageSize, double deviceScale) {
    LayerImage made;
    made.scale = deviceScale;
    const Bitmap& bitmap = layer.bitmap;
    // No pixels or opacity 0 or below yield an empty rect that paintEvent skips. scale is still
    // set, so the cache counts as current and is not remade on every rescale.
    if (bitmap.Empty() || layer.opacity <= 0) return made;
    // The placement is cut to the image: a 300×200 layer at (-100, 50) in a 1000×800 image keeps
    // rect (0, 50, 200, 200).
    const QRect rect =
        QRect(layer.x, layer.y, bitmap.Width(), bitmap.Height()) & QRect(QPoint(0, 0), imageSize);
    if (rect.isEmpty()) return made;
    made.rect = rect;
    QSize size = rect.size();
    // Below device scale 1 the cache is stored shrunk, rounded and held between 1 and the full
    // size: 200×200 at 0.333 becomes 67×67. At 1 or above, painting enlarges it.
    if (deviceScale < 1.0) {
        size = QSize(std::clamp(int(std::lround(rect.width() * deviceScale)), 1, rect.width()),
                     std::clamp(int(std::lround(rect.height() * deviceScale)), 1, rect.height()));
    }
    made.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // The source rect is in the bitmap's own coordinates, hence the subtraction: image (0, 50)
    // minus position (-100, 50) is (100, 0). The stride is passed in 32-bit pixels, so
    // bytesPerLine is divided by 4.
    ToPremultipliedArgb(bitmap, Rect{rect.x() - layer.x, rect.y() - layer.y, rect.width(), rect.height()},
                        layer.opacity, size.width(), size.height(), reinterpret_cast<std::uint32_t*>(made.image.bits()),
                        std::size_t(made.image.bytesPerLine()) / 4);
    return made;
}

LayerView::LayerView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // With tracking off, moves reach the viewport only while a button is held.
    viewport()->setMouseTracking(false);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

LayerView::~LayerView() = default;

void LayerView::SetStack(std::shared_ptr<const LayerStack> stack, QSize imageSize,
                         std::vector<LayerImage> prepared) {
    // Everything derived from the old stack is dropped first, including a ShowPhoto override.
    stack_ = std::move(stack);
    photo_ = nullptr;
    base_ = {};
    baseScaled_ = {};
    layers_.clear();
    imageSize_ = {};
    if (stack_) {
        const Bitmap& bitmap = stack_->Base().bitmap;
        // Layer 0 decoded at half scale, 2000×1500 for a 4000×3000 image, comes with imageSize
        // 4000×3000 and is stretched over it.
        imageSize_ = imageSize.isEmpty() ? QSize(bitmap.Width(), bitmap.Height()) : imageSize;
        MakeBase();
        // Prepared caches are kept whatever their scale. Resetting cachedScale_ to 0 makes
        // Relayout's RescaleCaches scale the photo and remake the caches whose scale differs.
        TakeLayers(std::move(prepared), false);  // the layout below makes what is missing
    }
    cachedScale_ = 0;
    // A selection is cut to the new size, and SetSelection clears it if nothing remains.
    if (!selection_.isNull()) SetSelection(ClampToImage(selection_));
    Relayout();
}

void LayerView::SetLayers(std::shared_ptr<const LayerStack> stack, std::vector<LayerImage> prepared) {
    // With no old or new stack there is no photo to keep, so this becomes SetStack sized from
    // layer 0.
    if (!stack_ || !stack) return SetStack(std::move(stack), {}, std::move(prepared));
    stack_ = std::move(stack);
    KeepBase();
    // No Relayout follows here, so missing or wrong-scale caches are made at once.
    TakeLayers(std::move(prepared), true);
    viewport()->update();
}

void LayerView::TakeLayers(std::vector<LayerImage> prepared, bool makeMissing) {
    // Layer 0 is drawn from base_, so there is one cache per layer above it.
    const std::size_t count = stack_->Count() - 1;
    if (prepared.size() == count) {
        layers_ = std::move(prepared);
    } else {
        layers_.assign(count, LayerImage{});
    }
    if (!makeMissing) return;
    // Those made for another scale are made again.
    const double scale = DeviceScale();
    for (std::size_t i = 0; i < count; ++i)
        if (layers_[i].scale != scale) layers_[i] = MakeLayerImage((*stack_)[i + 1], imageSize_, scale);
}

void LayerView::UpdateLayer(std::shared_ptr<const LayerStack> stack, std::size_t index,
                            const LayerImage* prepared) {
    // A missing stack, a changed layer count, index 0 or an index out of range all fall back to
    // SetLayers, which remakes every layer cache.
    if (!stack_ || !stack || stack->Count() != stack_->Count() || index == 0 || index >= stack->Count()) {
        return SetLayers(std::move(stack));
    }
    stack_ = std::move(stack);
    // KeepBase runs before the cache is replaced, so a ShowPhoto override ends here as well.
    KeepBase();
    // The other layers were copied into their caches, so only this one is made again.
    const double scale = DeviceScale();
    // A prepared copy is used only when made at the current device scale; otherwise the copy is
    // made here on the calling thread.
    layers_[index - 1] = prepared && prepared->scale == scale ? *prepared
                                                              : MakeLayerImage((*stack_)[index], imageSize_, scale);
    viewport()->update();
}

void LayerView::UpdatePhoto(std::shared_ptr<const LayerStack> stack) {
    // fills is true when layer 0 is exactly the image size, that is, not decoded at a reduced
    // scale.
    const auto fills = [this](const LayerStack& layers) {
        return QSize(layers.Base().bitmap.Width(), layers.Base().bitmap.Height()) == imageSize_;
    };
    // Layer caches survive only when the count matches and both old and new layer 0 cover
    // imageSize_. SetStack recomputes imageSize_ otherwise.
    if (!stack_ || !stack || stack->Count() != stack_->Count() || !fills(*stack) || !fills(*stack_)) {
        return SetStack(std::move(stack));
    }
    stack_ = std::move(stack);
    photo_ = nullptr;
    MakeBase();
    // cachedScale_ is unchanged, so RescaleCaches would skip the work; the shrunk copy is remade
    // directly.
    ScaleBase();
    viewport()->update();
}

void LayerView::ShowPhoto(std::shared_ptr<const Bitmap> photo) {
    // Ignored without a stack, which supplies the layers and imageSize_, and for a null or empty
    // photo.
    if (!stack_ || !photo || photo->Empty()) return;
    photo_ = std::move(photo);
    base_ = BaseImage(*photo_);
    // The photo's own size does not matter: ScaleBase and paintEvent stretch it to imageSize_.
    ScaleBase();
    viewport()->update();
}

void LayerView::KeepBase() {
    // A ShowPhoto override ends here: the new stack's layer 0 is drawn again, with its scaled
    // copy.
    if (photo_) {
        photo_ = nullptr;
        MakeBase();
        ScaleBase();
        return;
    }
    // An opaque photo is drawn from the snapshot's own pixels, so it follows the snapshot held
    // now; a converted one and the scaled copy stay as they are.
    if (!stack_->Base().bitmap.HasAlpha()) MakeBase();
}

void LayerView::MakeBase() {
    const Bitmap& bitmap = stack_->Base().bitmap;
    base_ = BaseImage(bitmap);
}

// For example, 50% zoom on a screen of ratio 2.0 gives 1.0, so caches stay at full size.
double LayerView::DeviceScale() const {
    return scale_ * viewport()->devicePixelRatioF();
}

void LayerView::RescaleCaches() {
    const double scale = DeviceScale();
    // Repeated relayouts and paints touch the caches only after the zoom or the pixel ratio
    // changed.
    if (scale == cachedScale_) return;
    cachedScale_ = scale;
    ScaleBase();
    if (!stack_) return;
    // Caches already at this scale, such as prepared ones, survive.
    for (std::size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].scale != scale) layers_[i] = MakeLayerImage((*stack_)[i + 1], imageSize_, scale);
}

void LayerView::ScaleBase() {
    // Reset first, so a null base or an enlargement leaves no stale shrunk copy for paintEvent.
    baseScaled_ = {};
    const double scale = DeviceScale();
    if (base_.isNull()) return;
    // The target is imageSize_ at device scale, not base_'s size. A 2000-wide base for a 4000-wide
    // image at 0.25 becomes 1000 wide, a shrink; at 0.75 it would be 3000, so no copy is made.
    const QSize size(std::max(1, int(std::lround(imageSize_.width() * scale))),
                     std::max(1, int(std::lround(imageSize_.height() * scale))));
    // Only shrinking is worth a copy; larger sizes are drawn from the pixels themselves.
    if (size.width() < base_.width() || size.height() < base_.height()) {
        baseScaled_ = base_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
}

void LayerView::SetFitMode(FitMode mode) {
    fitMode_ = mode;
    Relayout();
}

bool LayerView::SetZoom(double percent) {
    // The negated test also refuses NaN.
    if (!(percent > 0)) return false;
    fitMode_ = FitMode::None;
    scale_ = percent / 100.0;
    Relayout();
    return true;
}

void LayerView::Relayout() {
    const QSize image = imageSize_;
    if (fitMode_ != FitMode::None) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // In fit mode the zoom follows the viewport, so it is recomputed on every relayout,
        // including each resize, and scroll bars stay off.
        scale_ = FitScale(image);
    } else {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    const QSize area = viewport()->size();
    // Rounded up so a final fractional pixel can still be scrolled into view: 1001 pixels at 0.5
    // give 501.
    const int contentWidth = int(std::ceil(image.width() * scale_));
    const int contentHeight = int(std::ceil(image.height() * scale_));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setPageStep(area.height());
    // The range is the overhang past the viewport, 0 when the content fits, in which case Origin
    // centres it.
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - area.width()));
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - area.height()));
    RescaleCaches();
    viewport()->update();
}

double LayerView::FitScale(QSize image) const {
    if (fitMode_ == FitMode::None || image.isEmpty()) return scale_;
    const QSize area = viewport()->size();
    // The smaller ratio fits both sides: 4000×3000 in 1740×1000 gives min(0.435, 0.333).
    double fit = std::min(double(area.width()) / image.width(), double(area.height()) / image.height());
    if (fitMode_ == FitMode::ShrinkToFit) fit = std::min(fit, 1.0);
    // A viewport of zero width or height gives 0, and the present zoom is kept.
    return fit > 0 ? fit : scale_;
}

double LayerView::DeviceScaleFor(QSize imageSize) const {
    // In fit mode the zoom is computed for imageSize rather than the image shown. A cache made at
    // this scale passes the scale checks in TakeLayers and UpdateLayer.
    return FitScale(imageSize) * viewport()->devicePixelRatioF();
}

QPointF LayerView::Origin() const {
    const QSize area = viewport()->size();
    const double width = imageSize_.width() * scale_;
    const double height = imageSize_.height() * scale_;
    // Centred when it fits; scrolled otherwise. Whole device pixels keep the copies sharp.
    const double dpr = viewport()->devicePixelRatioF();
    // A side that fits is centred, so 600 in an 800-wide viewport starts at 100; otherwise it
    // starts at minus the scroll value.
    double x = width <= area.width() ? (area.width() - width) / 2 : -horizontalScrollBar()->value();
    double y = height <= area.height() ? (area.height() - height) / 2 : -verticalScrollBar()->value();
    // At ratio 1.5, x = 100.5 gives floor(150.75) / 1.5 = 100.
    return {std::floor(x * dpr) / dpr, std::floor(y * dpr) / dpr};
}

QPointF LayerView::ViewportToImage(const QPoint& point) const {
    const QPointF origin = Origin();
    // The inverse of ImageToViewport, so the two round-trip at the same zoom and scroll.
    return {(point.x() - origin.x()) / scale_, (point.y() - origin.y()) / scale_};
}

QPointF LayerView::ImageToViewport(const QPointF& point) const {
    const QPointF origin = Origin();
    return {origin.x() + point.x() * scale_, origin.y() + point.y() * scale_};
}

void LayerView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    // Filled before the stack check, so an empty view shows the window colour.
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Window));
    if (!stack_ || imageSize_.isEmpty()) return;
    // A change of pixel ratio does not pass through Relayout, so the caches are checked here.
    if (DeviceScale() != cachedScale_) RescaleCaches();  // moved to a screen of another ratio
    const QPointF origin = Origin();
    const QRectF imageRect(origin, QSizeF(imageSize_.width() * scale_, imageSize_.height() * scale_));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setClipRect(imageRect);
    // base_ is stretched to imageRect whatever its size. This is how a reduced layer 0 or a
    // ShowPhoto bitmap covers the image.
    if (!base_.isNull()) painter.drawImage(imageRect, baseScaled_.isNull() ? base_ : baseScaled_);
    for (const LayerImage& cache : layers_) {
        if (cache.rect.isEmpty()) continue;
        const QRectF target(origin.x() + cache.rect.x() * scale_, origin.y() + cache.rect.y() * scale_,
                            cache.rect.width() * scale_, cache.rect.height() * scale_);
        // A shrunk cache is stretched back over its rect, so its position stays exact at any zoom.
        painter.drawImage(target, cache.image);
    }
    if (!selection_.isEmpty()) {
        // The outline may lie on the image edge, and with antialiasing off the cosmetic pens draw
        // it one sharp pixel wide.
        painter.setClipping(false);
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QRectF rect(ImageToViewport(selection_.topLeft()),
                          ImageToViewport(QPointF(selection_.x() + selection_.width(),
                                                  selection_.y() + selection_.height())));
        painter.setPen(QPen(Qt::white, 0));
        // A white line under a black dashed one stays visible on any pixels. The -1 keeps the
        // right and bottom edges inside the rectangle.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

void LayerView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The fit zoom, page steps and scroll ranges all depend on the new viewport size.
    Relayout();
}

void LayerView::scrollContentsBy(int, int) {
    // Origin reads the scroll values, so a repaint replaces the base class's scrolling of viewport
    // pixels.
    viewport()->update();
}

QSize LayerView::sizeHint() const {
    return {233, 201};
}

void LayerView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit DoubleClicked();
}

QRect LayerView::ClampToImage(const QRect& rect) const {
    // normalized makes a rectangle dragged up or left positive before the intersection.
    return rect.normalized() & QRect(QPoint(0, 0), imageSize_);
}

void LayerView::SetSelection(const QRect& rect) {
    // Empty requests and empty results both become a null QRect, so every no-selection state
    // compares equal and signals once.
    const QRect clamped = rect.isEmpty() ? QRect() : ClampToImage(rect);
    if (clamped == selection_) return;
    selection_ = clamped.isEmpty() ? QRect() : clamped;
    viewport()->update();
    // Emitted for calls from code as well, but only on a real change.
    emit SelectionChanged(selection_);
}

void LayerView::SetSelecting(bool on) {
    selecting_ = on;
    // Switching mode cancels a drag in progress.
    dragging_ = false;
    viewport()->setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
}

void LayerView::mousePressEvent(QMouseEvent* event) {
    if (!selecting_ || event->button() != Qt::LeftButton || !stack_) {
        return QAbstractScrollArea::mousePressEvent(event);
    }
    dragging_ = true;
    dragStart_ = ViewportToImage(event->position().toPoint());
    // The old selection goes as the drag starts; each move rebuilds the rectangle from dragStart_.
    SetSelection({});
}

void LayerView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return QAbstractScrollArea::mouseMoveEvent(event);
    const QPointF end = ViewportToImage(event->position().toPoint());
    // The corners round outward, so every pixel touched is included: a drag from (10.4, 5.2) to
    // (12.6, 3.9) gives (10, 3) to (13, 6), a 3×3 selection that SetSelection then cuts to the
    // image.
    const QPoint a(int(std::floor(std::min(dragStart_.x(), end.x()))),
                   int(std::floor(std::min(dragStart_.y(), end.y()))));
    const QPoint b(int(std::ceil(std::max(dragStart_.x(), end.x()))),
                   int(std::ceil(std::max(dragStart_.y(), end.y()))));
    SetSelection(QRect(a, QSize(b.x() - a.x(), b.y() - a.y())));
}

void LayerView::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
    // The release point is applied as a last move, so the selection ends where the button came up.
    mouseMoveEvent(event);
    dragging_ = false;
}

}  // namespace velmora::widgets
