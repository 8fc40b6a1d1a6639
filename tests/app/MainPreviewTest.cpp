// The main preview: the selected photo with its watermarks in the small view, made in the
// background; the size and count lines; a double click opens the result preview at full size.
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include "AppTests.h"
#include "ProgramFolder.h"
#include "app/MainPreviewWorker.h"
#include "app/MainWindow.h"
#include "codecs/Codecs.h"
#include "marks/Project.h"
#include "preview/PreviewImage.h"
#include "preview/PreviewWindow.h"
#include "widgets/LayerView.h"
#include "widgets/ScriptedDialogs.h"

using velmora::Bitmap;
using velmora::app::MainWindow;
using velmora::testing::ProgramFolder;
using velmora::widgets::ScriptedDialogs;

namespace {

Bitmap Photo(int w, int h) {
    Bitmap photo(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) photo.SetPixel(x, y, velmora::MakeColor(x % 200, y % 200, 90));
    return photo;
}

// A solid red box of text anchored at the upper left, 30 pixels above the photo's top edge.
const char* const kBoxProject = R"([Box]
Type=text
Font Name=Liberation Sans
Font Size=40
Font Color=clWhite
Font Opacity=255
Brush Style=0
Brush Color=clRed
Text String=WWWWWWWW
Position=LeftUp
Position Type=0
Offset X=0
Offset Y=-30
background=1
)";

struct Fixture {
    ProgramFolder folder;
    ScriptedDialogs dialogs;
    MainWindow window{(folder.Write("velmora.ini", "[Options]\nfirstStart=0\nLanguage=English\n"), folder.Paths()),
                      dialogs};

    // An entry as the list keeps it: the caption, the size text and the full path.
    void AddEntry(const std::string& name, const Bitmap& photo) {
        const auto path = folder.Root() / "photos" / name;
        std::filesystem::create_directories(path.parent_path());
        velmora::SaveImageFile(photo, path);
        auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(name), "7 Kb"});
        item->setData(0, Qt::UserRole, QString::fromStdString(path.string()));
        window.ListViewImages->addTopLevelItem(item);
    }
    void LoadProject(const std::filesystem::path& project) {
        window.MarksList = velmora::marks::LoadProject(project);
        velmora::marks::ResolvePicturePaths(window.MarksList, project);
    }
    void Select(int row) {
        window.ListViewImages->setCurrentItem(window.ListViewImages->topLevelItem(row));
        window.RefreshPreview();
    }
    bool Settled() {
        return QTest::qWaitFor([&] { return window.MainPreview().Idle(); }, 60000);
    }
    const velmora::LayerStack& Shown() const { return *window.ImagePreview->Stack(); }
};

}  // namespace

class MainPreviewTest : public QObject {
    Q_OBJECT
  private slots:
    // A 1024 x 768 JPEG with the sample project's watermarks: decoded small for the view, the
    // watermarks for the full size, and the lines below.
    void showsThePhotoItsSizeAndTheWatermarkCount() {
        Fixture f;
        f.LoadProject(std::filesystem::path(VELMORA_SOURCE_DIR) / "data/projects/Sample.vlp");
        f.AddEntry("photo.jpg", Photo(1024, 768));
        f.Select(0);
        QCOMPARE(f.window.PanelCount->text(), f.window.StringTotal + QString::number(f.window.MarksList.size()));
        QVERIFY(f.Settled());
        QCOMPARE(f.window.SelectedName, QString("photo.jpg"));
        QCOMPARE(f.window.SelectedSize, QString("7 Kb"));
        QCOMPARE(f.window.SelectedDimensions, QString("1024 x 768"));
        QCOMPARE(f.window.PanelImageSize->text(), f.window.StringDimensions + "1024 x 768");
        QCOMPARE(f.window.ImagePreview->ImageSize(), QSize(1024, 768));
        QCOMPARE(f.window.ImagePreview->accessibleDescription(), QString("photo.jpg, 1024 \u00d7 768"));
        // The photo comes as small as it is shown: 233 x 175 (fit 0.2275).
        QCOMPARE(f.Shown().Base().bitmap.Width(), 233);
        QCOMPARE(f.Shown().Base().bitmap.Height(), 175);
        QCOMPARE(f.Shown().Count(), f.window.MarksList.size() + 1);
        QVERIFY(!f.Shown()[1].bitmap.Empty());

        // A photo that cannot be read is told; the view and the lines stay.
        f.folder.Write("photos/broken.png", "not an image");
        auto* broken = new QTreeWidgetItem(QStringList{"broken.png", "1 Kb"});
        broken->setData(0, Qt::UserRole, QString::fromStdString((f.folder.Root() / "photos/broken.png").string()));
        f.window.ListViewImages->addTopLevelItem(broken);
        f.Select(0);
        QCOMPARE(f.window.SelectedName, QString("broken.png"));
        QVERIFY(f.Settled());
        QVERIFY(f.window.StatusBar1->currentMessage().contains("broken.png"));
        QCOMPARE(f.window.PanelImageSize->text(), f.window.StringDimensions + "1024 x 768");
        QCOMPARE(f.window.ImagePreview->ImageSize(), QSize(1024, 768));
    }

    // Of several selections made before the first is ready, only the last is ever shown.
    void theNewestSelectionWins() {
        Fixture f;
        f.LoadProject(std::filesystem::path(VELMORA_SOURCE_DIR) / "data/projects/Sample.vlp");
        f.AddEntry("a.png", Photo(900, 300));
        f.AddEntry("b.png", Photo(300, 200));
        f.AddEntry("c.png", Photo(500, 400));
        QList<QSize> shown;
        QObject::connect(&f.window.MainPreview(), &velmora::app::MainPreviewWorker::Finished, &f.window,
                         [&] { shown << f.window.ImagePreview->ImageSize(); });
        f.Select(0);
        f.Select(1);
        f.Select(2);
        QVERIFY(f.Settled());
        QCoreApplication::processEvents();
        for (const QSize& size : shown) QVERIFY(size.isEmpty() || size == QSize(500, 400));
        QCOMPARE(f.window.ImagePreview->ImageSize(), QSize(500, 400));
        QCOMPARE(f.window.SelectedDimensions, QString("500 x 400"));
        QCOMPARE(f.window.SelectedName, QString("c.png"));
    }

    // A watermark reaching past the photo's edge is cut at the edge, as a run merges it: nothing
    // of it shows beside the photo in the view.
    void watermarksAreCutToThePhoto() {
        Fixture f;
        f.folder.Write("Box.vlp", kBoxProject);
        f.LoadProject(f.folder.Root() / "Box.vlp");
        f.AddEntry("wide.png", Photo(466, 100));  // shown 233 x 50, 75 pixels below the view's top
        f.window.show();
        f.Select(0);
        QVERIFY(f.Settled());
        const velmora::Layer& box = f.Shown()[1];
        QCOMPARE(box.y, 0);  // cut: it was placed at y = -30
        QVERIFY(box.x >= 0 && box.x + box.bitmap.Width() <= 466 && box.bitmap.Height() < 100);
        const QImage view = f.window.ImagePreview->grab().toImage();
        const QColor background = f.window.ImagePreview->palette().color(QPalette::Window);
        QCOMPARE(view.pixelColor(20, 70), background);  // above the photo
        const QColor inside = view.pixelColor(20, 78);   // the photo's top rows, under the box
        QVERIFY2(inside.red() > 200 && inside.red() - inside.green() > 40, qPrintable(inside.name()));
    }

    // A double click on the view opens the result preview on the full-size photo with every
    // watermark; nothing opens while Preview is disabled.
    void doubleClickOpensTheResultPreviewAtFullSize() {
        Fixture f;
        f.LoadProject(std::filesystem::path(VELMORA_SOURCE_DIR) / "data/projects/Sample.vlp");
        f.AddEntry("photo.jpg", Photo(1024, 768));
        f.Select(0);
        QVERIFY(f.Settled());
        QTest::mouseDClick(f.window.ImagePreview->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
        QVERIFY(f.dialogs.AskedSoFar().empty());
        f.window.ButtonPreview->setEnabled(true);
        bool opened = false;
        f.dialogs.Answer(ScriptedDialogs::DialogAction([&](QDialog& shown) {
            auto& preview = dynamic_cast<velmora::preview::PreviewWindow&>(shown);
            QCOMPARE(preview.Image().Width(), 1024);
            QCOMPARE(preview.Image().Stack().Count(), f.window.MarksList.size() + 1);
            // The watermarks are those the main preview rendered, at full size.
            for (std::size_t i = 1; i < f.Shown().Count(); ++i) {
                QCOMPARE(preview.Image().Stack()[i].bitmap, f.Shown()[i].bitmap);
                QCOMPARE(preview.Image().Stack()[i].x, f.Shown()[i].x);
            }
            opened = true;
        }));
        QTest::mouseDClick(f.window.ImagePreview->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
        QVERIFY(opened);
        QCOMPARE(f.window.ImagePreview->viewport()->cursor().shape(), Qt::PointingHandCursor);
    }

    // Removing the selected entry selects no other: the result preview (and the editor) still get
    // the photo's size, blank under the watermarks, as the main preview shows it.
    void aRemovedEntryLeavesItsPlaceBlankAtItsSize() {
        Fixture f;
        f.LoadProject(std::filesystem::path(VELMORA_SOURCE_DIR) / "data/projects/Sample.vlp");
        f.AddEntry("photo.jpg", Photo(1024, 768));
        f.AddEntry("second.png", Photo(64, 64));
        f.Select(0);
        QVERIFY(f.Settled());
        f.window.ButtonRemoveImageClick();
        QVERIFY(f.Settled());
        QVERIFY(f.window.ListViewImages->selectedItems().isEmpty());
        bool opened = false;
        f.dialogs.Answer(ScriptedDialogs::DialogAction([&](QDialog& shown) {
            auto& preview = dynamic_cast<velmora::preview::PreviewWindow&>(shown);
            QCOMPARE(preview.Image().Width(), 1024);
            QCOMPARE(preview.Image().Height(), 768);
            QCOMPARE(preview.Image().Stack().Count(), f.window.MarksList.size() + 1);
            const QColor window = f.window.ImagePreview->palette().color(QPalette::Window);
            QCOMPARE(preview.Image().Stack().Base().bitmap.Pixel(500, 400),
                     velmora::MakeColor(window.red(), window.green(), window.blue()));
            opened = true;
        }));
        f.window.ButtonPreviewClick();
        QVERIFY(opened);
    }
};

VELMORA_REGISTER_APP_TEST(MainPreviewTest)

#include "MainPreviewTest.moc"
