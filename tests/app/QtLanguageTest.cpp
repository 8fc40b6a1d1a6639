// Qt's own texts follow the interface language, and a question's default answer is the safe one.
#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "AppTests.h"
#include "ProgramFolder.h"
#include "app/MainWindow.h"
#include "widgets/QtDialogs.h"
#include "widgets/ScriptedDialogs.h"

using velmora::app::MainWindow;
using velmora::testing::ProgramFolder;
using velmora::widgets::QtDialogs;
using velmora::widgets::ScriptedDialogs;

namespace {

// The caption Qt gives a message box's Yes button.
QString QtYes() {
    return QCoreApplication::translate("QPlatformTheme", "&Yes");
}

bool HasQtTranslation(const char* code) {
    return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_" + code + ".qm");
}

struct SeenBox {
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QString noCaption;
};

// Shows a real box through QtDialogs, notes what it offers and answers it with `key`.
QMessageBox::StandardButton AskAndPress(QMessageBox::StandardButtons buttons, Qt::Key key, SeenBox& seen) {
    QTimer::singleShot(0, [&seen, key] {
        // A box that is not found stays open and the test's timeout fails it.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        if (box->defaultButton() != nullptr) seen.defaultButton = box->standardButton(box->defaultButton());
        if (QAbstractButton* no = box->button(QMessageBox::No)) seen.noCaption = no->text();
        QTest::keyClick(box, key);
    });
    QtDialogs dialogs;
    return dialogs.Message(nullptr, QMessageBox::Question, "Velmora", "Replace it?", buttons);
}

}  // namespace

class QtLanguageTest : public QObject {
    Q_OBJECT
  private slots:
    void qtTextsFollowTheInterfaceLanguage() {
        if (!HasQtTranslation("ru") || !HasQtTranslation("fr")) QSKIP("Qt's translations are not installed");
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        QCOMPARE(QtYes(), QString("&Yes"));

        window.MLangRussianClick();
        const QString russian = QtYes();
        QVERIFY2(russian != "&Yes", qPrintable(russian));
        SeenBox seen;
        QCOMPARE(AskAndPress(QMessageBox::Yes | QMessageBox::No, Qt::Key_Escape, seen), QMessageBox::No);
        QCOMPARE(seen.noCaption, QCoreApplication::translate("QPlatformTheme", "&No"));
        QVERIFY2(seen.noCaption != "&No", qPrintable(seen.noCaption));

        window.MLangFrenchClick();
        const QString french = QtYes();
        QVERIFY2(french != "&Yes" && french != russian, qPrintable(french));

        // Each switch takes the previous translation out: English is Qt's own text again.
        window.MLangEnglishClick();
        QCOMPARE(QtYes(), QString("&Yes"));
    }

    void aQuestionWithNoAnswersNoToEnterAndEscape_data() {
        QTest::addColumn<QMessageBox::StandardButtons>("buttons");
        QTest::addColumn<int>("key");
        QTest::addColumn<QMessageBox::StandardButton>("defaultButton");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        const QMessageBox::StandardButtons yesNo = QMessageBox::Yes | QMessageBox::No;
        QTest::newRow("yes/no, Enter") << yesNo << int(Qt::Key_Return) << QMessageBox::No << QMessageBox::No;
        QTest::newRow("yes/no, Escape") << yesNo << int(Qt::Key_Escape) << QMessageBox::No << QMessageBox::No;
        QTest::newRow("yes/no/cancel, Enter") << (yesNo | QMessageBox::Cancel) << int(Qt::Key_Return)
                                              << QMessageBox::No << QMessageBox::No;
        // Without No, Qt's own choice stays: no default set, Enter takes the focused Ok.
        QTest::newRow("ok, Enter") << QMessageBox::StandardButtons(QMessageBox::Ok) << int(Qt::Key_Return)
                                   << QMessageBox::NoButton << QMessageBox::Ok;
    }

    void aQuestionWithNoAnswersNoToEnterAndEscape() {
        QFETCH(QMessageBox::StandardButtons, buttons);
        QFETCH(int, key);
        QFETCH(QMessageBox::StandardButton, defaultButton);
        QFETCH(QMessageBox::StandardButton, answer);
        SeenBox seen;
        QCOMPARE(AskAndPress(buttons, static_cast<Qt::Key>(key), seen), answer);
        QCOMPARE(seen.defaultButton, defaultButton);
    }
};

VELMORA_REGISTER_APP_TEST(QtLanguageTest)

#include "QtLanguageTest.moc"
