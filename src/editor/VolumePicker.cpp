/*
 * A round direction picker: angle_ in degrees places a filled indicator on the rim of a circle,
 * and mouse drags, arrow keys and accessibility clients change it. A press inside the indicator
 * starts a drag. Each move calls VolumeDragStep with the pointer's side relative to the
 * indicator's top-left corner, and the release emits AngleReleased. Keys and accessibility clients
 * set the angle and emit the signal at once. SetAngle repaints and, when accessibility is active,
 * reports changed values; the accessible interface factory is installed by the first constructor
 * call.
 */
#include "editor/VolumePicker.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora::editor {

// Example: angle 90 with the pointer right of and above the indicator matches the first range and
// gives 90 - 5 - 5 = 80.
int VolumeDragStep(int angle, bool left, bool above) {
    // Each range tests the value the previous one left, so one movement may apply two of them.
    if (angle > 0 && angle <= 90) {
        angle += left ? 5 : -5;
        angle += above ? -5 : 5;
    }
    if (angle > 90 && angle <= 180) {
        angle += left ? 5 : -5;
        angle += above ? 5 : -5;
    }
    if (angle > 180 && angle <= 270) {
        angle += left ? -5 : 5;
        angle += above ? 5 : -5;
    }
    if (angle > 270 && angle <= 360) {
        angle += left ? -5 : 5;
        angle += above ? -5 : 5;
    }
    // A single wrap is enough for one movement: angle 5 with the pointer right and above gives 5 -
    // 5 - 5 = -5, which matches no later range and wraps to 355.
    if (angle < 0) angle += 360;
    if (angle > 360) angle -= 360;
    return angle;
}

namespace {

// Screen readers meet the picker as a dial holding the angle in degrees, which they can also set.
class AccessiblePicker : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit AccessiblePicker(VolumePicker* picker) : QAccessibleWidget(picker, QAccessible::Dial) {}
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return QString::number(Picker().Angle());
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return Picker().Angle(); }
    void setCurrentValue(const QVariant& value) override {
        // Values from the client are clamped to the dial's range. AngleReleased is emitted so the
        // editor renders, as it does after a mouse release.
        const int angle = std::clamp(value.toInt(), 0, 360);
        Picker().SetAngle(angle);
        emit Picker().AngleReleased(angle);
    }
    QVariant maximumValue() const override { return 360; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 5; }

  private:
    // widget() is the picker given to the constructor, so the cast holds.
    VolumePicker& Picker() const { return *static_cast<VolumePicker*>(widget()); }
};

QAccessibleInterface* MakeAccessible(const QString&, QObject* object) {
    if (auto* picker = qobject_cast<VolumePicker*>(object)) return new AccessiblePicker(picker);
    return nullptr;
}

}  // namespace

VolumePicker::VolumePicker(QWidget* parent) : QWidget(parent) {
    // The static local runs installFactory only once per process, however many pickers are built.
    static const bool accessible = (QAccessible::installFactory(&MakeAccessible), true);
    (void)accessible;
    // The widget is fixed to 41 + 2 × 8 = 57 pixels square, which holds the indicator at any
    // angle.
    setFixedSize(sizeHint());
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void VolumePicker::SetAngle(int angle) {
    // The widget repaints on every call, but assistive tools are told only of real changes.
    const bool changed = angle != angle_;
    angle_ = angle;
    update();
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, angle_);
        QAccessible::updateAccessibility(&event);
    }
}

QRect VolumePicker::IndicatorRect() const {
    // Screen y grows downward, so 90 degrees is straight down. The centre offset is (41 - 17) / 2
    // + 8 = 20 and the radius is 20, so angle 0 gives the rect (40, 20, 17, 17), which reaches the
    // widget's right edge at 57.
    const double a = angle_ * std::numbers::pi / 180.0;
    const int left = static_cast<int>(std::cos(a) * (kBase / 2) + ((kBase - kIndicator) / 2 + kMargin));
    const int top = static_cast<int>(std::sin(a) * (kBase / 2) + ((kBase - kIndicator) / 2 + kMargin));
    return {left, top, kIndicator, kIndicator};
}

void VolumePicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = isEnabled() ? palette().color(QPalette::WindowText)
                                   : palette().color(QPalette::Disabled, QPalette::WindowText);
    painter.setPen(QPen(ink, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel pen on pixel centres, so the antialiased outline stays
    // crisp inside the 41-pixel circle.
    painter.drawEllipse(QRectF(kMargin + 0.5, kMargin + 0.5, kBase - 1, kBase - 1));
    painter.setBrush(isEnabled() ? palette().color(QPalette::Highlight) : ink);
    painter.drawEllipse(QRectF(IndicatorRect()).adjusted(0.5, 0.5, -0.5, -0.5));
    if (hasFocus()) {
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    }
}

void VolumePicker::mousePressEvent(QMouseEvent* event) {
    // Only a press on the indicator starts a drag; presses elsewhere on the dial do nothing.
    if (IndicatorRect().contains(event->position().toPoint())) AngleDrag = true;
}

void VolumePicker::mouseMoveEvent(QMouseEvent* event) {
    if (!AngleDrag) return;
    // The offset is taken from the indicator's top-left, so a pointer inside the indicator counts
    // as right and below.
    const QPoint at = event->position().toPoint() - IndicatorRect().topLeft();
    SetAngle(VolumeDragStep(angle_, at.x() < 0, at.y() < 0));
}

void VolumePicker::mouseReleaseEvent(QMouseEvent*) {
    if (!AngleDrag) return;
    AngleDrag = false;
    emit AngleReleased(angle_);
}

void VolumePicker::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Up:
            step = 5;
            break;
        case Qt::Key_Left:
        case Qt::Key_Down:
            step = -5;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // The angle wraps at both ends: Left at 0 gives -5, then 355; Right at 360 gives 365, then 5.
    int angle = angle_ + step;
    if (angle < 0) angle += 360;
    if (angle > 360) angle -= 360;
    SetAngle(angle);
    emit AngleReleased(angle_);
}

// The repaint adds or removes the focus frame drawn in paintEvent.
void VolumePicker::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void VolumePicker::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace velmora::editor
