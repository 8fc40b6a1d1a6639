#pragma once
// The main window: the program's one top-level window and the owner of its state. It is a view:
// handlers keep their documented names (FormShow, FormClose, MLangRussianClick, ...) so that tests
// and later windows can call them, and every modal question goes through Dialogs.
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/BatchController.h"
#include "app/ProgramPaths.h"
#include "i18n/Language.h"
#include "imaging/Layer.h"
#include "marks/Marks.h"

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTreeWidget;

namespace velmora::widgets {
class Dialogs;
class LayerView;
}  // namespace velmora::widgets
namespace velmora::i18n {
class AboutBox;
class LanguageChooser;
}  // namespace velmora::i18n
namespace velmora::preview {
class PreviewWindow;
}
namespace velmora::editor {
class EditorDialog;
}

namespace velmora::app {

class MainPreviewWorker;

// The caption of the main window and the title line of the about box.
QString ProgramTitle();

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 769;
    static constexpr int kClientHeight = 452;  // below the menu bar, the status bar included

    // Creating the window is the documented FormCreate: dialogs, settings, language, edits.
    MainWindow(ProgramPaths paths, widgets::Dialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up and shutdown.
    void FormShow();
    void FormClose();
    void MExitClick();

    // Languages and the about box.
    void ApplyLanguage(const QString& language);
    void MLangEnglishClick();
    void MLangFrenchClick();
    void MLangRussianClick();
    void MAboutClick();

    // The error hook: an error that ended a handler, shown where the user looks.
    void ApplicationEvents1Exception(QWidget* origin, const QString& message);

    // Set-up of the run whose values the settings file keeps.
    void RadioGroupImageSizeClick();
    void EditImagePercentChange();
    void EditImageWidthChange();
    void EditImageHeightChange();
    void EditQualityChange();

    const ProgramPaths& Paths() const { return paths_; }
    widgets::Dialogs& Dialogs() const { return dialogs_; }
    i18n::Language& Language() { return language_; }

    // State shared with the rest of the program.
    QString CurrentLanguage;
    std::int32_t ResizePercent = 100;
    std::int32_t ResizeWidth = 1024;
    std::int32_t ResizeHeight = 768;
    std::int32_t JpegQuality = 95;
    bool FirstStart = true;
    QString SourceFolder;
    bool Running = false;
    std::int32_t RunCount = 0;
    QString SelectedName;
    QString SelectedSize;
    QString SelectedDimensions;
    std::vector<marks::Marks> MarksList;
    // Texts that only a language file gives.
    QString StringStart, StringStop, StringNotFound, StringSelectDir, StringTotal, StringDimensions,
        StringSaved;
    // Texts added since, with built-in English so that errors read well without language files.
    QString StringError = "Error";
    QString StringSettingsNotSaved = "The settings could not be saved: ";
    QString StringNotANumber = "\"%1\" is not a whole number";
    // The project save dialog's proposed name and filter (relabelled by the language).
    QString SaveDialogFileName = "Project.vlp";
    QString SaveDialogFilter = "Project Files (*.vlp)";

    // Menu.
    QMenu* MFile;
    QAction* MExit;
    QMenu* MSettings;
    QMenu* MLanguage;
    QAction* MLangEnglish;
    QAction* MLangFrench;
    QAction* MLangRussian;
    QMenu* MHelp;
    QAction* MContents;
    QAction* MAbout;

    // Source images.
    QGroupBox* GroupBoxImages;
    QTreeWidget* ListViewImages;
    QPushButton* ButtonAddFiles;
    QPushButton* ButtonAddFolder;
    QPushButton* ButtonRemoveImage;
    QPushButton* ButtonRemoveAll;
    // Preview.
    QGroupBox* GroupBoxPreview;
    QFrame* PanelSourcePreview;
    QFrame* PanelPreview2;
    widgets::LayerView* ImagePreview;
    QLabel* PanelImageSize;
    QPushButton* ButtonPreview;
    QPushButton* ButtonStart;
    // Watermarks.
    QGroupBox* GroupBoxWatermarks;
    QListWidget* ListBoxMarks;
    QLabel* PanelCount;
    QPushButton* ButtonUp;
    QPushButton* ButtonEditMark;
    QPushButton* ButtonDown;
    QPushButton* ButtonAddMark;
    QPushButton* ButtonLoadProject;
    QPushButton* ButtonSaveProject;
    QPushButton* ButtonRemoveMark;
    QPushButton* ButtonRemoveAllMarks;
    // Result folder and progress.
    QGroupBox* GroupBoxSave;
    QLabel* LabelResultFolder;
    QLineEdit* EditResultFolder;
    QPushButton* ButtonResultFolder;
    QLabel* LabelProgress;
    QProgressBar* ProgressBar1;
    // Size of the results.
    QGroupBox* RadioGroupImageSize;
    QRadioButton* RadioImagePercent;
    QRadioButton* RadioImageWidth;
    QRadioButton* RadioImageHeight;
    QLineEdit* EditImagePercent;
    QLineEdit* EditImageWidth;
    QLineEdit* EditImageHeight;
    // Output format.
    QGroupBox* GroupBoxSaveType;
    QLabel* LabelFormat;
    QComboBox* ComboBoxSaveType;
    QLabel* LabelQuality;
    QLineEdit* EditQuality;
    QStatusBar* StatusBar1;

    // Dialogs, created with the window.
    i18n::LanguageChooser* FormLanguage;
    i18n::AboutBox* FormAbout;

    // The result preview (MainWindowPreview.cpp).
    void ButtonPreviewClick();
    void ImagePreviewDblClick();
    // Opens the result preview modally on the main preview's layers (layer 0 the selected photo).
    void OpenPreview(LayerStack layers);
    // The main preview's layers for the selected row, as the result preview copies them.
    LayerStack MainPreviewLayers() const;
    preview::PreviewWindow* FormPreview;
    // --- Watermark list panel, projects and the editor ---
    void ButtonAddMarkClick();
    void ButtonEditMarkClick();
    void ListBoxMarksDblClick();
    void ButtonRemoveMarkClick();
    void ListBoxMarksKeyDown(int key);
    void ButtonRemoveAllMarksClick();
    void ButtonUpClick();
    void ButtonDownClick();
    void ButtonLoadProjectClick();
    void ButtonSaveProjectClick();
    // Where the user's projects and pictures live: beside the program when it is not installed,
    // else in the user's data folder (made, with the shipped samples, on first use).
    std::filesystem::path ProjectsFolder() const;
    std::filesystem::path LibraryFolder() const;
    // Reloads the selected source image into the main preview and renders every watermark over
    // it; shows the watermark count.
    void RefreshPreview();
    // The main preview's layers: layer 0 the selected source image, then one per watermark.
    LayerStack PreviewLayers() const;
    editor::EditorDialog* FormAddMark;
    QString StringProjectNotSaved = "The project could not be saved: ";

    // --- Source image list and the run (MainWindowSources.cpp) ---
    // Fills replace the whole list; each entry keeps its image's full path (Qt::UserRole of
    // column 0) and shows the file name.
    void ButtonAddFilesClick();
    void ButtonAddFolderClick();
    void LoadFolder(const QString& folder);
    void StDropFiles1DropFiles(const QStringList& paths);
    void CompleteAdd();
    void ListViewImagesSelectItem();
    void ListViewImagesKeyDown(int key);
    void ButtonRemoveImageClick();
    void ButtonRemoveAllClick();
    // The selected entry's image; empty when nothing is selected.
    std::filesystem::path SelectedSourcePath() const;
    // Starts a run, or stops the one in progress (its images in progress still finish).
    void ButtonStartClick();
    void ButtonResultFolderClick();
    // Images at once in a run; 0: as many as the machine has cores.
    int RunJobs = 0;
    QString StringFailed = "Failed: ";
    QString StringRunSummary = "Done: saved %1, failed %2";
    QString StringFailedFiles = "These images could not be saved:";
    QString StringReplaceSources = "The run would replace %1 of its own source images, %2 among them. Replace them?";
    QString StringNoResultFolder = "Choose a folder for the results first.";
    QString StringResultFolderNotMade = "The result folder %1 could not be made: %2";

  private:
    void CreateSourcesPanel();
    void ReplaceSources(const std::vector<std::filesystem::path>& files);
    void EnableListButtons(bool enabled);
    batch::RunSettings CurrentRunSettings() const;
    std::optional<batch::ImageJob> RunJob(std::size_t index);
    void RunImageFinished(const batch::ImageOutcome& outcome);
    void RunFinished(const batch::RunTotals& totals);
    // True when the close waits for the run to end first.
    bool CloseDuringRun();
    std::unique_ptr<BatchController> batch_;
    std::shared_ptr<const marks::MarksList> runMarks_;  // the watermarks the run's images took last
    std::int32_t runFinished_ = 0;
    QStringList runFailures_;
    bool listButtonsEnabled_ = false;
    bool closeAfterRun_ = false;
    // --- end of the source image list and the run ---

  public:
    // --- The main preview (MainWindowMainPreview.cpp) ---
    // Loading and rendering run in the background; this is the worker (made on first use).
    MainPreviewWorker& MainPreview();

  private:
    struct FullSizeStack;
    void ShowMainPreview();
    LayerStack FullSizeLayers() const;
    MainPreviewWorker* mainPreview_ = nullptr;
    std::filesystem::path shownPath_;  // the photo the main preview shows
    mutable std::shared_ptr<const FullSizeStack> fullSize_;  // the last full-size stack made
    // --- end of the main preview ---

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void CreateMenu();
    void CreateControls();
    void CreatePreview();  // MainWindowPreview.cpp
    void BindLanguage();
    void ConnectHandlers();
    std::int32_t EditNumber(const QLineEdit& edit) const;
    // Watermark list panel.
    void CreateMarksPanel();
    void EnableMarkButtons(bool enabled);
    void OpenEditor(const QString& mode, std::size_t editIndex);
    bool eventFilter(QObject* watched, QEvent* event) override;

    ProgramPaths paths_;
    widgets::Dialogs& dialogs_;
    i18n::Language language_;
    bool shown_ = false;
    bool closed_ = false;
};

}  // namespace velmora::app
