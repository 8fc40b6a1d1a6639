// velmora: the desktop program.
#include <QIcon>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstring>
#include <exception>
#include <iostream>

#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/ProgramPaths.h"
#include "base/DataFolder.h"
#include "base/Version.h"
#include "ini/Settings.h"
#include "widgets/QtDialogs.h"

namespace {

// Both the version report and the main window take their paths from here, so they always agree;
// the config location depends on the application name set first in main.
velmora::app::ProgramPaths LocateProgram() {
    return velmora::app::ProgramPaths::Locate(
        velmora::ExecutablePath(),
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString());
}

}  // namespace

int main(int argc, char** argv) {
    // Names the configuration folder of an installed program (~/.config/velmora).
    QCoreApplication::setApplicationName("velmora");
    // Options are read before any Qt application exists, so --version and --help print and exit
    // without opening a window; the first of the two met wins, and other arguments pass on to
    // Application.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            const auto paths = LocateProgram();
            std::cout << "velmora " << velmora::kVersion << "\n"
                      << "data folder: " << paths.dataFolder.string() << '\n'
                      << "settings file: " << paths.settingsFile.string() << '\n';
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::cout << "Usage: velmora\n"
                         "Stamps text and picture watermarks onto many images in one run.\n"
                         "  --version  print the version, the data folder and the settings file, and exit\n";
            return 0;
        }
    }

    velmora::app::Application application(argc, argv);
    velmora::app::Application::setDesktopFileName("velmora");  // ties the windows to the menu entry and icon
    application.setWindowIcon(QIcon(":/velmora/velmora.png"));
    velmora::app::UseInterfaceStyle(application);
    try {
        velmora::widgets::QtDialogs dialogs;
        // dialogs is declared before the window that is given it, so it is destroyed after the
        // window.
        velmora::app::MainWindow window(LocateProgram(), dialogs);
        window.show();
        return application.exec();
    } catch (const std::exception& error) {
        // Start-up itself failed: nothing to carry on with.
        std::cerr << "velmora: " << error.what() << '\n';
        // By the time this runs the window, if made, is already destroyed, so the box has no
        // parent.
        QMessageBox::critical(nullptr, velmora::app::ProgramTitle(), QString::fromUtf8(error.what()));
        return 1;
    }
}
