// The watermark list panel of the main window, the project buttons and the opening of the editor.
// The list box, MarksList and the preview's watermark layers stay in step: entry i of each is
// watermark i, and every change ends with RefreshPreview, which renders the layers afresh.
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <ctime>
#include <optional>
#include <system_error>

#include "app/MainWindow.h"
#include "editor/EditorDialog.h"
#include "base/Error.h"
#include "marks/Project.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorHook.h"

namespace velmora::app {

using widgets::Guarded;

namespace {

const QString kProjectFilter = QStringLiteral("Project Files (*.vlp)");

// The selected entry of the list, if one is selected.
std::optional<std::size_t> SelectedMark(const QListWidget& list) {
    const int row = list.currentRow();
    if (row < 0 || !list.item(row)->isSelected()) return std::nullopt;
    return std::size_t(row);
}

std::filesystem::path ToPath(const QString& file) {
    return std::filesystem::path(file.toStdString());
}

// A folder of the user's own (projects, pictures): beside the program when it is not installed;
// for an installed program in the user's data folder, made on first use and given the shipped
// samples; the shipped folder itself when that cannot be made.
std::filesystem::path UserFolder(const ProgramPaths& paths, const char* name) {
    const std::filesystem::path shipped = paths.dataFolder / name;
    if (!paths.installed) return shipped;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty()) return shipped;
    const std::filesystem::path own = ToPath(data) / name;
    std::error_code error;
    if (std::filesystem::is_directory(own, error)) return own;
    if (!std::filesystem::create_directories(own, error)) return shipped;
    std::filesystem::copy(shipped, own, std::filesystem::copy_options::skip_existing, error);
    return own;
}

}  // namespace

void MainWindow::CreateMarksPanel() {
    FormAddMark = new editor::EditorDialog(dialogs_, this);
    connect(ButtonAddMark, &QPushButton::clicked, this, Guarded(this, [this] { ButtonAddMarkClick(); }));
    connect(ButtonEditMark, &QPushButton::clicked, this, Guarded(this, [this] { ButtonEditMarkClick(); }));
    connect(ListBoxMarks, &QListWidget::itemDoubleClicked, this,
            Guarded(this, [this] { ListBoxMarksDblClick(); }));
    connect(ButtonRemoveMark, &QPushButton::clicked, this,
            Guarded(this, [this] { ButtonRemoveMarkClick(); }));
    connect(ButtonRemoveAllMarks, &QPushButton::clicked, this,
            Guarded(this, [this] { ButtonRemoveAllMarksClick(); }));
    connect(ButtonUp, &QPushButton::clicked, this, Guarded(this, [this] { ButtonUpClick(); }));
    connect(ButtonDown, &QPushButton::clicked, this, Guarded(this, [this] { ButtonDownClick(); }));
    connect(ButtonLoadProject, &QPushButton::clicked, this,
            Guarded(this, [this] { ButtonLoadProjectClick(); }));
    connect(ButtonSaveProject, &QPushButton::clicked, this,
            Guarded(this, [this] { ButtonSaveProjectClick(); }));
    ListBoxMarks->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListBoxMarks && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete) {
            widgets::ErrorHook::Run(this, [&] { ListBoxMarksKeyDown(key); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::EnableMarkButtons(bool enabled) {
    for (QPushButton* button :
         {ButtonUp, ButtonEditMark, ButtonDown, ButtonRemoveMark, ButtonRemoveAllMarks, ButtonSaveProject})
        button->setEnabled(enabled);
}

std::filesystem::path MainWindow::ProjectsFolder() const {
    return UserFolder(paths_, "projects");
}

std::filesystem::path MainWindow::LibraryFolder() const {
    return UserFolder(paths_, "library");
}

void MainWindow::OpenEditor(const QString& mode, std::size_t editIndex) {
    FormAddMark->State.Mode = mode.toStdString();
    marks::InsertInputs inputs;
    inputs.selectedName = SelectedName.toStdString();
    inputs.selectedSize = SelectedSize.toStdString();
    inputs.selectedDimensions = SelectedDimensions.toStdString();
    inputs.now = std::time(nullptr);
    FormAddMark->Prepare(MarksList, editIndex, PreviewLayers(), std::move(inputs), windowTitle());
    FormAddMark->SetLibraryFolder(QString::fromStdString(LibraryFolder().string()));
    // The preview is rebuilt from the records however the editor closes.
    struct Refresh {
        MainWindow& window;
        ~Refresh() {
            widgets::ErrorHook::Run(&window, [this] { window.RefreshPreview(); });
        }
    } refresh{*this};
    if (dialogs_.Exec(*FormAddMark) != QDialog::Accepted) return;
    const QString name =
        QString::fromStdString(mode == "Add" ? MarksList.back().Name : MarksList.at(editIndex).Name);
    if (mode == "Add") {
        ListBoxMarks->addItem(name);
    } else {
        ListBoxMarks->item(int(editIndex))->setText(name);
    }
    EnableMarkButtons(true);
}

void MainWindow::ButtonAddMarkClick() {
    ApplyLanguage(CurrentLanguage);
    OpenEditor("Add", MarksList.size());
}

void MainWindow::ButtonEditMarkClick() {
    ApplyLanguage(CurrentLanguage);
    if (const auto i = SelectedMark(*ListBoxMarks)) OpenEditor("Edit", *i);
}

void MainWindow::ListBoxMarksDblClick() {
    ButtonEditMarkClick();
}

void MainWindow::ButtonRemoveMarkClick() {
    const auto i = SelectedMark(*ListBoxMarks);
    if (!i) return;
    delete ListBoxMarks->takeItem(int(*i));
    MarksList.erase(MarksList.begin() + std::ptrdiff_t(*i));
    ListBoxMarks->setCurrentRow(-1);
    ListBoxMarks->clearSelection();
    if (MarksList.empty()) EnableMarkButtons(false);
    RefreshPreview();
}

void MainWindow::ListBoxMarksKeyDown(int key) {
    if (key == Qt::Key_Delete) ButtonRemoveMarkClick();
}

void MainWindow::ButtonRemoveAllMarksClick() {
    ListBoxMarks->clear();
    MarksList.clear();
    EnableMarkButtons(false);
    RefreshPreview();
}

void MainWindow::ButtonUpClick() {
    const auto i = SelectedMark(*ListBoxMarks);
    if (!i || *i == 0) return;
    std::swap(MarksList[*i], MarksList[*i - 1]);
    ListBoxMarks->insertItem(int(*i) - 1, ListBoxMarks->takeItem(int(*i)));
    ListBoxMarks->setCurrentRow(int(*i) - 1);
    RefreshPreview();
}

void MainWindow::ButtonDownClick() {
    const auto i = SelectedMark(*ListBoxMarks);
    if (!i || *i + 1 >= MarksList.size()) return;
    std::swap(MarksList[*i], MarksList[*i + 1]);
    ListBoxMarks->insertItem(int(*i) + 1, ListBoxMarks->takeItem(int(*i)));
    ListBoxMarks->setCurrentRow(int(*i) + 1);
    RefreshPreview();
}

void MainWindow::ButtonLoadProjectClick() {
    const auto file = dialogs_.OpenFile(this, ButtonLoadProject->text(),
                                        QString::fromStdString(ProjectsFolder().string()), kProjectFilter);
    if (!file) return;
    // Read first: a file that cannot be read leaves the list as it was.
    marks::MarksList loaded = marks::LoadProject(ToPath(*file));
    marks::ResolvePicturePaths(loaded, ToPath(*file));
    MarksList = std::move(loaded);
    ListBoxMarks->clear();
    for (const marks::Marks& mark : MarksList) ListBoxMarks->addItem(QString::fromStdString(mark.Name));
    EnableMarkButtons(!MarksList.empty());
    if (!MarksList.empty() && ListViewImages->topLevelItemCount() > 0) {
        ListViewImages->setFocus();
        QTreeWidgetItem* first = ListViewImages->topLevelItem(0);
        ListViewImages->setCurrentItem(first);
        first->setSelected(true);
    }
    RefreshPreview();
}

void MainWindow::ButtonSaveProjectClick() {
    const std::filesystem::path proposed = ProjectsFolder() / ToPath(SaveDialogFileName);
    const auto file = dialogs_.SaveFile(this, ButtonSaveProject->text(),
                                        QString::fromStdString(proposed.string()), SaveDialogFilter);
    if (!file) return;
    std::vector<std::string> names;
    try {
        // Replaced atomically: a failed save keeps the old file whole.
        names = marks::SaveProject(MarksList, ToPath(*file));
    } catch (const std::exception& error) {
        throw Error(StringProjectNotSaved.toStdString() + error.what());
    }
    SaveDialogFileName = *file;  // proposed next time, until a language gives its own name
    // The list shows the names as saved (made unique, trimmed).
    for (std::size_t i = 0; i < names.size() && i < MarksList.size(); ++i) {
        MarksList[i].Name = names[i];
        ListBoxMarks->item(int(i))->setText(QString::fromStdString(names[i]));
    }
}

}  // namespace velmora::app
