// The text engine's costs in the render paths: the auto-fit loop (a font per trial height, one
// extent each) and measuring and drawing a 14-point line.
#include <benchmark/benchmark.h>

#include "text/DrawingFont.h"

using namespace velmora;
using namespace velmora::text;

namespace {

const std::string kLine = "(c) Velmora Studio 2026 - sample";  // about 30 characters

// Heights 9 .. 300 as the auto-fit loop tries them, width trunc(0.45 × height).
void BM_AutoFitLoop(benchmark::State& state) {
    for (auto _ : state) {
        int total = 0;
        for (int height = 9; height <= 300; ++height)
            total += DrawingFont::Make({height, height * 45 / 100, 1000, false, "Times New Roman"})->Extent(kLine).width;
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_AutoFitLoop)->Unit(benchmark::kMillisecond);

void BM_MakeFont(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(DrawingFont::Make({-19, -8, 0, false, "Times New Roman"}));
}
BENCHMARK(BM_MakeFont)->Unit(benchmark::kMicrosecond);

void BM_Extent14pt(benchmark::State& state) {
    auto font = DrawingFont::Make({-19, -8, 0, false, "Times New Roman"});
    for (auto _ : state) benchmark::DoNotOptimize(font->Extent(kLine));
}
BENCHMARK(BM_Extent14pt)->Unit(benchmark::kMicrosecond);

void BM_TextOut14pt(benchmark::State& state) {
    auto font = DrawingFont::Make({-19, -8, 0, false, "Times New Roman"});
    const TextSize size = font->Extent(kLine);
    Bitmap bitmap(size.width, size.height, kWhite);
    for (auto _ : state) font->TextOut(bitmap, 0, 0, kLine, kBlack, kWhite);
}
BENCHMARK(BM_TextOut14pt)->Unit(benchmark::kMicrosecond);

// A new font's first drawing: opening the face and rendering every glyph once.
void BM_FirstTextOut14pt(benchmark::State& state) {
    Bitmap bitmap(400, 40, kWhite);
    for (auto _ : state)
        DrawingFont::Make({-19, -8, 0, false, "Times New Roman"})->TextOut(bitmap, 0, 0, kLine, kBlack, kWhite);
}
BENCHMARK(BM_FirstTextOut14pt)->Unit(benchmark::kMicrosecond);

// The auto-fitted line on a 4000-pixel-wide image: a new font, about 290 pixels high.
void BM_FirstTextOutAutoFitted(benchmark::State& state) {
    const LogFont description{290, 130, 1000, false, "Times New Roman"};
    const TextSize size = DrawingFont::Make(description)->Extent(kLine);
    Bitmap bitmap(size.width, size.height, kWhite);
    for (auto _ : state) DrawingFont::Make(description)->TextOut(bitmap, 0, 0, kLine, kBlack, kWhite);
}
BENCHMARK(BM_FirstTextOutAutoFitted)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
