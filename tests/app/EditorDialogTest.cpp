// The watermark editor driven through its handlers inside the modal loop, over a small photo.
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "AppTests.h"
#include "ProgramFolder.h"
#include "app/MainWindow.h"
#include "editor/EditorDialog.h"
#include "editor/VolumePicker.h"
#include "marks/Editor.h"
#include "marks/Render.h"
#include "widgets/LayerView.h"
#include "widgets/ScriptedDialogs.h"

using velmora::Bitmap;
using velmora::Layer;
using velmora::LayerStack;
using velmora::editor::EditorDialog;
using velmora::marks::Marks;
using velmora::marks::MarksList;
using velmora::testing::ProgramFolder;
using velmora::widgets::ScriptedDialogs;

namespace {

// The photo's size; the same numbers are handed to RenderMark below, so the core renders on the
// canvas the editor shows.
constexpr int kWidth = 480, kHeight = 320;

// Builds a one-layer stack whose pixels take their low byte from x and the next byte from y. The
// values repeat every 256 pixels, so the 480-wide photo has two matching strips, but within a
// strip neighbouring pixels differ, and a misplaced mark changes what is compared.
LayerStack Photo() {
    // The fill colour never shows, because the loop below sets every pixel.
    Bitmap photo(kWidth, kHeight, 0x808080);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            photo.SetPixel(x, y, velmora::Color(x & 0xFF) | (velmora::Color(y & 0xFF) << 8));
    return LayerStack(Layer{std::move(photo)});
}

// The main window (for the error hook) and its editor, opened over the photo.
struct Bench {
    // Declaration order matters: folder and dialogs are built before window, so window's
    // initializer can use folder.Paths() and dialogs, and editor, declared after window, can bind
    // to its FormAddMark.
    ProgramFolder folder;
    ScriptedDialogs dialogs;
    velmora::app::MainWindow window{folder.Paths(), dialogs};
    EditorDialog& editor = *window.FormAddMark;
    // The records handed to Prepare. The tests read the stored results here after Ok, and they
    // seed it with records before Edit runs.
    MarksList list;

    // Opens the editor in `mode` and runs `act` inside it; returns the dialog's result.
    // `script` answers the questions asked inside.
    int Open(const char* mode, std::size_t index, const std::function<void(EditorDialog&)>& act,
             const std::function<void(ScriptedDialogs&)>& script = {}) {
        // The tests use only "Add" and "Edit", and always set the mode before Prepare.
        editor.State.Mode = mode;
        // For Add the tests pass the next free slot as the index, e.g. 2 with two records.
        // "Velmora" is the text the first test finds in EditText of a new mark.
        editor.Prepare(list, index, Photo(), {}, "Velmora");
        // The action is queued as the first answer, so it runs inside the editor's modal loop
        // ahead of any answers from `script`. The reference dynamic_cast throws std::bad_cast if
        // the dialog handed over is not an EditorDialog.
        dialogs.Answer(ScriptedDialogs::DialogAction(
            [&act](QDialog& dialog) { act(dynamic_cast<EditorDialog&>(dialog)); }));
        // Queued after the action, these answer the font, colour, file and message questions the
        // editor asks, in the order they are asked.
        if (script) script(dialogs);
        // The tests compare this with QDialog::Accepted or Rejected.
        return dialogs.Exec(editor);
    }
};

// Waits up to 20 seconds, processing events, for the editor's renderer to go idle. It returns
// false on timeout, and QVERIFY turns that into a failure instead of a later comparison against a
// stale layer.
bool Rendered(EditorDialog& editor) {
    return QTest::qWaitFor([&] { return editor.Renderer().Idle(); }, 20000);
}

}  // namespace

class EditorDialogTest : public QObject {
    Q_OBJECT
  private slots:
    // With two records in the list, a new mark at index 2 is numbered 3. Its name follows the kind
    // chosen by the radio buttons, and Ok appends exactly one record.
    void aNewWatermarkIsNamedAfterTheListAndStoredOnOk() {
        Bench b;
        b.list.resize(2);
        QCOMPARE(b.Open("Add", 2,
                        [](EditorDialog& e) {
                            QCOMPARE(e.EditMarkName->text(), "Text 3");
                            QCOMPARE(e.EditText->text(), "Velmora");
                            // Switching to an image renames the mark and enables the open-image
                            // button.
                            e.RadioImage->click();
                            QCOMPARE(e.EditMarkName->text(), "Image 3");
                            QVERIFY(e.ButtonOpenImage->isEnabled());
                            e.RadioText->click();
                            // Going back to text leaves the options tabs on their first page.
                            QCOMPARE(e.PageControlOptions->currentIndex(), 0);
                            e.ButtonOkClick();
                        }),
                 int(QDialog::Accepted));
        QCOMPARE(b.list.size(), 3u);
        QCOMPARE(b.list.back().Name, "Text 3");
        // A new mark is stored fully opaque on the 0..255 scale the opacity test also relies on.
        QCOMPARE(b.list.back().FontOpacity, 255);
    }

    // The editor's preview must equal, bit for bit and in position, what the core RenderMark
    // produces for the same Marks on the same canvas. Cancel then drops the new mark.
    void theViewShowsWhatARunWouldStamp() {
        Bench b;
        b.Open("Add", 0, [](EditorDialog& e) {
            e.EditText->setText("Velmora stamp");
            // The handler is called directly with the new text, as its signal would call it, so
            // the state is updated before the render is awaited.
            e.EditTextChange(e.EditText->text());
            e.CheckBoxOutline->click();
            e.ButtonRotate90Click();
            QVERIFY(Rendered(e));
            const Layer& shown = e.Renderer().Latest().layer();
            QVERIFY(!shown.bitmap.Empty());
            // A fresh RenderState keeps anything the editor's renderer has kept between renders
            // out of the core result.
            velmora::marks::RenderState fresh;
            const Layer run = velmora::marks::RenderMark(fresh, e.Snapshot(), kWidth, kHeight);
            QVERIFY(shown.bitmap == run.bitmap);
            QCOMPARE(shown.x, run.x);
            QCOMPARE(shown.y, run.y);
            e.ButtonCancelClick();
        });
        QVERIFY(b.list.empty());  // Cancel of a new watermark stores nothing
    }

    // Nine anchor buttons map one to one onto kPositions. Each placement is checked against the
    // core. The order assertions then show a 3 by 3 grid in rows: indexes 0 to 2 run left to
    // right, and 0, 3, 6 run top to bottom.
    void eachAnchorPlacesTheLayerAsTheCoreDoes() {
        Bench b;
        b.Open("Add", 0, [](EditorDialog& e) {
            QList<QPoint> places;
            for (int i = 0; i < 9; ++i) {
                e.AnchorButtons[i]->click();
                QVERIFY(Rendered(e));
                QCOMPARE(e.State.render.Position, velmora::marks::kPositions[i]);
                velmora::marks::RenderState core;
                const Layer placed = velmora::marks::RenderMark(core, e.Snapshot(), kWidth, kHeight);
                const Layer& shown = e.Renderer().Latest().layer();
                QCOMPARE(QPoint(shown.x, shown.y), QPoint(placed.x, placed.y));
                places << QPoint(shown.x, shown.y);
            }
            // Left to right along each row, top to bottom down each column.
            QVERIFY(places[0].x() < places[1].x() && places[1].x() < places[2].x());
            QVERIFY(places[0].y() < places[3].y() && places[3].y() < places[6].y());
            // Index 0 lands at (10, 10), the default offsets of a new mark, which the next test
            // also starts from.
            QCOMPARE(places[0], QPoint(10, 10));  // the offsets from the top left
        });
    }

    void stepsRotationAndTheFreeAngle() {
        Bench b;
        b.Open("Add", 0, [](EditorDialog& e) {
            // The offset starts at 10 and steps by 10: one Up gives 20, and five Downs give 20 -
            // 50 = -30.
            e.CSpinButtonOffsetXUpClick();
            QCOMPARE(e.EditOffsetX->text(), "20");
            QCOMPARE(e.State.render.OffsetX, 20);
            for (int i = 0; i < 5; ++i) e.CSpinButtonOffsetXDownClick();
            QCOMPARE(e.EditOffsetX->text(), "-30");
            // The tile gap starts at 10 and steps by 1, so one Down gives 9.
            e.CSpinButtonHSpaceDownClick();
            QCOMPARE(e.EditHSpace->text(), "9");

            // The step buttons add to the angle without wrapping, 270 + 270 = 540, and leave the
            // slider and its read-out at 0.
            e.ButtonRotate270Click();
            e.ButtonRotate270Click();
            QCOMPARE(e.State.render.Angle, 540);
            QCOMPARE(e.TrackBarRotation->value(), 0);
            QCOMPARE(e.EditRotation->text(), "0");
        });
        // One answer typed into the free-angle question, with the angle and slider position it
        // should produce.
        struct Case {
            QString typed;
            int angle, slider;
        };
        // "400" is kept as the angle while the slider stops at 360. "  -30" is read despite its
        // leading spaces, and the slider stops at 0. Text that is not a whole number, such as
        // "abc", "30°" or "1.5", leaves the angle at 0.
        for (const Case& c : {Case{"400", 400, 360}, Case{"  -30", -30, 0}, Case{"abc", 0, 0},
                              Case{"30°", 0, 0}, Case{"1.5", 0, 0}}) {
            b.Open(
                "Add", 0,
                [&c](EditorDialog& e) {
                    e.ButtonRotateFreeClick();
                    QCOMPARE(e.State.render.Angle, c.angle);
                    QCOMPARE(e.TrackBarRotation->value(), c.slider);
                    QCOMPARE(e.EditRotation->text(),
                             "0");  // moved by the program: the read-out keeps its text
                },
                [&c](ScriptedDialogs& d) { d.Answer(c.typed); });
        }
        // The next new watermark starts from the boxes' last values: offset X -30, gap 9.
        b.Open("Add", 0, [](EditorDialog& e) {
            // Offsets and gaps carry over between Add openings of the same editor, so the order of
            // the opens in this test matters.
            QCOMPARE(e.State.render.OffsetX, -30);
            QCOMPARE(e.State.render.TileSpaceX, 9);
        });
    }

    // Opacity shows as a percent but is stored on 0..255. A slider at 50 stores 127, as 50 × 255 /
    // 100 = 127.5 cut down. Reloaded, 127 shows as 49 (127 × 100 / 255 ≈ 49.8). Ok without moving
    // the slider must store 127 again, not 49 × 255 / 100 = 124.
    void opacityKeepsItsStoredValue() {
        Bench b;
        b.Open("Add", 0, [](EditorDialog& e) {
            e.TrackBarOpacity->setValue(50);
            QCOMPARE(e.EditOpacity->text(), "50");
            e.ButtonOkClick();
        });
        QCOMPARE(b.list[0].FontOpacity, 127);
        // A copy in slot 1 lets an edit be cancelled there, while slot 0 keeps the result checked
        // just above.
        b.list.push_back(b.list[0]);
        b.Open("Edit", 0, [](EditorDialog& e) {
            QCOMPARE(e.TrackBarOpacity->value(), 49);
            e.ButtonOkClick();
        });
        QCOMPARE(b.list[0].FontOpacity, 127);
        // Cancel of an edit leaves the record as it was.
        const Marks before = b.list[1];
        b.Open("Edit", 1, [](EditorDialog& e) {
            e.TrackBarOpacity->setValue(10);
            e.ButtonFlipHClick();
            e.ButtonCancelClick();
        });
        // The whole record is compared, so neither the opacity change nor the flip may leak into
        // it on Cancel.
        QCOMPARE(b.list[1], before);
    }

    // The font dialog is answered with 30 points before auto-fit is switched on. Choosing the tile
    // page (index 1) must turn auto-fit off and rebuild the height from those 30 points.
    void autoFitGivesBackTheFontSizeWhenTheTilePageIsChosen() {
        Bench b;
        b.Open(
            "Add", 0,
            [](EditorDialog& e) {
                e.ButtonFontClick();
                e.CheckBoxAutoFit->click();
                QVERIFY(e.State.controls.AutoFit);
                // The planted height must not survive, which shows the height is recomputed rather
                // than kept.
                e.State.controls.FontDialog.height = -99;  // as if the fitting changed it
                e.PageControlPositionChange(1);
                QVERIFY(!e.CheckBoxAutoFit->isChecked());
                QCOMPARE(e.State.controls.FontDialog.height, velmora::text::PointsToHeight(30));
                QCOMPARE(e.State.controls.PositionPage, 1);
            },
            [](ScriptedDialogs& d) { d.Answer(QFont("Liberation Serif", 30)); });
    }

    // A loaded record with auto-fit on and 30 points keeps its 30 points when unfitted. The Edit
    // of slot 1, cancelled, leaves the switch on, so the Add that follows opens with it checked.
    void unfittingALoadedWatermarkGivesBackItsOwnFontSize() {
        Bench b;
        Marks fitted;
        fitted.Font.sizePoints = 30;
        fitted.AutoFitSize = 1;
        b.list.push_back(fitted);
        b.list.push_back(fitted);
        b.Open("Edit", 0, [](EditorDialog& e) {
            QVERIFY(e.CheckBoxAutoFit->isChecked());
            e.CheckBoxAutoFit->click();
            e.ButtonOkClick();
        });
        QCOMPARE(b.list[0].AutoFitSize, 0);
        QCOMPARE(b.list[0].Font.sizePoints, 30);
        // A new watermark opened while the switch is on (left so by the last one) gives back its
        // own 14 points.
        b.Open("Edit", 1, [](EditorDialog& e) { e.ButtonCancelClick(); });
        // Index 2 with two records appends the new mark as list[2], and 14 points is also the
        // new-mark size seen when the font dialog is cancelled.
        b.Open("Add", 2, [](EditorDialog& e) {
            QVERIFY(e.CheckBoxAutoFit->isChecked());
            e.CheckBoxAutoFit->click();
            e.ButtonOkClick();
        });
        QCOMPARE(b.list[2].Font.sizePoints, 14);
    }

    // Rows of bold and italic flags with the FontWeight the render state is expected to hold: 1000
    // for bold, 0 otherwise.
    void theFontDialogGivesFaceSizeAndStyle_data() {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<int>("weight");
        QTest::newRow("regular") << false << false << 0;
        QTest::newRow("italic") << false << true << 0;
        QTest::newRow("bold") << true << false << 1000;
        QTest::newRow("bold italic") << true << true << 1000;
    }
    void theFontDialogGivesFaceSizeAndStyle() {
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(int, weight);
        Bench b;
        QFont font("Liberation Sans", 20);
        font.setBold(bold);
        font.setItalic(italic);
        b.Open(
            "Add", 0,
            [&](EditorDialog& e) {
                e.ButtonFontClick();
                QCOMPARE(e.State.render.FontWeight, weight);
                // The render state holds italic as 1 or 0, while the stored font keeps plain
                // booleans.
                QCOMPARE(e.State.render.FontItalic, italic ? 1 : 0);
                e.ButtonOkClick();
            },
            [&font](ScriptedDialogs& d) { d.Answer(font); });
        QCOMPARE(b.list[0].Font.face, "Liberation Sans");
        QCOMPARE(b.list[0].Font.sizePoints, 20);
        QCOMPARE(b.list[0].Font.bold, bold);
        QCOMPARE(b.list[0].Font.italic, italic);
    }

    // Setting the tab to index 1 picks the tiled layout, which Ok stores as PositionType 1.
    void aTypedTileGapIsWhatOkStores() {
        Bench b;
        b.Open("Add", 0, [](EditorDialog& e) {
            e.PageControlPosition->setCurrentIndex(1);
            e.EditHSpace->selectAll();
            // A lone "-" is not a number yet, so the gap keeps its default of 10 until "4"
            // completes "-4".
            QTest::keyClicks(e.EditHSpace, "-");  // not a number yet: the gap stays
            QCOMPARE(e.State.render.TileSpaceX, 10);
            QTest::keyClicks(e.EditHSpace, "4");
            e.EditVSpace->selectAll();
            QTest::keyClicks(e.EditVSpace, "25");
            // The typed 25 is what the Up button steps from, giving 26.
            e.CSpinButtonVSpaceUpClick();
            QCOMPARE(e.EditVSpace->text(), "26");
            e.ButtonOkClick();
        });
        QCOMPARE(b.list[0].PositionType, 1);
        QCOMPARE(b.list[0].TileSpaceX, -4);
        QCOMPARE(b.list[0].TileSpaceY, 26);
    }

    // When the system lacks the face, QFontInfo gives the family it is resolved to. The font
    // dialog should be offered that substitute, yet Ok stores the original face name with the size
    // picked in the dialog.
    void theFontDialogShowsTheSubstituteOfAMissingFaceAndKeepsItsName() {
        Bench b;
        QFont shown("Times New Roman");
        // With the face installed there is no substitute to tell apart from it, so the check would
        // prove nothing.
        if (QFontDatabase::hasFamily(shown.family())) QSKIP("this system has the face itself");
        shown.setFamily(QFontInfo(shown).family());
        shown.setPointSize(36);  // only the size changed in the dialog
        b.Open(
            "Add", 0,
            [](EditorDialog& e) {
                e.ButtonFontClick();
                e.ButtonOkClick();
            },
            [&shown](ScriptedDialogs& d) { d.Answer(shown); });
        QFont offered;
        // The last question's text is the font offered to the dialog, in the QFont::toString form
        // that fromString parses.
        offered.fromString(b.dialogs.AskedSoFar().back().text);
        QVERIFY(QFontDatabase::hasFamily(offered.family()));
        QCOMPARE(offered.family(), shown.family());
        QCOMPARE(b.list[0].Font.face, "Times New Roman");
        QCOMPARE(b.list[0].Font.sizePoints, 36);
    }

    // The scripted dialog applies the bolder 40-point font while browsing and is then cancelled.
    // Face, size and boldness must come back as before, and Ok stores the new-mark defaults of 14
    // points, not bold.
    void cancellingTheFontDialogTakesBackWhatItApplied() {
        Bench b;
        QFont browsed("Liberation Sans", 40);
        browsed.setBold(true);
        b.Open(
            "Add", 0,
            [&](EditorDialog& e) {
                QVERIFY(Rendered(e));
                const Marks before = e.Snapshot();
                e.ButtonFontClick();
                // Waiting again lets any render started by the browsed font finish before the
                // second snapshot.
                QVERIFY(Rendered(e));
                const Marks after = e.Snapshot();
                QCOMPARE(after.Font.face, before.Font.face);
                QCOMPARE(after.Font.sizePoints, before.Font.sizePoints);
                QCOMPARE(after.Font.bold, before.Font.bold);
                QCOMPARE(e.State.render.FontWeight, 0);
                e.ButtonOkClick();
            },
            [&browsed](ScriptedDialogs& d) { d.BrowseFontThenCancel(browsed); });
        QCOMPARE(b.list[0].Font.sizePoints, 14);
        QVERIFY(!b.list[0].Font.bold);
    }

    void colourDialogAndEffectPanels() {
        Bench b;
        b.Open(
            "Add", 0,
            [&b](EditorDialog& e) {
                // The outline controls stay disabled until the outline box is ticked. Even then
                // its edit box stays disabled.
                QVERIFY(!e.PanelOutline->isEnabled());
                e.CheckBoxOutline->click();
                QVERIFY(e.ButtonOutlineColor->isEnabled() && e.TrackBarOutline->isEnabled());
                QVERIFY(!e.EditOutline->isEnabled());
                e.ButtonOutlineColorClick();
                // The red answer is stored as Color(0x0000FF), while the font colour dialog below
                // is offered it as "#ff0000", so the two hold the channels in different byte
                // orders.
                QCOMPARE(e.State.render.OutlineColor, velmora::Color(0x0000FF));
                // The script's second answer is Cancel, so the font colour stays black.
                e.ButtonFontColorClick();  // opens with the outline's colour; cancelled
                QCOMPARE(b.dialogs.AskedSoFar().back().text, "#ff0000");
                QCOMPARE(e.State.render.FontColor, velmora::kBlack);
                // Unticking the outline disables its controls, but Ok below still stores the
                // outline colour with Outline false.
                e.CheckBoxOutline->click();
                QVERIFY(!e.ButtonOutlineColor->isEnabled() && !e.TrackBarOutline->isEnabled());

                e.CheckBoxShadow->click();
                e.SpinButtonShadowRadiusDownClick();
                for (int i = 0; i < 4; ++i) e.SpinButtonShadowOffsetXDownClick();
                QCOMPARE(e.EditShadowRadius->text(), "2");
                QCOMPARE(e.EditShadowOffsetX->text(), "-1");
                e.ButtonOkClick();
            },
            [](ScriptedDialogs& d) { d.Answer(QColor(255, 0, 0)).Cancel(); });
        QCOMPARE(b.list[0].Outline, false);
        QCOMPARE(b.list[0].OutlineColor, velmora::Color(0x0000FF));
        QCOMPARE(b.list[0].ShadowRadius, 2);
        QCOMPARE(b.list[0].ShadowOffsetX, -1);
    }

    // Each drag step moves the angle by 10 degrees or not at all, depending on which side of the
    // picker the pointer is and on the range the angle lies in. Results wrap into the circle: 5 -
    // 10 = -5 becomes 355, and 360 + 10 = 370 becomes 10. 0 lies in no range, so it never moves.
    void theVolumePickerCreepsTowardThePointer_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("above");
        QTest::addColumn<int>("to");
        QTest::newRow("45, left and below") << 45 << true << false << 55;
        QTest::newRow("45, right and below") << 45 << false << false << 45;
        QTest::newRow("90 runs two ranges") << 90 << true << false << 100;
        QTest::newRow("5 wraps below 0") << 5 << false << true << 355;
        QTest::newRow("180 into the third range") << 180 << true << true << 190;
        QTest::newRow("270, right and above") << 270 << false << true << 280;
        QTest::newRow("360 wraps above 360") << 360 << false << false << 10;
        QTest::newRow("0 belongs to no range") << 0 << true << true << 0;
    }
    void theVolumePickerCreepsTowardThePointer() {
        QFETCH(int, from);
        QFETCH(bool, left);
        QFETCH(bool, above);
        QFETCH(int, to);
        QCOMPARE(velmora::editor::VolumeDragStep(from, left, above), to);
    }

    // A drag changes only the picker until the button is released. The release then copies the
    // angle to the spin box and the state and asks for a new render.
    void releasingThePickerCopiesTheAngleAndRenders() {
        Bench b;
        b.Open("Add", 0, [](EditorDialog& e) {
            e.CheckBoxVolume->click();
            velmora::editor::VolumePicker& picker = *e.ShapeVolumeAngle;
            // The indicator starts at (34, 34), the place of the default 45 degrees.
            QCOMPARE(picker.IndicatorRect().topLeft(), QPoint(8 + 12 + 14, 8 + 12 + 14));  // 45 degrees
            const QPoint on = picker.IndicatorRect().center();
            QTest::mousePress(&picker, Qt::LeftButton, {}, on);
            QVERIFY(picker.Dragging());
            // The move is built by hand so that it reports the left button as held. It goes 3
            // pixels left of and 30 below the indicator, which is the "45, left and below" case,
            // giving 55.
            QMouseEvent move(QEvent::MouseMove, QPointF(picker.IndicatorRect().topLeft() + QPoint(-3, 30)),
                             picker.mapToGlobal(QPointF(0, 0)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&picker, &move);
            QCOMPARE(picker.Angle(), 55);
            QCOMPARE(e.CSpinEditVolumeAngle->value(), 45);  // not until the release
            const auto before = e.Renderer().LastRequested();
            QTest::mouseRelease(&picker, Qt::LeftButton, {}, on);
            QCOMPARE(e.CSpinEditVolumeAngle->value(), 55);
            QCOMPARE(e.State.render.VolumeAngle, 55);
            // LastRequested growing shows that the release asked for a render.
            QVERIFY(e.Renderer().LastRequested() > before);
        });
    }

    void anUnreadablePictureKeepsThePreviousOneAndSaysSo() {
        Bench b;
        const QString logo = VELMORA_SOURCE_DIR "/data/library/logo.png";
        // The file has a picture's name but text for content, so it cannot be read as an image.
        b.folder.Write("broken.png", "not a picture");
        const QString broken = QString::fromStdString((b.folder.Root() / "broken.png").string());
        b.Open(
            "Add", 0,
            [&b, &logo](EditorDialog& e) {
                e.RadioImage->click();
                e.ButtonOpenImage->click();
                QVERIFY(Rendered(e));
                QVERIFY(!e.Renderer().Latest().layer().bitmap.Empty());
                e.ButtonOpenImage->click();
                QCOMPARE(b.dialogs.AskedSoFar().back().kind, "Message");
                QVERIFY(b.dialogs.AskedSoFar().back().text.contains("broken.png"));
                // The failed load leaves the earlier logo in place, both in the view's state and
                // in what Ok stores.
                QCOMPARE(QString::fromStdString(e.State.render.PictureView.path), logo);
                e.ButtonOkClick();
            },
            [&](ScriptedDialogs& d) { d.Answer(logo).Answer(broken).Answer(QMessageBox::Ok); });
        QCOMPARE(QString::fromStdString(b.list[0].Picture), logo);
        // The picture dialog lists one entry for all, then all files, then one per format.
        const auto& asked = b.dialogs.AskedSoFar();
        const auto open =
            std::find_if(asked.begin(), asked.end(), [](const auto& a) { return a.kind == "OpenFile"; });
        // The first entry of the filter list, split at ";;", starts with the combined pattern, and
        // "All Files" is the second entry.
        QVERIFY(open->filter.startsWith("Common Graphic Files ("));
        QCOMPARE(open->filter.split(";;").at(1), "All Files (*.*)");
        QVERIFY(open->filter.contains("PNG (*.png)"));
    }

    // The view opens in fit mode. "Actual" sets 100 percent, four zoom-outs reach the 20 percent
    // floor and a fifth stays there, and one zoom-in from 20 gives 40. Resizing the dialog puts
    // the view back to fit, which the loop waits for, as it follows from the resize event.
    void zoomStepsAndResizeReturnsToFit() {
        Bench b;
        b.Open("Add", 0, [](EditorDialog& e) {
            QVERIFY(e.ImageDraw->Fit() == velmora::widgets::LayerView::FitMode::Fit);
            e.ButtonActualClick();
            QCOMPARE(e.ImageDraw->Zoom(), 100.0);
            for (int i = 0; i < 4; ++i) e.ButtonZoomOutClick();
            QCOMPARE(e.ImageDraw->Zoom(), 20.0);
            e.ButtonZoomOutClick();
            QCOMPARE(e.ImageDraw->Zoom(), 20.0);
            e.ButtonZoomInClick();
            QCOMPARE(e.ImageDraw->Zoom(), 40.0);
            e.resize(e.width() + 40, e.height() + 30);
            QVERIFY(QTest::qWaitFor(
                [&] { return e.ImageDraw->Fit() == velmora::widgets::LayerView::FitMode::Fit; }, 5000));
        });
    }
};

// The test class is declared in this source file, so its moc output is included just below for
// Q_OBJECT and the slots.
VELMORA_REGISTER_APP_TEST(EditorDialogTest)
#include "EditorDialogTest.moc"
