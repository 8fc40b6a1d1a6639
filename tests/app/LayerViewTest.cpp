// The layered view: what it draws (layers cut to the photo, opacity as the merge counts it), how it
// fits and zooms, and its double click and rectangle selection.
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "AppTests.h"
#include "widgets/LayerView.h"

using velmora::Bitmap;
using velmora::Layer;
using velmora::LayerStack;
using velmora::widgets::LayerView;

namespace {

std::shared_ptr<const LayerStack> Stack(int width, int height, std::vector<Layer> above = {}) {
    auto stack =
        std::make_shared<LayerStack>(Layer{Bitmap(width, height, velmora::Color(0x0000FF)), 0, 0, 255});
    for (Layer& layer : above) stack->Add(std::move(layer));
    return stack;
}

QColor Shown(LayerView& view, QPointF imagePoint) {
    const QImage shot = view.viewport()->grab().toImage();
    const QPointF at = view.ImageToViewport(imagePoint);
    return shot.pixelColor(int(at.x()), int(at.y()));
}

}  // namespace

class LayerViewTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        view_ = std::make_unique<LayerView>();
        view_->resize(233, 201);
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get(), 5000));
    }
    void cleanup() { view_.reset(); }

    void drawsLayersCutToThePhotoWithTheirOpacity() {
        // A red photo, and a green layer reaching past its right edge at half opacity.
        Layer green{Bitmap(40, 20, velmora::Color(0x00FF00)), 80, 10, 128};
        view_->SetStack(Stack(100, 50, {std::move(green)}));
        QCOMPARE(view_->Zoom(), 100.0);
        const QColor inside = Shown(*view_, {90.5, 20.5});
        QCOMPARE(inside.red(), 127);
        QCOMPARE(inside.green(), 128);
        QCOMPARE(inside.blue(), 0);
        QCOMPARE(Shown(*view_, {10.5, 5.5}), QColor(255, 0, 0));
        // Past the photo the view's background shows, not the layer.
        QCOMPARE(Shown(*view_, {110.5, 20.5}), view_->palette().color(QPalette::Window));
    }

    void alphaCountsAsItsMinimumWithTheOpacity() {
        Bitmap bitmap(10, 10, velmora::Color(0x00FF00));
        bitmap.SetAlpha(200);
        view_->SetStack(Stack(20, 20, {Layer{bitmap, 0, 0, 100}, Layer{Bitmap(5, 5), 15, 15, 0}}));
        const QColor shown = Shown(*view_, {5.5, 5.5});
        QCOMPARE(shown.green(), 100);                              // min(200, 100), not 200 × 100 / 255
        QCOMPARE(Shown(*view_, {17.5, 17.5}), QColor(255, 0, 0));  // opacity 0 shows nothing
    }

    void fitsShrinksAndZooms() {
        view_->SetStack(Stack(466, 100));
        QCOMPARE(view_->Zoom(), 50.0);  // shrunk to the view's width
        view_->SetStack(Stack(50, 40));
        QCOMPARE(view_->Zoom(), 100.0);  // a small photo at its own size
        view_->SetFitMode(LayerView::FitMode::Fit);
        QCOMPARE(view_->Zoom(), 466.0);  // 233 / 50: the width limits
        QVERIFY(view_->SetZoom(20));
        QCOMPARE(view_->Fit(), LayerView::FitMode::None);
        QVERIFY(!view_->SetZoom(0));
        QVERIFY(!view_->SetZoom(-20));
        QCOMPARE(view_->Zoom(), 20.0);
    }

    void aReducedPhotoStandsForTheFullSize() {
        // A 4000 × 3000 photo decoded at one eighth, with a layer in full-size pixels.
        Layer green{Bitmap(400, 300, velmora::Color(0x00FF00)), 3600, 2700, 255};
        view_->SetStack(Stack(500, 375, {std::move(green)}), QSize(4000, 3000));
        QCOMPARE(view_->ImageSize(), QSize(4000, 3000));
        QCOMPARE(Shown(*view_, {3800, 2850}), QColor(0, 255, 0));
        QCOMPARE(Shown(*view_, {1000, 1000}), QColor(255, 0, 0));
    }

    void scrollsWhenLargerThanTheView() {
        view_->SetStack(Stack(1000, 800));
        view_->SetZoom(100);
        QVERIFY(view_->horizontalScrollBar()->maximum() > 0);
        view_->horizontalScrollBar()->setValue(100);
        QCOMPARE(view_->ViewportToImage(QPoint(0, 0)).x(), 100.0);
    }

    void doubleClickAndSelection() {
        view_->SetStack(Stack(100, 50));
        QSignalSpy clicks(view_.get(), &LayerView::DoubleClicked);
        QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, view_->ImageToViewport({10, 10}).toPoint());
        QCOMPARE(clicks.count(), 1);

        view_->SetSelecting(true);
        QSignalSpy changes(view_.get(), &LayerView::SelectionChanged);
        const QPoint from = view_->ImageToViewport({10, 10}).toPoint();
        const QPoint to = view_->ImageToViewport({130, 30}).toPoint();  // dragged past the edge
        QTest::mousePress(view_->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view_->viewport(), to);
        QTest::mouseRelease(view_->viewport(), Qt::LeftButton, {}, to);
        QCOMPARE(view_->Selection(), QRect(10, 10, 90, 20));
        QVERIFY(changes.count() >= 1);
        view_->ClearSelection();
        QVERIFY(view_->Selection().isNull());
    }

  private:
    std::unique_ptr<LayerView> view_;
};

VELMORA_REGISTER_APP_TEST(LayerViewTest)
#include "LayerViewTest.moc"
