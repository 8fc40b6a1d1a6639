// How long the editor takes from a control change to the repainted view, on a 4000 × 3000 photo,
// offscreen and in-process. Each change is made through the control's handler; the time runs
// until the background render is back and the view has painted it. Prints median and worst.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFont>
#include <QSlider>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "editor/EditorDialog.h"
#include "marks/Render.h"
#include "widgets/LayerView.h"
#include "widgets/QtDialogs.h"

using velmora::editor::EditorDialog;

namespace {

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

velmora::LayerStack Photo() {
    velmora::Bitmap photo(4000, 3000);
    for (int y = 0; y < photo.Height(); ++y) {
        std::uint8_t* row = photo.Row(y);
        for (int x = 0; x < photo.Width(); ++x, row += 3) {
            row[0] = std::uint8_t(x / 16);
            row[1] = std::uint8_t(y / 12);
            row[2] = std::uint8_t((x + y) / 28);
        }
    }
    return velmora::LayerStack(velmora::Layer{std::move(photo)});
}

// Runs `change` `rounds` times; each time until the render is shown and the view repainted.
void Measure(const char* what, EditorDialog& editor, int rounds, const std::function<void(int)>& change) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        change(i);
        if (!WaitFor([&] { return editor.Renderer().Idle(); }, 60000)) {
            std::printf("%-44s timed out\n", what);
            return;
        }
        QCoreApplication::processEvents();
        editor.ImageDraw->viewport()->repaint();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %7.1f ms   worst %7.1f ms   (%d changes)\n", what, ms[ms.size() / 2], ms.back(),
                rounds);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    velmora::widgets::QtDialogs dialogs;
    EditorDialog editor(dialogs);
    velmora::marks::MarksList list;
    editor.State.Mode = "Add";
    editor.Prepare(list, 0, Photo(), {}, "Velmora watermark");
    editor.show();
    WaitFor([&] { return editor.Renderer().Idle(); }, 60000);
    const int n = 15;

    Measure("opacity slider step", editor, n,
            [&](int i) { editor.TrackBarOpacity->setValue(i % 2 ? 95 : 90); });
    Measure("offset step", editor, n, [&](int i) {
        if (i % 2)
            editor.CSpinButtonOffsetXUpClick();
        else
            editor.CSpinButtonOffsetXDownClick();
    });
    Measure("font size change", editor, n,
            [&](int i) { editor.FontDialog1Apply(QFont("Liberation Serif", 60 + (i % 3) * 10)); });
    Measure("shadow toggled", editor, n, [&](int) { editor.CheckBoxShadow->click(); });
    if (!editor.CheckBoxShadow->isChecked()) editor.CheckBoxShadow->click();
    editor.CheckBoxVolume->click();
    Measure("volume picker released", editor, n, [&](int i) { editor.ShapeVolumeAngleMouseUp(30 + 5 * i); });
    editor.CheckBoxVolume->click();

    // A tiled text with shadow over the whole photo.
    editor.PageControlPositionChange(1);
    editor.FontDialog1Apply(QFont("Liberation Serif", 36));
    Measure("tiled shadowed text, offset step", editor, n, [&](int i) {
        if (i % 2)
            editor.CSpinButtonOffsetXUpClick();
        else
            editor.CSpinButtonOffsetXDownClick();
    });
    Measure("tiled shadowed text, opacity step", editor, n,
            [&](int i) { editor.TrackBarOpacity->setValue(i % 2 ? 80 : 85); });
    // The part of it that is the render itself, on the worker.
    velmora::marks::RenderState state;
    const velmora::marks::Marks tiled = editor.Snapshot();
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        velmora::marks::RenderMark(state, tiled, 4000, 3000);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %7.1f ms   worst %7.1f ms   (%d renders)\n", "  of which the render alone",
                ms[2], ms.back(), 5);
    return 0;
}
