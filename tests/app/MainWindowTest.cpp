// The main window's start, settings file, languages, error hook and shutdown, driven through its
// handlers with scripted dialogs.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTreeWidget>

#include "AppTests.h"
#include "ProgramFolder.h"
#include "app/MainWindow.h"
#include "base/Version.h"
#include "i18n/AboutBox.h"
#include "i18n/LanguageChooser.h"
#include "base/Error.h"
#include "widgets/ErrorHook.h"
#include "widgets/LayerView.h"
#include "widgets/ScriptedDialogs.h"

using velmora::app::MainWindow;
using velmora::testing::ProgramFolder;
using velmora::widgets::ScriptedDialogs;

namespace {

// The Exec answer that picks `language` in the first-start chooser and confirms it.
ScriptedDialogs::DialogAction Choose(const QString& language) {
    // The lambda captures the language by value, so it stays valid after Choose returns and
    // ScriptedDialogs runs it later. A dialog that is not a LanguageChooser makes the reference
    // dynamic_cast throw std::bad_cast.
    return [language](QDialog& dialog) {
        auto& chooser = dynamic_cast<velmora::i18n::LanguageChooser&>(dialog);
        chooser.ComboBoxLang->setCurrentText(language);
        // Pressing OK rather than leaving the dialog unanswered confirms the chosen language.
        // closingTheChooserAnyWayAppliesTheSelection covers the unanswered case.
        QTest::mouseClick(chooser.ButtonOk, Qt::LeftButton);
    };
}

// Collects the action texts in menu order, so windowMenuAndPlaces can compare the language menu's
// items and their order in one QCOMPARE.
QStringList ActionTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) texts << action->text();
    return texts;
}

}  // namespace

// Each test builds its own MainWindow from a fresh ProgramFolder's paths and a ScriptedDialogs.
// That object records every dialog asked (AskedSoFar) and plays queued answers (Answer) in place
// of user input.
class MainWindowTest : public QObject {
    Q_OBJECT
  private slots:
    // Each row gives the settings file's bytes and the values the window must hold after
    // construction. The numbers are in the order percent, width, height, quality, and the defaults
    // are 100, 1024, 768 and 95.
    void settingsAreReadByTheIntegerRule_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QList<int>>("numbers");  // percent, width, height, quality
        QTest::addColumn<bool>("firstStart");
        const QList<int> defaults{100, 1024, 768, 95};
        // An empty array means no file is written (see the test body), so every value is a default
        // and the first start is still pending.
        QTest::newRow("no file") << QByteArray() << "English" << defaults << true;
        QTest::newRow("empty section") << QByteArray("[Options]\n") << "English" << defaults << true;
        // "0x400" reads as 4 × 256 = 1024 and "$10" as 16. " -5" with a leading space is accepted
        // as -5. The list is therefore {16, 1024, 800, -5}.
        QTest::newRow("hexadecimal and plain")
            << QByteArray("[Options]\nImage Width=0x400\nImage Height=800\nImage Percent=$10\nQuality= -5\n")
            << "English" << QList<int>{16, 1024, 800, -5} << true;
        // Letters, a unit suffix, an empty value and a decimal fraction all fail to convert and
        // leave the defaults. "yes" is not a number either, so firstStart stays true.
        QTest::newRow("not numbers give the defaults")
            << QByteArray(
                   "[Options]\nImage Width=abc\nImage Height=12 px\nImage "
                   "Percent=\nQuality=1.5\nfirstStart=yes\n")
            << "English" << defaults << true;
        // Values are kept exactly as read, however far out of a sensible range: quality 500,
        // percent -150, width 12000. Only firstStart=0 clears the first-start flag.
        QTest::newRow("no range check, first start done")
            << QByteArray(
                   "[Options]\nLanguage=Russian\nQuality=500\nImage Percent=-150\nImage Width=12000\n"
                   "firstStart=0\n")
            << "Russian" << QList<int>{-150, 12000, 768, 500} << false;
        // The section and key names match in any case. FIRSTSTART=2 still leaves the first start
        // pending, and only the width of 640 changes from the defaults.
        QTest::newRow("keys match without regard to case")
            << QByteArray("[options]\nimage width=640\nFIRSTSTART=2\n") << "English"
            << QList<int>{100, 640, 768, 95} << true;
    }
    void settingsAreReadByTheIntegerRule() {
        QFETCH(QByteArray, file);
        QFETCH(QString, language);
        QFETCH(QList<int>, numbers);
        QFETCH(bool, firstStart);
        ProgramFolder folder;
        // The file is written only when the row has content, so the "no file" row really starts
        // without a settings file.
        if (!file.isEmpty()) folder.Write("velmora.ini", file.toStdString());
        ScriptedDialogs dialogs;
        // Settings are read in the constructor; nothing else is called before the comparisons.
        MainWindow window(folder.Paths(), dialogs);
        QCOMPARE(window.CurrentLanguage, language);
        QCOMPARE(
            (QList<int>{window.ResizePercent, window.ResizeWidth, window.ResizeHeight, window.JpegQuality}),
            numbers);
        QCOMPARE(window.FirstStart, firstStart);
        // The edits show the values as read.
        QCOMPARE(window.EditImagePercent->text(), QString::number(numbers[0]));
        QCOMPARE(window.EditImageWidth->text(), QString::number(numbers[1]));
        QCOMPARE(window.EditImageHeight->text(), QString::number(numbers[2]));
        QCOMPARE(window.EditQuality->text(), QString::number(numbers[3]));
    }

    // With no settings file the first start is pending, so FormShow asks the chooser. FormClose
    // then writes the six keys in a fixed order with CRLF line endings.
    void firstStartShowsTheChooserAndCloseWritesAllSixKeys() {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        // The answer has to be queued before FormShow, because the chooser is shown from there.
        dialogs.Answer(Choose("Russian"));
        {
            // The window lives in its own scope, so it is gone before the file is read back below.
            MainWindow window(folder.Paths(), dialogs);
            QCOMPARE(window.ButtonStart->text(), QString("Start"));
            window.FormShow();
            QCOMPARE(dialogs.AskedSoFar().size(), std::size_t{1});
            QCOMPARE(dialogs.AskedSoFar()[0].title, QString("Select Language"));
            QCOMPARE(window.CurrentLanguage, QString("Russian"));
            // Confirming Russian relabels the window at once, before any close.
            QCOMPARE(window.ButtonStart->text(), QString("Старт"));
            window.FormClose();
        }
        // The whole file is compared. firstStart=0 is written after the chooser was answered, so
        // the next start asks nothing.
        QCOMPARE(QString::fromStdString(folder.Read("velmora.ini")),
                 QString("[Options]\r\nLanguage=Russian\r\nImage Percent=100\r\nImage Width=1024\r\n"
                         "Image Height=768\r\nQuality=95\r\nfirstStart=0\r\n"));
    }

    // The chooser is tied to the firstStart value read at construction, not to whether a file
    // exists. A second FormShow on the same window asks nothing more.
    void theChooserComesBackOnlyWhenFirstStartIsSetAgain() {
        ProgramFolder folder;
        folder.Write("velmora.ini", "[Options]\nfirstStart=0\n");
        ScriptedDialogs dialogs;
        {
            MainWindow window(folder.Paths(), dialogs);
            window.FormShow();
            QVERIFY(dialogs.AskedSoFar().empty());
        }
        folder.Write("velmora.ini", "[Options]\nfirstStart=1\n");
        MainWindow window(folder.Paths(), dialogs);
        window.FormShow();
        QCOMPARE(dialogs.AskedSoFar().size(), std::size_t{1});
        window.FormShow();  // once per start
        QCOMPARE(dialogs.AskedSoFar().size(), std::size_t{1});
    }

    // The file names French but has no firstStart key, so the chooser opens. ScriptedDialogs with
    // no queued answer closes it unconfirmed.
    void closingTheChooserAnyWayAppliesTheSelection() {
        ProgramFolder folder;
        folder.Write("velmora.ini", "[Options]\nLanguage=French\n");
        ScriptedDialogs dialogs;  // no action: closed as by its close box
        MainWindow window(folder.Paths(), dialogs);
        // The French file language is applied at construction, before FormShow.
        QCOMPARE(window.ButtonStart->text(), QString("Démarrer"));
        window.FormShow();
        // Even unconfirmed, the chooser's selection is applied, and it is English, not the French
        // read from the file.
        QCOMPARE(window.CurrentLanguage, QString("English"));
        QCOMPARE(window.ButtonStart->text(), QString("Start"));
        QVERIFY(window.MLangEnglish->isChecked());
    }

    // The file has a comment line and another section before [Options]. Only the language, width,
    // quality and firstStart are expected back; the other changed controls are not saved.
    void closeKeepsWhatTheUserChangedAndNothingElse() {
        ProgramFolder folder;
        folder.Write("velmora.ini", "; kept\r\n[Other]\r\nx=1\r\n[Options]\r\nfirstStart=0\r\n");
        ScriptedDialogs dialogs;
        {
            MainWindow window(folder.Paths(), dialogs);
            window.MLangFrenchClick();
            window.RadioImageWidth->setChecked(true);
            window.EditImageWidth->setText("800");
            // "$50" is hexadecimal, 5 × 16 = 80, so the file gets "Quality=80" in decimal.
            window.EditQuality->setText("$50");
            window.ComboBoxSaveType->setCurrentIndex(2);
            window.EditResultFolder->setText("/tmp/out/");
            window.FormClose();
        }
        const std::string written = folder.Read("velmora.ini");
        // Everything before the [Options] section is kept byte for byte, CRLFs included.
        QVERIFY(written.starts_with("; kept\r\n[Other]\r\nx=1\r\n[Options]\r\n"));
        QVERIFY(written.find("Language=French\r\n") != std::string::npos);
        QVERIFY(written.find("Image Width=800\r\n") != std::string::npos);
        QVERIFY(written.find("Quality=80\r\n") != std::string::npos);
        QVERIFY(written.find("firstStart=0\r\n") != std::string::npos);
        // Size mode, output format and result folder are not kept.
        MainWindow window(folder.Paths(), dialogs);
        QVERIFY(window.RadioImagePercent->isChecked());
        // Only the edit belonging to the checked size mode is enabled.
        QVERIFY(window.EditImagePercent->isEnabled() && !window.EditImageWidth->isEnabled());
        QCOMPARE(window.ComboBoxSaveType->currentIndex(), 0);
        QVERIFY(window.EditResultFolder->text().isEmpty());
    }

    void aSettingsFileThatCannotBeWrittenDoesNotStopTheClose() {
        ProgramFolder folder;
        folder.Write("blocker", "a file where a folder should be");
        velmora::app::ProgramPaths paths = folder.Paths();
        // The path runs through an ordinary file, so the settings file can be neither created nor
        // written.
        paths.settingsFile = folder.Root() / "blocker" / "velmora.ini";
        ScriptedDialogs dialogs;
        MainWindow window(paths, dialogs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // close() returning true means the failed write does not veto the close. The failure is
        // reported as a Message that names the path.
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
        QVERIFY(!dialogs.AskedSoFar().empty());
        QCOMPARE(dialogs.AskedSoFar().back().kind, QString("Message"));
        QVERIFY(dialogs.AskedSoFar().back().text.contains("blocker"));
    }

    // Each language handler checks only its own menu item and retranslates menus, list header,
    // about box and the String members together.
    void languageMenuRelabelsAndMarksItsItem() {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        QVERIFY(window.MLangEnglish->isChecked());
        window.MLangRussianClick();
        QCOMPARE(window.CurrentLanguage, QString("Russian"));
        QVERIFY(window.MLangRussian->isChecked() && !window.MLangEnglish->isChecked() &&
                !window.MLangFrench->isChecked());
        // The "&" marks the menu's keyboard mnemonic, which is part of the translated title.
        QCOMPARE(window.MFile->title(), QString("&Файл"));
        QCOMPARE(window.ListViewImages->headerItem()->text(0), QString("Имя файла"));
        QCOMPARE(window.FormAbout->windowTitle(), QString("О программе"));
        QCOMPARE(window.StringStop, QString("Стоп"));
        window.MLangFrenchClick();
        QVERIFY(window.MLangFrench->isChecked() && !window.MLangRussian->isChecked());
        QCOMPARE(window.RadioImageWidth->text(), QString("largeur :"));
        window.MLangEnglishClick();
        QCOMPARE(window.GroupBoxSave->title(), QString("Save Path"));
    }

    // Partial.ini defines only the Start caption and an empty StringTotal. Keys it lacks keep
    // whatever the language applied before it set.
    void aFileLackingAKeyKeepsThePreviousLanguagesText() {
        ProgramFolder folder;
        folder.Write("language/Partial.ini", "[Interface]\nButtonStart->Caption=Go\nStringTotal=\n");
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        // Russian is applied first, so texts missing from Partial.ini show Russian, as MExit does
        // below.
        window.MLangRussianClick();
        window.CurrentLanguage = "Partial";
        window.ApplyLanguage(window.CurrentLanguage);
        QCOMPARE(window.ButtonStart->text(), QString("Go"));
        QCOMPARE(window.MExit->text(), QString("Выход"));
        QCOMPARE(window.StringTotal, QString());  // an empty value is a text too
        // A key added since the designed ones returns to its English text.
        QCOMPARE(window.StringError, QString("Error"));
        // No menu item is named "Partial", so none is checked.
        QVERIFY(!window.MLangEnglish->isChecked() && !window.MLangRussian->isChecked() &&
                !window.MLangFrench->isChecked());
    }

    // The language name is compared with case. "russian" matches no item, so nothing is checked,
    // the design text "Start" stays and StringStart remains empty.
    void aMisspeltLanguageRelabelsNothingAndMarksNoItem() {
        ProgramFolder folder;
        folder.Write("velmora.ini", "[Options]\nLanguage=russian\n");
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        QCOMPARE(window.CurrentLanguage, QString("russian"));
        QVERIFY(!window.MLangEnglish->isChecked() && !window.MLangRussian->isChecked() &&
                !window.MLangFrench->isChecked());
        QCOMPARE(window.ButtonStart->text(), QString("Start"));
        QVERIFY(window.StringStart.isEmpty());
    }

    // With no language files at all, English is still checked, the design texts remain, and every
    // String member stays empty.
    void withoutLanguageFilesTheDesignTextsStay() {
        ProgramFolder folder(ProgramFolder::Languages::None);
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        QVERIFY(window.MLangEnglish->isChecked());
        QCOMPARE(window.ButtonAddFolder->text(), QString("Add Folder"));
        QCOMPARE(window.ComboBoxSaveType->itemText(0), QString("source"));
        QCOMPARE(window.SaveDialogFileName, QString("Project.vlp"));
        for (const QString* text :
             {&window.StringStart, &window.StringStop, &window.StringNotFound, &window.StringSelectDir,
              &window.StringTotal, &window.StringDimensions, &window.StringSaved}) {
            QVERIFY(text->isEmpty());
        }
        // An empty StringDimensions leaves the size line as the bare dimensions.
        window.SelectedDimensions = "1024 x 768";
        window.MLangEnglishClick();
        QCOMPARE(window.PanelImageSize->text(), QString("1024 x 768"));
    }

    void anUnreadableLanguageFileIsToldAndRelabelsNothing() {
        ProgramFolder folder(ProgramFolder::Languages::None);
        // A folder where English.ini should be makes reading it fail. The failure is reported in
        // the status bar with the file's name, and no label changes.
        std::filesystem::create_directories(folder.Root() / "language/English.ini");  // not a file
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        QCOMPARE(window.ButtonStart->text(), QString("Start"));
        QVERIFY(window.MLangEnglish->isChecked());
        QVERIFY2(window.StatusBar1->currentMessage().contains("English.ini"),
                 qPrintable(window.StatusBar1->currentMessage()));
    }

    // The size line is StringDimensions followed by SelectedDimensions, rebuilt on each language
    // change.
    void applyingTheLanguageRecomposesTheSizeLine() {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        window.SelectedDimensions = "1024 x 768";
        window.MLangRussianClick();
        QCOMPARE(window.PanelImageSize->text(), QString("Размер изображения: 1024 x 768"));
    }

    // Applying the language used to select "source" again, so a run after opening the about box
    // wrote the wrong format.
    void applyingTheLanguageKeepsTheChosenOutputFormat() {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        // Index 2 is "jpg", as checked below. Relabelling the eight items must not move the
        // current index.
        window.ComboBoxSaveType->setCurrentIndex(2);
        window.MLangFrenchClick();
        QCOMPARE(window.ComboBoxSaveType->currentIndex(), 2);
        QCOMPARE(window.ComboBoxSaveType->itemText(0), QString("source"));
        window.MLangRussianClick();
        // MAboutClick applies the language again, which is the second relabelling this test
        // covers.
        window.MAboutClick();
        QCOMPARE(window.ComboBoxSaveType->currentIndex(), 2);
        QCOMPARE(window.ComboBoxSaveType->currentText(), QString("jpg"));
        // Only the texts change: item 0 is translated and the count stays 8.
        QCOMPARE(window.ComboBoxSaveType->itemText(0), QString("ориг."));
        QCOMPARE(window.ComboBoxSaveType->count(), 8);
    }

    // CurrentLanguage is set without applying it. MAboutClick applies it first, so the box is
    // asked with the French title.
    void aboutAppliesTheLanguageFirstThenShowsTheBox() {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        window.CurrentLanguage = "French";  // not yet applied
        window.MAboutClick();
        QCOMPARE(dialogs.AskedSoFar().size(), std::size_t{1});
        QCOMPARE(dialogs.AskedSoFar()[0].title, QString("À propos"));
        QCOMPARE(window.FormAbout->LabelAbout->text(), QString("protégez vos images et vos photos"));
    }

    // Text that does not convert leaves the stored value unchanged and puts the reason in the
    // status bar, in the current language.
    void aNumberEditThatDoesNotConvertKeepsTheValueAndSaysWhy() {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        window.EditQuality->setText("12a");
        QCOMPARE(window.JpegQuality, 95);
        QCOMPARE(window.StatusBar1->currentMessage(), QString("\"12a\" is not a whole number"));
        window.MLangRussianClick();
        window.EditImageWidth->setText("-");
        QCOMPARE(window.ResizeWidth, 1024);
        QCOMPARE(window.StatusBar1->currentMessage(), QString("«-» — не целое число"));
        window.EditQuality->setText("");  // not replaced by "0": a conversion error as well
        QCOMPARE(window.JpegQuality, 95);
        // Unlike the quality edit, an emptied percent edit is rewritten to "0", and 0 is stored.
        window.EditImagePercent->setText("");
        QCOMPARE(window.EditImagePercent->text(), QString("0"));
        QCOMPARE(window.ResizePercent, 0);
        // Checking a size mode enables its edit and disables the other two.
        window.RadioImageHeight->setChecked(true);
        QVERIFY(!window.EditImagePercent->isEnabled() && !window.EditImageWidth->isEnabled() &&
                window.EditImageHeight->isEnabled());
    }

    // ErrorHook::Run calls the function and catches velmora::Error. With the main window as the
    // source, the message goes to its status bar and no dialog is asked.
    void errorsEndingAHandlerAreShownWhereTheUserLooks() {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        velmora::widgets::ErrorHook::Run(&window,
                                         [] { throw velmora::Error("/photos/a.jpg: not a JPEG file"); });
        QCOMPARE(window.StatusBar1->currentMessage(), QString("/photos/a.jpg: not a JPEG file"));
        QVERIFY(dialogs.AskedSoFar().empty());

        // From a dialog the user is working in: a message box over that dialog.
        window.FormAbout->show();
        // The source here is a control inside the visible about box, so the message is asked as a
        // Message dialog, not shown in the status bar.
        velmora::widgets::ErrorHook::Run(window.FormAbout->ButtonOk,
                                         [] { throw velmora::Error("/x/logo.png: cannot be read"); });
        QCOMPARE(dialogs.AskedSoFar().size(), std::size_t{1});
        QCOMPARE(dialogs.AskedSoFar()[0].kind, QString("Message"));
        QCOMPARE(dialogs.AskedSoFar()[0].text, QString("/x/logo.png: cannot be read"));
        window.FormAbout->hide();
    }

    // An empty status tip is what a menu passes on as the pointer leaves its items. Sent through
    // the menu bar, it reaches the window, and the text shown before must survive.
    void passingOverTheMenusKeepsTheStatusText() {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        window.StatusBar1->showMessage("Done: saved 3, failed 0");
        // What a menu item sends, through the menu bar, as the pointer crosses it.
        QStatusTipEvent tip(QString{});
        QApplication::sendEvent(window.menuBar(), &tip);
        QCOMPARE(window.StatusBar1->currentMessage(), QString("Done: saved 3, failed 0"));
    }

    // The throwing widget has no parent and no tie to the window, yet the message must land in the
    // window's status bar. The hook therefore catches errors from any event sent while the window
    // exists.
    void anErrorEscapingAnEventReachesTheHook() {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        struct Throwing : QWidget {
            // Only QEvent::User throws; every other event goes to QWidget as usual.
            bool event(QEvent* e) override {
                if (e->type() == QEvent::User) throw velmora::Error("unguarded failure");
                return QWidget::event(e);
            }
        } throwing;
        QEvent event(QEvent::User);
        QApplication::sendEvent(&throwing, &event);
        QCOMPARE(window.StatusBar1->currentMessage(), QString("unguarded failure"));
    }

    void windowMenuAndPlaces() {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QString(velmora::kProgramTitle));
        const int menuHeight = window.menuBar()->height();
        // The client height of 452 excludes the menu bar, whose height is added on top. Equal
        // minimum and maximum sizes fix the size.
        QCOMPARE(window.size(), QSize(769, 452 + menuHeight));
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        // The status bar takes the last 19 rows: y = 452 + menu height − 19, full width.
        QCOMPARE(window.StatusBar1->geometry(), QRect(0, 452 + menuHeight - 19, 769, 19));

        // The language items are in alphabetical order, and the help contents item is hidden.
        QCOMPARE(ActionTexts(*window.MLanguage), (QStringList{"English", "French", "Russian"}));
        QVERIFY(!window.MContents->isVisible());
        QCOMPARE(window.MExit->shortcut(), QKeySequence("Ctrl+Q"));

        // Places in the client area below the menu bar (inside their group where they have one).
        const QWidget* client = window.centralWidget();
        QCOMPARE(client->mapTo(&window, QPoint(0, 0)), QPoint(0, menuHeight));
        // geometry() is relative to the parent, so controls inside a group box are placed relative
        // to that group, not to the client area.
        const struct {
            const QWidget* control;
            QRect place;
        } places[] = {
            {window.GroupBoxImages, {8, 8, 257, 321}},
            {window.ListViewImages, {16, 24, 225, 217}},
            {window.ButtonAddFiles, {16, 248, 110, 25}},
            {window.ButtonAddFolder, {130, 248, 110, 25}},
            {window.ButtonRemoveImage, {16, 280, 110, 25}},
            {window.ButtonRemoveAll, {130, 280, 110, 25}},
            {window.GroupBoxPreview, {272, 8, 297, 321}},
            {window.PanelImageSize, {16, 256, 265, 17}},
            {window.ButtonPreview, {72, 280, 73, 25}},
            {window.ButtonStart, {150, 280, 75, 25}},
            {window.GroupBoxWatermarks, {576, 8, 185, 321}},
            {window.ListBoxMarks, {16, 24, 153, 121}},
            {window.PanelCount, {16, 152, 153, 17}},
            {window.ButtonUp, {16, 176, 41, 25}},
            {window.ButtonEditMark, {64, 176, 57, 25}},
            {window.ButtonDown, {128, 176, 41, 25}},
            {window.ButtonAddMark, {16, 216, 153, 25}},
            {window.ButtonLoadProject, {16, 248, 73, 25}},
            {window.ButtonSaveProject, {96, 248, 75, 25}},
            {window.ButtonRemoveMark, {16, 280, 75, 25}},
            {window.ButtonRemoveAllMarks, {96, 280, 75, 25}},
            {window.GroupBoxSave, {8, 336, 473, 89}},
            {window.EditResultFolder, {80, 20, 313, 21}},
            {window.ButtonResultFolder, {400, 20, 57, 21}},
            {window.ProgressBar1, {80, 54, 377, 16}},
            {window.RadioGroupImageSize, {488, 336, 129, 89}},
            {window.GroupBoxSaveType, {624, 336, 137, 89}},
            {window.ComboBoxSaveType, {72, 20, 57, 21}},
            {window.EditQuality, {96, 48, 33, 21}},
        };
        // QVERIFY2 prints the objectName of the first control out of place.
        for (const auto& [control, place] : places) {
            QVERIFY2(control->geometry() == place, qPrintable(control->objectName()));
        }
        // 233 × 201 is the view size LayerViewTest uses, and the main preview fits photos to it.
        QCOMPARE(window.ImagePreview->size(), QSize(233, 201));
        // The three size edits stand beside their items, at the window's 576, 352 / 374 / 396.
        QCOMPARE(window.EditImagePercent->mapTo(client, QPoint(0, 0)), QPoint(576, 352));
        QCOMPARE(window.EditImageWidth->mapTo(client, QPoint(0, 0)), QPoint(576, 374));
        QCOMPARE(window.EditImageHeight->mapTo(client, QPoint(0, 0)), QPoint(576, 396));
    }

    void startStateOfTheControls() {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        MainWindow window(folder.Paths(), dialogs);
        // At start every button that needs images, watermarks or a running job is disabled. Only
        // adding files, adding a folder and choosing the result folder are enabled.
        for (QPushButton* off :
             {window.ButtonRemoveImage, window.ButtonRemoveAll, window.ButtonPreview, window.ButtonStart,
              window.ButtonUp, window.ButtonEditMark, window.ButtonDown, window.ButtonAddMark,
              window.ButtonLoadProject, window.ButtonSaveProject, window.ButtonRemoveMark,
              window.ButtonRemoveAllMarks}) {
            QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
        }
        QVERIFY(window.ButtonAddFiles->isEnabled() && window.ButtonAddFolder->isEnabled() &&
                window.ButtonResultFolder->isEnabled());
        QCOMPARE(window.ComboBoxSaveType->count(), 8);
        QCOMPARE(window.ComboBoxSaveType->itemText(6), QString("tif"));
        QCOMPARE(window.ComboBoxSaveType->itemText(7), QString("webp"));
        // Typing stops at 3, 4, 4 and 3 characters.
        const struct {
            QLineEdit* edit;
            QString typed;
        } limits[] = {{window.EditImagePercent, "123"},
                      {window.EditImageWidth, "1234"},
                      {window.EditImageHeight, "1234"},
                      {window.EditQuality, "123"}};
        for (const auto& [edit, typed] : limits) {
            // Only the percent edit starts enabled. The others are enabled by hand so that typing
            // reaches them.
            edit->setEnabled(true);  // as its size mode would
            edit->selectAll();
            // selectAll makes the typed text replace the default. The edit's maximum length cuts
            // "123456" to 3 or 4 characters.
            QTest::keyClicks(edit, "123456");
            QCOMPARE(edit->text(), typed);
        }
        // The window starts with an empty image list and no status message.
        QVERIFY(window.ListViewImages->topLevelItemCount() == 0 &&
                window.StatusBar1->currentMessage().isEmpty());
    }
};

// Registers the test class with the app test runner. The moc include supplies the Q_OBJECT code
// for the class defined in this file.
VELMORA_REGISTER_APP_TEST(MainWindowTest)
#include "MainWindowTest.moc"
