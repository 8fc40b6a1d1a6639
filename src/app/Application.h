#pragma once
// The application object: every error that escapes an event handler unguarded reaches the error
// hook here instead of ending the program.
#include <QApplication>

namespace velmora::app {

class Application : public QApplication {
  public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The one look of every window: the Fusion style and a small sans-serif font in pixels, which the
// fixed layouts were drawn for and every caption is checked against.
void UseInterfaceStyle(QApplication& application);

}  // namespace velmora::app
