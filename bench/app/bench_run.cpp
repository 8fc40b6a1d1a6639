// The window's run against velmora-cli batch on the same photos and project: the main window is
// driven offscreen in this process (list filled, Start pressed, events processed until the run
// has ended), the command line runs as its own process. Both use as many images at once as cores.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "BenchCommon.h"
#include "app/MainWindow.h"
#include "codecs/Codecs.h"
#include "marks/Project.h"
#include "widgets/QtDialogs.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPhotos = 12;

struct Setup {
    QTemporaryDir dir;
    fs::path photos, project;
    Setup() {
        const fs::path root = dir.path().toStdString();
        photos = root / "photos";
        fs::create_directories(photos);
        for (int i = 0; i < kPhotos; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "photo%02d.jpg", i);
            velmora::SaveImageFile(velmora::bench::MakePhotoLike(2400, 1800, std::uint32_t(i)),
                                   photos / name);
        }
        // The watermark of bench/compare.sh: bold white text at half opacity with a black outline.
        project = root / "bench.vlp";
        std::ofstream(project, std::ios::binary)
            << "[Mark]\r\nType=text\r\nFont Name=Arial\r\nFont Style=fsBold\r\nFont Size=72\r\n"
               "Font Color=clWhite\r\nFont Opacity=127\r\nBrush Style=1\r\nBrush Color=clBlack\r\n"
               "Text String=(c) Velmora 2026\r\nPosition=RightDown\r\nOffset X=40\r\nOffset Y=40\r\n"
               "outline=1\r\nOutlineColor=clBlack\r\nsizeOutline=1\r\n";
    }
    QString Out(const char* name) const {
        const QString out = dir.path() + "/" + name;
        QDir(out).removeRecursively();
        return out;
    }
};

Setup* setup = nullptr;

void BM_WindowRun(benchmark::State& state) {
    velmora::widgets::QtDialogs dialogs;
    QTemporaryDir program;
    const fs::path root = program.path().toStdString();
    velmora::app::MainWindow window({root, root / "velmora.ini", false}, dialogs);
    window.MarksList = velmora::marks::LoadProject(setup->project);
    window.LoadFolder(QString::fromStdString(setup->photos.string()));
    // How late a 10 ms timer fires on the interface thread while the run goes on: what a click waits.
    double worstLateMs = 0;
    QElapsedTimer sinceTick;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        worstLateMs = std::max(worstLateMs, double(sinceTick.nsecsElapsed()) / 1e6 - 10);
        sinceTick.start();
    });
    for (auto _ : state) {
        window.EditResultFolder->setText(setup->Out("window"));
        QElapsedTimer timer;
        timer.start();
        window.ButtonStartClick();
        sinceTick.start();
        ticks.start(10);
        // Idle between events, as the program's own loop is: the workers have the cores.
        QEventLoop idle;
        while (window.Running) idle.processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        ticks.stop();
    }
    state.counters["worst_late_ms"] = worstLateMs;
    state.counters["images/s"] =
        benchmark::Counter(kPhotos * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CliBatch(benchmark::State& state) {
    const QString cli = QCoreApplication::applicationDirPath() + "/velmora-cli";
    for (auto _ : state) {
        const QString out = setup->Out("cli");
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(cli, {"batch", "--project", QString::fromStdString(setup->project.string()), "--out",
                            out, "--folder", QString::fromStdString(setup->photos.string())});
        const bool ran = process.waitForFinished(-1) && process.exitCode() == 0;
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!ran) state.SkipWithError("velmora-cli batch failed");
    }
    state.counters["images/s"] =
        benchmark::Counter(kPhotos * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_WindowRun)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliBatch)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    Setup made;
    setup = &made;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
