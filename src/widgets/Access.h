#pragma once
// What keyboard, screen-reader and high-DPI users need from every window, in one place.
#include <QSize>
#include <QString>

class QLabel;
class QWidget;

namespace velmora::widgets {

// An image view's description for screen readers: the file shown and its size in pixels.
void DescribeImage(QWidget& view, const QString& fileName, QSize size);

// Names `control` after the caption that stands beside it, for controls a label cannot be the
// buddy of (the label already names another control of its row). Call again after the caption
// changed: the name is a copy.
void NameAfter(QWidget& control, const QLabel& caption);

// A window larger than the screen it opens on (a small screen, a large scale factor) shrinks to
// the screen's free area, down to its minimum size, and moves so that its frame is on the screen.
void FitToScreen(QWidget& window);

}  // namespace velmora::widgets
