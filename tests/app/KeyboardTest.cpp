// The windows without a mouse: a watermark made in the editor and the run set up in the main
// window by keys alone; every dialog closes with Escape as Cancel does and confirms with Enter.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "AppTests.h"
#include "ProgramFolder.h"
#include "app/MainWindow.h"
#include "editor/EditorDialog.h"
#include "editor/VolumePicker.h"
#include "i18n/AboutBox.h"
#include "i18n/LanguageChooser.h"
#include "preview/BrightnessDialog.h"
#include "widgets/ScriptedDialogs.h"

using velmora::Bitmap;
using velmora::Layer;
using velmora::LayerStack;
using velmora::editor::EditorDialog;
using velmora::testing::ProgramFolder;
using velmora::widgets::ScriptedDialogs;

namespace {

// A key pressed where the window's focus is, as the keyboard would deliver it.
void Press(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // QTest::keyClick delivers straight to the widget it is given, so the focused child is picked
    // here, as real key delivery would.
    QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

void Type(QWidget& window, const QString& text) {
    // Ctrl+A selects the whole content of a line edit, so the typed text replaces it rather than
    // adding to it.
    Press(window, Qt::Key_A, Qt::ControlModifier);  // replaces what the box held
    QTest::keyClicks(window.focusWidget(), text);
}

// Tab until `target` has the focus; false when a whole round of the window never reaches it.
bool TabTo(QWidget& window, QWidget* target) {
    // A widget with a focus proxy never holds the focus itself: a QTabWidget hands it to its tab
    // bar, so that is what the loop waits for.
    if (target->focusProxy()) target = target->focusProxy();  // a page control's tabs
    // The cap of 120 presses ends the loop when the target is not in the tab chain, so the caller
    // gets false instead of a hang.
    for (int i = 0; i < 120 && window.focusWidget() != target; ++i) Press(window, Qt::Key_Tab);
    return window.focusWidget() == target;
}

// Declared in the same order as the editor test's bench, so folder and dialogs exist before the
// window that takes them.
struct Bench {
    ProgramFolder folder;
    ScriptedDialogs dialogs;
    velmora::app::MainWindow window{folder.Paths(), dialogs};
    EditorDialog& editor = *window.FormAddMark;
    velmora::marks::MarksList list;

    int OpenEditor(const std::function<void(EditorDialog&)>& act) {
        editor.State.Mode = "Add";
        // Opening at list.size() appends the new mark. A plain one-colour bitmap is enough for
        // these tests, as no pixels are compared.
        editor.Prepare(list, list.size(), LayerStack(Layer{Bitmap(320, 200, 0x808080)}), {}, "Velmora");
        dialogs.Answer(ScriptedDialogs::DialogAction(
            [&act](QDialog& dialog) { act(dynamic_cast<EditorDialog&>(dialog)); }));
        return dialogs.Exec(editor);
    }
};

// Records the first value of the last adjustment and counts keeps and undos, so each closing way
// can be told apart. The other two adjustment values are ignored.
class Target : public velmora::preview::AdjustTarget {
  public:
    void ApplyAdjustment(int b, int, int) override { last = b; }
    void KeepAdjustment() override { ++kept; }
    void Undo() override { ++undone; }
    int last = 0, kept = 0, undone = 0;
};

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
  private slots:
    void aWatermarkIsMadeInTheEditorWithoutTheMouse() {
        Bench b;
        const int result = b.OpenEditor([](EditorDialog& e) {
            // The opening puts the cursor in the text box.
            QCOMPARE(e.focusWidget(), e.EditText);
            Type(e, "Keyboard");
            QVERIFY(e.State.controls.EditText == "Keyboard");

            // On the focused tab bar the arrow keys change the page, and PositionPage follows.
            QVERIFY(TabTo(e, e.PageControlPosition));
            Press(e, Qt::Key_Right);
            QCOMPARE(e.State.controls.PositionPage, 1);
            Press(e, Qt::Key_Left);
            QCOMPARE(e.State.controls.PositionPage, 0);

            // The last of the nine anchors is the bottom-right one.
            QVERIFY(TabTo(e, e.AnchorButtons[8]));
            Press(e, Qt::Key_Space);
            QVERIFY(e.State.render.Position == "RightDown");

            // From the default 10: Up gives 20, Up gives 30, Down gives 20.
            QVERIFY(TabTo(e, e.CSpinButtonOffsetX));
            Press(e, Qt::Key_Up);
            Press(e, Qt::Key_Up);
            Press(e, Qt::Key_Down);
            QCOMPARE(e.EditOffsetX->text(), "20");

            // Space presses the focused button. Rotating by 90 leaves the slider at 0, so one
            // Right step below shows 1.
            QVERIFY(TabTo(e, e.ButtonRotate90));
            Press(e, Qt::Key_Space);
            QCOMPARE(e.State.render.Angle, 90);
            QVERIFY(TabTo(e, e.TrackBarRotation));
            Press(e, Qt::Key_Right);
            QCOMPARE(e.EditRotation->text(), "1");

            QVERIFY(TabTo(e, e.TrackBarOpacity));
            // PageDown takes the new mark's full 100 percent down to 95.
            Press(e, Qt::Key_PageDown);
            QCOMPARE(e.EditOpacity->text(), "95");

            // The volume page, its switch and its direction by the arrow keys.
            QVERIFY(TabTo(e, e.PageControlOptions));
            // Two Right presses move from the first tab to the third, the volume sheet.
            Press(e, Qt::Key_Right);
            Press(e, Qt::Key_Right);
            QCOMPARE(e.PageControlOptions->currentWidget(), e.TabSheetVolume);
            QVERIFY(TabTo(e, e.CheckBoxVolume));
            Press(e, Qt::Key_Space);
            QVERIFY(e.State.render.Volume);
            QVERIFY(TabTo(e, e.ShapeVolumeAngle));
            // Unlike a mouse drag, which waits for the release, each arrow key updates the state
            // and the spin box at once. Right adds 5 and Down takes 5 back off.
            const int angle = e.ShapeVolumeAngle->Angle();
            Press(e, Qt::Key_Right);
            QCOMPARE(e.State.render.VolumeAngle, angle + 5);
            QCOMPARE(e.CSpinEditVolumeAngle->value(), angle + 5);
            Press(e, Qt::Key_Down);
            QCOMPARE(e.State.render.VolumeAngle, angle);

            Press(e, Qt::Key_Return);  // the default button: Ok
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(b.list.size(), std::size_t(1));
        QVERIFY(b.list[0].TextString == "Keyboard");
    }

    // Text typed before Escape is not stored, and the dialog returns Rejected.
    void escapeClosesTheEditorAsCancelDoes() {
        Bench b;
        const int result = b.OpenEditor([](EditorDialog& e) {
            Type(e, "Dropped");
            Press(e, Qt::Key_Escape);
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(b.list.empty());
    }

    void theRunIsSetUpInTheMainWindowByKeys() {
        ProgramFolder folder;
        // firstStart=0 and a set language keep the language chooser from opening over the window.
        folder.Write("velmora.ini", "[Options]\nfirstStart=0\nLanguage=English\n");  // no chooser
        ScriptedDialogs dialogs;
        velmora::app::MainWindow w(folder.Paths(), dialogs);
        w.show();  // the arrow keys move between radio buttons of the active window only
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.RadioImagePercent->setFocus();
        QCOMPARE(w.focusWidget(), w.RadioImagePercent);
        // Down moves from the percent radio to the width radio, which enables the width box. Tab
        // then lands in it.
        Press(w, Qt::Key_Down);  // the next size mode
        QVERIFY(w.RadioImageWidth->isChecked());
        QVERIFY(w.EditImageWidth->isEnabled());
        Press(w, Qt::Key_Tab);
        QCOMPARE(w.focusWidget(), w.EditImageWidth);
        Type(w, "800");
        // Typing into the box updates ResizeWidth straight away, without a confirming key.
        QCOMPARE(w.ResizeWidth, 800);
        Press(w, Qt::Key_Tab);
        QCOMPARE(w.focusWidget(), w.ComboBoxSaveType);
        // Two Down steps in the save-type list reach "jpg". The next Tab reaches the quality box.
        Press(w, Qt::Key_Down);
        Press(w, Qt::Key_Down);
        QCOMPARE(w.ComboBoxSaveType->currentText(), "jpg");
        Press(w, Qt::Key_Tab);
        QCOMPARE(w.focusWidget(), w.EditQuality);
        Type(w, "80");
        QCOMPARE(w.JpegQuality, 80);
        // Back to the size: the percent mode again.
        QVERIFY(TabTo(w, w.RadioImageWidth));
        // Up returns to the percent radio, and the next Tab lands in its box instead of the width
        // box.
        Press(w, Qt::Key_Up);
        QVERIFY(w.RadioImagePercent->isChecked());
        Press(w, Qt::Key_Tab);
        QCOMPARE(w.focusWidget(), w.EditImagePercent);
        Type(w, "50");
        QCOMPARE(w.ResizePercent, 50);
    }

    // Escape takes the adjustment back as Cancel does; Enter and the close box keep it.
    void theBrightnessDialogTellsEscapeFromTheCloseBox() {
        ScriptedDialogs dialogs;
        // The three ways of closing are Escape (0), Enter (1) and the close box (2). Each run uses
        // a fresh target and dialog, so the counts start at zero. The close box keeps the
        // adjustment, but the dialog still returns Rejected.
        for (int way = 0; way < 3; ++way) {
            Target target;
            velmora::preview::BrightnessDialog dialog(target);
            dialogs.Answer(ScriptedDialogs::DialogAction([way](QDialog& d) {
                auto& bd = dynamic_cast<velmora::preview::BrightnessDialog&>(d);
                bd.TrackBarBrightness->setFocus();
                // PageUp on the brightness slider applies 10 in every run.
                Press(bd, Qt::Key_PageUp);
                if (way == 0) {
                    // Tab goes along the rows.
                    Press(bd, Qt::Key_Tab);
                    QCOMPARE(bd.focusWidget(), bd.EditBrightness);
                    Press(bd, Qt::Key_Tab);
                    QCOMPARE(bd.focusWidget(), bd.TrackBarContrast);
                    Press(bd, Qt::Key_Escape);
                }
                if (way == 1) Press(bd, Qt::Key_Return);
                if (way == 2) bd.close();
            }));
            const int result = dialogs.Exec(dialog);
            QCOMPARE(target.last, 10);
            QCOMPARE(target.undone, way == 0 ? 1 : 0);
            QCOMPARE(target.kept, way == 0 ? 0 : 1);
            QCOMPARE(result, way == 1 ? int(QDialog::Accepted) : int(QDialog::Rejected));
        }
    }

    void theSmallDialogsCloseWithEscapeAndConfirmWithEnter() {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        velmora::app::MainWindow w(folder.Paths(), dialogs);
        // The About box and the language chooser are each run twice. Escape must give Rejected and
        // Enter Accepted.
        for (QDialog* dialog : std::initializer_list<QDialog*>{w.FormAbout, w.FormLanguage}) {
            for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
                dialogs.Answer(ScriptedDialogs::DialogAction([key](QDialog& d) { Press(d, key); }));
                const int result = dialogs.Exec(*dialog);
                QCOMPARE(result, key == Qt::Key_Return ? int(QDialog::Accepted) : int(QDialog::Rejected));
            }
        }
    }
};

VELMORA_REGISTER_APP_TEST(KeyboardTest)
#include "KeyboardTest.moc"
