// The imaging core on a 4000 × 3000 photo, each case against the JPEG decode of the same image.
#include <benchmark/benchmark.h>

#include "BenchCommon.h"
#include "imaging/Adjust.h"
#include "imaging/Compose.h"
#include "imaging/Effects.h"
#include "imaging/Geometry.h"
#include "imaging/Resample.h"

namespace velmora::bench {
namespace {

// A full-size watermark layer: another photo with a glyph-like alpha plane.
const Bitmap& FullLayer() {
    // Built once and shared by the merge, shadow and rotate cases.
    static const Bitmap layer = [] {
        Bitmap b = MakePhotoLike(4000, 3000, 2);
        AddWatermarkAlpha(b);
        return b;
    }();
    return layer;
}

void BM_Resample50(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Resampled(Photo(), 2000, 1500));
}

void BM_Resample33(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Resampled(Photo(), 1320, 990));
}

// In place into a fresh copy of the photo each time, as the batch run merges into layer 0.
void BM_MergeFullLayerOpacity128(benchmark::State& state) {
    // Opacity 128 of 255, so the layer counts for about half wherever its alpha is opaque.
    const Layer upper{FullLayer(), 0, 0, 128};
    for (auto _ : state) {
        // MergeInto changes the lower layer in place, so each iteration starts from an untouched
        // copy of the photo, and that copy is kept out of the timing.
        state.PauseTiming();
        Layer lower{Photo(), 0, 0, 255};
        state.ResumeTiming();
        MergeInto(lower, upper);
        // Keeps the merged pixels alive so the merge cannot be dropped as unused work.
        benchmark::DoNotOptimize(lower.bitmap.Data());
    }
}

void BM_SoftShadowFullLayer(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap b = FullLayer();
        state.ResumeTiming();
        AddSoftShadow(b, 3, 3, 3, 0x404040);
        benchmark::DoNotOptimize(b.Data());
    }
}

void BM_AdjustFullImage(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Same pattern as the merge: a fresh copy per iteration, untimed, because the adjustment
        // works in place.
        Bitmap b = Photo();
        state.ResumeTiming();
        AdjustBrightnessContrastSaturation(b, 20, 15, 30);
        benchmark::DoNotOptimize(b.Data());
    }
}

void BM_Rotate30Layer2000x500(benchmark::State& state) {
    // A 2000 × 500 crop taken from (1000, 1000) of the full layer, made once on the first run.
    static const Bitmap layer = Crop(FullLayer(), 1000, 1000, 2000, 500);
    for (auto _ : state) benchmark::DoNotOptimize(Rotate(layer, 30, kWhite));
}

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
    using namespace velmora::bench;
    // Make the inputs before timing starts.
    PhotoJpeg();
    // Built here so that its one-time cost is not counted in the first timed iteration of any
    // case.
    FullLayer();
    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark(kJpegDecodeName, BM_JpegDecode)->Unit(ms);
    benchmark::RegisterBenchmark("Resample50", BM_Resample50)->Unit(ms);
    benchmark::RegisterBenchmark("Resample33", BM_Resample33)->Unit(ms);
    benchmark::RegisterBenchmark("MergeFullLayerOpacity128", BM_MergeFullLayerOpacity128)->Unit(ms);
    benchmark::RegisterBenchmark("SoftShadowR3FullLayer", BM_SoftShadowFullLayer)->Unit(ms);
    benchmark::RegisterBenchmark("AdjustFullImage", BM_AdjustFullImage)->Unit(ms);
    benchmark::RegisterBenchmark("Rotate30Layer2000x500", BM_Rotate30Layer2000x500)->Unit(ms);
    // Each target is the highest allowed ratio to the JPEG decode; for example, Resample50 at 0.15
    // must take at most 15 percent of the decode's median, or the table marks it MISSED.
    return RunWithRatios(argc, argv,
                         {{"Resample50", 0.15},
                          {"Resample33", 0.15},
                          {"MergeFullLayerOpacity128", 0.20},
                          {"SoftShadowR3FullLayer", 0.50},
                          {"AdjustFullImage", 0.15},
                          {"Rotate30Layer2000x500", 0.10}});
}
