/*
 * Three stateless helpers that each act once on the widget passed in. One sets an image view's
 * description from a file name and a pixel size. One copies a label's text, without mnemonic
 * markers, into a control's accessible name. One shrinks a window into its screen's available area
 * and moves it there.
 */
#include "widgets/Access.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace velmora::widgets {

void DescribeImage(QWidget& view, const QString& fileName, QSize size) {
    QString text = fileName;
    if (!size.isEmpty()) {
        const QString pixels = QString("%1 \u00d7 %2").arg(size.width()).arg(size.height());
        // Either part may be missing: an empty file name with 640 × 480 gives "640 × 480", and an
        // empty size leaves only the file name, which may itself be empty.
        text = text.isEmpty() ? pixels : text + ", " + pixels;
    }
    view.setAccessibleDescription(text);
}

void NameAfter(QWidget& control, const QLabel& caption) {
    QString name = caption.text();
    // Each ampersand not followed by another is removed, so "&File" reads "File" and "Save &&
    // Load" reads "Save & Load".
    name.remove(QRegularExpression("&(?!&)"));  // a mnemonic marker is not read
    control.setAccessibleName(name);
}

void FitToScreen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    // The frame (title bar, borders) is known once the window is shown; before, allow for one.
    QMargins frame(window.geometry().left() - window.frameGeometry().left(),
                   window.geometry().top() - window.frameGeometry().top(),
                   window.frameGeometry().right() - window.geometry().right(),
                   window.frameGeometry().bottom() - window.geometry().bottom());
    // QSize::shrunkBy subtracts left plus right and top plus bottom, leaving the client size whose
    // frame still fits the free area.
    const QSize room = free.size().shrunkBy(frame);
    // The window is first capped at the room and then raised to its minimum size, so the minimum
    // wins on a screen too small for it.
    const QSize size = window.size().boundedTo(room).expandedTo(window.minimumSize());
    if (size != window.size()) window.resize(size);
    QRect placed = window.frameGeometry();
    placed.moveLeft(
        std::clamp(placed.left(), free.left(), std::max(free.left(), free.right() - placed.width() + 1)));
    placed.moveTop(
        std::clamp(placed.top(), free.top(), std::max(free.top(), free.bottom() - placed.height() + 1)));
    if (placed.topLeft() != window.frameGeometry().topLeft()) window.move(placed.topLeft());
}

}  // namespace velmora::widgets
