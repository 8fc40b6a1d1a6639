// The watermark list panel and the project buttons, driven through the main window's handlers
// with scripted dialogs; the editor is opened and confirmed as the user would.
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <filesystem>

#include "AppTests.h"
#include "ProgramFolder.h"
#include "app/MainWindow.h"
#include "editor/EditorDialog.h"
#include "marks/Project.h"
#include "marks/Render.h"
#include "widgets/ScriptedDialogs.h"

using velmora::app::MainWindow;
using velmora::editor::EditorDialog;
using velmora::testing::ProgramFolder;
using velmora::widgets::ScriptedDialogs;

namespace {

// The Exec answer that names the new watermark and confirms the editor.
ScriptedDialogs::DialogAction NameAndOk(const QString& name) {
    // The lambda keeps its own copy of name, so the action stays valid after NameAndOk returns.
    // The cast to a reference throws std::bad_cast if the dialog being run is not an EditorDialog,
    // so a script that meets the wrong dialog fails loudly. A mouse click on ButtonOk confirms the
    // editor the way a user would.
    return [name](QDialog& dialog) {
        auto& editor = dynamic_cast<EditorDialog&>(dialog);
        editor.EditMarkName->setText(name);
        QTest::mouseClick(editor.ButtonOk, Qt::LeftButton);
    };
}

// Lines returns the texts the list widget shows, row by row. Names returns the records' own names,
// so comparing the two checks that the display and the data agree.
QStringList Lines(const QListWidget& list) {
    QStringList lines;
    for (int i = 0; i < list.count(); ++i) lines << list.item(i)->text();
    return lines;
}

QStringList Names(const velmora::marks::MarksList& list) {
    QStringList names;
    for (const auto& mark : list) names << QString::fromStdString(mark.Name);
    return names;
}

// Returns true only when each of the six buttons is in the asked state, and stops at the first
// mismatch. A call with false therefore checks that all six are disabled, not just that some are.
bool WatermarkButtonsEnabled(const MainWindow& w, bool enabled) {
    for (const QPushButton* b : {w.ButtonUp, w.ButtonEditMark, w.ButtonDown, w.ButtonRemoveMark,
                                 w.ButtonRemoveAllMarks, w.ButtonSaveProject})
        if (b->isEnabled() != enabled) return false;
    return true;
}

}  // namespace

class MarksPanelTest : public QObject {
    Q_OBJECT
  private slots:
    void upAndDownKeepListRecordsAndSelectionInStep() {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        QVERIFY(WatermarkButtonsEnabled(window, false));
        // Answer returns the script itself, so the calls chain. The answers are used up in order,
        // one for each editor the window opens.
        dialogs.Answer(NameAndOk("A")).Answer(NameAndOk("B")).Answer(NameAndOk("C"));
        for (int i = 0; i < 3; ++i) window.ButtonAddMarkClick();
        QCOMPARE(Lines(*window.ListBoxMarks), QStringList({"A", "B", "C"}));
        QVERIFY(WatermarkButtonsEnabled(window, true));
        QCOMPARE(window.PanelCount->text(), "Watermarks: 3");

        // Trace from A B C with row 2 (C) current: one Up gives A C B with row 1 current, and a
        // second Up gives C A B with row 0 current. The selection moves along with the record.
        window.ListBoxMarks->setCurrentRow(2);
        window.ButtonUpClick();
        window.ButtonUpClick();
        QCOMPARE(Lines(*window.ListBoxMarks), QStringList({"C", "A", "B"}));
        QCOMPARE(Names(window.MarksList), QStringList({"C", "A", "B"}));
        QCOMPARE(window.ListBoxMarks->currentRow(), 0);
        QVERIFY(window.ListBoxMarks->item(0)->isSelected());
        window.ButtonUpClick();  // the first stays first
        QCOMPARE(Names(window.MarksList), QStringList({"C", "A", "B"}));

        window.ListBoxMarks->setCurrentRow(2);
        window.ButtonDownClick();  // the last stays last
        QCOMPARE(Names(window.MarksList), QStringList({"C", "A", "B"}));
        window.ListBoxMarks->setCurrentRow(0);
        // From C A B with row 0 current, Down swaps rows 0 and 1, giving A C B, and the selection
        // follows C to row 1.
        window.ButtonDownClick();
        QCOMPARE(Names(window.MarksList), QStringList({"A", "C", "B"}));
        QCOMPARE(window.ListBoxMarks->currentRow(), 1);
    }

    void cancelAndRemovalsKeepTheInvariant() {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        dialogs.Answer(NameAndOk("One")).Answer(NameAndOk("Two"));
        window.ButtonAddMarkClick();
        window.ButtonAddMarkClick();

        // Create New, then Cancel: nothing changes; neither does a cancelled edit.
        dialogs.Answer(ScriptedDialogs::DialogAction([](QDialog& dialog) {
            auto& editor = dynamic_cast<EditorDialog&>(dialog);
            editor.EditMarkName->setText("Three");
            QTest::mouseClick(editor.ButtonCancel, Qt::LeftButton);
        }));
        window.ButtonAddMarkClick();
        // The copy is taken after the cancelled add, so it holds exactly the two confirmed
        // records. The cancelled edit below is compared against it.
        const auto before = window.MarksList;
        window.ListBoxMarks->setCurrentRow(0);
        dialogs.Answer(ScriptedDialogs::DialogAction([](QDialog& dialog) {
            auto& editor = dynamic_cast<EditorDialog&>(dialog);
            QCOMPARE(editor.EditMarkName->text(), "One");
            editor.ButtonRotate90Click();
            editor.reject();  // the close box
        }));
        // A double click edits the current row. The scripted action checks that the editor opened
        // on that record's name, then changes it and closes without confirming.
        window.ListBoxMarksDblClick();
        QCOMPARE(window.MarksList, before);
        QCOMPARE(Lines(*window.ListBoxMarks), QStringList({"One", "Two"}));

        // Other keys do nothing; Delete removes the selected one at once, leaving none selected.
        window.ListBoxMarks->setCurrentRow(0);
        // Backspace must leave both records in place. Only Delete removes one.
        QTest::keyClick(window.ListBoxMarks, Qt::Key_Backspace);
        QCOMPARE(window.MarksList.size(), 2u);
        QTest::keyClick(window.ListBoxMarks, Qt::Key_Delete);
        QCOMPARE(Names(window.MarksList), QStringList({"Two"}));
        QCOMPARE(Lines(*window.ListBoxMarks), QStringList({"Two"}));
        QVERIFY(window.ListBoxMarks->selectedItems().isEmpty());
        window.ButtonRemoveMarkClick();  // nothing selected: nothing happens
        QCOMPARE(window.MarksList.size(), 1u);
        window.ListBoxMarks->setCurrentRow(0);
        window.ButtonRemoveMarkClick();
        QVERIFY(window.MarksList.empty());
        QVERIFY(WatermarkButtonsEnabled(window, false));
        QCOMPARE(window.PanelCount->text(), "Watermarks: 0");
        // Zero unanswered answers means the script was used up. The two adds, the cancelled add
        // and the double click each opened the editor.
        QCOMPARE(dialogs.Unanswered(), 0u);
    }

    void aSavedProjectLoadsAsTheSameRecordsAndPixels() {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        // The second editor is given the name of a record that already exists, and it also changes
        // the placement, the shadow and the opacity. The list below then shows the two names
        // apart.
        dialogs.Answer(NameAndOk("Same")).Answer(ScriptedDialogs::DialogAction([](QDialog& dialog) {
            auto& editor = dynamic_cast<EditorDialog&>(dialog);
            editor.EditMarkName->setText("Same");  // saved as "Same (2)"
            editor.ButtonRightDownClick();
            editor.CheckBoxShadow->click();
            editor.SpinButtonShadowRadiusUpClick();
            editor.TrackBarOpacity->setValue(50);
            QTest::mouseClick(editor.ButtonOk, Qt::LeftButton);
        }));
        window.ButtonAddMarkClick();
        window.ButtonAddMarkClick();
        const QString file = QString::fromStdString((folder.Root() / "mine.vlp").string());
        dialogs.Answer(file);
        window.ButtonSaveProjectClick();
        // AskedSoFar records each dialog the window asked for, with its kind, proposed path and
        // filter, and back() is the latest one. The first save proposes projects/Project.vlp
        // inside the program folder.
        const auto& asked = dialogs.AskedSoFar().back();
        QCOMPARE(asked.kind, "SaveFile");
        QCOMPARE(asked.folder, QString::fromStdString((folder.Root() / "projects" / "Project.vlp").string()));
        QCOMPARE(asked.filter, "Project Files (*.vlp)");
        QCOMPARE(Lines(*window.ListBoxMarks), QStringList({"Same", "Same (2)"}));
        // The next save proposes the file saved last.
        dialogs.Cancel();
        window.ButtonSaveProjectClick();
        QCOMPARE(dialogs.AskedSoFar().back().folder, file);

        // A second window with its own script, over the same program folder, loads the file as a
        // fresh session would.
        ScriptedDialogs otherDialogs;
        MainWindow other(folder.Paths(), otherDialogs);
        otherDialogs.Answer(file);
        other.ButtonLoadProjectClick();
        QCOMPARE(otherDialogs.AskedSoFar().back().filter, "Project Files (*.vlp)");
        QCOMPARE(otherDialogs.AskedSoFar().back().folder,
                 QString::fromStdString((folder.Root() / "projects").string()));
        QCOMPARE(other.MarksList, window.MarksList);
        QCOMPARE(Lines(*other.ListBoxMarks), QStringList({"Same", "Same (2)"}));
        QVERIFY(WatermarkButtonsEnabled(other, true));
        // Each side gets its own RenderState, so neither render depends on the other. Equal
        // bitmaps, offsets and opacities at 320 x 200 show that the loaded records draw the same
        // pixels as the saved ones.
        velmora::marks::RenderState a, b;
        for (std::size_t i = 0; i < 2; ++i) {
            const velmora::Layer saved = velmora::marks::RenderMark(a, window.MarksList[i], 320, 200);
            const velmora::Layer loaded = velmora::marks::RenderMark(b, other.MarksList[i], 320, 200);
            QVERIFY(saved.bitmap == loaded.bitmap);
            QCOMPARE(loaded.x, saved.x);
            QCOMPARE(loaded.opacity, saved.opacity);
        }
        // The opacity slider was set to 50 in the editor, and the record that comes back from the
        // file holds 127.
        QCOMPARE(other.MarksList[1].FontOpacity, 127);

        // A file that cannot be read leaves the list as it was and says why.
        otherDialogs.Answer(QString::fromStdString((folder.Root() / "missing.vlp").string()));
        // QAbstractButton::click does nothing on a disabled button, so the button is enabled
        // first. The click then goes through the button's signal rather than the handler.
        other.ButtonLoadProject->setEnabled(true);  // as a source image does
        other.ButtonLoadProject->click();
        QCOMPARE(other.MarksList.size(), 2u);
        QVERIFY2(other.StatusBar1->currentMessage().contains("missing.vlp"),
                 qPrintable(other.StatusBar1->currentMessage()));
        QCOMPARE(Lines(*other.ListBoxMarks), QStringList({"Same", "Same (2)"}));
        // Loading an empty project empties the list and disables the buttons.
        folder.Write("empty.vlp", "");
        otherDialogs.Answer(QString::fromStdString((folder.Root() / "empty.vlp").string()));
        other.ButtonLoadProjectClick();
        QVERIFY(other.MarksList.empty());
        QVERIFY(WatermarkButtonsEnabled(other, false));
    }

    void aFailedSaveKeepsTheOldFileAndSaysWhy() {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        dialogs.Answer(NameAndOk("New"));
        window.ButtonAddMarkClick();
        // The old file is written with \r\n line ends. The byte-for-byte comparison at the end
        // shows the failed save neither rewrote nor truncated it.
        const std::string old = "[Old]\r\nType=text\r\n";
        folder.Write("locked/old.vlp", old);
        const std::filesystem::path locked = folder.Root() / "locked";
        // A folder nobody may write into; the superuser needs it made immutable.
        struct Unlock {
            std::filesystem::path folder;
            bool immutable = false;
            ~Unlock() {
                if (immutable) QProcess::execute("chattr", {"-i", QString::fromStdString(folder.string())});
                std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            }
        } unlock{locked};
        // With only read and execute, an ordinary user cannot create or replace files in the
        // folder. Permission bits do not stop the superuser, so for euid 0 the immutable attribute
        // is set instead, and the test is skipped when chattr does not exit with 0.
        std::filesystem::permissions(locked,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        if (::geteuid() == 0) {
            unlock.immutable =
                QProcess::execute("chattr", {"+i", QString::fromStdString(locked.string())}) == 0;
            if (!unlock.immutable) QSKIP("cannot make a folder unwritable here");
        }
        dialogs.Answer(QString::fromStdString((locked / "old.vlp").string()));
        // The button's click() is used instead of the handler, so the save runs through the
        // button's signal.
        window.ButtonSaveProject->click();
        QCOMPARE(folder.Read("locked/old.vlp"), old);
        QVERIFY2(window.StatusBar1->currentMessage().startsWith("The project could not be saved: "),
                 qPrintable(window.StatusBar1->currentMessage()));
    }
};

VELMORA_REGISTER_APP_TEST(MarksPanelTest)
#include "MarksPanelTest.moc"
