// The main window's side of the result preview: opening it from the Preview button or a double
// click on the main preview, and the source list it steps through with Back and Next.
#include <QEvent>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include "app/MainWindow.h"
#include "preview/PreviewWindow.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorHook.h"
#include "widgets/LayerView.h"

namespace velmora::app {

namespace {

class PreviewHostOfMain final : public QObject, public preview::PreviewHost {
  public:
    explicit PreviewHostOfMain(MainWindow& window) : QObject(&window), window_(window) {}

    bool StepSource(int delta) override {
        QTreeWidget& list = *window_.ListViewImages;
        const QList<QTreeWidgetItem*> selected = list.selectedItems();
        if (selected.isEmpty()) return false;
        const int rows = list.topLevelItemCount();
        const int i = list.indexOfTopLevelItem(selected.front());
        const int j = ((i + delta) % rows + rows) % rows;  // a ring, in the order shown
        list.setFocus();
        // Selecting the row rebuilds the main preview for it.
        list.setCurrentItem(list.topLevelItem(j));
        window_.FormPreview->ShowLayers(window_.MainPreviewLayers());
        return true;
    }
    QString CurrentFileName() const override {
        const QTreeWidgetItem* item = window_.ListViewImages->currentItem();
        return item ? item->text(0) : QString();
    }
    QString CurrentFolder() const override { return window_.SourceFolder; }
    int JpegQuality() const override { return window_.JpegQuality; }
    void ApplyLanguage() override { window_.ApplyLanguage(window_.CurrentLanguage); }

  private:
    MainWindow& window_;
};

// A double click on the main preview, whatever widget shows it.
class DoubleClickFilter final : public QObject {
  public:
    DoubleClickFilter(MainWindow& window) : QObject(&window), window_(window) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            widgets::ErrorHook::Run(&window_, [this] { window_.ImagePreviewDblClick(); });
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    MainWindow& window_;
};

}  // namespace

void MainWindow::CreatePreview() {
    FormPreview = new preview::PreviewWindow(*new PreviewHostOfMain(*this), dialogs_, this);
    auto* doubleClick = new DoubleClickFilter(*this);
    ImagePreview->installEventFilter(doubleClick);
    // The view takes its clicks on its viewport.
    ImagePreview->viewport()->installEventFilter(doubleClick);
}

void MainWindow::ButtonPreviewClick() {
    ApplyLanguage(CurrentLanguage);
    OpenPreview(MainPreviewLayers());
}

void MainWindow::ImagePreviewDblClick() {
    if (ButtonPreview->isEnabled()) ButtonPreviewClick();
}

void MainWindow::OpenPreview(LayerStack layers) {
    // Fitted to the size it opens at, so the first frame is drawn once.
    if (QScreen* desktop = screen()) FormPreview->setGeometry(desktop->geometry());
    FormPreview->ShowLayers(std::move(layers));
    dialogs_.Exec(*FormPreview);
}

}  // namespace velmora::app
