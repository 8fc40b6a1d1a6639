// The main preview on 4000 x 3000 JPEG photos with the sample project's watermarks, offscreen and
// in-process: the time from selecting a photo to the finished, painted preview, and from a
// watermark change to the repainted preview; also the full-size stack the editor and the result
// preview open on, made and reused. Prints medians.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "app/MainPreviewWorker.h"
#include "app/MainWindow.h"
#include "codecs/Codecs.h"
#include "marks/Project.h"
#include "widgets/LayerView.h"
#include "widgets/QtDialogs.h"

using namespace velmora;

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A photo-like 4000 x 3000 picture: smooth shades with some detail, so the JPEG is of a usual size.
Bitmap Photo(int seed, int width = 4000, int height = 3000) {
    Bitmap photo(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = photo.Row(y);
        for (int x = 0; x < width; ++x, row += 3) {
            row[0] = std::uint8_t(x / 16 + seed);
            row[1] = std::uint8_t(y / 12 + ((x * y) >> 9) % 7);
            row[2] = std::uint8_t((x + y) / 28 + seed * 3);
        }
    }
    return photo;
}

double Time(app::MainWindow& window, const std::function<void()>& change) {
    QElapsedTimer timer;
    timer.start();
    change();
    while (!window.MainPreview().Idle()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QCoreApplication::processEvents();
    window.ImagePreview->viewport()->repaint();
    return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    std::ofstream(root / "velmora.ini") << "[Options]\nfirstStart=0\n";
    widgets::QtDialogs dialogs;
    app::MainWindow window({root, root / "velmora.ini", false}, dialogs);
    const std::filesystem::path project = std::filesystem::path(VELMORA_SOURCE_DIR) / "data/projects/Sample.vlp";
    window.MarksList = marks::LoadProject(project);
    marks::ResolvePicturePaths(window.MarksList, project);
    // Two of the same size, whose watermarks are the same layers, and one a pixel narrower, for
    // which every watermark is rendered again.
    for (int i = 0; i < 3; ++i) {
        const auto path = root / ("photo" + std::to_string(i) + ".jpg");
        SaveImageFile(Photo(i * 40, i == 2 ? 3999 : 4000), path, SaveOptions{90, nullptr});
        auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(path.filename().string()), ""});
        item->setData(0, Qt::UserRole, QString::fromStdString(path.string()));
        window.ListViewImages->addTopLevelItem(item);
    }
    window.show();
    auto select = [&](int row) {
        window.ListViewImages->setCurrentItem(window.ListViewImages->topLevelItem(row));
        window.RefreshPreview();
    };
    Time(window, [&] { select(0); });

    const int rounds = 11;
    std::vector<double> selecting, resized, small, tiled, fullMade, fullKept;
    for (int i = 0; i < rounds; ++i) selecting.push_back(Time(window, [&] { select((i + 1) % 2); }));
    for (int i = 0; i < rounds; ++i) resized.push_back(Time(window, [&] { select(i % 2 ? 0 : 2); }));
    // The first watermark is the small corner text; the second the text tiled over the photo.
    for (int i = 0; i < rounds; ++i) {
        small.push_back(Time(window, [&] {
            window.MarksList[0].OffsetX += i % 2 ? 1 : -1;
            window.RefreshPreview();
        }));
    }
    for (int i = 0; i < rounds; ++i) {
        tiled.push_back(Time(window, [&] {
            window.MarksList[1].FontOpacity = i % 2 ? 70 : 80;
            window.RefreshPreview();
        }));
    }
    for (int i = 0; i < 5; ++i) {
        window.MarksList[0].OffsetX += i % 2 ? 1 : -1;  // a change: the stack is made anew
        window.RefreshPreview();
        while (!window.MainPreview().Idle()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QElapsedTimer timer;
        timer.start();
        LayerStack made = window.MainPreviewLayers();
        fullMade.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        LayerStack kept = window.MainPreviewLayers();
        fullKept.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("select a 4000 x 3000 JPEG to the painted preview (%zu watermarks): median %7.1f ms (target <= 150)\n",
                window.MarksList.size(), Median(selecting));
    std::printf("the same, the photo of another size (every watermark drawn):  median %7.1f ms\n",
                Median(resized));
    std::printf("refresh after the corner text changed:                      median %7.1f ms (target <= 50)\n",
                Median(small));
    std::printf("refresh after the tiled text changed:                       median %7.1f ms\n", Median(tiled));
    std::printf("full-size stack for the editor / result preview, made:      median %7.1f ms\n", Median(fullMade));
    std::printf("the same, kept from the last opening:                       median %7.1f ms\n", Median(fullKept));
    return 0;
}
