#pragma once
// The circular picker of the volume effect's direction: an outlined circle with a small filled
// indicator on its rim. Dragging the indicator creeps the angle toward the pointer, five degrees
// per axis and movement; the editor renders only when the button is released. Without a mouse the
// arrow keys turn it five degrees a press (Right and Up one way, Left and Down the other).
#include <QWidget>

namespace velmora::editor {

// One movement of the drag rule: `left` and `above` say where the pointer is relative to the
// indicator's top-left corner. Returns the new angle, wrapped into 0..360.
int VolumeDragStep(int angle, bool left, bool above);

class VolumePicker : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kBase = 41;       // the circle
    static constexpr int kIndicator = 17;  // the indicator
    static constexpr int kMargin = 8;      // the indicator reaches this far past the circle

    explicit VolumePicker(QWidget* parent = nullptr);

    int Angle() const { return angle_; }
    // PlaceIndicator: moves the indicator to `angle` (0 to the right, 90 straight down).
    void SetAngle(int angle);
    QRect IndicatorRect() const;
    bool Dragging() const { return AngleDrag; }

    QSize sizeHint() const override { return {kBase + 2 * kMargin, kBase + 2 * kMargin}; }

  signals:
    // The button was released after pressing on the indicator (the angle the drag left), or an
    // arrow key turned it.
    void AngleReleased(int angle);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    int angle_ = 45;
    bool AngleDrag = false;
};

}  // namespace velmora::editor
