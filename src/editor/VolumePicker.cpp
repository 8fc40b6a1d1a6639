#include "editor/VolumePicker.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <cmath>
#include <numbers>

namespace velmora::editor {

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
    if (angle < 0) angle += 360;
    if (angle > 360) angle -= 360;
    return angle;
}

VolumePicker::VolumePicker(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void VolumePicker::SetAngle(int angle) {
    angle_ = angle;
    update();
}

QRect VolumePicker::IndicatorRect() const {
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
    if (IndicatorRect().contains(event->position().toPoint())) AngleDrag = true;
}

void VolumePicker::mouseMoveEvent(QMouseEvent* event) {
    if (!AngleDrag) return;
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
    int angle = angle_ + step;
    if (angle < 0) angle += 360;
    if (angle > 360) angle -= 360;
    SetAngle(angle);
    emit AngleReleased(angle_);
}

void VolumePicker::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void VolumePicker::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace velmora::editor
