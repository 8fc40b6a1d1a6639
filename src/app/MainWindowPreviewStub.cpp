// Stand-ins until the main preview lands: the count line, and the layers the result preview's
// stand-in already makes for the selected photo.
#include <QLabel>

#include "app/MainWindow.h"

namespace velmora::app {

void MainWindow::RefreshPreview() {
    PanelCount->setText(StringTotal + QString::number(MarksList.size()));
}

LayerStack MainWindow::PreviewLayers() const {
    return MainPreviewLayers();
}

}  // namespace velmora::app
