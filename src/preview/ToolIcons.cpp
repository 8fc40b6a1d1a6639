/*
 * Draws each toolbar icon in code with QPainter instead of loading files. ToolIcon makes a
 * transparent pixmap twice the logical size and scales the painter by two, so Draw works on a
 * 20-unit grid. Draw picks the picture by the action's name; a name it does not know leaves the
 * icon fully transparent.
 */
#include "preview/ToolIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace velmora::preview {

namespace {

constexpr int kSize = 20;  // logical pixels; drawn at twice that for sharp high-density screens

// Draws a line with two head strokes at its far end: the line is reversed to start at the tip, and
// each wing is a copy turned 30 degrees either way and cut to length head. With head 0 the wings
// have no length, so only the shaft shows.
void Arrow(QPainter& p, QPointF from, QPointF to, double head = 3.5) {
    p.drawLine(from, to);
    const QLineF line(to, from);
    for (double turn : {30.0, -30.0}) {
        QLineF wing = line;
        wing.setLength(head);
        wing.setAngle(line.angle() + turn);
        p.drawLine(wing);
    }
}

// A white-filled sheet; the brush is reset afterwards so later outlines stay hollow.
void Page(QPainter& p, QRectF r) {
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setBrush(Qt::NoBrush);
}

void Draw(QPainter& p, const QString& name) {
    const QColor ink(45, 45, 45), accent(30, 90, 170);
    // The default pen for each picture; branches that need dashes or other widths set their own,
    // and ToolIcon makes a new painter for each icon, so nothing carries over.
    p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (name == "tbSave") {
        p.drawRoundedRect(QRectF(3, 3, 14, 14), 1.5, 1.5);
        p.drawRect(QRectF(6, 3, 8, 5));
        p.fillRect(QRectF(6, 11, 8, 6), accent);
    } else if (name == "tbPrint") {
        Page(p, QRectF(6, 2.5, 8, 5));
        p.drawRoundedRect(QRectF(2.5, 7.5, 15, 7), 1.5, 1.5);
        Page(p, QRectF(6, 11.5, 8, 6));
    } else if (name == "tbUndo") {
        QPainterPath path;
        path.moveTo(5, 8);
        path.cubicTo(10, 3, 18, 6, 16, 12);
        path.cubicTo(15, 15, 12, 16, 9, 16);
        p.drawPath(path);
        // Shaft only, as head is 0; the next two lines draw the head.
        Arrow(p, QPointF(8, 8), QPointF(4.5, 8.5), 0);
        p.drawLine(QPointF(4.5, 8.5), QPointF(5, 4.5));
        p.drawLine(QPointF(4.5, 8.5), QPointF(8.5, 9.5));
    } else if (name == "tbCut") {
        p.drawEllipse(QPointF(6, 15), 2.5, 2.5);
        p.drawEllipse(QPointF(14, 15), 2.5, 2.5);
        p.drawLine(QPointF(7.5, 13), QPointF(14, 3));
        p.drawLine(QPointF(12.5, 13), QPointF(6, 3));
    } else if (name == "tbCopy") {
        Page(p, QRectF(3, 3, 9, 11));
        Page(p, QRectF(8, 7, 9, 11));
    } else if (name == "tbPaste") {
        p.drawRoundedRect(QRectF(3, 4, 12, 14), 1.5, 1.5);
        p.fillRect(QRectF(6.5, 2.5, 5, 3), ink);
        Page(p, QRectF(9, 9, 8, 9));
    } else if (name == "tbArrow") {
        QPainterPath path;
        path.moveTo(5, 3);
        path.lineTo(5, 16);
        path.lineTo(8.5, 12.5);
        path.lineTo(11, 17.5);
        path.lineTo(13, 16.5);
        path.lineTo(10.5, 11.5);
        path.lineTo(15, 11.5);
        path.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(path);
    } else if (name == "tbSelect") {
        p.setPen(QPen(ink, 1.4, Qt::DashLine));
        p.drawRect(QRectF(3, 4, 14, 12));
    } else if (name == "tbCrop") {
        p.drawPolyline(QPolygonF({QPointF(6, 2), QPointF(6, 14), QPointF(18, 14)}));
        p.drawPolyline(QPolygonF({QPointF(2, 6), QPointF(14, 6), QPointF(14, 18)}));
    } else if (name == "tbBrightness") {
        p.setBrush(QColor(250, 200, 40));
        p.drawEllipse(QPointF(10, 10), 3.5, 3.5);
        for (int i = 0; i < 8; ++i) {
            // Each ray starts as a line of length 8 from the centre, turned to 45 times i degrees;
            // moving its start to 70 percent leaves a stroke from 5.6 to 8 units out, clear of the
            // 3.5-unit sun.
            QLineF ray(QPointF(10, 10), QPointF(10, 2));
            ray.setAngle(45.0 * i);
            ray.setLength(8);
            ray.setP1(ray.pointAt(0.7));
            p.drawLine(ray);
        }
    } else if (name == "tbRotateHor") {
        p.setPen(QPen(ink, 1.2, Qt::DashLine));
        p.drawLine(QPointF(10, 2), QPointF(10, 18));
        p.setPen(QPen(ink, 1.4));
        p.setBrush(accent);
        p.drawPolygon(QPolygonF({QPointF(8, 5), QPointF(8, 15), QPointF(2, 15)}));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygonF({QPointF(12, 5), QPointF(12, 15), QPointF(18, 15)}));
    } else if (name == "tbRotateVer") {
        p.setPen(QPen(ink, 1.2, Qt::DashLine));
        p.drawLine(QPointF(2, 10), QPointF(18, 10));
        p.setPen(QPen(ink, 1.4));
        p.setBrush(accent);
        p.drawPolygon(QPolygonF({QPointF(5, 8), QPointF(15, 8), QPointF(15, 2)}));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygonF({QPointF(5, 12), QPointF(15, 12), QPointF(15, 18)}));
    } else if (name == "tbRotate90") {
        // Qt arc angles are in sixteenths of a degree. Starting at the top (90) and spanning -270
        // draws three quarters clockwise, ending at the left; the head sits at the start, (10, 4).
        p.drawArc(QRectF(4, 4, 12, 12), 90 * 16, -270 * 16);
        p.drawLine(QPointF(10, 4), QPointF(7, 1.5));
        p.drawLine(QPointF(10, 4), QPointF(7, 6.5));
    } else if (name == "tbZoomIn" || name == "tbZoomOut") {
        p.drawEllipse(QPointF(8.5, 8.5), 5.5, 5.5);
        p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12.5, 12.5), QPointF(17.5, 17.5));
        p.setPen(QPen(ink, 1.4));
        p.drawLine(QPointF(6, 8.5), QPointF(11, 8.5));
        if (name == "tbZoomIn") p.drawLine(QPointF(8.5, 6), QPointF(8.5, 11));
    }
}

}  // namespace

QIcon ToolIcon(const QString& name) {
    QPixmap pixmap(2 * kSize, 2 * kSize);
    pixmap.fill(Qt::transparent);
    {
        // The painter ends with this block, before the pixmap gets its pixel ratio and is wrapped
        // in an icon.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(2, 2);
        Draw(painter, name);
    }
    // Ratio 2 makes the 40-pixel pixmap count as 20 logical pixels, matching the toolbar's 20×20
    // icon size.
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

}  // namespace velmora::preview
