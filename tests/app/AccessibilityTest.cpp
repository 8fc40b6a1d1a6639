// Every window walked as a screen reader sees it, in each shipped language: every control that
// takes input has a name, and the names follow the language.
#include <QAccessible>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

#include "AppTests.h"
#include "ProgramFolder.h"
#include "app/MainWindow.h"
#include "editor/EditorDialog.h"
#include "editor/VolumePicker.h"
#include "i18n/AboutBox.h"
#include "i18n/LanguageChooser.h"
#include "marks/Editor.h"
#include "preview/BrightnessDialog.h"
#include "preview/PreviewWindow.h"
#include "widgets/LayerView.h"
#include "widgets/ScriptedDialogs.h"

using velmora::testing::ProgramFolder;
using velmora::widgets::ScriptedDialogs;

namespace {

bool TakesInput(QAccessible::Role role) {
    switch (role) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::SpinBox:
        case QAccessible::Slider:
        case QAccessible::Dial:
        case QAccessible::EditableText:
        case QAccessible::PageTab:
        case QAccessible::MenuItem:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
        case QAccessible::List:
        case QAccessible::Tree:
        case QAccessible::Table:
            return true;
        default:
            return false;
    }
}

// The accessible tree under `node`: what has no name although it takes input (a control, or
// anything the Tab key reaches), one line each. "X" names nothing.
void Walk(QAccessibleInterface* node, const QString& path, QStringList& unnamed,
          QMap<QString, QString>& names) {
    if (!node || !node->isValid()) return;
    QObject* object = node->object();
    const QString where = path + "/" + (object ? object->objectName() : QString()) + "[" +
                          QString::number(int(node->role()), 16) + "]";
    const auto* widget = qobject_cast<const QWidget*>(object);
    const bool tabStop = widget && (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled();
    const QString name = node->text(QAccessible::Name).trimmed();
    // The tool bar's overflow button is Qt's own, shown only when the tools do not fit.
    const bool internal = object && object->objectName() == "qt_toolbar_ext_button";
    if ((TakesInput(node->role()) || tabStop) && !internal && (name.isEmpty() || name == "X"))
        unnamed << where;
    if (object && !object->objectName().isEmpty()) names[where] = name;
    // The rows of a list, and a drop-down's list, are data, not controls.
    if (node->role() == QAccessible::List || node->role() == QAccessible::Tree ||
        node->role() == QAccessible::Table || node->role() == QAccessible::ComboBox)
        return;
    for (int i = 0; i < node->childCount(); ++i) Walk(node->child(i), where, unnamed, names);
}

struct Windows {
    ProgramFolder folder;
    ScriptedDialogs dialogs;
    velmora::marks::MarksList marks;  // the editor's list
    velmora::app::MainWindow window{folder.Paths(), dialogs};

    std::vector<QWidget*> All() {
        return {&window,          window.MFile,       window.MSettings,   window.MLanguage,
                window.MHelp,     window.FormAddMark, window.FormPreview, window.FormPreview->FormBrightness,
                window.FormAbout, window.FormLanguage};
    }
    // Every control without a name, and the name of every named object, in `language`.
    QStringList Unnamed(const QString& language, QMap<QString, QString>& names) {
        window.ApplyLanguage(language);
        QStringList unnamed;
        for (QWidget* top : All())
            Walk(QAccessible::queryAccessibleInterface(top), top->objectName(), unnamed, names);
        return unnamed;
    }
    // The editor made ready to add a watermark over a small blank photo.
    velmora::editor::EditorDialog& AddingEditor(const velmora::marks::InsertInputs& inputs = {}) {
        auto& editor = *window.FormAddMark;
        editor.State.Mode = "Add";
        editor.Prepare(marks, 0, velmora::LayerStack(velmora::Layer{velmora::Bitmap(64, 48)}), inputs, "V");
        return editor;
    }
};

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
  private slots:
    void everyControlOfEveryWindowHasANameInEveryLanguage() {
        Windows w;
        std::map<QString, QMap<QString, QString>> names;
        for (const char* language : {"English", "Russian", "French"}) {
            const QStringList unnamed = w.Unnamed(language, names[language]);
            QVERIFY2(unnamed.isEmpty(), qPrintable(QString(language) + ": " + unnamed.join("\n")));
        }
        // Names given by the program, not only captions, follow the language.
        const auto& en = names["English"];
        const auto& ru = names["Russian"];
        int followed = 0;
        for (const char* control : {"ButtonLeftUp", "ButtonRotate90", "CSpinButtonOffsetXUp", "EditOpacity",
                                    "EditImagePercent", "EditBrightness", "ButtonNext", "EditText"}) {
            for (auto it = en.begin(); it != en.end(); ++it) {
                if (!it.key().contains(QString("/") + control + "[")) continue;
                QVERIFY2(ru.value(it.key()) != it.value(), qPrintable(it.key() + " stays " + it.value()));
                ++followed;
            }
        }
        QCOMPARE(followed, 8);
        QCOMPARE(en.value(en.keys().filter("/ButtonLeftUp[").value(0)), "Left up");
        QCOMPARE(en.value(en.keys().filter("/ButtonRotate90[").value(0)), "Rotate 90");
        QCOMPARE(en.value(en.keys().filter("/EditImagePercent[").value(0)), "% of source:");
        QCOMPARE(en.value(en.keys().filter("/EditQuality[").value(0)), "JPEG Quality:");
    }

    void theImageViewsDescribeTheFileAndSizeShown() {
        Windows w;
        velmora::marks::InsertInputs inputs;
        inputs.selectedName = "garden.png";
        auto& editor = w.AddingEditor(inputs);
        QString described;
        w.dialogs.Answer(ScriptedDialogs::DialogAction(
            [&](QDialog&) { described = editor.ImageDraw->accessibleDescription(); }));
        w.dialogs.Exec(editor);
        QCOMPARE(described, QString("garden.png, 64 \u00d7 48"));

        w.dialogs.Answer(ScriptedDialogs::DialogAction(
            [&](QDialog&) { described = w.window.FormPreview->ImageDraw->accessibleDescription(); }));
        w.window.OpenPreview(velmora::LayerStack(velmora::Layer{velmora::Bitmap(30, 20)}));
        QCOMPARE(described, QString("30 \u00d7 20"));  // no source row selected: no name
    }

    // The volume direction is a dial to screen readers: they read its angle and set it, and the
    // angle box follows.
    void theVolumeDirectionIsADialWithItsAngle() {
        Windows w;
        auto& editor = w.AddingEditor();
        QAccessibleInterface* dial = QAccessible::queryAccessibleInterface(editor.ShapeVolumeAngle);
        QVERIFY(dial && dial->valueInterface());
        QCOMPARE(dial->role(), QAccessible::Dial);
        QCOMPARE(dial->valueInterface()->currentValue().toInt(), editor.CSpinEditVolumeAngle->value());
        dial->valueInterface()->setCurrentValue(90);
        QCOMPARE(editor.ShapeVolumeAngle->Angle(), 90);
        QCOMPARE(editor.CSpinEditVolumeAngle->value(), 90);
        QCOMPARE(dial->text(QAccessible::Value), QString("90"));
    }

    // The editor's own size is taller than the test screen: it opens fitted to the screen, its
    // right panel scrolling instead of being cut off.
    void theEditorFitsAScreenSmallerThanItself() {
        Windows w;
        auto& editor = w.AddingEditor();
        QRect screen, placed;
        w.dialogs.Answer(ScriptedDialogs::DialogAction([&](QDialog& d) {
            screen = d.screen()->availableGeometry();
            placed = d.frameGeometry();
        }));
        editor.resize(4000, 4000);  // as a large scale factor would make it
        w.dialogs.Exec(editor);
        QVERIFY2(screen.contains(placed), qPrintable(QString("%1,%2 %3x%4 on %5x%6")
                                                         .arg(placed.x())
                                                         .arg(placed.y())
                                                         .arg(placed.width())
                                                         .arg(placed.height())
                                                         .arg(screen.width())
                                                         .arg(screen.height())));
        QVERIFY(editor.PanelScroll->verticalScrollBar()->maximum() > 0 || screen.height() > 760);
    }
};

VELMORA_REGISTER_APP_TEST(AccessibilityTest)
#include "AccessibilityTest.moc"
