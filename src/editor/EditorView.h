#pragma once
// The editor's picture: the photo (with the list's other watermarks merged into it once, as they
// do not change while one is edited) and the watermark being edited above it, fitted to the view
// or zoomed. The scaled photo is kept, so a new render repaints without scaling the photo again.
#include <QImage>
#include <QScrollArea>

#include "editor/RenderWorker.h"
#include "imaging/Layer.h"

namespace velmora::editor {

class EditorView : public QScrollArea {
    Q_OBJECT
  public:
    explicit EditorView(QWidget* parent = nullptr);

    // Layer 0 is the photo; layers above it are drawn over it, cut to it.
    void SetPhoto(const LayerStack& layers);
    QSize PhotoSize() const { return photo_.size(); }
    // The watermark being edited, as the renderer delivered it.
    void SetMark(const RenderResult& result);
    void ClearMark();

    bool FitMode() const { return fit_; }
    double Zoom() const { return zoom_; }  // percent
    void Fit();
    // Fit mode off at `percent`; 0 or below is refused and the zoom stays.
    void SetZoom(double percent);
    // Photo pixels to screen pixels, at the present fit or zoom.
    double Scale() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    class Canvas;
    void Relayout();
    void EnsureScaled();
    QSize ShownSize() const;

    QImage photo_;
    QImage scaledPhoto_;
    RenderResult mark_;
    QImage markScaled_;  // the mark at the present scale when it was delivered at another one
    QPoint markAt_;
    bool fit_ = true;
    double zoom_ = 100.0;
    Canvas* canvas_;
};

}  // namespace velmora::editor
