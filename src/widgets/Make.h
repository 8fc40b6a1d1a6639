#pragma once
// Controls at fixed places: every window's layout is designed in pixels, and each control carries
// the object name that tests and the language files' keys find it by.
#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

namespace velmora::widgets {

template <typename T>
T* Make(QWidget* parent, const char* name, QRect place) {
    auto* widget = new T(parent);
    widget->setObjectName(name);
    widget->setGeometry(place);
    return widget;
}

inline QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, QRect place) {
    auto* label = Make<QLabel>(parent, name, place);
    label->setText(caption);
    label->setTextFormat(Qt::PlainText);  // texts from language files are never markup
    return label;
}

}  // namespace velmora::widgets
