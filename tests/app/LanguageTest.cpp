// The shipped language files and how their texts fit the windows.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTreeWidget>
#include <set>

#include "AppTests.h"
#include "ProgramFolder.h"
#include "app/MainWindow.h"
#include "i18n/AboutBox.h"
#include "i18n/InterfaceKeys.h"
#include "i18n/Language.h"
#include "i18n/LanguageChooser.h"
#include "widgets/ScriptedDialogs.h"

using velmora::app::MainWindow;
using velmora::testing::ProgramFolder;
using velmora::widgets::ScriptedDialogs;

namespace {

// The '&' marks are removed before measuring because the widget does not draw them, and the text
// is measured in the widget's own font.
int Advance(const QWidget& widget, QString text) {
    text.remove('&');
    return widget.fontMetrics().horizontalAdvance(text);
}

// Every caption that does not fit the room its control gives it, as "name 'text' needs N, has M".
QStringList Clipped(const QWidget& window) {
    QStringList clipped;
    auto check = [&clipped](const QWidget& widget, const QString& text, int room) {
        if (text.isEmpty()) return;
        const int needed = Advance(widget, text);
        if (needed > room) {
            clipped
                << QString("%1 '%2' needs %3, has %4").arg(widget.objectName(), text).arg(needed).arg(room);
        }
    };
    // Walks every descendant widget. The kinds not handled below are not measured.
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        const QStyle* style = widget->style();
        if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            // Any button that is neither a push button nor a radio button, a tool button for
            // instance, is measured as a check box.
            const auto element = qobject_cast<const QPushButton*>(button)    ? QStyle::SE_PushButtonContents
                                 : qobject_cast<const QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                                                             : QStyle::SE_CheckBoxContents;
            const QRect contents = style->subElementRect(element, &option, button);
            // Radio and check labels may run to the control's right edge less a gap to what
            // stands beside them; push buttons keep their margins.
            const int room = element == QStyle::SE_PushButtonContents ? contents.width() - 4
                                                                      : button->width() - contents.left() - 2;
            check(*button, button->text(), room);
        } else if (auto* label = qobject_cast<const QLabel*>(widget)) {
            // Word-wrapped labels can take more lines and picture labels show no text, so only the
            // other labels are checked, each against its full width.
            if (!label->wordWrap() && label->pixmap().isNull()) check(*label, label->text(), label->width());
        } else if (auto* group = qobject_cast<const QGroupBox*>(widget)) {
            check(*group, group->title(), group->width() - 16);
        } else if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            // The room is that of the combo box's edit field less 2. Every item is checked, since
            // any of them can be the one shown.
            const int room =
                style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
                    .width() -
                2;
            for (int i = 0; i < combo->count(); ++i) check(*combo, combo->itemText(i), room);
        } else if (auto* list = qobject_cast<const QTreeWidget*>(widget)) {
            for (int column = 0; column < list->columnCount(); ++column) {
                // Each header caption must fit its column less 12.
                check(*list, list->headerItem()->text(column), list->columnWidth(column) - 12);
            }
        }
    }
    return clipped;
}

}  // namespace

class LanguageTest : public QObject {
    Q_OBJECT
  private slots:
    void shippedFilesHoldEveryKeyAndNoOther_data() {
        QTest::addColumn<QString>("language");
        for (const char* name : {"English", "Russian", "French"}) QTest::newRow(name) << name;
    }
    void shippedFilesHoldEveryKeyAndNoOther() {
        QFETCH(QString, language);
        // The language files are read from the source tree's data folder, as they are shipped.
        const auto path =
            velmora::i18n::Language::FileFor(std::filesystem::path(VELMORA_SOURCE_DIR) / "data", language);
        QFile raw(QString::fromStdString(path.string()));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // QString::fromUtf8 turns bytes that are not valid UTF-8 into U+FFFD, so finding that
        // character shows the file is not clean UTF-8.
        QVERIFY2(!QString::fromUtf8(raw.readAll()).contains(QChar::ReplacementCharacter), "not UTF-8");

        const auto file = velmora::ini::Profile::Load(path);
        // The file must hold a single section. Each listed key must be present with text, and the
        // second loop rejects any key the list does not know.
        QCOMPARE(file.Sections(), (std::vector<std::string>{"Interface"}));
        std::set<std::string> known;
        for (std::string_view key : velmora::i18n::kInterfaceKeys) {
            known.emplace(key);
            const auto value = file.Read("Interface", key);
            QVERIFY2(value && !value->empty(), std::string(key).c_str());
        }
        for (const std::string& key : file.Keys("Interface")) QVERIFY2(known.contains(key), key.c_str());
    }

    void theKeyListHasTheDesignedKeysInOrder() {
        // Three positions of the list are pinned, because Apply goes through the keys in list
        // order.
        QCOMPARE(velmora::i18n::kInterfaceKeys[0], std::string_view("MFile->Caption"));
        QCOMPARE(velmora::i18n::kInterfaceKeys[49], std::string_view("StringSaved"));
        QCOMPARE(velmora::i18n::kInterfaceKeys[128], std::string_view("FormAbout->LabelSite->Caption"));
    }

    void bindingAKeyOutsideTheListOrTwiceIsRefused() {
        velmora::i18n::Language language;
        QString text;
        // A key outside the list is refused. The first binding of a listed key succeeds, and
        // binding it again is refused.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, language.BindText("ButtonStart->Text", text));
        language.BindText("StringStart", text);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, language.BindText("StringStart", text));
    }

    void keysAreAppliedInListOrderWithTheCurrentTextAsFallback() {
        velmora::i18n::Language language;
        QStringList order;
        QString stop = "Stop", start = "Start";
        // Stop is bound first, but Apply runs in the key list's order, so Start is set before
        // Stop. The profile lacks StringStart, so its setter gets back the current text from its
        // getter and "Start" stays "Start".
        language.Bind(
            "StringStop", [&] { return stop; },
            [&](const QString& v) {
                order << "Stop";
                stop = v;
            });
        language.Bind(
            "StringStart", [&] { return start; },
            [&](const QString& v) {
                order << "Start";
                start = v;
            });
        language.Apply(velmora::ini::Profile::Parse("[Interface]\nStringStop=Halt\n"));
        QCOMPARE(order, (QStringList{"Start", "Stop"}));
        QCOMPARE(start, QString("Start"));
        QCOMPARE(stop, QString("Halt"));
    }

    void everyCaptionFitsItsControl_data() {
        QTest::addColumn<QString>("language");
        for (const char* name : {"English", "Russian", "French"}) QTest::newRow(name) << name;
    }
    void everyCaptionFitsItsControl() {
        QFETCH(QString, language);
        ProgramFolder folder;
        // The window starts in the language under test, and firstStart=0 keeps the chooser from
        // opening.
        folder.Write("velmora.ini", "[Options]\nfirstStart=0\nLanguage=" + language.toStdString() + "\n");
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        // The composed lines with the longest numbers they will carry.
        window.SelectedDimensions = "10000 x 10000";
        window.ApplyLanguage(language);
        window.PanelCount->setText(window.StringTotal + "999");
        // The window is shown and exposed before measuring, so the layout has given each control
        // its real size.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList clipped = Clipped(window);
        // The About box is shown so it is laid out, and LabelSite is sized to its text. The last
        // check then requires that text to end inside Panel1.
        window.FormAbout->show();
        window.FormAbout->LabelSite->adjustSize();
        clipped << Clipped(*window.FormAbout);
        window.FormAbout->hide();
        clipped << Clipped(*window.FormLanguage);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join('\n')));
        QVERIFY(window.FormAbout->LabelSite->geometry().right() < window.FormAbout->Panel1->width());
    }
};

VELMORA_REGISTER_APP_TEST(LanguageTest)
#include "LanguageTest.moc"
