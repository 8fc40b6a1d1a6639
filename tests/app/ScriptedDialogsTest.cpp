// The scripted dialogs every window test relies on: answers in order, records of what was asked.
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include "AppTests.h"
#include "widgets/ScriptedDialogs.h"

using velmora::widgets::ScriptedDialogs;

class ScriptedDialogsTest : public QObject {
    Q_OBJECT
  private slots:
    // Four answers are queued for six questions. Once the queue is empty, file and folder
    // questions return nullopt and a Yes/No message returns No.
    void answersInOrderAndRecordsWhatWasAsked() {
        ScriptedDialogs dialogs;
        // Answers are taken in call order whatever the question asks: the Cancel answers the first
        // ChooseFolder, and the folder string answers the second.
        dialogs.Answer(QStringList{"/p/a.jpg", "/p/b.png"})
            .Cancel()
            .Answer(QString("/out"))
            .Answer(QMessageBox::Yes);
        QCOMPARE(dialogs.OpenFiles(nullptr, "Add", "/p", "Images (*.jpg)"),
                 (QStringList{"/p/a.jpg", "/p/b.png"}));
        QCOMPARE(dialogs.ChooseFolder(nullptr, "Select a folder", "/p"), std::nullopt);
        QCOMPARE(dialogs.ChooseFolder(nullptr, "Select a folder", "/p/out"), std::optional<QString>("/out"));
        QCOMPARE(dialogs.Message(nullptr, QMessageBox::Question, "Overwrite?", "Really?",
                                 QMessageBox::Yes | QMessageBox::No),
                 QMessageBox::Yes);
        // Nothing left: every question is cancelled.
        QCOMPARE(dialogs.SaveFile(nullptr, "Save", "Project.vlp", "Project Files (*.vlp)"), std::nullopt);
        QCOMPARE(dialogs.Message(nullptr, QMessageBox::Question, "Go on?", "?",
                                 QMessageBox::Yes | QMessageBox::No),
                 QMessageBox::No);

        const auto& asked = dialogs.AskedSoFar();
        // The record holds all six questions, answered or not; entries 2 and 4 are the second
        // ChooseFolder and the SaveFile.
        QCOMPARE(asked.size(), std::size_t{6});
        QCOMPARE(asked[0].kind, QString("OpenFiles"));
        QCOMPARE(asked[0].folder, QString("/p"));
        QCOMPARE(asked[0].filter, QString("Images (*.jpg)"));
        QCOMPARE(asked[2].folder, QString("/p/out"));
        // For SaveFile the suggested file name is recorded in the folder field.
        QCOMPARE(asked[4].folder, QString("Project.vlp"));
        QCOMPARE(asked[4].filter, QString("Project Files (*.vlp)"));
    }

    void anAnswerOfAnotherKindIsABrokenScript() {
        ScriptedDialogs dialogs;
        // A colour queued for a text question makes InputText throw std::logic_error instead of
        // returning anything.
        dialogs.Answer(QColor(Qt::red));
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 dialogs.InputText(nullptr, "Free Rotation", "Enter Angle", "0"));
    }

    void modalWindowsAreShownActedInAndClosed() {
        ScriptedDialogs dialogs;
        QDialog dialog;
        dialog.setWindowTitle("Some Dialog");
        auto* ok = new QPushButton("OK", &dialog);
        connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        bool shown = false;
        // The action runs while the dialog is shown, so it can check visibility and click OK; Exec
        // then returns the result that click set.
        dialogs.Answer(ScriptedDialogs::DialogAction([&](QDialog& d) {
            shown = d.isVisible();
            QTest::mouseClick(ok, Qt::LeftButton);
        }));
        QCOMPARE(dialogs.Exec(dialog), int(QDialog::Accepted));
        QVERIFY(shown && !dialog.isVisible());
        // Unscripted: closed as by the close box.
        QCOMPARE(dialogs.Exec(dialog), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        // Exec records the dialog's window title as the question's title.
        QCOMPARE(dialogs.AskedSoFar().back().title, QString("Some Dialog"));
    }
};

VELMORA_REGISTER_APP_TEST(ScriptedDialogsTest)
#include "ScriptedDialogsTest.moc"
