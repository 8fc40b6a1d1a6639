/*
 * Shows a photo flattened from a layer stack, with a separately delivered watermark image drawn
 * over it, inside a scroll area that either fits the photo to the viewport or zooms it to a set
 * percentage. SetPhoto converts the base layer to a 32-bit image and paints the other layers into
 * it once. Fit, SetZoom and resizeEvent drop the cached scaled photo and call Relayout to size the
 * canvas. The canvas's paintEvent then rebuilds that cache on demand through EnsureScaled and
 * draws the mark centred with the photo.
 */
#include "editor/EditorView.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

namespace velmora::editor {

class EditorView::Canvas : public QWidget {
  public:
    explicit Canvas(EditorView& view) : QWidget(&view), view_(view) { setCursor(Qt::ArrowCursor); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        view_.EnsureScaled();  // the scaled photo follows the scale lazily
        // Centres the photo in the canvas: a 800x600 canvas with a 400x300 scaled photo gives
        // origin (200,150), and the mark is offset from the same origin so both stay aligned.
        const QPoint origin((width() - view_.scaledPhoto_.width()) / 2,
                            (height() - view_.scaledPhoto_.height()) / 2);
        painter.drawImage(origin, view_.scaledPhoto_);
        const RenderResult& mark = view_.mark_;
        if (mark.shown.isNull()) return;
        const double scale = view_.Scale();
        // The scale is compared with a tolerance because the fit scale is recomputed from
        // divisions and may differ in the last bits.
        if (std::abs(mark.scale - scale) < 1e-9) {
            painter.drawImage(origin + mark.shownAt, mark.shown);
        } else {
            // Delivered for another scale (a zoom meanwhile): scale it once for this one.
            if (view_.markScaled_.isNull()) {
                // The rescaled mark is cached in markScaled_ and markAt_ until SetMark, SetZoom or
                // a fit-mode resize clears it, so this render runs at most once per scale.
                const RenderResult again =
                    RenderWorker::Shown(mark.layer, view_.photo_.width(), view_.photo_.height(), scale);
                view_.markScaled_ = again.shown;
                view_.markAt_ = again.shownAt;
            }
            painter.drawImage(origin + view_.markAt_, view_.markScaled_);
        }
    }

  private:
    EditorView& view_;
};

EditorView::EditorView(QWidget* parent) : QScrollArea(parent), canvas_(new Canvas(*this)) {
    setObjectName("ImageDraw");
    setWidget(canvas_);
    setWidgetResizable(false);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
}

void EditorView::SetPhoto(const LayerStack& layers) {
    const Bitmap& base = layers.Base().bitmap;
    // std::max keeps a negative bitmap size from reaching QImage; the source rows are read as
    // three bytes per pixel in R, G, B order.
    photo_ = QImage(std::max(0, base.Width()), std::max(0, base.Height()), QImage::Format_RGB32);
    for (int y = 0; y < base.Height(); ++y) {
        const std::uint8_t* rgb = base.Row(y);
        // Format_RGB32 stores one QRgb per pixel, so the scan line can be written as an array of
        // them.
        auto* out = reinterpret_cast<QRgb*>(photo_.scanLine(y));
        for (int x = 0; x < base.Width(); ++x, rgb += 3) out[x] = qRgb(rgb[0], rgb[1], rgb[2]);
    }
    // The other layers are rendered at scale 1.0 and merged into photo_ for good, so changing them
    // needs another SetPhoto.
    if (layers.Count() > 1) {
        QPainter painter(&photo_);
        for (std::size_t i = 1; i < layers.Count(); ++i) {
            const RenderResult other = RenderWorker::Shown(layers[i], photo_.width(), photo_.height(), 1.0);
            if (!other.shown.isNull()) painter.drawImage(other.shownAt, other.shown);
        }
    }
    // A new photo invalidates the scaled copy and the old mark, and the view returns to fit mode.
    scaledPhoto_ = QImage();
    ClearMark();
    Fit();
}

void EditorView::SetMark(const RenderResult& result) {
    mark_ = result;
    markScaled_ = QImage();
    canvas_->update();
}

void EditorView::ClearMark() {
    SetMark(RenderResult{});
}

double EditorView::Scale() const {
    // In zoom mode the percent becomes a factor, for example 150 gives 1.5.
    if (!fit_) return zoom_ / 100.0;
    if (photo_.isNull()) return 1.0;
    const QSize room = viewport()->size();
    // The smaller ratio makes the whole photo fit: a 4000x2000 photo in an 800x600 viewport gives
    // min(0.2, 0.3) = 0.2.
    return std::min(double(room.width()) / photo_.width(), double(room.height()) / photo_.height());
}

void EditorView::Fit() {
    fit_ = true;
    // fit_ must be set first so Scale takes the fit branch; zoom_ then reports the fitted percent,
    // 20 in the example above.
    zoom_ = Scale() * 100.0;
    // With no scroll bars, the viewport size used by Scale stays the same, and the canvas equals
    // the viewport.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scaledPhoto_ = QImage();
    Relayout();
}

void EditorView::SetZoom(double percent) {
    if (percent <= 0) return;
    fit_ = false;
    zoom_ = percent;
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scaledPhoto_ = QImage();
    markScaled_ = QImage();
    Relayout();
}

QSize EditorView::ShownSize() const {
    const double scale = Scale();
    // At least 1x1, so scaling never asks for an empty image; sizes truncate, so 4000 × 0.2 gives
    // 800.
    return {std::max(1, int(photo_.width() * scale)), std::max(1, int(photo_.height() * scale))};
}

void EditorView::EnsureScaled() {
    if (scaledPhoto_.isNull() && !photo_.isNull())
        scaledPhoto_ = photo_.scaled(ShownSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void EditorView::Relayout() {
    const QSize shown = ShownSize();
    const QSize room = viewport()->size();
    // In zoom mode the canvas grows with the photo but never below the viewport, so a small photo
    // stays centred.
    const QSize canvas = fit_ ? room : shown.expandedTo(room);
    if (canvas_->size() != canvas) canvas_->resize(canvas);
    canvas_->update();
}

void EditorView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // In fit mode the scale depends on the viewport size, so a resize changes zoom_ and
    // invalidates both scaled images.
    if (fit_) {
        zoom_ = Scale() * 100.0;
        scaledPhoto_ = QImage();
        markScaled_ = QImage();
    }
    Relayout();
}

}  // namespace velmora::editor
