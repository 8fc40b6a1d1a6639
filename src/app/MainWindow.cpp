/*
 * Builds the program's fixed-size main window and wires its menus and controls to handlers. The
 * constructor creates the widgets and dialogs, then binds each caption and message string to a key
 * of the language profile, then connects handlers, and only then loads the saved settings and
 * applies the language. Handlers run inside Guarded or ErrorHook::Run, so a thrown error reaches
 * ApplicationEvents1Exception, which shows it in a visible dialog or in the status bar. The resize
 * numbers, JPEG quality, language and first-start flag live in members that the edits keep
 * current, and FormClose writes them back once when the window closes.
 */
#include "app/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <iostream>
#include <system_error>

#include "batch/Pipeline.h"
#include "editor/EditorDialog.h"
#include "base/Version.h"
#include "i18n/AboutBox.h"
#include "i18n/LanguageChooser.h"
#include "i18n/QtTranslations.h"
#include "base/Error.h"
#include "preview/PreviewWindow.h"
#include "ini/Numbers.h"
#include "ini/Settings.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorHook.h"
#include "widgets/LayerView.h"
#include "widgets/Make.h"
#include "widgets/TypingLimit.h"

namespace velmora::app {

using widgets::Guarded;

QString ProgramTitle() {
    return QString::fromUtf8(kProgramTitle);
}

namespace {

using widgets::Make;
using widgets::MakeLabel;

// Every button gets its object name, caption, fixed place and initial enabled state in one call.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect place,
                        bool enabled) {
    auto* button = Make<QPushButton>(parent, name, place);
    button->setText(caption);
    button->setEnabled(enabled);
    return button;
}


// A maxLength of 0 or less adds no validator. Otherwise a TypingLimit parented to the edit caps
// the typed length, for example 3 digits for a percent and 4 for a width.
QLineEdit* MakeEdit(QWidget* parent, const char* name, QRect place, int maxLength) {
    auto* edit = Make<QLineEdit>(parent, name, place);
    if (maxLength > 0) edit->setValidator(new widgets::TypingLimit(maxLength, edit));
    return edit;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& caption, QRect place) {
    auto* group = Make<QGroupBox>(parent, name, place);
    group->setTitle(caption);
    return group;
}

}  // namespace

// The listed hints leave out the maximize button, which suits a window whose size is fixed.
MainWindow::MainWindow(ProgramPaths paths, widgets::Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      paths_(std::move(paths)),
      dialogs_(dialogs) {
    setObjectName("Form1");
    setWindowTitle(ProgramTitle());
    // Errors from this window's handlers come back through this callback. The destructor
    // uninstalls it so the hook never calls a destroyed window.
    widgets::ErrorHook::Install(this, [this](QWidget* origin, const QString& message) {
        ApplicationEvents1Exception(origin, message);
    });

    CreateMenu();
    CreateControls();

    // The dialogs exist before the language is applied, which relabels them too.
    FormLanguage = new i18n::LanguageChooser(
        [this](const QString& language) {
            CurrentLanguage = language;
            ApplyLanguage(CurrentLanguage);
        },
        this);
    FormAbout = new i18n::AboutBox(dialogs_, ProgramTitle(), this);
    CreatePreview();
    CreateMarksPanel();
    CreateSourcesPanel();

    BindLanguage();
    ConnectHandlers();

    // The settings are read only after ConnectHandlers. Setting the edits' text below fires their
    // change handlers, which parse the same numbers back into the members.
    const ini::Settings settings = ini::Settings::Load(paths_.settingsFile);
    CurrentLanguage = QString::fromStdString(settings.language);
    ResizePercent = settings.imagePercent;
    ResizeWidth = settings.imageWidth;
    ResizeHeight = settings.imageHeight;
    JpegQuality = settings.quality;
    FirstStart = settings.firstStart;

    // This applies the saved language, which the initial ApplyLanguage calls could not know before
    // the settings were loaded.
    ApplyLanguage(CurrentLanguage);

    EditImagePercent->setText(QString::number(ResizePercent));
    EditImageWidth->setText(QString::number(ResizeWidth));
    EditImageHeight->setText(QString::number(ResizeHeight));
    EditQuality->setText(QString::number(JpegQuality));
    // Item 0 is the "source" entry added before the output formats.
    ComboBoxSaveType->setCurrentIndex(0);
}

MainWindow::~MainWindow() {
    widgets::ErrorHook::Uninstall(this);
}

void MainWindow::CreateMenu() {
    MFile = menuBar()->addMenu("&File");
    MFile->setObjectName("MFile");
    MExit = MFile->addAction("Exit");
    MExit->setObjectName("MExit");
    // Ctrl+Q closes the window through MExitClick, so it goes through the same close checks as the
    // window's close button.
    MExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    MSettings = menuBar()->addMenu("Settings");
    MSettings->setObjectName("MSettings");
    MLanguage = MSettings->addMenu("Language");
    MLanguage->setObjectName("MLanguage");
    MLangEnglish = MLanguage->addAction("English");
    MLangEnglish->setObjectName("MLangEnglish");
    MLangFrench = MLanguage->addAction("French");
    MLangFrench->setObjectName("MLangFrench");
    MLangRussian = MLanguage->addAction("Russian");
    MLangRussian->setObjectName("MLangRussian");
    // The three items are checkable but not mutually exclusive. ApplyLanguage re-checks exactly
    // the one matching the language name, or none for any other name.
    for (QAction* item : {MLangEnglish, MLangFrench, MLangRussian}) item->setCheckable(true);

    MHelp = menuBar()->addMenu("Help");
    MHelp->setObjectName("MHelp");
    MContents = MHelp->addAction("Contents");
    MContents->setObjectName("MContents");
    MContents->setVisible(false);  // there is no help to show
    MAbout = MHelp->addAction("About");
    MAbout->setObjectName("MAbout");
}

void MainWindow::CreateControls() {
    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    // The 19 pixels taken off are the status bar's fixed height, so the client area and the status
    // bar together fill kClientHeight.
    client->setFixedSize(kClientWidth, kClientHeight - 19);
    setCentralWidget(client);

    GroupBoxImages = MakeGroup(client, "GroupBoxImages", "Add Image", {8, 8, 257, 321});
    ListViewImages = Make<QTreeWidget>(GroupBoxImages, "ListViewImages", {16, 24, 225, 217});
    ListViewImages->setColumnCount(2);
    ListViewImages->setHeaderLabels({"File Name", "File Size"});
    ListViewImages->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    ListViewImages->setColumnWidth(0, 140);
    ListViewImages->setColumnWidth(1, 60);
    ListViewImages->setRootIsDecorated(false);
    ListViewImages->setUniformRowHeights(true);
    ListViewImages->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewImages->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewImages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows stay sorted by file name in ascending order as files are added.
    ListViewImages->setSortingEnabled(true);
    ListViewImages->sortByColumn(0, Qt::AscendingOrder);
    ButtonAddFiles = MakeButton(GroupBoxImages, "ButtonAddFiles", "Add Files", {16, 248, 110, 25}, true);
    ButtonAddFolder = MakeButton(GroupBoxImages, "ButtonAddFolder", "Add Folder", {130, 248, 110, 25}, true);
    // Both remove buttons start disabled while the list is empty.
    ButtonRemoveImage = MakeButton(GroupBoxImages, "ButtonRemoveImage", "Remove", {16, 280, 110, 25}, false);
    ButtonRemoveAll = MakeButton(GroupBoxImages, "ButtonRemoveAll", "Remove All", {130, 280, 110, 25}, false);

    GroupBoxPreview = MakeGroup(client, "GroupBoxPreview", "Preview", {272, 8, 297, 321});
    PanelSourcePreview = Make<QFrame>(GroupBoxPreview, "PanelSourcePreview", {16, 24, 265, 225});
    PanelPreview2 = Make<QFrame>(PanelSourcePreview, "PanelPreview2", {14, 10, 237, 205});
    PanelPreview2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ImagePreview = Make<widgets::LayerView>(PanelPreview2, "ImagePreview", {2, 2, 233, 201});
    // The view shrinks a photo to fit and never enlarges it, the same fit the preview worker
    // assumes when it computes its scale.
    ImagePreview->SetFitMode(widgets::LayerView::FitMode::ShrinkToFit);
    ImagePreview->setCursor(Qt::PointingHandCursor);
    ImagePreview->viewport()->setCursor(Qt::PointingHandCursor);
    PanelImageSize = MakeLabel(GroupBoxPreview, "PanelImageSize", "", {16, 256, 265, 17});
    PanelImageSize->setAlignment(Qt::AlignCenter);
    // Preview and Start start disabled because there is nothing yet to process.
    ButtonPreview = MakeButton(GroupBoxPreview, "ButtonPreview", "Preview", {72, 280, 73, 25}, false);
    ButtonStart = MakeButton(GroupBoxPreview, "ButtonStart", "Start", {150, 280, 75, 25}, false);

    GroupBoxWatermarks = MakeGroup(client, "GroupBoxWatermarks", "Add Watermarks", {576, 8, 185, 321});
    ListBoxMarks = Make<QListWidget>(GroupBoxWatermarks, "ListBoxMarks", {16, 24, 153, 121});
    ListBoxMarks->setSelectionMode(QAbstractItemView::SingleSelection);
    PanelCount = MakeLabel(GroupBoxWatermarks, "PanelCount", "", {16, 152, 153, 17});
    PanelCount->setAlignment(Qt::AlignCenter);
    ButtonUp = MakeButton(GroupBoxWatermarks, "ButtonUp", "Up", {16, 176, 41, 25}, false);
    ButtonEditMark = MakeButton(GroupBoxWatermarks, "ButtonEditMark", "Edit", {64, 176, 57, 25}, false);
    ButtonDown = MakeButton(GroupBoxWatermarks, "ButtonDown", "Down", {128, 176, 41, 25}, false);
    // All watermark buttons start disabled.
    ButtonAddMark = MakeButton(GroupBoxWatermarks, "ButtonAddMark", "Create New", {16, 216, 153, 25}, false);
    ButtonLoadProject =
        MakeButton(GroupBoxWatermarks, "ButtonLoadProject", "Load Project", {16, 248, 73, 25}, false);
    ButtonSaveProject =
        MakeButton(GroupBoxWatermarks, "ButtonSaveProject", "Save Project", {96, 248, 75, 25}, false);
    ButtonRemoveMark = MakeButton(GroupBoxWatermarks, "ButtonRemoveMark", "Remove", {16, 280, 75, 25}, false);
    ButtonRemoveAllMarks =
        MakeButton(GroupBoxWatermarks, "ButtonRemoveAllMarks", "Remove All", {96, 280, 75, 25}, false);

    GroupBoxSave = MakeGroup(client, "GroupBoxSave", "Save Path", {8, 336, 473, 89});
    LabelResultFolder = MakeLabel(GroupBoxSave, "LabelResultFolder", "Folder:", {16, 22, 62, 17});
    EditResultFolder = MakeEdit(GroupBoxSave, "EditResultFolder", {80, 20, 313, 21}, 0);
    ButtonResultFolder = MakeButton(GroupBoxSave, "ButtonResultFolder", "Open", {400, 20, 57, 21}, true);
    LabelProgress = MakeLabel(GroupBoxSave, "LabelProgress", "Progress:", {16, 54, 62, 17});
    ProgressBar1 = Make<QProgressBar>(GroupBoxSave, "ProgressBar1", {80, 54, 377, 16});
    // The bar counts in percent, from 0 to 100.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    RadioGroupImageSize = MakeGroup(client, "RadioGroupImageSize", "Images Size", {488, 336, 129, 89});
    RadioImagePercent = Make<QRadioButton>(RadioGroupImageSize, "RadioImagePercent", {4, 16, 84, 21});
    RadioImagePercent->setText("% of source:");
    RadioImageWidth = Make<QRadioButton>(RadioGroupImageSize, "RadioImageWidth", {4, 38, 84, 21});
    RadioImageWidth->setText("width:");
    RadioImageHeight = Make<QRadioButton>(RadioGroupImageSize, "RadioImageHeight", {4, 60, 84, 21});
    RadioImageHeight->setText("height:");
    // Percent mode is the default. The width and height edits are disabled below to match it, as
    // RadioGroupImageSizeClick would set them.
    RadioImagePercent->setChecked(true);
    EditImagePercent = MakeEdit(RadioGroupImageSize, "EditImagePercent", {88, 16, 33, 21}, 3);
    EditImageWidth = MakeEdit(RadioGroupImageSize, "EditImageWidth", {88, 38, 33, 21}, 4);
    EditImageHeight = MakeEdit(RadioGroupImageSize, "EditImageHeight", {88, 60, 33, 21}, 4);
    EditImageWidth->setEnabled(false);
    EditImageHeight->setEnabled(false);

    GroupBoxSaveType = MakeGroup(client, "GroupBoxSaveType", "Save As", {624, 336, 137, 89});
    LabelFormat = MakeLabel(GroupBoxSaveType, "LabelFormat", "Format:", {8, 22, 62, 17});
    ComboBoxSaveType = Make<QComboBox>(GroupBoxSaveType, "ComboBoxSaveType", {72, 20, 57, 21});
    // Item 0 is a caption translated in place by the language binding. The entries after it are
    // the core's output format names, which are never translated.
    ComboBoxSaveType->addItem("source");
    for (std::string_view format : batch::kOutputFormats) ComboBoxSaveType->addItem(QString::fromUtf8(format));
    LabelQuality = MakeLabel(GroupBoxSaveType, "LabelQuality", "JPEG Quality:", {8, 50, 86, 17});
    EditQuality = MakeEdit(GroupBoxSaveType, "EditQuality", {96, 48, 33, 21}, 3);
    // Screen readers name an edit after its label.
    LabelResultFolder->setBuddy(EditResultFolder);
    LabelFormat->setBuddy(ComboBoxSaveType);
    LabelQuality->setBuddy(EditQuality);
    LabelProgress->setBuddy(ProgressBar1);  // else the bar is read by its group's name
    // The lists and the preview are named after their groups, in the language of the moment.
    language_.AfterApply([this] {
        ListViewImages->setAccessibleName(GroupBoxImages->title());
        ListBoxMarks->setAccessibleName(GroupBoxWatermarks->title());
        ImagePreview->setAccessibleName(GroupBoxPreview->title());
    });

    StatusBar1 = statusBar();
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(19);

    // Fixed size: the client area below the menu bar, as the layout was drawn.
    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
}

// Each key names a control and property in "Control->Property" form. BindText keys fill QString
// members that are used later in messages, so those members stay empty until a profile supplies
// them. The last three lines dereference FormAbout, FormPreview and FormAddMark, so this must run
// after they are set.
void MainWindow::BindLanguage() {
    auto& l = language_;
    l.BindCaption("MFile->Caption", *MFile->menuAction());
    l.BindCaption("MExit->Caption", *MExit);
    l.BindCaption("MSettings->Caption", *MSettings->menuAction());
    l.BindCaption("MLanguage->Caption", *MLanguage->menuAction());
    l.BindCaption("MLangEnglish->Caption", *MLangEnglish);
    l.BindCaption("MLangRussian->Caption", *MLangRussian);
    l.BindCaption("MLangFrench->Caption", *MLangFrench);
    l.BindCaption("MHelp->Caption", *MHelp->menuAction());
    l.BindCaption("MContents->Caption", *MContents);
    l.BindCaption("MAbout->Caption", *MAbout);
    l.BindCaption("GroupBoxImages->Caption", *GroupBoxImages);
    l.BindColumn("ListViewImages->Column[0]->Caption", *ListViewImages, 0);
    l.BindColumn("ListViewImages->Column[1]->Caption", *ListViewImages, 1);
    l.BindCaption("ButtonAddFolder->Caption", *ButtonAddFolder);
    l.BindCaption("ButtonAddFiles->Caption", *ButtonAddFiles);
    l.BindCaption("ButtonRemoveImage->Caption", *ButtonRemoveImage);
    l.BindCaption("ButtonRemoveAll->Caption", *ButtonRemoveAll);
    l.BindCaption("ButtonPreview->Caption", *ButtonPreview);
    l.BindCaption("ButtonStart->Caption", *ButtonStart);
    l.BindCaption("GroupBoxPreview->Caption", *GroupBoxPreview);
    l.BindCaption("GroupBoxWatermarks->Caption", *GroupBoxWatermarks);
    l.BindCaption("ButtonAddMark->Caption", *ButtonAddMark);
    l.BindCaption("ButtonRemoveMark->Caption", *ButtonRemoveMark);
    l.BindCaption("ButtonRemoveAllMarks->Caption", *ButtonRemoveAllMarks);
    l.BindCaption("ButtonEditMark->Caption", *ButtonEditMark);
    l.BindCaption("ButtonLoadProject->Caption", *ButtonLoadProject);
    l.BindCaption("ButtonSaveProject->Caption", *ButtonSaveProject);
    l.BindCaption("ButtonUp->Caption", *ButtonUp);
    l.BindCaption("ButtonDown->Caption", *ButtonDown);
    l.BindCaption("GroupBoxSave->Caption", *GroupBoxSave);
    l.BindCaption("LabelResultFolder->Caption", *LabelResultFolder);
    l.BindCaption("LabelProgress->Caption", *LabelProgress);
    l.BindCaption("ButtonResultFolder->Caption", *ButtonResultFolder);
    l.BindCaption("RadioGroupImageSize->Caption", *RadioGroupImageSize);
    l.BindCaption("RadioGroupImageSize->Items->Strings[0]", *RadioImagePercent);
    l.BindCaption("RadioGroupImageSize->Items->Strings[1]", *RadioImageWidth);
    l.BindCaption("RadioGroupImageSize->Items->Strings[2]", *RadioImageHeight);
    l.BindCaption("GroupBoxSaveType->Caption", *GroupBoxSaveType);
    l.BindCaption("LabelQuality->Caption", *LabelQuality);
    l.BindCaption("LabelFormat->Caption", *LabelFormat);
    l.BindItem("ComboBoxSaveType->Items->Strings[0]", *ComboBoxSaveType, 0);
    l.BindText("SaveDialog1->FileName", SaveDialogFileName);
    l.BindText("SaveDialog1->Filter", SaveDialogFilter);
    l.BindText("StringStart", StringStart);
    l.BindText("StringStop", StringStop);
    l.BindText("StringNotFound", StringNotFound);
    l.BindText("StringSelectDir", StringSelectDir);
    l.BindText("StringTotal", StringTotal);
    l.BindText("StringDimensions", StringDimensions);
    l.BindText("StringSaved", StringSaved);
    l.BindText("StringError", StringError);
    l.BindText("StringSettingsNotSaved", StringSettingsNotSaved);
    l.BindText("StringNotANumber", StringNotANumber);
    l.BindText("StringProjectNotSaved", StringProjectNotSaved);
    FormAbout->BindLanguage(l);
    FormPreview->BindLanguage(l);
    FormAddMark->BindLanguage(l);
}

void MainWindow::ConnectHandlers() {
    // Queued: a menu item done over the accessibility bus waits for its handler before it answers,
    // and these handlers may ask a modal question; the screen reader would be left without reply.
    connect(MExit, &QAction::triggered, this, Guarded(this, [this] { MExitClick(); }), Qt::QueuedConnection);
    // The language items switch synchronously; unlike Exit and About, they open no modal dialog.
    connect(MLangEnglish, &QAction::triggered, this, Guarded(this, [this] { MLangEnglishClick(); }));
    connect(MLangFrench, &QAction::triggered, this, Guarded(this, [this] { MLangFrenchClick(); }));
    connect(MLangRussian, &QAction::triggered, this, Guarded(this, [this] { MLangRussianClick(); }));
    connect(MAbout, &QAction::triggered, this, Guarded(this, [this] { MAboutClick(); }),
            Qt::QueuedConnection);
    connect(ButtonPreview, &QPushButton::clicked, this, Guarded(this, [this] { ButtonPreviewClick(); }));
    // toggled fires for the button turned off and for the one turned on. Acting only on "on" runs
    // the handler once per switch. The bool argument is why ErrorHook::Run is used here instead of
    // Guarded.
    for (QRadioButton* item : {RadioImagePercent, RadioImageWidth, RadioImageHeight}) {
        connect(item, &QRadioButton::toggled, this, [this](bool on) {
            if (on) widgets::ErrorHook::Run(this, [this] { RadioGroupImageSizeClick(); });
        });
    }
    // Each change handler writes its number back to a member at once, so the members always hold
    // the last valid text.
    connect(EditImagePercent, &QLineEdit::textChanged, this,
            Guarded(this, [this] { EditImagePercentChange(); }));
    connect(EditImageWidth, &QLineEdit::textChanged, this, Guarded(this, [this] { EditImageWidthChange(); }));
    connect(EditImageHeight, &QLineEdit::textChanged, this,
            Guarded(this, [this] { EditImageHeightChange(); }));
    connect(EditQuality, &QLineEdit::textChanged, this, Guarded(this, [this] { EditQualityChange(); }));
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Centring and the first-start chooser happen on the first show only, not when the window is
    // shown again after being minimized.
    if (shown_) return;
    shown_ = true;
    // The window is centred in the available area, the screen minus any taskbar.
    if (QScreen* desktop = screen()) move(desktop->availableGeometry().center() - rect().center());
    // The chooser opens once the window is on screen, not inside its show event.
    QTimer::singleShot(0, this, Guarded(this, [this] { FormShow(); }));
}

bool MainWindow::event(QEvent* event) {
    // Menus send empty status tips as the pointer crosses them, which would wipe the run's summary
    // or an error not read yet. The program gives nothing a status tip of its own.
    if (event->type() == QEvent::StatusTip) return true;
    return QMainWindow::event(event);
}

void MainWindow::FormShow() {
    // FirstStart is cleared before the modal chooser opens, so the next saved settings record that
    // the chooser has been shown.
    if (!FirstStart) return;
    FirstStart = false;
    // The language is applied first so the chooser appears in the current language; picking a
    // language in it calls ApplyLanguage again through the constructor's callback.
    ApplyLanguage(CurrentLanguage);
    dialogs_.Exec(*FormLanguage);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // When CloseDuringRun returns true, the close is refused and the window stays open with its
    // settings unsaved.
    if (CloseDuringRun()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void MainWindow::FormClose() {
    // The closed_ flag makes sure the settings are saved only once, however many close events
    // arrive.
    if (closed_) return;
    closed_ = true;
    ini::Settings settings;
    settings.language = CurrentLanguage.toStdString();
    settings.imagePercent = ResizePercent;
    settings.imageWidth = ResizeWidth;
    settings.imageHeight = ResizeHeight;
    settings.quality = JpegQuality;
    settings.firstStart = FirstStart;
    try {
        // An installed program's configuration folder may not exist yet.
        std::error_code ignored;
        // A failure here is ignored on purpose; Save then fails on the missing folder and is
        // reported below.
        std::filesystem::create_directories(paths_.settingsFile.parent_path(), ignored);
        settings.Save(paths_.settingsFile);
    } catch (const std::exception& error) {
        // Closing goes on regardless: a settings file that cannot be written must not keep the
        // program open.
        const QString title = StringError;
        const QString message = StringSettingsNotSaved + QString::fromUtf8(error.what());
        // The message always goes to standard error, and to a dialog as well only while the window
        // is still visible.
        std::cerr << "velmora: " << message.toStdString() << '\n';
        if (isVisible()) dialogs_.Message(this, QMessageBox::Warning, title, message);
    }
}

void MainWindow::MExitClick() {
    close();
}

void MainWindow::ApplyLanguage(const QString& language) {
    MLangEnglish->setChecked(language == QLatin1String("English"));
    MLangRussian->setChecked(language == QLatin1String("Russian"));
    MLangFrench->setChecked(language == QLatin1String("French"));

    // If loading throws, this stays a default Profile.
    ini::Profile file;
    try {
        file = i18n::Language::Load(paths_.dataFolder, language);
    } catch (const std::exception& error) {
        // An unreadable file is told, and relabels nothing, as a missing one does.
        widgets::ErrorHook::Report(this, error);
    }
    language_.Apply(file);  // the output format keeps its selection: item 0 is relabelled in place
    i18n::UseQtTranslations(language);  // Qt's own buttons and dialogs speak the same language
    // The label is rebuilt because its prefix is language text; SelectedDimensions holds the size
    // part.
    PanelImageSize->setText(StringDimensions + SelectedDimensions);
    // The size edits have no label of their own: they are named after their items.
    EditImagePercent->setAccessibleName(RadioImagePercent->text());
    EditImageWidth->setAccessibleName(RadioImageWidth->text());
    EditImageHeight->setAccessibleName(RadioImageHeight->text());
    if (Running) ButtonStart->setText(StringStop);  // the language's caption is the idle one
}

void MainWindow::MLangEnglishClick() {
    CurrentLanguage = "English";
    ApplyLanguage(CurrentLanguage);
}

void MainWindow::MLangFrenchClick() {
    CurrentLanguage = "French";
    ApplyLanguage(CurrentLanguage);
}

void MainWindow::MLangRussianClick() {
    CurrentLanguage = "Russian";
    ApplyLanguage(CurrentLanguage);
}

void MainWindow::MAboutClick() {
    // This reloads the language file from disk, so the box shows the file's current text.
    ApplyLanguage(CurrentLanguage);
    dialogs_.Exec(*FormAbout);
}

void MainWindow::ApplicationEvents1Exception(QWidget* origin, const QString& message) {
    // A null origin, such as a receiver that is not a widget, is treated as this window.
    QWidget* window = origin ? origin->window() : this;
    if (window != this && window->isVisible()) {
        // The user just acted in this dialog: tell him there, where he looks.
        dialogs_.Message(window, QMessageBox::Warning,
                         StringError.isEmpty() ? QStringLiteral("Error") : StringError, message);
        return;
    }
    // The message stays in the status bar until another message replaces it; the event override
    // keeps empty status tips from wiping it.
    StatusBar1->showMessage(message);
}

void MainWindow::RadioGroupImageSizeClick() {
    EditImagePercent->setEnabled(RadioImagePercent->isChecked());
    EditImageWidth->setEnabled(RadioImageWidth->isChecked());
    EditImageHeight->setEnabled(RadioImageHeight->isChecked());
}

// The text is parsed by the same integer reader the settings use. On failure the error message is
// StringNotANumber with %1 replaced by the text; for example "12a" throws, and the member keeps
// its previous value. The thrown Error reaches the status bar through the guarded handler.
std::int32_t MainWindow::EditNumber(const QLineEdit& edit) const {
    const QString text = edit.text();
    if (auto value = ini::ParseInteger(text.toStdString())) return *value;
    throw Error(StringNotANumber.arg(text).toStdString());
}

void MainWindow::EditImagePercentChange() {
    // Clearing the edit is turned into "0", so the number never stays undefined, and the
    // re-entered handler then stores 0.
    if (EditImagePercent->text().isEmpty()) {
        EditImagePercent->setText("0");  // runs this handler again
        return;
    }
    ResizePercent = EditNumber(*EditImagePercent);
}

void MainWindow::EditImageWidthChange() {
    if (EditImageWidth->text().isEmpty()) {
        EditImageWidth->setText("0");
        return;
    }
    ResizeWidth = EditNumber(*EditImageWidth);
}

void MainWindow::EditImageHeightChange() {
    if (EditImageHeight->text().isEmpty()) {
        EditImageHeight->setText("0");
        return;
    }
    ResizeHeight = EditNumber(*EditImageHeight);
}

void MainWindow::EditQualityChange() {
    // Unlike the size edits, an empty quality text is not replaced by "0" and goes to EditNumber
    // as it is.
    JpegQuality = EditNumber(*EditQuality);
}

}  // namespace velmora::app
