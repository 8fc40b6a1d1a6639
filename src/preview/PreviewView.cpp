/*
 * Shows a bitmap zoomed inside a scroll area through PreviewCanvas, a child widget that passes its
 * painting and left-button mouse events to the view's private methods. The view keeps the bitmap
 * with two QImage caches: full_, which the painter scales at 100 % and above, and reduced_, which
 * is resampled once per layout below 100 %. Each change of image or zoom goes through Relayout,
 * which sizes the canvas and rebuilds the caches. Selections and the live overlay are kept in
 * image pixels and multiplied by the zoom when painted.
 */
#include "preview/PreviewView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "imaging/Resample.h"
#include "preview/QtImage.h"

namespace velmora::preview {

// The image's surface inside the scrolling area, as large as the zoomed image.
class PreviewCanvas : public QWidget {
  public:
    explicit PreviewCanvas(PreviewView& view) : QWidget(nullptr), view_(view) {
        setObjectName("ImageDrawCanvas");
        setAttribute(Qt::WA_OpaquePaintEvent);
        setCursor(Qt::ArrowCursor);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        view_.Paint(painter, event->rect());
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) view_.Press(event->position());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton) view_.Drag(event->position());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) view_.Release(event->position());
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) emit view_.DoubleClicked();
    }

  private:
    PreviewView& view_;
};

namespace {

// Rounds to the nearest pixel but never below 1: 3 pixels at 10 % gives 0.3, which rounds to 0 and
// so becomes 1.
int Scaled(int length, double zoom) {
    return std::max(1, int(std::lround(length * zoom / 100.0)));
}

}  // namespace

PreviewView::PreviewView(QWidget* parent) : QScrollArea(parent), canvas_(new PreviewCanvas(*this)) {
    setObjectName("ImageDraw");
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignCenter);
    setWidgetResizable(false);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, QColor(RedOf(kBackground), GreenOf(kBackground), BlueOf(kBackground)));
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::ArrowCursor);
    setWidget(canvas_);
}

PreviewView::~PreviewView() = default;

void PreviewView::SetImage(Bitmap image) {
    image_ = std::move(image);
    full_ = {};
    reduced_ = {};
    live_ = {};
    if (selection_) {
        const Rect inside = ClipRect(*selection_, image_.Width(), image_.Height());
        // The selection stays only when it lies wholly inside the new image; one that clipping
        // would shrink is dropped.
        if (inside != *selection_) selection_.reset();
    }
    Relayout();
}

void PreviewView::ShowLive(const Bitmap& picture, const Rect& area) {
    live_ = ToQImage(picture);
    liveArea_ = area;
    canvas_->update();
}

double PreviewView::FitZoom() const {
    if (image_.Empty()) return 100;
    const QSize room = maximumViewportSize();
    const double zoom =
        std::min(100.0 * room.width() / image_.Width(), 100.0 * room.height() / image_.Height());
    return std::clamp(zoom, 0.01, 100.0);
}

void PreviewView::FitToWindow() {
    fit_ = true;
    Relayout();
}

bool PreviewView::SetZoom(double percent) {
    if (!(percent > 0)) return false;
    fit_ = false;
    zoom_ = percent;
    Relayout();
    return true;
}

void PreviewView::Relayout() {
    if (fit_) zoom_ = FitZoom();
    reduced_ = {};
    if (image_.Empty()) {
        canvas_->resize(1, 1);
        canvas_->update();
        return;
    }
    const int w = Scaled(image_.Width(), zoom_), h = Scaled(image_.Height(), zoom_);
    // Either side alone may round below the image: at 50 % a 1000 × 3 image gives 500 × 2, so it
    // is resampled; the min keeps resampling from enlarging the other side.
    if (w < image_.Width() || h < image_.Height()) {
        reduced_ = ToQImage(Resampled(image_, std::min(w, image_.Width()), std::min(h, image_.Height())));
    } else if (full_.isNull()) {
        full_ = ToQImage(image_);
    }
    canvas_->resize(w, h);
    canvas_->update();
}

void PreviewView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // Only a change of the fitted zoom redoes the layout, so resizes that leave it unchanged do
    // not resample.
    if (fit_ && !image_.Empty() && std::abs(FitZoom() - zoom_) > 1e-9) Relayout();
}

void PreviewView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Around the image, too: the whole view closes the window.
    if (event->button() == Qt::LeftButton) emit DoubleClicked();
}

Rect PreviewView::VisibleArea() const {
    if (image_.Empty()) return {};
    const QRect shown = canvas_->visibleRegion().boundingRect();
    const QRect onScreen = shown.isEmpty() ? QRect(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()),
                                                   viewport()->size())
                                           : shown;
    const double scale = 100.0 / zoom_;
    const int x0 = int(std::floor(onScreen.left() * scale)), y0 = int(std::floor(onScreen.top() * scale));
    // QRect's right() is left + width − 1, hence the + 1; flooring the start and ceiling the end
    // takes in partly shown pixels: at 50 % canvas x 0..399 gives image columns 0 to 799.
    const int x1 = int(std::ceil((onScreen.right() + 1) * scale)), y1 = int(std::ceil((onScreen.bottom() + 1) * scale));
    return ClipRect({x0, y0, x1 - x0, y1 - y0}, image_.Width(), image_.Height());
}

void PreviewView::SetSelection(std::optional<Rect> selection) {
    if (selection) {
        *selection = ClipRect(*selection, image_.Width(), image_.Height());
        if (selection->Empty()) selection.reset();
    }
    selection_ = selection;
    canvas_->update();
}

QPointF PreviewView::ToImage(QPointF canvasPoint) const {
    const double scale = 100.0 / zoom_;
    return {std::clamp(canvasPoint.x() * scale, 0.0, double(image_.Width())),
            std::clamp(canvasPoint.y() * scale, 0.0, double(image_.Height()))};
}

void PreviewView::Press(QPointF at) {
    // Outside Select mode dragFrom_ stays empty, so Drag and Release do nothing.
    if (mode_ != MouseMode::Select || image_.Empty()) return;
    dragFrom_ = ToImage(at);
    SetSelection(std::nullopt);
}

void PreviewView::Drag(QPointF at) {
    if (!dragFrom_) return;
    const QPointF to = ToImage(at);
    // Flooring the smaller and ceiling the larger coordinate takes in every pixel touched: from
    // (2.4, 3.6) to (5.2, 1.1) gives the rectangle at (2, 1) sized 4 × 3.
    const int x0 = int(std::floor(std::min(dragFrom_->x(), to.x())));
    const int y0 = int(std::floor(std::min(dragFrom_->y(), to.y())));
    const int x1 = int(std::ceil(std::max(dragFrom_->x(), to.x())));
    const int y1 = int(std::ceil(std::max(dragFrom_->y(), to.y())));
    SetSelection(Rect{x0, y0, x1 - x0, y1 - y0});
}

void PreviewView::Release(QPointF at) {
    if (!dragFrom_) return;
    // dragFrom_ is in image pixels and `at` in canvas pixels, so the start is scaled back by the
    // zoom; less than 2 canvas pixels of movement counts as a click.
    if (std::hypot(at.x() - dragFrom_->x() * zoom_ / 100.0, at.y() - dragFrom_->y() * zoom_ / 100.0) < 2)
        SetSelection(std::nullopt);  // a click without a drag selects nothing
    else
        Drag(at);
    dragFrom_.reset();
}

void PreviewView::Paint(QPainter& painter, const QRect& exposed) {
    painter.fillRect(exposed, QColor(RedOf(kBackground), GreenOf(kBackground), BlueOf(kBackground)));
    if (image_.Empty()) return;
    const double z = zoom_ / 100.0;
    if (!reduced_.isNull()) {
        painter.drawImage(exposed, reduced_, exposed);
    } else {
        // full_ is scaled up by the painter: the exposed canvas rectangle divided by the zoom
        // gives the part of the image to draw.
        const QRectF source(exposed.left() / z, exposed.top() / z, exposed.width() / z, exposed.height() / z);
        painter.drawImage(QRectF(exposed), full_, source);
    }
    if (!live_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, z < 1);
        const QRectF target(liveArea_.x * z, liveArea_.y * z, liveArea_.width * z, liveArea_.height * z);
        painter.drawImage(target, live_);
    }
    if (selection_) {
        const QRectF box(selection_->x * z, selection_->y * z, selection_->width * z, selection_->height * z);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::white, 1));
        // Drawn twice, solid white and then dashed black, so the frame shows over light and dark
        // pixels alike; the −1 keeps the 1-pixel pen inside the box.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
}

}  // namespace velmora::preview
