// Stand-ins for the main preview until it lands: no source image yet, and the count line.
#include <QLabel>

#include "app/MainWindow.h"

namespace velmora::app {

void MainWindow::RefreshPreview() {
    PanelCount->setText(StringTotal + QString::number(MarksList.size()));
}

LayerStack MainWindow::PreviewLayers() const {
    return LayerStack{};
}

}  // namespace velmora::app
