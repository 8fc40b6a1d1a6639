// The about box's link and the program's data and settings locations.
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "AppTests.h"
#include "ProgramFolder.h"
#include "app/MainWindow.h"
#include "app/ProgramPaths.h"
#include "base/Version.h"
#include "i18n/AboutBox.h"
#include "widgets/ScriptedDialogs.h"

using velmora::i18n::AboutBox;
using velmora::widgets::ScriptedDialogs;

namespace {
// The link colour is read from the label's WindowText palette role, which is where the hover
// checks below expect it to change.
QColor LinkColour(const AboutBox& box) {
    return box.LabelSite->palette().color(QPalette::WindowText);
}

// The pointer moving over a widget, as the window system delivers it.
void MoveOver(QWidget* widget, QPoint at) {
    // A move with no buttons held, with its global position mapped from the local one. sendEvent
    // delivers it synchronously, so the colour has changed before the next comparison.
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}
}  // namespace

// Each test builds the about box on a ScriptedDialogs, so clicking the link records a URL instead
// of opening a browser.
class AboutBoxTest : public QObject {
    Q_OBJECT
  private slots:
    void theBoxNamesTheProgramAndItsVersion() {
        ScriptedDialogs dialogs;
        AboutBox box(dialogs, velmora::app::ProgramTitle());
        QCOMPARE(box.windowTitle(), QString("About Program"));
        QCOMPARE(box.LabelTitle->text(), QString(velmora::kProgramTitle));
        QCOMPARE(box.LabelAbout->text(), QString("protect your images and photos"));
        // The box has a fixed size, so this pixel size is checked exactly.
        QCOMPARE(box.size(), QSize(321, 196));
    }

    // The colour must switch to the hover colour on entry and stay so on a second move inside the
    // label; a move over the panel beside it restores the plain link colour.
    void theLinkTurnsRedUnderThePointerAndBlueOverThePanel() {
        ScriptedDialogs dialogs;
        AboutBox box(dialogs, velmora::kProgramTitle);
        box.show();
        // Waiting for exposure makes sure the window system has placed the box before pointer
        // events are sent to it.
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(LinkColour(box), AboutBox::kLinkColor);
        MoveOver(box.LabelSite, QPoint(5, 5));
        QCOMPARE(LinkColour(box), AboutBox::kLinkHoverColor);
        QCOMPARE(box.LabelSite->cursor().shape(), Qt::PointingHandCursor);
        MoveOver(box.LabelSite, QPoint(6, 5));
        QCOMPARE(LinkColour(box), AboutBox::kLinkHoverColor);
        MoveOver(box.Panel1, QPoint(250, 60));
        QCOMPARE(LinkColour(box), AboutBox::kLinkColor);
    }

    // Rows for the rule that only http or https addresses with a host open: blanks around the
    // address are trimmed, and the scheme may be in any case.
    void aClickOpensOnlyWebAddresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://velmora.example.org/" << true;
        QTest::newRow("http, blanks around") << "  http://example.com/watermarks  " << true;
        QTest::newRow("upper-case scheme") << "HTTPS://example.com" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("mail") << "mailto:someone@example.com" << false;
        QTest::newRow("program") << "/usr/bin/xterm" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("plain words") << "visit our site" << false;
    }
    void aClickOpensOnlyWebAddresses() {
        QFETCH(QString, text);
        QFETCH(bool, opened);
        ScriptedDialogs dialogs;
        AboutBox box(dialogs, velmora::kProgramTitle);
        box.LabelSite->setText(text);
        box.show();
        // Sizing the label to its text keeps the click at (2, 2) inside the label, however short
        // the row's text is.
        box.LabelSite->adjustSize();
        QTest::mouseClick(box.LabelSite, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(dialogs.OpenedUrls().size(), std::size_t{opened ? 1u : 0u});
        if (opened) QCOMPARE(dialogs.OpenedUrls()[0], QUrl(text.trimmed()));
    }

    void theLinkOpensFromTheKeyboard() {
        ScriptedDialogs dialogs;
        AboutBox box(dialogs, velmora::kProgramTitle);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The window must be active before keyboard focus and key clicks reach the label.
        box.activateWindow();
        box.LabelSite->setFocus(Qt::TabFocusReason);
        // Keyboard focus gives the link the same hover colour that the pointer does.
        QCOMPARE(LinkColour(box), AboutBox::kLinkHoverColor);
        QTest::keyClick(box.LabelSite, Qt::Key_Return);
        QCOMPARE(dialogs.OpenedUrls().size(), std::size_t{1});
        QVERIFY(box.isVisible());  // Enter on the link is not the OK button's
        // Moving focus away from the link brings back the plain colour.
        box.ButtonOk->setFocus(Qt::TabFocusReason);
        QCOMPARE(LinkColour(box), AboutBox::kLinkColor);
    }

    void aLanguageFileCanGiveTheLinkAnotherAddress() {
        velmora::testing::ProgramFolder folder;
        folder.Write("language/Site.ini",
                     "[Interface]\nFormAbout->LabelSite->Caption=https://example.net/fr/\n");
        ScriptedDialogs dialogs;
        // The action runs only if MAboutClick shows the box through dialogs.Exec; otherwise no URL
        // would be recorded.
        dialogs.Answer(ScriptedDialogs::DialogAction([](QDialog& dialog) {
            auto& box = dynamic_cast<AboutBox&>(dialog);
            QTest::mouseClick(box.LabelSite, Qt::RightButton, {}, QPoint(2, 2));  // any button
            QTest::mouseClick(box.ButtonOk, Qt::LeftButton);
        }));
        velmora::app::MainWindow window(folder.Paths(), dialogs);
        window.CurrentLanguage = "Site";
        window.MAboutClick();
        QCOMPARE(dialogs.OpenedUrls().size(), std::size_t{1});
        QCOMPARE(dialogs.OpenedUrls()[0], QUrl("https://example.net/fr/"));
        QVERIFY(!window.FormAbout->isVisible());
        // Accepted shows that the OK click closed the box, since Exec rejects only a box that is
        // still open.
        QCOMPARE(window.FormAbout->result(), int(QDialog::Accepted));
    }
};

class ProgramPathsTest : public QObject {
    Q_OBJECT
  private slots:
    void theLayoutDecidesWhereDataAndSettingsAre() {
        QTemporaryDir root;
        const std::filesystem::path top = root.path().toStdString();
        const std::filesystem::path config = top / "home/.config/velmora";
        using velmora::app::ProgramPaths;

        // An unpacked program or the build tree: everything beside the executable.
        std::filesystem::create_directories(top / "unpacked/language");
        // A language folder beside the executable marks an unpacked program, so data and settings
        // stay beside it.
        ProgramPaths beside = ProgramPaths::Locate(top / "unpacked/velmora", config);
        QCOMPARE(beside.dataFolder, top / "unpacked");
        QCOMPARE(beside.settingsFile, top / "unpacked/velmora.ini");
        QVERIFY(!beside.installed);

        // Installed: shipped data under the prefix, settings in the user's configuration folder.
        std::filesystem::create_directories(top / "prefix/bin");
        std::filesystem::create_directories(top / "prefix/share/velmora/language");
        // An executable in bin with share/velmora/language under the same prefix counts as
        // installed.
        ProgramPaths installed = ProgramPaths::Locate(top / "prefix/bin/velmora", config);
        QCOMPARE(installed.dataFolder, top / "prefix/share/velmora");
        QCOMPARE(installed.settingsFile, config / "velmora.ini");
        QVERIFY(installed.installed);

        // Nothing shipped at all: design texts, settings beside the executable.
        std::filesystem::create_directories(top / "bare");
        // With no language folder anywhere, settings stay beside the executable; the data folder
        // is not checked here.
        ProgramPaths bare = ProgramPaths::Locate(top / "bare/velmora", config);
        QCOMPARE(bare.settingsFile, top / "bare/velmora.ini");
        QVERIFY(!bare.installed);
    }

    void anInstalledProgramCreatesItsConfigurationFolderAtClose() {
        velmora::testing::ProgramFolder folder;
        velmora::app::ProgramPaths paths = folder.Paths();
        // The configuration folder does not exist yet, so saving settings at close has to create
        // it.
        paths.settingsFile = folder.Root() / "config/velmora/velmora.ini";
        paths.installed = true;
        ScriptedDialogs dialogs;
        {
            velmora::app::MainWindow window(paths, dialogs);
            window.FormClose();
        }
        QVERIFY(std::filesystem::exists(paths.settingsFile));
        // Closing must ask no questions.
        QVERIFY(dialogs.AskedSoFar().empty());
    }
};

// Registration adds a factory to the shared registry, which TestMain runs under the program's one
// application object.
VELMORA_REGISTER_APP_TEST(AboutBoxTest)
VELMORA_REGISTER_APP_TEST(ProgramPathsTest)
#include "AboutBoxTest.moc"
