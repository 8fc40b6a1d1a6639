/*
 * Keeps one process-wide sink, with the owner that installed it, in a function-local static and
 * sends each report there or to stderr. Install replaces any sink. Uninstall clears it only for
 * the same owner pointer, so a newer owner's sink outlives an older owner's teardown.
 */
#include "widgets/ErrorHook.h"

#include <iostream>

namespace velmora::widgets {

namespace {
struct Installed {
    const void* owner = nullptr;
    ErrorHook::Sink sink;
};
Installed& Current() {
    static Installed installed;
    return installed;
}
ErrorHook::Sink& CurrentSink() {
    return Current().sink;
}
}  // namespace

void ErrorHook::Install(const void* owner, Sink sink) {
    Current() = {owner, std::move(sink)};
}

void ErrorHook::Uninstall(const void* owner) {
    if (Current().owner == owner) Current() = {};
}

void ErrorHook::Report(QWidget* origin, const QString& message) {
    if (CurrentSink()) {
        CurrentSink()(origin, message);
    } else {
        // Without a sink the message goes to standard error, converted with QString::toStdString.
        std::cerr << "velmora: " << message.toStdString() << '\n';
    }
}

void ErrorHook::Report(QWidget* origin, const std::exception& error) {
    Report(origin, QString::fromUtf8(error.what()));
}

}  // namespace velmora::widgets
