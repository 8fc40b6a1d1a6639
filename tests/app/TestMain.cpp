// Runs every registered window test class on the offscreen platform with the program's look.
#include <QTest>

#include "AppTests.h"
#include "app/Application.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    velmora::app::Application application(argc, argv);
    application.setApplicationName("velmora-tests");
    velmora::app::UseInterfaceStyle(application);
    int failures = 0;
    for (const auto& make : velmora::testing::AppTestRegistry()) {
        std::unique_ptr<QObject> test = make();
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
