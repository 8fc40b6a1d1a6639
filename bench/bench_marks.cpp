// Rendering watermarks for a 4000 × 3000 image, against the JPEG decode of such an image.
#include <benchmark/benchmark.h>

#include <exception>

#include "BenchCommon.h"
#include "marks/Render.h"

namespace velmora::bench {
namespace {

marks::Marks TextMark() {
    marks::Marks m;
    m.TextString = "(c) Velmora 2026 - all rights reserved";
    m.Font.color = MakeColor(255, 255, 255);
    m.BrushColor = MakeColor(0, 0, 0);
    m.Position = "RightDown";
    return m;
}

// The corner watermark of a batch run: one renderer state per worker, fonts already made.
void BM_Text14ptOutlineVolumeShadow(benchmark::State& state) {
    marks::Marks m = TextMark();
    m.Outline = m.Volume = m.Shadow = true;
    m.VolumeSize = 3;
    marks::RenderState editor;
    for (auto _ : state) benchmark::DoNotOptimize(marks::RenderMark(editor, m, 4000, 3000));
}

void BM_TiledTextShadow4000x3000(benchmark::State& state) {
    marks::Marks m = TextMark();
    m.PositionType = 1;
    m.Shadow = true;
    marks::RenderState editor;
    for (auto _ : state) benchmark::DoNotOptimize(marks::RenderMark(editor, m, 4000, 3000));
}

// The first image of a run: nothing made yet, the whole fitting search.
void BM_AutoFitText4000Cold(benchmark::State& state) {
    marks::Marks m = TextMark();
    m.AutoFitSize = 1;
    for (auto _ : state) {
        marks::RenderState editor;
        benchmark::DoNotOptimize(marks::RenderMark(editor, m, 4000, 3000));
    }
}

// Every later image of the same size: the search is remembered.
void BM_AutoFitText4000Warm(benchmark::State& state) {
    marks::Marks m = TextMark();
    m.AutoFitSize = 1;
    marks::RenderState editor;
    for (auto _ : state) benchmark::DoNotOptimize(marks::RenderMark(editor, m, 4000, 3000));
}

// Sixteen outline steps, each growing the whole tiled layer a little: the grown planes are
// reused from one step to the next instead of being faulted in afresh.
void BM_TiledTextOutline4000x3000(benchmark::State& state) {
    marks::Marks m = TextMark();
    m.PositionType = 1;
    m.Outline = true;
    m.OutlineSize = 2;
    marks::RenderState editor;
    for (auto _ : state) benchmark::DoNotOptimize(marks::RenderMark(editor, m, 4000, 3000));
}

// A dense grid of large italic tiles (a pitch of one pixel): the ink reaching past each cell is
// laid in runs per row of tiles, not tile by tile (which took most of a minute).
void BM_DenseItalicTiles4000x3000(benchmark::State& state) {
    marks::Marks m = TextMark();
    m.PositionType = 1;
    m.TileSpaceX = m.TileSpaceY = -3000;
    m.Font.sizePoints = 300;
    m.Font.italic = true;
    m.TextString = "jjjj";
    marks::RenderState editor;
    for (auto _ : state) benchmark::DoNotOptimize(marks::RenderMark(editor, m, 4000, 3000));
}

// A watermark over the work limit (an outline round a 155-megapixel tiled layer, minutes of work)
// is refused before any drawing.
void BM_RefusedVastTiledOutline(benchmark::State& state) {
    marks::Marks m = TextMark();
    m.PositionType = 1;
    m.TileSpaceX = m.TileSpaceY = -9000;
    m.Outline = true;
    m.OutlineSize = 2;
    marks::RenderState editor;
    for (auto _ : state) {
        try {
            marks::RenderMark(editor, m, 4000, 3000);
            state.SkipWithError("rendered");
        } catch (const std::exception&) {
        }
    }
}

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
    using namespace velmora::bench;
    PhotoJpeg();
    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark(kJpegDecodeName, BM_JpegDecode)->Unit(ms);
    benchmark::RegisterBenchmark("Text14ptOutlineVolumeShadow", BM_Text14ptOutlineVolumeShadow)->Unit(ms);
    benchmark::RegisterBenchmark("TiledTextShadow4000x3000", BM_TiledTextShadow4000x3000)->Unit(ms);
    benchmark::RegisterBenchmark("AutoFitText4000Cold", BM_AutoFitText4000Cold)->Unit(ms);
    benchmark::RegisterBenchmark("AutoFitText4000Warm", BM_AutoFitText4000Warm)->Unit(ms);
    benchmark::RegisterBenchmark("TiledTextOutline4000x3000", BM_TiledTextOutline4000x3000)->Unit(ms);
    benchmark::RegisterBenchmark("DenseItalicTiles4000x3000", BM_DenseItalicTiles4000x3000)->Unit(ms);
    benchmark::RegisterBenchmark("RefusedVastTiledOutline", BM_RefusedVastTiledOutline)->Unit(ms);
    return RunWithRatios(argc, argv,
                         {{"Text14ptOutlineVolumeShadow", 0.02},
                          {"TiledTextShadow4000x3000", 0.8},
                          {"AutoFitText4000Cold", 0.1},
                          {"AutoFitText4000Warm", 0.1},
                          {"TiledTextOutline4000x3000", 4.0},
                          {"DenseItalicTiles4000x3000", 6.0},
                          {"RefusedVastTiledOutline", 0.2}});
}
