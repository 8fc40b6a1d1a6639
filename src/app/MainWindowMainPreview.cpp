// The main preview: the selected photo with every watermark over it, shrunk to fit its small
// view, with the size and count lines under it. Loading and rendering happen on the preview's
// worker; the newest request wins and the view changes only when its result is ready.
//
// The editor and the result preview show the photo at full size: their stack is decoded whole
// on demand (on the interface thread, the one wait left), takes the preview's watermark layers
// when they were rendered for that photo and those records, and is kept for the next opening.
#include <QLabel>
#include <QTreeWidget>

#include "app/MainPreviewWorker.h"
#include "app/MainWindow.h"
#include "batch/RecordsRenderer.h"
#include "codecs/Codecs.h"
#include "base/Error.h"
#include "widgets/Access.h"
#include "widgets/ErrorHook.h"
#include "widgets/LayerView.h"

namespace velmora::app {

namespace {

// The selected entry of the source list, if one is.
const QTreeWidgetItem* SelectedEntry(const QTreeWidget& list) {
    const QList<QTreeWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

// Whether an entry of the list is the image `path` (entries keep their full paths).
bool ListHolds(const QTreeWidget& list, const std::filesystem::path& path) {
    const QString wanted = QString::fromStdString(path.string());
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        if (list.topLevelItem(i)->data(0, Qt::UserRole).toString() == wanted) return true;
    return false;
}

// The colour of a photo's place once its entry left the list.
Color Background(const QWidget& view) {
    const QColor window = view.palette().color(QPalette::Window);
    return MakeColor(std::uint8_t(window.red()), std::uint8_t(window.green()), std::uint8_t(window.blue()));
}

std::filesystem::file_time_type Stamp(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::last_write_time(path, ignored);
}

}  // namespace

struct MainWindow::FullSizeStack {
    std::filesystem::path path;
    std::filesystem::file_time_type stamp;
    marks::MarksList marks;
    LayerStack layers;
};

MainPreviewWorker& MainWindow::MainPreview() {
    if (!mainPreview_) {
        mainPreview_ = new MainPreviewWorker(this);
        connect(mainPreview_, &MainPreviewWorker::Finished, this,
                [this] { widgets::ErrorHook::Run(this, [this] { ShowMainPreview(); }); });
    }
    return *mainPreview_;
}

void MainWindow::RefreshPreview() {
    PanelCount->setText(StringTotal + QString::number(MarksList.size()));
    MainPreviewWorker::Request request;
    if (const QTreeWidgetItem* entry = SelectedEntry(*ListViewImages)) {
        SelectedName = entry->text(0);
        SelectedSize = entry->text(1);
        request.path = SelectedSourcePath();
    } else if (!shownPath_.empty() && !ListHolds(*ListViewImages, shownPath_)) {
        // The photo shown left the list: its place is blank under the watermarks.
        request.blank = Background(*ImagePreview);
    }
    request.marks = std::make_shared<const marks::MarksList>(MarksList);
    request.box = ImagePreview->maximumViewportSize();  // laid out or not yet
    request.pixelRatio = ImagePreview->viewport()->devicePixelRatioF();
    MainPreview().Ask(std::move(request));
}

void MainWindow::ShowMainPreview() {
    const std::shared_ptr<const MainPreviewWorker::Result> result = MainPreview().LatestResult();
    if (result->id != MainPreview().LastAsked()) return;  // a newer request is on its way
    // A photo that could not be loaded or rendered leaves the view and both lines as they were.
    if (!result->error.isEmpty()) throw Error(result->error.toStdString());
    if (!result->stack) return;
    ImagePreview->SetStack(result->stack, result->imageSize, result->display);
    shownPath_ = result->path;
    SelectedDimensions = QString::number(result->imageSize.width()) + " x " +
                         QString::number(result->imageSize.height());
    PanelImageSize->setText(StringDimensions + SelectedDimensions);
    // Screen readers tell what the view shows: the photo and its size; a blank has no name.
    const bool listed = ListHolds(*ListViewImages, result->path);
    widgets::DescribeImage(*ImagePreview,
                           listed ? QString::fromStdString(result->path.filename().string()) : QString(),
                           result->imageSize);
}

LayerStack MainWindow::FullSizeLayers() const {
    std::filesystem::path path = SelectedSourcePath();
    // Nothing selected: what the main preview shows, its photo or, when that entry was removed,
    // the photo's place blank at its size, so the editor keeps the size to place watermarks on.
    if (path.empty() && ListHolds(*ListViewImages, shownPath_)) path = shownPath_;
    if (path.empty()) {
        const auto shown = mainPreview_ ? mainPreview_->LatestResult() : nullptr;
        if (!shown || !shown->stack || shown->imageSize.isEmpty()) return {};
        Bitmap blank(shown->imageSize.width(), shown->imageSize.height());
        blank.Fill(Background(*ImagePreview));
        LayerStack layers{Layer{std::move(blank), 0, 0, 255}};
        batch::RecordsRenderer renderer(MarksList);
        for (std::size_t i = 0; i < renderer.Count(); ++i)
            layers.Add(renderer.Render(i, shown->imageSize.width(), shown->imageSize.height()));
        layers.SetCurrent(0);
        return layers;
    }
    const auto stamp = Stamp(path);
    if (fullSize_ && fullSize_->path == path && fullSize_->stamp == stamp && fullSize_->marks == MarksList) {
        return fullSize_->layers;
    }
    LayerStack layers{Layer{LoadBitmap(path), 0, 0, 255}};
    const int width = layers.Base().bitmap.Width(), height = layers.Base().bitmap.Height();
    // The main preview's watermark layers, when it rendered them for this photo and these records.
    const auto shown = mainPreview_ ? mainPreview_->LatestResult() : nullptr;
    if (shown && shown->stack && shown->path == path && shown->marks && *shown->marks == MarksList &&
        shown->imageSize == QSize(width, height)) {
        for (std::size_t i = 1; i < shown->stack->Count(); ++i) layers.Add((*shown->stack)[i]);
    } else {
        batch::RecordsRenderer renderer(MarksList);
        for (std::size_t i = 0; i < renderer.Count(); ++i) layers.Add(renderer.Render(i, width, height));
    }
    layers.SetCurrent(0);
    fullSize_ = std::make_shared<const FullSizeStack>(FullSizeStack{path, stamp, MarksList, layers});
    return layers;
}

LayerStack MainWindow::PreviewLayers() const {
    return FullSizeLayers();
}

LayerStack MainWindow::MainPreviewLayers() const {
    return FullSizeLayers();
}

}  // namespace velmora::app
