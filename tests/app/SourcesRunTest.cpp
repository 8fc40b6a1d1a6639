// The source image list and the run from the main window, driven through its handlers with
// scripted dialogs; the run's results are compared with velmora-cli's.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "AppTests.h"
#include "ProgramFolder.h"
#include "app/MainWindow.h"
#include "codecs/Codecs.h"
#include "imaging/Bitmap.h"
#include "marks/Project.h"
#include "widgets/ScriptedDialogs.h"

using velmora::app::MainWindow;
using velmora::testing::ProgramFolder;
using velmora::widgets::ScriptedDialogs;
namespace fs = std::filesystem;

namespace {

// One minute, used both for waiting on a window run and for waiting on the velmora-cli process.
constexpr int kRunTimeoutMs = 60000;

// Deterministic test picture: red, green and blue follow x and y, and seed shifts red and green so
// same-size images still differ. At (1, 2) with seed 40 the colour is (47, 62, 9).
velmora::Bitmap Photo(int w, int h, int seed = 0) {
    velmora::Bitmap photo(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            photo.SetPixel(
                x, y, velmora::MakeColor((x * 7 + seed) % 256, (y * 11 + seed) % 256, (x + y) * 3 % 256));
    return photo;
}

// Writes size bytes of 'x', not a real image; the listing tests need only a name and a size.
void WriteBytes(const fs::path& file, std::size_t size) {
    std::ofstream(file, std::ios::binary) << std::string(size, 'x');
}

// Returns the whole file as bytes, or an empty string when it cannot be opened; used to compare
// outputs byte for byte.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

QString Text(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Returns the display texts of one column in list order; column 0 holds the file name and column 1
// the size.
QStringList Column(const QTreeWidget& list, int column) {
    QStringList texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i) texts << list.topLevelItem(i)->text(column);
    return texts;
}

// Returns the full paths kept under Qt::UserRole in column 0. These tell entries apart where
// displayed names cannot, as with two a.png from different folders.
QStringList Paths(const QTreeWidget& list) {
    QStringList paths;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        paths << list.topLevelItem(i)->data(0, Qt::UserRole).toString();
    return paths;
}

// Lists regular files only, sorted by name, so the out subfolder never shows; a missing folder
// gives an empty list.
QStringList FilesIn(const fs::path& folder) {
    QStringList names = QDir(Text(folder)).entryList(QDir::Files, QDir::Name);
    return names;
}

// True only when all six list-dependent buttons are in the given state; any single mismatch gives
// false.
bool ListButtonsEnabled(const MainWindow& w, bool enabled) {
    for (const QPushButton* b : {w.ButtonRemoveImage, w.ButtonRemoveAll, w.ButtonPreview, w.ButtonStart,
                                 w.ButtonAddMark, w.ButtonLoadProject})
        if (b->isEnabled() != enabled) return false;
    return true;
}

// A window over a fresh program folder with a folder of images beside it.
struct Fixture {
    ProgramFolder program;
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    // Must stay after program and dialogs: members are built in declaration order, and the window
    // is given program's paths and the dialogs at construction.
    MainWindow window{program.Paths(), dialogs};

    // Only joins the name onto the temporary folder; nothing is created.
    fs::path Path(const QString& relative) const { return (dir.path() + "/" + relative).toStdString(); }
    // Image i is Photo(40 + i, 30, 40 * i), so the third name gets a 42 by 30 picture with seed
    // 80. Each image is saved under its given name, and the folder is returned.
    fs::path Images(const QStringList& names, const QString& folder = "images") const {
        const fs::path where = Path(folder);
        fs::create_directories(where);
        for (int i = 0; i < names.size(); ++i)
            velmora::SaveImageFile(Photo(40 + i, 30, 40 * i), where / names[i].toStdString());
        return where;
    }
    // Goes straight to LoadFolder, so no folder dialog and no scripted answer are needed.
    void Load(const fs::path& folder) { window.LoadFolder(Text(folder)); }
    // Starts the run and waits for its end.
    void Run() {
        // Checking Running right after the click shows that the run goes on in the background;
        // QTRY keeps the event loop turning until the run ends. A failed check returns from Run
        // only, so the caller's later checks still run.
        window.ButtonStartClick();
        QVERIFY(window.Running);
        QTRY_VERIFY_WITH_TIMEOUT(!window.Running, kRunTimeoutMs);
    }
};

}  // namespace

class SourcesRunTest : public QObject {
    Q_OBJECT
  private slots:
    void aFolderListsItsImagesSortedWithTheirSizes() {
        Fixture f;
        const fs::path folder = f.Path("mixed");
        fs::create_directories(folder);
        // The expected size column shows whole Kb rounded down: 500 bytes give 0 Kb, and 1024 and
        // 2047 bytes both give 1 Kb.
        WriteBytes(folder / "b.JPG", 2047);
        WriteBytes(folder / "a.png", 500);
        WriteBytes(folder / "c.tif", 1024);
        WriteBytes(folder / "d.txt", 10);
        // Neither the text file nor a folder named like an image is listed.
        fs::create_directories(folder / "sub.png");

        // With no source folder yet, the folder dialog starts in the current directory.
        f.dialogs.Cancel();
        f.window.ButtonAddFolderClick();  // cancelled: nothing changes
        QCOMPARE(f.window.ListViewImages->topLevelItemCount(), 0);
        QCOMPARE(f.dialogs.AskedSoFar().back().title, QString("Select a folder"));
        QCOMPARE(f.dialogs.AskedSoFar().back().folder, QDir::currentPath());

        f.dialogs.Answer(Text(folder));  // without a trailing separator
        f.window.ButtonAddFolderClick();
        QCOMPARE(Column(*f.window.ListViewImages, 0), QStringList({"a.png", "b.JPG", "c.tif"}));
        QCOMPARE(Column(*f.window.ListViewImages, 1), QStringList({"0 Kb", "1 Kb", "1 Kb"}));
        QCOMPARE(Paths(*f.window.ListViewImages),
                 QStringList({Text(folder / "a.png"), Text(folder / "b.JPG"), Text(folder / "c.tif")}));
        QCOMPARE(f.window.ListViewImages->topLevelItem(0)->textAlignment(1) & Qt::AlignRight,
                 int(Qt::AlignRight));
        // Loading selects the first entry, and both the source folder and the result folder gain a
        // trailing separator even though the answer had none.
        QCOMPARE(f.window.SelectedSourcePath(), folder / "a.png");
        QCOMPARE(f.window.SourceFolder, Text(folder) + "/");
        QCOMPARE(f.window.EditResultFolder->text(), Text(folder) + "/out/");
        QVERIFY(ListButtonsEnabled(f.window, true));
        // Entries cannot be renamed in place.
        QVERIFY(!(f.window.ListViewImages->topLevelItem(0)->flags() & Qt::ItemIsEditable));

        // The next opening starts in the source folder.
        f.dialogs.Cancel();
        f.window.ButtonAddFolderClick();
        QCOMPARE(f.dialogs.AskedSoFar().back().folder, Text(folder) + "/");

        // Delete removes the selected entry and selects no other; with none selected it does nothing.
        QTest::keyClick(f.window.ListViewImages, Qt::Key_Delete);
        QCOMPARE(Column(*f.window.ListViewImages, 0), QStringList({"b.JPG", "c.tif"}));
        QVERIFY(f.window.ListViewImages->selectedItems().isEmpty());
        QVERIFY(f.window.SelectedSourcePath().empty());
        QTest::keyClick(f.window.ListViewImages, Qt::Key_Delete);
        QCOMPARE(f.window.ListViewImages->topLevelItemCount(), 2);

        // A folder without images says so and leaves the buttons and the result folder as they were.
        const fs::path empty = f.Path("empty");
        fs::create_directories(empty);
        WriteBytes(empty / "notes.txt", 3);
        f.window.LoadFolder(Text(empty));
        QCOMPARE(f.dialogs.AskedSoFar().back().kind, QString("Message"));
        QCOMPARE(f.dialogs.AskedSoFar().back().text, QString("No images were found."));
        // The two earlier entries are gone as well: the list is cleared even though no images
        // replace them.
        QCOMPARE(f.window.ListViewImages->topLevelItemCount(), 0);
        QVERIFY(ListButtonsEnabled(f.window, true));
        QCOMPARE(f.window.EditResultFolder->text(), Text(folder) + "/out/");

        // Removing the last entry empties the result folder and disables the six buttons.
        f.window.LoadFolder(Text(folder));
        f.window.ButtonRemoveAllClick();
        QCOMPARE(f.window.ListViewImages->topLevelItemCount(), 0);
        QVERIFY(f.window.EditResultFolder->text().isEmpty());
        QVERIFY(ListButtonsEnabled(f.window, false));
        f.window.LoadFolder(Text(folder));
        // Removing the entries one at a time reaches the same end state as Remove All;
        // setCurrentItem picks the entry each removal acts on.
        for (int i = 0; i < 3; ++i) {
            f.window.ListViewImages->setCurrentItem(f.window.ListViewImages->topLevelItem(0));
            f.window.ButtonRemoveImageClick();
        }
        QVERIFY(f.window.EditResultFolder->text().isEmpty());
        QVERIFY(ListButtonsEnabled(f.window, false));
    }

    void filesAndDropsKeepEachEntrysOwnFolder() {
        Fixture f;
        const fs::path one = f.Images({"b.png", "a.png"}, "one");
        const fs::path two = f.Images({"a.png", "c.bmp"}, "two");
        WriteBytes(two / "readme.txt", 5);

        // Add Files lists whatever was chosen, from the folder of the first.
        f.dialogs.Answer(QStringList{Text(two / "c.bmp"), Text(one / "b.png"), Text(two / "readme.txt")});
        f.window.ButtonAddFilesClick();
        QVERIFY(f.dialogs.AskedSoFar().back().filter.contains("*.png"));
        QVERIFY(f.dialogs.AskedSoFar().back().filter.contains("*.jpeg"));
        // Entries come out sorted by name rather than in the chosen order, and readme.txt is
        // listed since Add Files takes whatever was chosen.
        QCOMPARE(Column(*f.window.ListViewImages, 0), QStringList({"b.png", "c.bmp", "readme.txt"}));
        // The source and result folders follow the first chosen file, c.bmp in two.
        QCOMPARE(f.window.SourceFolder, Text(two) + "/");
        QCOMPARE(f.window.EditResultFolder->text(), Text(two) + "/out/");

        // A drop of a folder and files of another folder, as the drop target delivers it.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Text(one)), QUrl::fromLocalFile(Text(two / "c.bmp")),
                      QUrl::fromLocalFile(Text(two / "readme.txt"))});
        QWidget* target = f.window.ListViewImages->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // Qt delivers a drop only to a widget that accepted the drag enter, so this acceptance is
        // needed before the drop below.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // The dropped folder expands to its two images, the loose c.bmp is kept, and readme.txt is
        // left out, unlike with Add Files; the previous list is replaced. The result folder
        // follows the first dropped item, the folder one.
        QCOMPARE(Column(*f.window.ListViewImages, 0), QStringList({"a.png", "b.png", "c.bmp"}));
        QCOMPARE(Paths(*f.window.ListViewImages),
                 QStringList({Text(one / "a.png"), Text(one / "b.png"), Text(two / "c.bmp")}));
        QCOMPARE(f.window.EditResultFolder->text(), Text(one) + "/out/");

        // Two folders at once; each image is stamped from where it lies.
        f.window.StDropFiles1DropFiles({Text(one), Text(two)});
        QCOMPARE(Column(*f.window.ListViewImages, 0), QStringList({"a.png", "a.png", "b.png", "c.bmp"}));
        // Typed without a trailing separator, yet the results still land inside out.
        f.window.EditResultFolder->setText(f.dir.path() + "/out");
        f.Run();
        // The two a.png want one result: the second fails and says why.
        QCOMPARE(FilesIn(f.Path("out")), QStringList({"a.png", "b.png", "c.bmp"}));
        QCOMPARE(f.window.StatusBar1->currentMessage(), QString("Done: saved 3, failed 1"));
        QCOMPARE(velmora::LoadBitmap(f.Path("out/c.bmp")), velmora::LoadBitmap(two / "c.bmp"));

        // A drop of nothing an image list takes leaves the list alone.
        f.window.StDropFiles1DropFiles({Text(two / "readme.txt")});
        QCOMPARE(f.window.ListViewImages->topLevelItemCount(), 4);
    }

    void aRunMovesTheBarByImagesFinishedAndSaysWhatItSaved() {
        Fixture f;
        const fs::path images = f.Images({"a.png", "b.png", "c.png"});
        f.Load(images);
        QList<int> positions;
        // positions, messages and captions collect every change during the run, in order.
        connect(f.window.ProgressBar1, &QProgressBar::valueChanged, this, [&](int v) { positions << v; });
        QStringList messages;
        connect(f.window.StatusBar1, &QStatusBar::messageChanged, this,
                [&](const QString& m) { messages << m; });
        QStringList captions;
        connect(f.window.ProgressBar1, &QProgressBar::valueChanged, this,
                [&] { captions << f.window.ButtonStart->text(); });

        f.window.EditResultFolder->setText(f.dir.path() + "/results");  // typed: no trailing separator
        f.Run();
        // Three images move the bar by whole thirds: 1/3 gives 33, 2/3 gives 66 and 3/3 gives 100;
        // the bar then resets to 0 at the end.
        QCOMPARE(positions, QList<int>({33, 66, 100, 0}));
        // The caption is read at each bar change, so it reads Stop for the three images and
        // already reads Start when the bar resets.
        QCOMPARE(captions, QStringList({"Stop", "Stop", "Stop", "Start"}));
        QCOMPARE(messages,
                 QStringList({"Saved: " + f.dir.path() + "/results/a.png",
                              "Saved: " + f.dir.path() + "/results/b.png",
                              "Saved: " + f.dir.path() + "/results/c.png", "Done: saved 3, failed 0"}));
        QCOMPARE(f.window.ButtonStart->text(), QString("Start"));
        QVERIFY(f.dialogs.AskedSoFar().empty());  // nothing failed: no report

        // The folder's parent must exist: the folder is made one level only.
        f.window.EditResultFolder->setText(f.dir.path() + "/no/such/folder/");
        // click() goes through the button's signal rather than calling the handler, and the run is
        // refused before it starts.
        f.window.ButtonStart->click();
        QVERIFY(!f.window.Running);
        QVERIFY(f.window.StatusBar1->currentMessage().startsWith("The result folder " + f.dir.path() +
                                                                 "/no/such/folder/"));
    }

    void stopLetsTheImageInProgressFinishAndStartsNoOther() {
        Fixture f;
        // One job at a time makes the stop point exact. With five images the bar reaches 40 when
        // the second has finished, and the click there, on the button captioned Stop, lets no
        // third image be written.
        f.window.RunJobs = 1;
        f.Load(f.Images({"1.png", "2.png", "3.png", "4.png", "5.png"}));
        connect(f.window.ProgressBar1, &QProgressBar::valueChanged, this, [&](int v) {
            if (v == 40) QTest::mouseClick(f.window.ButtonStart, Qt::LeftButton);
        });
        f.Run();
        QCOMPARE(FilesIn(f.Path("images/out")), QStringList({"1.png", "2.png"}));
        QCOMPARE(f.window.ProgressBar1->value(), 0);
        QCOMPARE(f.window.ButtonStart->text(), QString("Start"));
        QCOMPARE(f.window.StatusBar1->currentMessage(), QString("Done: saved 2, failed 0"));
    }

    void aFailingImageIsToldAndTheRunGoesOn() {
        Fixture f;
        const fs::path images = f.Images({"a.png", "b.png", "c.png"});
        f.Load(images);
        // Removed after loading, so the list still names b.png and the run fails on it.
        fs::remove(images / "b.png");
        QStringList failures;
        // The failure report is answered by an action that reads the read-only Failures box while
        // the report is shown. Unanswered being 0 confirms that the report was opened.
        f.dialogs.Answer(ScriptedDialogs::DialogAction([&](QDialog& report) {
            auto* list = report.findChild<QPlainTextEdit*>("Failures");
            QVERIFY(list && list->isReadOnly());
            failures = list->toPlainText().split('\n');
        }));
        f.Run();
        QCOMPARE(FilesIn(images / "out"), QStringList({"a.png", "c.png"}));
        QCOMPARE(f.window.StatusBar1->currentMessage(), QString("Done: saved 2, failed 1"));
        QCOMPARE(f.window.ButtonStart->text(), QString("Start"));
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].contains(Text(images / "b.png")), qPrintable(failures[0]));
        QCOMPARE(f.dialogs.AskedSoFar().back().kind, QString("Exec"));
        QCOMPARE(f.dialogs.AskedSoFar().back().title, QString("Error"));
        QCOMPARE(f.dialogs.Unanswered(), 0u);
    }

    void aRunOverItsOwnSourcesAsksOnceAndNoCancels() {
        Fixture f;
        const fs::path images = f.Images({"a.png", "b.png"});
        f.Load(images);
        // The result folder equals the source folder, so with the format unchanged both sources
        // would be overwritten.
        f.window.EditResultFolder->setText(Text(images));
        const std::string before = ReadBytes(images / "a.png");
        // Answering No to the single question cancels the whole run before it starts.
        f.dialogs.Answer(QMessageBox::No);
        f.window.ButtonStartClick();
        QVERIFY(!f.window.Running);
        QCOMPARE(f.dialogs.AskedSoFar().size(), std::size_t(1));
        QVERIFY(f.dialogs.AskedSoFar().back().text.contains("2 of its own source images"));

        // Yes: replaced, each from its own image.
        f.window.EditImagePercent->setText("50");
        f.dialogs.Answer(QMessageBox::Yes);
        f.Run();
        QCOMPARE(f.dialogs.AskedSoFar().size(), std::size_t(2));
        QCOMPARE(f.window.StatusBar1->currentMessage(), QString("Done: saved 2, failed 0"));
        QCOMPARE(velmora::LoadBitmap(images / "a.png").Width(), 20);
        QVERIFY(ReadBytes(images / "a.png") != before);

        // Another format writes beside the sources: nothing to ask.
        f.window.ComboBoxSaveType->setCurrentText("jpg");
        f.Run();
        QCOMPARE(f.dialogs.AskedSoFar().size(), std::size_t(2));
    }

    void theWindowWritesWhatTheCommandLineWrites_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QStringList>("results");
        auto row = [](const char* name, QString mode, QString value, QString format, QString quality,
                      QStringList results) {
            QTest::newRow(name) << mode << value << format << quality << results;
        };
        row("50 %, source", "percent", "50", "source", "95", {"a.b.c.png", "photo.JPG", "plain.bmp"});
        // In the source row the results keep their full names, photo.JPG included. Converting cuts
        // the name at its first dot, so a.b.c.png becomes a.jpg and photo.JPG becomes photo.jpg.
        row("width, jpg 80", "width", "90", "jpg", "80", {"a.jpg", "photo.jpg", "plain.jpg"});
        row("height, png", "height", "25", "png", "95", {"a.png", "photo.png", "plain.png"});
        row("same size, webp", "percent", "100", "webp", "70", {"a.webp", "photo.webp", "plain.webp"});
    }

    void theWindowWritesWhatTheCommandLineWrites() {
        QFETCH(QString, mode);
        QFETCH(QString, value);
        QFETCH(QString, format);
        QFETCH(QString, quality);
        QFETCH(QStringList, results);
        Fixture f;
        const fs::path images = f.Images({"a.b.c.png", "photo.JPG", "plain.bmp"});
        const fs::path project = fs::path(VELMORA_SOURCE_DIR) / "data/projects/Sample.vlp";
        // The window's marks come from the sample project, with picture paths resolved against the
        // project file's location.
        f.window.MarksList = velmora::marks::LoadProject(project);
        velmora::marks::ResolvePicturePaths(f.window.MarksList, project);
        f.Load(images);
        f.window.EditResultFolder->setText(f.dir.path() + "/window/");
        // mode selects both the radio button and the field that receives value.
        QRadioButton* radio = mode == "percent" ? f.window.RadioImagePercent
                              : mode == "width" ? f.window.RadioImageWidth
                                                : f.window.RadioImageHeight;
        radio->click();
        QLineEdit* edit = mode == "percent" ? f.window.EditImagePercent
                          : mode == "width" ? f.window.EditImageWidth
                                            : f.window.EditImageHeight;
        edit->setText(value);
        f.window.EditQuality->setText(quality);
        // findText maps the format name to its combo index; the rows use source, jpg, png and
        // webp.
        f.window.ComboBoxSaveType->setCurrentIndex(f.window.ComboBoxSaveType->findText(format));
        f.Run();
        QCOMPARE(f.window.StatusBar1->currentMessage(), QString("Done: saved 3, failed 0"));

        QProcess cli;
        // The command line gets the same project, size mode, value, format, quality and source
        // folder, but writes into cli instead of window.
        cli.start(VELMORA_BIN_DIR "/velmora-cli",
                  {"batch", "--project", Text(project), "--out", f.dir.path() + "/cli", "--" + mode, value,
                   "--format", format, "--quality", quality, "--folder", Text(images)});
        QVERIFY(cli.waitForFinished(kRunTimeoutMs));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(FilesIn(f.Path("window")), results);
        QCOMPARE(FilesIn(f.Path("cli")), results);
        // Both folders must hold the same file names and identical bytes for each file.
        for (const QString& name : results)
            QVERIFY2(ReadBytes(f.Path("window/" + name)) == ReadBytes(f.Path("cli/" + name)),
                     qPrintable(name));
    }

    void aSettingChangedDuringTheRunAppliesFromTheNextImage() {
        Fixture f;
        f.window.RunJobs = 1;
        f.Load(f.Images({"a.bmp", "b.bmp", "c.bmp"}));
        // Index 0 keeps the source format, as a.bmp being written as a.bmp shows.
        f.window.ComboBoxSaveType->setCurrentIndex(0);
        connect(f.window.ProgressBar1, &QProgressBar::valueChanged, this, [&](int v) {
            // 33 is reached when a.bmp has finished, so the png choice applies from b.bmp on,
            // which becomes b.png.
            if (v == 33) f.window.ComboBoxSaveType->setCurrentText("png");
            if (v == 66) {  // the list shrinks under the run: it ends there
                f.window.ListViewImages->setCurrentItem(f.window.ListViewImages->topLevelItem(2));
                f.window.ButtonRemoveImageClick();
            }
        });
        f.Run();
        QCOMPARE(FilesIn(f.Path("images/out")), QStringList({"a.bmp", "b.png"}));
        QCOMPARE(f.window.StatusBar1->currentMessage(), QString("Done: saved 2, failed 0"));
    }

    void closingDuringARunWaitsForItThenCloses() {
        Fixture f;
        f.window.RunJobs = 1;
        f.Load(f.Images({"1.png", "2.png", "3.png", "4.png", "5.png"}));
        // The window must be shown so that close() has something to hide; isVisible being false
        // afterwards proves the close went through.
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        connect(f.window.ProgressBar1, &QProgressBar::valueChanged, this, [&](int v) {
            // 20 is reached after the first of five images, so closing there leaves only 1.png
            // written.
            if (v == 20) f.window.close();
        });
        f.window.ButtonStartClick();
        QTRY_VERIFY_WITH_TIMEOUT(!f.window.Running, kRunTimeoutMs);
        QVERIFY(!f.window.isVisible());
        QCOMPARE(FilesIn(f.Path("images/out")), QStringList({"1.png"}));
        QVERIFY(fs::exists(f.program.SettingsFile()));  // the close went on once the run had ended
    }

    void theResultFolderDialogLeavesAFolderWithItsSeparator() {
        Fixture f;
        // A result folder that does not exist sends the dialog to the current directory.
        f.window.EditResultFolder->setText("/no/such/place");
        f.dialogs.Answer(f.dir.path()).Cancel();
        f.window.ButtonResultFolderClick();
        QCOMPARE(f.dialogs.AskedSoFar().back().title, QString("Select a folder"));
        QCOMPARE(f.dialogs.AskedSoFar().back().folder, QDir::currentPath());
        // The chosen folder, given without a separator, is stored with one.
        QCOMPARE(f.window.EditResultFolder->text(), f.dir.path() + "/");
        f.window.ButtonResultFolderClick();  // cancelled
        // The second dialog starts in the folder now in the field, and cancelling it leaves the
        // field unchanged.
        QCOMPARE(f.dialogs.AskedSoFar().back().folder, f.dir.path() + "/");
        QCOMPARE(f.window.EditResultFolder->text(), f.dir.path() + "/");
    }
};

VELMORA_REGISTER_APP_TEST(SourcesRunTest)
#include "SourcesRunTest.moc"
