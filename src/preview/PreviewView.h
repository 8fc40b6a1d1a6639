#pragma once
// The result preview's view: the composed image at full resolution in a scrolling area, fitted to
// the window on opening or zoomed in steps, with the arrow and rectangle selection mouse modes.
// Reduced sizes are resampled by the core once per zoom, so painting only copies pixels.
#include <QImage>
#include <QScrollArea>
#include <optional>

#include "imaging/Bitmap.h"
#include "imaging/Geometry.h"

namespace velmora::preview {

class PreviewCanvas;

class PreviewView : public QScrollArea {
    Q_OBJECT
  public:
    enum class MouseMode { Arrow, Select };

    explicit PreviewView(QWidget* parent = nullptr);
    ~PreviewView() override;

    // The image to show, at full resolution (the selection is kept when it still fits).
    void SetImage(Bitmap image);
    const Bitmap& Image() const { return image_; }
    // While values change faster than the full image follows: `picture` is shown in place of the
    // part `area` (image pixels) of the image, scaled to it. SetImage ends it.
    void ShowLive(const Bitmap& picture, const Rect& area);
    bool ShowingLive() const { return !live_.isNull(); }

    // Zoom in percent of the image's size. Fit shows an image larger than the window reduced to
    // fit it, a smaller one at its own size; it follows the window's size.
    bool FitMode() const { return fit_; }
    double Zoom() const { return zoom_; }
    void FitToWindow();
    // Refused (false) for a zoom of 0 or below; the zoom stays then.
    bool SetZoom(double percent);
    // The part of the image the window shows, in image pixels.
    Rect VisibleArea() const;

    void SetMouseMode(MouseMode mode) { mode_ = mode; }
    MouseMode Mode() const { return mode_; }
    const std::optional<Rect>& Selection() const { return selection_; }
    void SetSelection(std::optional<Rect> selection);

    static constexpr Color kBackground = kWhite;

  signals:
    void DoubleClicked();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    friend class PreviewCanvas;
    void Relayout();
    double FitZoom() const;
    QPointF ToImage(QPointF canvasPoint) const;
    void Paint(QPainter& painter, const QRect& exposed);
    void Press(QPointF at);
    void Drag(QPointF at);
    void Release(QPointF at);

    PreviewCanvas* canvas_;
    Bitmap image_;
    QImage full_;     // the image as drawn at 100 % and above
    QImage reduced_;  // the image at the present zoom, when below 100 %
    QImage live_;
    Rect liveArea_;
    bool fit_ = true;
    double zoom_ = 100;
    MouseMode mode_ = MouseMode::Arrow;
    std::optional<Rect> selection_;
    std::optional<QPointF> dragFrom_;
};

}  // namespace velmora::preview
