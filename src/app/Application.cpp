/*
 * Application routes any std::exception that escapes event delivery to the error hook, so the
 * program keeps running. It passes the receiver as the originating widget, which is null when the
 * receiver is not a widget, and the event then counts as unhandled. UseInterfaceStyle installs a
 * proxy over the Fusion style that narrows only the combo box arrow, plus an 11-pixel sans-serif
 * font; every other control is drawn by Fusion unchanged.
 */
#include "app/Application.h"

#include <QFont>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QWidget>
#include <exception>

#include "widgets/ErrorHook.h"

namespace velmora::app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        // qobject_cast yields null for a receiver that is not a widget, and the hook then picks
        // where to show the message.
        widgets::ErrorHook::Report(qobject_cast<QWidget*>(receiver), error);
    }
    // Reached only after a caught exception: the event is reported as not handled.
    return false;
}

namespace {

// Fusion with a narrow drop-down button: the fixed layouts give their drop-down lists little
// width, and the text needs it more than the arrow does.
class InterfaceStyle : public QProxyStyle {
  public:
    InterfaceStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        // For a 57 × 21 frame at the origin, the arrow becomes x 42–55 and the edit field x 3–40.
        if (control == CC_ComboBox) {
            const QRect frame = option->rect;
            constexpr int kArrowWidth = 14;
            if (part == SC_ComboBoxArrow) {
                return visualRect(
                    option->direction, frame,
                    QRect(frame.right() - kArrowWidth, frame.top() + 1, kArrowWidth, frame.height() - 2));
            }
            if (part == SC_ComboBoxEditField) {
                return visualRect(option->direction, frame,
                                  QRect(frame.left() + 3, frame.top() + 2, frame.width() - kArrowWidth - 5,
                                        frame.height() - 4));
            }
        }
        // Every other control and sub-part keeps Fusion's own geometry.
        return QProxyStyle::subControlRect(control, option, part, widget);
    }
};

}  // namespace

void UseInterfaceStyle(QApplication& application) {
    application.setStyle(new InterfaceStyle);  // the application owns its style
    QFont font("Liberation Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    application.setFont(font);
}

}  // namespace velmora::app
