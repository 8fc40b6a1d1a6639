#pragma once
// Where an error that ends an event handler goes. The handler stops where the error arose and
// keeps what it already changed; the error is shown, never swallowed: the main window puts it in
// its status bar, or in a message box over the dialog whose action failed.
#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace velmora::widgets {

class ErrorHook {
  public:
    using Sink = std::function<void(QWidget* origin, const QString& message)>;

    // The main window installs itself while it exists; without a sink errors go to stderr.
    // Uninstall removes the sink only if `owner` installed the one in place.
    static void Install(const void* owner, Sink sink);
    static void Uninstall(const void* owner);
    static void Report(QWidget* origin, const QString& message);
    static void Report(QWidget* origin, const std::exception& error);

    // Runs a handler; an exception ends it and is reported as coming from `origin`.
    template <typename F>
    static void Run(QWidget* origin, F&& handler) {
        try {
            handler();
        } catch (const std::exception& error) {
            Report(origin, error);
        }
    }
};

// A handler ready to connect to a signal: `handler` wrapped in ErrorHook::Run.
template <typename F>
auto Guarded(QWidget* origin, F handler) {
    return [origin, handler]() mutable { ErrorHook::Run(origin, handler); };
}

}  // namespace velmora::widgets
