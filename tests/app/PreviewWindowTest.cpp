// The result preview and the brightness dialog, driven through their handlers with scripted
// dialogs and a host standing in for the main window.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>

#include "AppTests.h"
#include "ProgramFolder.h"
#include "app/MainWindow.h"
#include "batch/RecordsRenderer.h"
#include "codecs/Codecs.h"
#include "i18n/Language.h"
#include "imaging/Adjust.h"
#include "imaging/Compose.h"
#include "imaging/Geometry.h"
#include "marks/Project.h"
#include "preview/BrightnessDialog.h"
#include "preview/PreviewWindow.h"
#include "preview/QtImage.h"
#include "widgets/LayerView.h"
#include "widgets/ScriptedDialogs.h"

using velmora::Bitmap;
using velmora::Layer;
using velmora::LayerStack;
using velmora::Rect;
using velmora::preview::BrightnessDialog;
using velmora::preview::PreviewHost;
using velmora::preview::PreviewWindow;
using velmora::widgets::LayerView;
using velmora::widgets::ScriptedDialogs;

namespace {

// A fixed gradient from which expected pixels can be computed, and which the seed shifts in red
// and green. For example, pixel (1, 2) with seed 0 is (7, 22, 9): 1*7, 2*11 and (1+2)*3, each
// taken modulo 256.
Bitmap Photo(int w, int h, int seed = 0) {
    Bitmap photo(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            photo.SetPixel(
                x, y, velmora::MakeColor((x * 7 + seed) % 256, (y * 11 + seed) % 256, (x + y) * 3 % 256));
    return photo;
}

// The photo under one half-transparent watermark that reaches past its lower right corner.
LayerStack Stack(Bitmap photo) {
    // The base layer sits at 0, 0 with full opacity. The 12 x 8 mark is placed 6 columns and 4
    // rows before the photo's lower right corner. For a 40 x 30 photo it starts at (34, 26) and
    // reaches to (46, 34), so part of it lies outside. It has layer opacity 180 over per-pixel
    // alpha 200.
    LayerStack stack{Layer{std::move(photo), 0, 0, 255}};
    Layer mark{Bitmap(12, 8, velmora::MakeColor(0, 0, 255)), stack.Base().bitmap.Width() - 6,
               stack.Base().bitmap.Height() - 4, 180};
    mark.bitmap.SetAlpha(200);
    stack.Add(std::move(mark));
    stack.SetCurrent(0);
    return stack;
}

// The main window's part: a source list of prepared layers, one row selected.
struct FakeHost final : PreviewHost {
    // One prepared stack per source row. A selected value of -1 stands for no selected row. The
    // window pointer must be set before StepSource is called, and Fixture sets it.
    std::vector<LayerStack> rows;
    int selected = 0;
    PreviewWindow* window = nullptr;
    QString folder;
    QString name = "photo.png";
    int quality = 95;
    int languageApplied = 0;

    // The sum is taken modulo n twice because C++ % keeps the sign of the left operand. With 3
    // rows, selected 0 and delta -1: -1 % 3 is -1, adding 3 gives 2, and 2 % 3 is 2, which is the
    // last row. When no row is selected, it returns false and leaves the window alone.
    bool StepSource(int delta) override {
        if (selected < 0) return false;
        const int n = int(rows.size());
        selected = ((selected + delta) % n + n) % n;
        window->ShowLayers(rows[std::size_t(selected)]);
        return true;
    }
    QString CurrentFileName() const override { return name; }
    QString CurrentFolder() const override { return folder; }
    int JpegQuality() const override { return quality; }
    void ApplyLanguage() override { ++languageApplied; }
};

// Members are built in declaration order, so dialogs and host exist before window takes references
// to them. The constructor body uses dir after all members are built.
struct Fixture {
    ScriptedDialogs dialogs;
    FakeHost host;
    PreviewWindow window{host, dialogs};
    QTemporaryDir dir;

    explicit Fixture(int rows = 3) {
        // The rows are 40, 41 and 42 pixels wide with seeds 0, 50 and 100, so each row gives a
        // different image.
        for (int i = 0; i < rows; ++i) host.rows.push_back(Stack(Photo(40 + i, 30, 50 * i)));
        host.window = &window;
        host.folder = dir.path();
        // The window is sized before the first ShowLayers, so the layers are first shown in an 800
        // x 600 window.
        window.resize(800, 600);
        window.ShowLayers(host.rows[0]);
    }
    // The photo layer alone, without the watermarks, as the window's image holds it.
    const Bitmap& PhotoShown() const { return window.Image().Photo().bitmap; }
    // What the view draws: its stack, merged as the core merges it.
    Bitmap Shown() const { return velmora::MergeStack(*window.View().Stack()).bitmap; }
    std::filesystem::path Path(const QString& name) const { return (dir.path() + "/" + name).toStdString(); }
    // Selections are given in image pixels. A rectangle that lies wholly outside the photo leaves
    // the selection empty, as cropAndCutWithoutASelectionDoNothing shows.
    void Select(Rect r) { window.View().SetSelection(QRect(r.x, r.y, r.width, r.height)); }
    // Saves and waits for the file to be written.
    void Save() {
        window.tbSaveClick();
        // QTRY_VERIFY_WITH_TIMEOUT handles events while it polls, so the save can finish before
        // the checks that follow. It fails after 30 s.
        QTRY_VERIFY_WITH_TIMEOUT(!window.Saving(), 30000);
    }
    // Opens the brightness dialog and acts in it.
    void Brightness(const std::function<void(BrightnessDialog&)>& act) {
        // The action is queued before the click, because the dialog is run inside
        // tbBrightnessClick and takes the next answer at that point.
        dialogs.Answer(
            ScriptedDialogs::DialogAction([act](QDialog& d) { act(dynamic_cast<BrightnessDialog&>(d)); }));
        window.tbBrightnessClick();
    }
};

Bitmap Composed(const LayerStack& stack) {
    return velmora::MergeStack(stack).bitmap;
}

}  // namespace

class PreviewWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void opensOnTheComposedImageFitted() {
        Fixture f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // The watermark is cut to the photo, as the core merges it.
        QCOMPARE(f.Shown(), Composed(f.host.rows[0]));
        QCOMPARE(f.Shown().Width(), 40);
        QCOMPARE(f.window.View().Fit(), LayerView::FitMode::ShrinkToFit);
        QCOMPARE(f.window.View().Zoom(), 100.0);  // smaller than the window: its own size
        QVERIFY(!f.window.Image().HasUndo());
        // The three buttons stay centred.
        f.window.resize(1000, 700);
        // (1000 - 75) / 2 is 462, so Close sits at 462 and Back and Next sit at 377 and 547, 85 to
        // each side.
        QCOMPARE(f.window.ButtonClose->x(), (1000 - 75) / 2);
        QCOMPARE(f.window.ButtonBack->x(), f.window.ButtonClose->x() - 85);
        QCOMPARE(f.window.ButtonNext->x(), f.window.ButtonClose->x() + 85);
        QCOMPARE(f.window.ToolBar1->height(), PreviewWindow::kToolBarHeight);
        QCOMPARE(f.window.PanelPreview->height(), PreviewWindow::kPanelHeight);
    }

    void aLargeImageIsFittedAndZoomsInSteps() {
        Fixture f;
        // A 4000 x 3000 photo is larger than the 800 x 600 window, so fitting chooses a zoom below
        // 100.
        f.window.ShowLayers(Stack(Photo(4000, 3000)));
        const double fit = f.window.View().Zoom();
        QVERIFY(fit < 100);
        // Zooming in drops the fit mode and adds 20 to whatever zoom was showing.
        f.window.tbZoomInClick();
        QCOMPARE(f.window.View().Fit(), LayerView::FitMode::None);
        QCOMPARE(f.window.View().Zoom(), fit + 20);
        f.window.View().SetZoom(20);
        // 20 - 20 would give 0, so the zoom stays at 20, and the next zoom in gives 40.
        f.window.tbZoomOutClick();  // 0 is refused
        QCOMPARE(f.window.View().Zoom(), 20.0);
        f.window.tbZoomInClick();
        QCOMPARE(f.window.View().Zoom(), 40.0);
        f.window.ShowLayers(Stack(Photo(4000, 3000)));  // fitted again
        QCOMPARE(f.window.View().Zoom(), fit);
    }

    void toolBarHoldsItsButtonsWithHintsFromTheLanguage() {
        Fixture f;
        velmora::testing::ProgramFolder folder;
        velmora::i18n::Language language;
        // The language is bound before Apply, so the window receives this change.
        f.window.BindLanguage(language);
        language.Apply(velmora::i18n::Language::Load(folder.Root(), "Russian"));
        QStringList names, hints;
        for (QAction* action : f.window.ToolBar1->actions()) {
            names << (action->isSeparator() ? "|" : action->objectName());
            if (!action->isSeparator()) hints << action->toolTip();
        }
        QCOMPARE(names.join(' '),
                 QString("tbSave tbPrint | tbUndo tbCut tbCopy tbPaste | tbArrow tbSelect tbCrop | "
                         "tbBrightness tbRotateHor tbRotateVer tbRotate90 | tbZoomIn tbZoomOut"));
        // The first and last hints belong to tbSave and tbZoomOut, the ends of the order checked
        // above. Separators are left out of the hints.
        QCOMPARE(hints.first(), QString::fromUtf8("Сохранить"));
        QCOMPARE(hints.last(), QString::fromUtf8("Уменьшить"));
        QCOMPARE(f.window.ButtonClose->text(), QString::fromUtf8("Закрыть"));
        QCOMPARE(f.window.windowTitle(), QString::fromUtf8("Просмотр результата"));
        QCOMPARE(f.window.FormBrightness->windowTitle(), QString::fromUtf8("Яркость и контраст"));
        for (QAction* action : f.window.ToolBar1->actions()) {
            if (auto* button = qobject_cast<QToolButton*>(f.window.ToolBar1->widgetForAction(action)))
                QCOMPARE(button->size(), QSize(28, 27));
        }
        // Arrow and Select work as a pair: Arrow starts checked, and checking one unchecks the
        // other and switches the view's selecting mode.
        QVERIFY(f.window.tbArrow->isChecked() && !f.window.tbSelect->isChecked());
        f.window.tbSelectClick();
        QVERIFY(!f.window.tbArrow->isChecked() && f.window.tbSelect->isChecked());
        QVERIFY(f.window.View().Selecting());
        f.window.tbArrowClick();
        QVERIFY(!f.window.View().Selecting());
    }

    void everyEditWorksOnThePhotoAndUndoesOnce_data() {
        QTest::addColumn<QString>("edit");
        for (const char* edit : {"mirror", "flip", "rotate", "crop", "cut", "paste", "brightness"})
            QTest::newRow(edit) << edit;
    }
    // Each edit's expected photo is built by the core function applied to the bare photo. The
    // checks then show that the watermark layer stays apart with its own x. Crop and cut use x 5,
    // y 6, width 10, height 7. Paste puts the 9 x 5 clipboard picture in place of the photo.
    void everyEditWorksOnThePhotoAndUndoesOnce() {
        QFETCH(QString, edit);
        Fixture f;
        const LayerStack before = f.window.Image().Stack();
        const Bitmap photo = before.Base().bitmap;
        Bitmap expected = photo;
        if (edit == "mirror") {
            f.window.tbRotateHorClick();
            velmora::FlipHorizontal(expected);
        } else if (edit == "flip") {
            f.window.tbRotateVerClick();
            velmora::FlipVertical(expected);
        } else if (edit == "rotate") {
            f.window.tbRotate90Click();
            expected = velmora::RotateQuarterTurns(photo, 1);
        } else if (edit == "crop") {
            f.Select({5, 6, 10, 7});
            f.window.tbCropClick();
            expected = velmora::Crop(photo, 5, 6, 10, 7);
        } else if (edit == "cut") {
            f.Select({5, 6, 10, 7});
            f.window.tbCutClick();
            velmora::FillRect(expected, 5, 6, 10, 7, PreviewWindow::kBackground);
        } else if (edit == "paste") {
            expected = Photo(9, 5, 99);
            QApplication::clipboard()->setImage(velmora::preview::ToQImage(expected));
            f.window.tbPasteClick();
        } else {
            f.Brightness([](BrightnessDialog& d) { d.TrackBarBrightness->setValue(40); });
            velmora::AdjustBrightnessContrastSaturation(expected, 40, 0, 0);
        }
        QCOMPARE(f.PhotoShown(), expected);
        // The watermark keeps its bitmap and place, and the view shows the new composition.
        QCOMPARE(f.window.Image().Stack().Count(), std::size_t(2));
        QCOMPARE(f.window.Image().Stack()[1].x, before[1].x);
        QCOMPARE(f.Shown(), Composed(f.window.Image().Stack()));
        f.window.tbUndoClick();
        QCOMPARE(f.PhotoShown(), photo);
        QCOMPARE(f.Shown(), Composed(before));
        // Mirror followed by undo brings back the original, and the second undo leaves it as it
        // is, so there is one level of undo and no redo.
        f.window.tbRotateHorClick();
        f.window.tbUndoClick();
        f.window.tbUndoClick();  // nothing left to undo
        QCOMPARE(f.PhotoShown(), photo);
    }

    void cropAndCutWithoutASelectionDoNothing() {
        Fixture f;
        f.window.tbRotateHorClick();
        const Bitmap mirrored = f.PhotoShown();
        f.window.tbCropClick();
        f.window.tbCutClick();
        // 100, 100 lies outside the 40 x 30 photo, so the selection stays empty and the crop below
        // does nothing.
        f.Select({100, 100, 5, 5});  // outside the photo: no selection
        QVERIFY(f.window.View().Selection().isEmpty());
        f.window.tbCropClick();
        QCOMPARE(f.PhotoShown(), mirrored);
        // The crop and cut that did nothing did not replace the undo copy, so undo still goes back
        // to the photo from before the mirror.
        f.window.tbUndoClick();  // still the mirror's undo copy
        QCOMPARE(f.PhotoShown(), f.host.rows[0].Base().bitmap);
    }

    void copyTakesTheComposedImageAndPasteAnyPicture() {
        Fixture f;
        const Bitmap composed = Composed(f.host.rows[0]);
        f.window.tbCopyClick();
        QCOMPARE(velmora::preview::FromQImage(QApplication::clipboard()->image()), composed);
        // On the 40 x 30 photo, x 30 to 39 and y 20 to 29 take in the mark's corner, which starts
        // at (34, 26). The copy is therefore cut from the merged image.
        f.Select({30, 20, 10, 10});  // over the watermark
        f.window.tbCopyClick();
        QCOMPARE(velmora::preview::FromQImage(QApplication::clipboard()->image()),
                 velmora::Crop(composed, 30, 20, 10, 10));
        QCOMPARE(f.PhotoShown(), f.host.rows[0].Base().bitmap);  // copying changes nothing
        QApplication::clipboard()->clear();
        // An empty clipboard leaves the photo alone and stores no undo copy.
        f.window.tbPasteClick();  // no picture: nothing
        QCOMPARE(f.PhotoShown(), f.host.rows[0].Base().bitmap);
        QVERIFY(!f.window.Image().HasUndo());
    }

    void backAndNextGoRoundTheListAndDropTheEdits() {
        Fixture f;
        f.window.tbRotateHorClick();
        // Back from row 0 of 3 wraps to row 2. Moving to another row drops the mirror and its undo
        // copy.
        f.window.ButtonBackClick();  // from the first row to the last
        QCOMPARE(f.host.selected, 2);
        QCOMPARE(f.Shown(), Composed(f.host.rows[2]));
        QVERIFY(!f.window.Image().HasUndo());
        f.window.tbUndoClick();
        QCOMPARE(f.PhotoShown(), f.host.rows[2].Base().bitmap);
        f.window.ButtonNextClick();  // from the last to the first
        QCOMPARE(f.host.selected, 0);
        QCOMPARE(f.Shown(), Composed(f.host.rows[0]));

        // With a single row, Next and Back wrap to the same row, and the row is shown again from
        // the host, which drops the rotation.
        Fixture one(1);
        one.window.tbRotate90Click();
        one.window.ButtonNextClick();
        QCOMPARE(one.Shown(), Composed(one.host.rows[0]));
        one.window.tbRotate90Click();
        one.window.ButtonBackClick();
        QCOMPARE(one.Shown(), Composed(one.host.rows[0]));
        // With no row selected, StepSource returns false and the rotated photo stays shown.
        one.host.selected = -1;  // no row selected: nothing happens
        one.window.tbRotate90Click();
        one.window.ButtonNextClick();
        QCOMPARE(one.PhotoShown(), velmora::RotateQuarterTurns(one.host.rows[0].Base().bitmap, 1));
    }

    void closeAndDoubleClickCloseTheWindow() {
        Fixture f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.window.ButtonCloseClick();
        QVERIFY(!f.window.isVisible());
        // Closing empties the image and removes the view's stack.
        QVERIFY(f.window.Image().Photo().bitmap.Empty());  // closing keeps nothing
        QVERIFY(!f.window.View().Stack());
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QTest::mouseDClick(f.window.View().viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!f.window.isVisible());
    }

    void selectModeMarksARectangleWithTheMouse() {
        Fixture f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        LayerView& view = f.window.View();
        // ImageToViewport turns image pixels into viewport points, so the drag runs from image (4,
        // 4) to (20, 15). The expected rectangle is 20 - 4 = 16 wide and 15 - 4 = 11 high.
        const auto at = [&view](double x, double y) { return view.ImageToViewport({x, y}).toPoint(); };
        const auto drag = [&] {
            QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(4, 4));
            QTest::mouseMove(view.viewport(), at(20, 15));
            QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(20, 15));
        };
        drag();
        QVERIFY(view.Selection().isEmpty());  // the arrow does nothing
        f.window.tbSelectClick();
        drag();
        QCOMPARE(view.Selection(), QRect(4, 4, 16, 11));
    }

    // Saving writes what the command line writes at 100 % for the same image and project.
    void savedFileEqualsTheCommandLinesResult_data() {
        QTest::addColumn<QString>("extension");
        for (const char* extension : {"png", "bmp", "tga", "tif", "jpg"})
            QTest::newRow(extension) << extension;
    }
    // The stack is built the way the batch renderer builds it: the source photo, then one layer
    // per project record rendered at 320 x 240. Picture paths are resolved against the project's
    // location first. The host's quality of 80 matches --quality 80 for the command line.
    void savedFileEqualsTheCommandLinesResult() {
        QFETCH(QString, extension);
        Fixture f;
        const auto project = std::filesystem::path(VELMORA_SOURCE_DIR) / "data/projects/Sample.vlp";
        const auto source = f.Path("source.png");
        velmora::SaveImageFile(Photo(320, 240), source);
        velmora::marks::MarksList marks = velmora::marks::LoadProject(project);
        velmora::marks::ResolvePicturePaths(marks, project);
        velmora::batch::RecordsRenderer renderer(marks);
        LayerStack stack{Layer{velmora::LoadBitmap(source), 0, 0, 255}};
        for (std::size_t i = 0; i < renderer.Count(); ++i) stack.Add(renderer.Render(i, 320, 240));
        f.window.ShowLayers(stack);
        f.host.quality = 80;

        f.dialogs.Answer(QString::fromStdString(f.Path("saved." + extension).string()));
        f.Save();
        // The dialog proposes the host's folder joined with its current file name.
        QCOMPARE(f.dialogs.AskedSoFar().back().folder, QString::fromStdString(f.Path("photo.png").string()));
        QVERIFY(f.dialogs.AskedSoFar().back().filter.contains("*.tga"));
        // The dialog starts on the shown image's type, the one a name without extension gets.
        QVERIFY(f.dialogs.AskedSoFar().back().filter.section(";;", 0, 0).contains("*.png"));

        QProcess cli;
        cli.start(
            VELMORA_BIN_DIR "/velmora-cli",
            {"batch", "--project", QString::fromStdString(project.string()), "--out", f.dir.path() + "/cli",
             "--format", extension, "--quality", "80", QString::fromStdString(source.string())});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        const Bitmap saved = velmora::LoadBitmap(f.Path("saved." + extension));
        // The command line writes its result under cli with the source's base name and the chosen
        // extension.
        QCOMPARE(saved, velmora::LoadBitmap(f.Path("cli/source." + extension)));
        // The view now holds the merged image alone: a mirror turns the watermarks too.
        QCOMPARE(f.window.Image().Stack().Count(), std::size_t(1));
        QVERIFY(!f.window.Image().HasUndo());
        Bitmap mirrored = Composed(stack);
        velmora::FlipHorizontal(mirrored);
        f.window.tbRotateHorClick();
        QCOMPARE(f.Shown(), mirrored);
    }

    void aFailedSaveIsToldAndKeepsTheOldFile() {
        Fixture f;
        const auto old = f.Path("old.png");
        velmora::SaveImageFile(Photo(3, 3), old);
        // One target lies in a folder that does not exist and the other has an unknown extension.
        // Each must lead to a message that names the file.
        for (const QString& target : {f.dir.path() + "/missing/folder/x.png", f.dir.path() + "/old.xyz"}) {
            f.dialogs.Answer(target);
            f.Save();
            const auto& asked = f.dialogs.AskedSoFar().back();
            QCOMPARE(asked.kind, QString("Message"));
            QVERIFY2(asked.text.contains(QFileInfo(target).fileName()), qPrintable(asked.text));
        }
        QCOMPARE(f.window.Image().Stack().Count(), std::size_t(2));  // nothing merged
        QCOMPARE(velmora::LoadBitmap(old), Photo(3, 3));
        // A name typed without extension takes the shown image's; the file it names then is
        // replaced only when the user says so.
        f.dialogs.Answer(f.dir.path() + "/old").Answer(QMessageBox::No);
        f.Save();
        QCOMPARE(velmora::LoadBitmap(old), Photo(3, 3));
        f.dialogs.Answer(f.dir.path() + "/old").Answer(QMessageBox::Yes);
        f.Save();
        QCOMPARE(velmora::LoadBitmap(old), Composed(f.host.rows[0]));
        f.dialogs.Cancel();
        f.Save();  // cancelled: nothing
    }

    void printsOnePageNamedPrintImages() {
        Fixture f;
        const QString pdf = f.dir.path() + "/print.pdf";
        f.window.Printer().setOutputFormat(QPrinter::PdfFormat);
        f.window.Printer().setOutputFileName(pdf);
        // A cancelled print dialog writes no file.
        f.dialogs.Cancel();
        f.window.tbPrintClick();
        QVERIFY(!QFile::exists(pdf));
        f.dialogs.Answer(true);
        f.window.tbPrintClick();
        QCOMPARE(f.dialogs.AskedSoFar().back().title, QString("Print Images"));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // "/Type /Page" also matches inside "/Type /Pages", so the count of page objects is the
        // difference between the two counts.
        QCOMPARE(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), 1);
        // The document's title, in the UTF-16 text string a PDF writes.
        QByteArray title("\xfe\xff", 2);
        for (char c : QByteArray("Print Images")) title.append('\0').append(c);
        QVERIFY(bytes.contains("/Title (" + title + ")"));
    }

    void brightnessShowsLiveAndCancelRestoresTheExactPixels() {
        Fixture f;
        const Bitmap photo = f.PhotoShown();
        f.window.tbRotateHorClick();  // the dialog drops this undo copy
        const Bitmap mirrored = f.PhotoShown();
        f.Brightness([&](BrightnessDialog& d) {
            d.TrackBarBrightness->setValue(50);
            d.TrackBarContrast->setValue(-30);
            QCOMPARE(d.EditContrast->text(), QString("-30"));
            // While the dialog is open, the view shows the photo alone and the image's photo is
            // still the mirrored one. The sliders change only what is being shown.
            QVERIFY(f.window.View().ShowingPhoto());
            QCOMPARE(f.PhotoShown(), mirrored);
            QTest::mouseClick(d.ButtonCancel, Qt::LeftButton);
        });
        QCOMPARE(f.PhotoShown(), mirrored);
        QVERIFY(!f.window.View().ShowingPhoto());
        // After Cancel, the view shows the full composition again.
        QCOMPARE(f.Shown(), Composed(f.window.Image().Stack()));
        f.window.tbUndoClick();  // the mirror's copy went with the opening of the dialog
        QCOMPARE(f.PhotoShown(), mirrored);
        QVERIFY(photo != mirrored);
        // This whole sequence leads to a single ApplyLanguage call on the host.
        QCOMPARE(f.host.languageApplied, 1);
    }

    void brightnessOkAndCloseBoxKeepAtFullResolution() {
        Fixture f;
        const Bitmap photo = f.PhotoShown();
        f.Select({2, 3, 20, 10});
        f.Brightness([](BrightnessDialog& d) {
            d.TrackBarSaturation->setValue(-100);
            QTest::mouseClick(d.ButtonOk, Qt::LeftButton);
        });
        Bitmap expected = photo;
        // The adjustment is limited to the selected rectangle, so pixel (0, 0), which lies outside
        // it, keeps its colour.
        velmora::AdjustBrightnessContrastSaturation(expected, 0, 0, -100, Rect{2, 3, 20, 10});
        QCOMPARE(f.PhotoShown(), expected);  // only the selection, turned grey
        QVERIFY(f.PhotoShown().Pixel(0, 0) == photo.Pixel(0, 0));
        f.window.tbUndoClick();
        QCOMPARE(f.PhotoShown(), photo);

        // A second opening starts from 0; the close box keeps what the sliders show.
        f.window.View().ClearSelection();
        f.Brightness([](BrightnessDialog& d) {
            QCOMPARE(d.TrackBarSaturation->value(), 0);
            QCOMPARE(d.EditSaturation->text(), QString("0"));
            d.TrackBarBrightness->setValue(-100);
        });
        expected = photo;
        velmora::AdjustBrightnessContrastSaturation(expected, -100, 0, 0);
        QCOMPARE(f.PhotoShown(), expected);
        // Moving away and back to 0 leaves the image exactly as it was.
        f.Brightness([](BrightnessDialog& d) {
            d.TrackBarBrightness->setValue(50);
            // Going to 50 and back to 0 before Ok leaves no change in any pixel.
            d.TrackBarBrightness->setValue(0);
            QTest::mouseClick(d.ButtonOk, Qt::LeftButton);
        });
        QCOMPARE(f.PhotoShown(), expected);
        // Cancel without a movement changes nothing.
        f.Brightness([](BrightnessDialog& d) { QTest::mouseClick(d.ButtonCancel, Qt::LeftButton); });
        QCOMPARE(f.PhotoShown(), expected);
    }

    void brightnessDialogHasItsSizeAndRanges() {
        Fixture f;
        BrightnessDialog& d = *f.window.FormBrightness;
        QCOMPARE(d.size(), QSize(268, 125));
        for (QSlider* slider : {d.TrackBarBrightness, d.TrackBarContrast, d.TrackBarSaturation}) {
            QCOMPARE(slider->minimum(), -100);
            QCOMPARE(slider->maximum(), 100);
            QCOMPARE(slider->tickPosition(), QSlider::NoTicks);
        }
    }

    // From the main window: the Preview button and a double click open the selected image with
    // its watermarks; Next moves the list's selection.
    void opensFromTheMainWindowAndStepsItsList() {
        velmora::testing::ProgramFolder folder;
        // firstStart=0 and Language=French in the ini file; the French text of the Close button is
        // checked inside the preview.
        folder.Write("velmora.ini", "[Options]\nfirstStart=0\nLanguage=French\n");
        ScriptedDialogs dialogs;
        velmora::app::MainWindow window(folder.Paths(), dialogs);
        const auto project = std::filesystem::path(VELMORA_SOURCE_DIR) / "data/projects/Sample.vlp";
        window.MarksList = velmora::marks::LoadProject(project);
        velmora::marks::ResolvePicturePaths(window.MarksList, project);
        window.SourceFolder = QString::fromStdString(folder.Root().string());
        for (const char* name : {"a.png", "b.png"}) {
            // a.png is 60 wide and b.png is 50 wide, so the preview's width tells which file it
            // shows.
            velmora::SaveImageFile(Photo(name[0] == 'a' ? 60 : 50, 40), folder.Root() / name);
            window.ListViewImages->addTopLevelItem(new QTreeWidgetItem(QStringList{name, "1 Kb"}));
        }
        window.ListViewImages->setCurrentItem(window.ListViewImages->topLevelItem(1));

        // While the Preview button is disabled, a double click on the image asks for no dialog.
        QDoubleClick(window.ImagePreview);  // Preview disabled: nothing opens
        QVERIFY(dialogs.AskedSoFar().empty());
        window.ButtonPreview->setEnabled(true);
        dialogs.Answer(ScriptedDialogs::DialogAction([&](QDialog& shown) {
            auto& preview = dynamic_cast<PreviewWindow&>(shown);
            QCOMPARE(velmora::MergeStack(*preview.View().Stack()).bitmap,
                     Composed(window.MainPreviewLayers()));
            // The preview holds the photo plus one layer per project record.
            QCOMPARE(preview.Image().Stack().Count(), window.MarksList.size() + 1);
            QCOMPARE(preview.Image().Width(), 50);
            QCOMPARE(preview.ButtonClose->text(), QString("Fermer"));
            // b.png is the last row, so Next wraps round to a.png and moves the main window's
            // current item as well.
            QTest::mouseClick(preview.ButtonNext, Qt::LeftButton);  // b is the last row: back to a
            QCOMPARE(window.ListViewImages->currentItem()->text(0), QString("a.png"));
            QCOMPARE(preview.Image().Width(), 60);
            QTest::mouseClick(preview.ButtonClose, Qt::LeftButton);
        }));
        QDoubleClick(window.ImagePreview);
        // The preview was opened as one scripted dialog, and the click on Close ended it without a
        // second request.
        QCOMPARE(dialogs.AskedSoFar().size(), std::size_t(1));
        QVERIFY(!window.FormPreview->isVisible());
        dialogs.Answer(ScriptedDialogs::DialogAction([](QDialog&) {}));
        QTest::mouseClick(window.ButtonPreview, Qt::LeftButton);
        QCOMPARE(dialogs.AskedSoFar().size(), std::size_t(2));
    }

  private:
    static void QDoubleClick(QWidget* widget) {
        QTest::mouseDClick(widget, Qt::LeftButton, {}, QPoint(3, 3));
    }
};

VELMORA_REGISTER_APP_TEST(PreviewWindowTest)

#include "PreviewWindowTest.moc"
