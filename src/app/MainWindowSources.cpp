// The source image list of the main window (fills, removals, drops) and the run it feeds: Start and
// Stop, the progress bar, the status bar and the run's set-up controls. Every list entry keeps the
// image's full path, so files of several folders can be listed together; the caption is the name.
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>
#include <system_error>
#include <thread>

#include "app/BatchController.h"
#include "app/MainWindow.h"
#include "batch/SourceList.h"
#include "base/Error.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorHook.h"
#include "widgets/ImageFilter.h"

namespace velmora::app {

using widgets::Guarded;
namespace fs = std::filesystem;

namespace {

constexpr int kPathRole = Qt::UserRole;

fs::path ToPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString ToText(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// Folders as the list keeps them: ending with the separator.
QString AsFolder(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith('/')) folder += '/';
    return folder;
}

// The size column: whole kilobytes, the rest dropped; a file that cannot be read shows 0.
QString SizeText(const fs::path& file) {
    std::error_code error;
    const std::uintmax_t bytes = fs::file_size(file, error);
    return QString::number(error ? 0 : bytes / 1024) + " Kb";
}

// An entry of the list: sorted as the core sorts file names, so the run takes the order shown.
class SourceItem final : public QTreeWidgetItem {
  public:
    explicit SourceItem(const fs::path& file)
        : QTreeWidgetItem(QStringList{ToText(file.filename()), SizeText(file)}) {
        setData(0, kPathRole, ToText(file));
        setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    bool operator<(const QTreeWidgetItem& other) const override {
        return batch::CompareFileNames(text(0).toStdString(), other.text(0).toStdString()) < 0;
    }
};

fs::path ItemPath(const QTreeWidgetItem& item, const QString& sourceFolder) {
    const QString path = item.data(0, kPathRole).toString();
    // An entry put in without its path lies in the source folder.
    return ToPath(path.isEmpty() ? QDir(sourceFolder).filePath(item.text(0)) : path);
}

// Local files and folders of a drop, in the order delivered.
QStringList DroppedPaths(const QMimeData& data) {
    QStringList paths;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

// The list's Delete key and its drop target.
class SourceListEvents final : public QObject {
  public:
    explicit SourceListEvents(MainWindow& window) : QObject(&window), window_(window) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress: {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (watched != window_.ListViewImages || key != Qt::Key_Delete) break;
                widgets::ErrorHook::Run(&window_, [&] { window_.ListViewImagesKeyDown(key); });
                return true;
            }
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                if (!drag->mimeData() || DroppedPaths(*drag->mimeData()).isEmpty()) break;
                drag->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                if (!drop->mimeData()) break;
                const QStringList paths = DroppedPaths(*drop->mimeData());
                drop->acceptProposedAction();
                widgets::ErrorHook::Run(&window_, [&] { window_.StDropFiles1DropFiles(paths); });
                return true;
            }
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    MainWindow& window_;
};

// What a run could not do, listed so it can be scrolled and copied.
class RunReport final : public QDialog {
  public:
    RunReport(const QString& title, const QString& heading, const QStringList& failures, QWidget* parent)
        : QDialog(parent) {
        setObjectName("RunReport");
        setWindowTitle(title);
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(heading, this);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        layout->addWidget(label);
        auto* list = new QPlainTextEdit(failures.join('\n'), this);
        list->setObjectName("Failures");
        list->setReadOnly(true);
        list->setLineWrapMode(QPlainTextEdit::NoWrap);
        list->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        layout->addWidget(list);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        layout->addWidget(buttons);
        // Enter closes it; the list takes the focus when clicked, to be copied.
        buttons->button(QDialogButtonBox::Ok)->setFocus();
        resize(560, 300);
    }
};

}  // namespace

void MainWindow::CreateSourcesPanel() {
    batch_ = std::make_unique<BatchController>();
    connect(batch_.get(), &BatchController::ImageFinished, this,
            [this](const batch::ImageOutcome& outcome) { RunImageFinished(outcome); });
    connect(batch_.get(), &BatchController::RunFinished, this,
            [this](const batch::RunTotals& totals) { RunFinished(totals); });

    // Always in name order: the header does not re-sort.
    ListViewImages->header()->setSectionsClickable(false);
    ListViewImages->header()->setSortIndicatorShown(false);
    ListViewImages->setAcceptDrops(true);
    ListViewImages->viewport()->setAcceptDrops(true);
    auto* events = new SourceListEvents(*this);
    ListViewImages->installEventFilter(events);
    ListViewImages->viewport()->installEventFilter(events);

    connect(ButtonAddFiles, &QPushButton::clicked, this, Guarded(this, [this] { ButtonAddFilesClick(); }));
    connect(ButtonAddFolder, &QPushButton::clicked, this, Guarded(this, [this] { ButtonAddFolderClick(); }));
    connect(ButtonRemoveImage, &QPushButton::clicked, this,
            Guarded(this, [this] { ButtonRemoveImageClick(); }));
    connect(ButtonRemoveAll, &QPushButton::clicked, this, Guarded(this, [this] { ButtonRemoveAllClick(); }));
    connect(ListViewImages, &QTreeWidget::itemSelectionChanged, this,
            Guarded(this, [this] { ListViewImagesSelectItem(); }));
    connect(ButtonStart, &QPushButton::clicked, this, Guarded(this, [this] { ButtonStartClick(); }));
    connect(ButtonResultFolder, &QPushButton::clicked, this,
            Guarded(this, [this] { ButtonResultFolderClick(); }));

    auto& l = language_;
    l.BindText("StringFailed", StringFailed);
    l.BindText("StringRunSummary", StringRunSummary);
    l.BindText("StringFailedFiles", StringFailedFiles);
    l.BindText("StringReplaceSources", StringReplaceSources);
    l.BindText("StringNoResultFolder", StringNoResultFolder);
    l.BindText("StringResultFolderNotMade", StringResultFolderNotMade);
}

// --- The list ---

fs::path MainWindow::SelectedSourcePath() const {
    const QList<QTreeWidgetItem*> selected = ListViewImages->selectedItems();
    if (selected.isEmpty()) return {};
    return ItemPath(*selected.front(), SourceFolder);
}

void MainWindow::ReplaceSources(const std::vector<fs::path>& files) {
    ListViewImages->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(files.size()));
    for (const fs::path& file : files) items << new SourceItem(file);
    ListViewImages->addTopLevelItems(items);
    ListViewImages->sortItems(0, Qt::AscendingOrder);
}

void MainWindow::EnableListButtons(bool enabled) {
    listButtonsEnabled_ = enabled;
    for (QPushButton* button :
         {ButtonRemoveImage, ButtonRemoveAll, ButtonPreview, ButtonAddMark, ButtonLoadProject})
        button->setEnabled(enabled);
    // A run in progress can always be stopped.
    ButtonStart->setEnabled(enabled || Running);
}

void MainWindow::ButtonAddFilesClick() {
    const QStringList files = dialogs_.OpenFiles(this, ButtonAddFiles->text().remove('&'), SourceFolder,
                                                 widgets::ReadableImagesFilter());
    if (files.isEmpty()) return;
    SourceFolder = AsFolder(QFileInfo(files.front()).absolutePath());
    std::vector<fs::path> paths;
    for (const QString& file : files) paths.push_back(ToPath(file));
    ReplaceSources(paths);
    CompleteAdd();
}

void MainWindow::ButtonAddFolderClick() {
    const QString start =
        !SourceFolder.isEmpty() && QDir(SourceFolder).exists() ? SourceFolder : QDir::currentPath();
    const auto folder = dialogs_.ChooseFolder(this, StringSelectDir, start);
    if (!folder) return;
    LoadFolder(*folder);
}

void MainWindow::LoadFolder(const QString& folder) {
    if (folder.isEmpty()) return;
    // Read first: a folder that cannot be read leaves the list as it was.
    const std::vector<fs::path> files = batch::ScanFolder(ToPath(folder));
    SourceFolder = AsFolder(folder);
    ReplaceSources(files);
    CompleteAdd();
}

void MainWindow::StDropFiles1DropFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    // Each entry keeps its own folder, so files and folders from anywhere can be dropped together.
    std::vector<fs::path> files;
    std::set<fs::path> listed;
    auto add = [&](const fs::path& file) {
        if (listed.insert(file).second) files.push_back(file);
    };
    bool any = false;
    for (const QString& dropped : paths) {
        const QFileInfo info(dropped);
        if (info.isDir()) {
            for (const fs::path& file : batch::ScanFolder(ToPath(dropped))) add(file);
            any = true;
        } else if (const QString suffix = info.suffix();
                   !suffix.isEmpty() && batch::IsAcceptedExtension(("." + suffix).toStdString())) {
            add(ToPath(dropped));
            any = true;
        }
    }
    if (!any) return;  // nothing an image list takes: the list stays as it was
    const QFileInfo first(paths.front());
    SourceFolder = AsFolder(first.isDir() ? first.absoluteFilePath() : first.absolutePath());
    ReplaceSources(files);
    CompleteAdd();
}

void MainWindow::CompleteAdd() {
    if (ListViewImages->topLevelItemCount() == 0) {
        dialogs_.Message(this, QMessageBox::Information, windowTitle(), StringNotFound);
        return;
    }
    ListViewImages->setFocus();
    ListViewImages->setCurrentItem(ListViewImages->topLevelItem(0));  // selects it: the preview follows
    EditResultFolder->setText(SourceFolder + "out/");
    EnableListButtons(true);
}

void MainWindow::ListViewImagesSelectItem() {
    if (!ListViewImages->selectedItems().isEmpty()) RefreshPreview();
}

void MainWindow::ListViewImagesKeyDown(int key) {
    if (key == Qt::Key_Delete) ButtonRemoveImageClick();
}

void MainWindow::ButtonRemoveImageClick() {
    const QList<QTreeWidgetItem*> selected = ListViewImages->selectedItems();
    if (!selected.isEmpty()) {
        {
            // No other entry becomes selected.
            const QSignalBlocker quiet(ListViewImages);
            delete selected.front();
            ListViewImages->clearSelection();
        }
        RefreshPreview();
    }
    if (ListViewImages->topLevelItemCount() == 0) {
        EditResultFolder->clear();
        EnableListButtons(false);
    }
}

void MainWindow::ButtonRemoveAllClick() {
    {
        const QSignalBlocker quiet(ListViewImages);
        ListViewImages->clear();
    }
    RefreshPreview();
    EditResultFolder->clear();
    EnableListButtons(false);
}

// --- The run ---

void MainWindow::ButtonResultFolderClick() {
    const QString current = EditResultFolder->text();
    const QString start = !current.isEmpty() && QDir(current).exists() ? current : QDir::currentPath();
    const auto folder = dialogs_.ChooseFolder(this, StringSelectDir, start);
    if (folder) EditResultFolder->setText(AsFolder(*folder));
}

batch::RunSettings MainWindow::CurrentRunSettings() const {
    batch::RunSettings settings;
    settings.sizeMode = RadioImageWidth->isChecked()    ? batch::SizeMode::Width
                        : RadioImageHeight->isChecked() ? batch::SizeMode::Height
                                                        : batch::SizeMode::Percent;
    settings.percent = ResizePercent;
    settings.width = ResizeWidth;
    settings.height = ResizeHeight;
    // Item 0 is relabelled by the language; the others are the extensions themselves.
    const int format = ComboBoxSaveType->currentIndex();
    settings.format = format <= 0 ? "source" : ComboBoxSaveType->itemText(format).toStdString();
    settings.jpegQuality = JpegQuality;
    return settings;
}

std::optional<batch::ImageJob> MainWindow::RunJob(std::size_t index) {
    // Entry i by position, as the list stands now; a list that shrank ends the run there.
    if (index >= std::size_t(ListViewImages->topLevelItemCount())) return std::nullopt;
    batch::ImageJob job;
    job.source = ItemPath(*ListViewImages->topLevelItem(int(index)), SourceFolder);
    const QString folder = EditResultFolder->text();
    if (folder.isEmpty()) throw Error("{1}: {2}", {job.source.string(), StringNoResultFolder.toStdString()});
    job.resultFolder = ToPath(folder);
    job.settings = CurrentRunSettings();
    // The workers keep their renderers while the watermarks stay the same.
    if (!runMarks_ || *runMarks_ != MarksList)
        runMarks_ = std::make_shared<const marks::MarksList>(MarksList);
    job.marks = runMarks_;
    return job;
}

void MainWindow::ButtonStartClick() {
    if (Running) {
        batch_->Stop();  // the images in progress finish; the caption returns when they have
        return;
    }
    const QString folderText = EditResultFolder->text();
    if (folderText.isEmpty()) throw Error(StringNoResultFolder.toStdString());
    const fs::path folder = ToPath(folderText);
    const batch::RunSettings settings = CurrentRunSettings();
    const int count = ListViewImages->topLevelItemCount();
    std::vector<fs::path> sources;
    sources.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        sources.push_back(ItemPath(*ListViewImages->topLevelItem(i), SourceFolder));

    // A result that would replace one of the run's own images is asked about once, before anything
    // is written.
    const auto refused = batch::PlanResults(
        sources.size(), [&](std::size_t i) { return sources[i]; },
        [&](std::size_t i) { return batch::OutputPath(folder, sources[i], settings.format); }, false);
    std::size_t replaced = 0;
    QString example;
    for (const auto& [index, reason] : refused) {
        if (reason.pattern != batch::kReplacesSource) continue;
        if (replaced++ == 0) example = ToText(sources[index]);
    }
    batch::RunOptions options;
    if (replaced > 0) {
        if (dialogs_.Message(this, QMessageBox::Question, windowTitle(),
                             StringReplaceSources.arg(replaced).arg(example),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        options.overwriteSources = true;
    }

    // The result folder is made when missing, one level.
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        fs::create_directory(folder, error);
        if (!fs::is_directory(folder))
            throw Error(StringResultFolderNotMade
                            .arg(folderText, QString::fromStdString(error ? error.message() : "not a folder"))
                            .toStdString());
    }

    RunCount = count;
    Running = true;
    runFinished_ = 0;
    runFailures_.clear();
    ButtonStart->setText(StringStop);
    ButtonStart->setEnabled(true);
    ProgressBar1->setValue(0);
    options.jobs = RunJobs > 0 ? RunJobs : int(std::max(1u, std::thread::hardware_concurrency()));
    batch_->Start(std::size_t(count), options, sources, [this](std::size_t i) { return RunJob(i); });
}

void MainWindow::RunImageFinished(const batch::ImageOutcome& outcome) {
    ++runFinished_;
    if (RunCount > 0)
        ProgressBar1->setValue(int(std::int64_t(ProgressBar1->maximum()) * runFinished_ / RunCount));
    if (outcome.Saved()) {
        StatusBar1->showMessage(StringSaved + ToText(outcome.output));
    } else {
        const QString reason = QString::fromStdString(outcome.error.Text());
        runFailures_ << reason;
        StatusBar1->showMessage(StringFailed + reason);
    }
}

void MainWindow::RunFinished(const batch::RunTotals& totals) {
    Running = false;
    ButtonStart->setText(StringStart);
    ButtonStart->setEnabled(listButtonsEnabled_);
    ProgressBar1->setValue(0);
    StatusBar1->showMessage(StringRunSummary.arg(totals.saved).arg(totals.failed));
    runMarks_.reset();
    if (closeAfterRun_) {
        close();
        return;
    }
    if (!runFailures_.isEmpty()) {
        RunReport report(StringError, StringFailedFiles, runFailures_, this);
        dialogs_.Exec(report);
    }
}

bool MainWindow::CloseDuringRun() {
    if (!Running) return false;
    // The images in progress are finished first; the window closes when they are.
    closeAfterRun_ = true;
    batch_->Stop();
    return true;
}

}  // namespace velmora::app
