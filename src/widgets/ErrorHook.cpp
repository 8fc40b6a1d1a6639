#include "widgets/ErrorHook.h"

#include <iostream>

namespace velmora::widgets {

namespace {
ErrorHook::Sink& CurrentSink() {
    static ErrorHook::Sink sink;
    return sink;
}
}  // namespace

void ErrorHook::Install(Sink sink) {
    CurrentSink() = std::move(sink);
}

void ErrorHook::Report(QWidget* origin, const QString& message) {
    if (CurrentSink()) {
        CurrentSink()(origin, message);
    } else {
        std::cerr << "velmora: " << message.toStdString() << '\n';
    }
}

void ErrorHook::Report(QWidget* origin, const std::exception& error) {
    Report(origin, QString::fromUtf8(error.what()));
}

}  // namespace velmora::widgets
