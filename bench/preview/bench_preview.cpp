// The result preview on a 4000 x 3000 photo with the sample project's watermarks: the time from
// opening to the first painted frame, one brightness slider step to the repainted view, and the
// Ok that applies the adjustment at full resolution. Prints the median of each.
#include <QApplication>
#include <QDialog>
#include <QPrinter>
#include <QSlider>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "batch/RecordsRenderer.h"
#include "marks/Project.h"
#include "preview/BrightnessDialog.h"
#include "preview/PreviewWindow.h"
#include "widgets/Dialogs.h"
#include "widgets/LayerView.h"

using namespace velmora;
using Clock = std::chrono::steady_clock;

namespace {

// Answers nothing; runs `inDialog` inside the program's own modal windows.
class BenchDialogs final : public widgets::Dialogs {
  public:
    // Called by Exec between showing the dialog and accepting it. This is the only place the
    // benchmark acts inside a modal window.
    std::function<void(QDialog&)> inDialog;
    QStringList OpenFiles(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> OpenFile(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    std::optional<QString> ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<QString> SaveFile(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    std::optional<QColor> ChooseColor(QWidget*, const QColor&) override { return {}; }
    std::optional<QFont> ChooseFont(QWidget*, const QFont&,
                                    const std::function<void(const QFont&)>&) override {
        return {};
    }
    std::optional<QString> InputText(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QMessageBox::StandardButton Message(QWidget*, QMessageBox::Icon, const QString&, const QString&,
                                        QMessageBox::StandardButtons) override {
        return QMessageBox::Ok;
    }
    bool Print(QWidget*, QPrinter&) override { return false; }
    // Never blocks. The dialog is shown, the hook runs, and then the dialog is accepted, so the
    // caller sees QDialog::Accepted, as though Ok had been pressed.
    int Exec(QDialog& dialog) override {
        dialog.show();
        if (inDialog) inDialog(dialog);
        dialog.accept();
        return dialog.result();
    }
    void OpenUrl(const QUrl&) override {}
};

// A host with no other images: stepping to another source always fails, and a save would use
// quality 95.
struct Host final : preview::PreviewHost {
    bool StepSource(int) override { return false; }
    QString CurrentFileName() const override { return "photo.jpg"; }
    QString CurrentFolder() const override { return {}; }
    int JpegQuality() const override { return 95; }
    void ApplyLanguage() override {}
};

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes the vector by value so that sorting leaves the caller's samples in order. For an even
// count it returns the upper of the two middle values.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::filesystem::path source = VELMORA_SOURCE_DIR;

    // A gradient in red and green plus an XOR pattern in blue. Red, for example, runs from 0 at x
    // = 0 to 254 at x = 3999.
    Bitmap photo(4000, 3000);
    for (int y = 0; y < 3000; ++y)
        for (int x = 0; x < 4000; ++x)
            photo.SetPixel(x, y, MakeColor(x * 255 / 4000, y * 255 / 3000, (x ^ y) & 255));
    marks::MarksList marks = marks::LoadProject(source / "data/projects/Sample.vlp");
    marks::ResolvePicturePaths(marks, source / "data/projects/Sample.vlp");
    batch::RecordsRenderer renderer(marks);
    LayerStack layers{Layer{photo, 0, 0, 255}};
    // Each watermark of the project is rendered at full size into its own layer, stacked above the
    // photo in the project's order.
    for (std::size_t i = 0; i < renderer.Count(); ++i) layers.Add(renderer.Render(i, 4000, 3000));

    Host host;
    BenchDialogs dialogs;
    preview::PreviewWindow window(host, dialogs);
    window.resize(1920, 1080);
    window.show();
    // Lets the first show and layout finish before any timing starts.
    QApplication::processEvents();
    QWidget& canvas = *window.View().viewport();

    std::vector<double> open, step, ok;
    // Seven rounds give medians over 7 openings, 105 slider steps and 7 Oks.
    for (int round = 0; round < 7; ++round) {
        const auto start = Clock::now();
        // The time for opening covers handing over the layers and one synchronous repaint of the
        // canvas.
        window.ShowLayers(layers);
        canvas.repaint();
        open.push_back(Ms(Clock::now() - start));

        Clock::time_point lastStep;
        dialogs.inDialog = [&](QDialog& shown) {
            auto& dialog = dynamic_cast<preview::BrightnessDialog&>(shown);
            // The slider goes to 3, 6, … 45. Each step is timed through its own synchronous
            // repaint.
            for (int value = 1; value <= 15; ++value) {
                const auto t = Clock::now();
                dialog.TrackBarBrightness->setValue(value * 3);
                canvas.repaint();
                step.push_back(Ms(Clock::now() - t));
            }
            // Marks the end of the slider steps. Whatever follows inside tbBrightnessClick after
            // the dialog is accepted, up to the next repaint, is counted as the Ok.
            lastStep = Clock::now();
        };
        window.tbBrightnessClick();  // the opening, the steps, then Ok at full resolution
        canvas.repaint();
        ok.push_back(Ms(Clock::now() - lastStep));
    }
    std::printf("preview open to first frame (4000 x 3000, %zu watermarks): median %.1f ms\n", marks.size(),
                Median(open));
    std::printf("brightness slider step to repainted view: median %.1f ms\n", Median(step));
    std::printf("brightness Ok, applied at full resolution, to the repainted view: median %.1f ms\n",
                Median(ok));
    return 0;
}
