#pragma once
// Shared by the benchmark programs: a reproducible photo-like image, the libjpeg-turbo decode of
// it that every case is measured against, and a reporter that prints each case's median as a
// ratio to that decode.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "imaging/Bitmap.h"
#include "imaging/Simd.h"

namespace velmora::bench {

inline std::uint32_t NextRandom(std::uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// Smooth gradients, a soft radial falloff, hard-edged blocks and sensor-like noise: data on
// which codecs and filters behave as on real photographs. The same seed gives the same pixels.
inline Bitmap MakePhotoLike(int w = 4000, int h = 3000, std::uint32_t seed = 1) {
    Bitmap b = Bitmap::Uninitialized(w, h);
    std::uint32_t s = 0x9E3779B9u * (seed + 1);
    const double fx = 1.0 + (NextRandom(s) % 100) / 50.0, fy = 1.0 + (NextRandom(s) % 100) / 60.0;
    const double cx = w * ((NextRandom(s) % 100) / 100.0), cy = h * ((NextRandom(s) % 100) / 100.0);
    std::vector<double> us(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) us[std::size_t(x)] = double(x) / w;
    for (int y = 0; y < h; ++y) {
        const double v = double(y) / h;
        std::uint8_t* p = b.Row(y);
        for (int x = 0; x < w; ++x, p += 3) {
            const double d = std::hypot(x - cx, y - cy) / w;
            double r = 120 + 90 * std::sin(us[std::size_t(x)] * 3.1 * fx + v) - 60 * d;
            double g = 110 + 70 * std::cos(v * 2.3 * fy - us[std::size_t(x)]) + 40 * std::sin(d * 9);
            double bl = 140 + 80 * std::sin((us[std::size_t(x)] + v) * 2.0) - 50 * v;
            if (((x / 160) + (y / 120)) % 7 == 0) r += 50, g -= 30;  // hard-edged shapes
            const int noise = int(NextRandom(s) % 13) - 6;
            p[0] = std::uint8_t(std::clamp(int(r) + noise, 0, 255));
            p[1] = std::uint8_t(std::clamp(int(g) + noise, 0, 255));
            p[2] = std::uint8_t(std::clamp(int(bl) + noise, 0, 255));
        }
    }
    return b;
}

// An alpha plane like a large watermark's: mostly clear, with opaque glyph-like blocks whose
// edges are anti-aliased ramps.
inline void AddWatermarkAlpha(Bitmap& b, std::uint32_t seed = 7) {
    b.AllocateAlpha();
    std::uint32_t s = seed * 2654435761u + 1;
    const int cellW = 97, cellH = 131;
    std::vector<std::uint8_t> cellOn(std::size_t((b.Width() / cellW + 1) * (b.Height() / cellH + 1)));
    for (auto& c : cellOn) c = NextRandom(s) % 3 == 0;
    const int cols = b.Width() / cellW + 1;
    for (int y = 0; y < b.Height(); ++y) {
        std::uint8_t* a = b.AlphaRow(y);
        const int cy = y / cellH, iy = y % cellH;
        for (int x = 0; x < b.Width(); ++x) {
            const int ix = x % cellW;
            if (!cellOn[std::size_t(cy * cols + x / cellW)]) {
                a[x] = 0;
                continue;
            }
            // A ramp of 4 pixels inside each block's edge.
            const int edge = std::min({ix, cellW - 1 - ix, iy, cellH - 1 - iy});
            a[x] = std::uint8_t(std::min(edge, 4) * 255 / 4);
        }
    }
}

inline std::vector<std::uint8_t> EncodeJpeg(const Bitmap& b, int quality = 90) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(b.Width());
    c.image_height = JDIMENSION(b.Height());
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(b.Row(int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// The baseline: libjpeg-turbo decoding straight into the rows of a Bitmap, no extra copy.
inline Bitmap DecodeJpeg(std::span<const std::uint8_t> bytes) {
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    Bitmap b = Bitmap::Uninitialized(int(d.output_width), int(d.output_height));
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = b.Row(int(d.output_scanline));
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return b;
}

// The 4000 × 3000 photo and its quality-90 JPEG, made once per program.
inline const Bitmap& Photo() {
    static const Bitmap photo = MakePhotoLike();
    return photo;
}
inline const std::vector<std::uint8_t>& PhotoJpeg() {
    static const std::vector<std::uint8_t> jpeg = EncodeJpeg(Photo(), 90);
    return jpeg;
}

// The baseline case; register it in every program under this name.
constexpr const char* kJpegDecodeName = "JpegDecode4000x3000";
inline void BM_JpegDecode(benchmark::State& state) {
    const auto& jpeg = PhotoJpeg();
    for (auto _ : state) benchmark::DoNotOptimize(DecodeJpeg(jpeg));
}

// Console output as usual, plus a closing table of every case's median (or single-run time)
// divided by the JPEG decode's, against the given targets.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::map<std::string, double> targets) : targets_(std::move(targets)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string name = r.run_name.function_name;
            // With repetitions the median aggregate stands for the case, else the single run.
            if (r.aggregate_name == "median" || (r.aggregate_name.empty() && r.repetitions <= 1))
                medians_[name] = r.GetAdjustedRealTime() * Scale(r.time_unit);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto base = medians_.find(kJpegDecodeName);
        std::printf("\n%-40s %12s %8s %8s\n", "case (median)", "ms", "ratio", "target");
        for (const auto& [name, ms] : medians_) {
            const double ratio = base != medians_.end() ? ms / base->second : 0;
            const auto t = targets_.find(name);
            std::printf("%-40s %12.3f %8.3f %8s%s\n", name.c_str(), ms, ratio,
                        t != targets_.end() ? Format(t->second).c_str() : "",
                        t != targets_.end() && ratio > t->second ? "  MISSED" : "");
        }
    }

private:
    static std::string Format(double v) {
        char s[32];
        std::snprintf(s, sizeof s, "%.2f", v);
        return s;
    }
    static double Scale(benchmark::TimeUnit u) {  // to milliseconds
        switch (u) {
            case benchmark::kNanosecond: return 1e-6;
            case benchmark::kMicrosecond: return 1e-3;
            case benchmark::kMillisecond: return 1;
            default: return 1e3;
        }
    }
    std::map<std::string, double> targets_;
    std::map<std::string, double> medians_;
};

// Repetitions default to 5 so the tables show medians; --benchmark_repetitions overrides.
inline void InitializeWithRepetitions(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=5";
    bool hasReps = false;
    for (char* a : args) hasReps |= std::string(a).rfind("--benchmark_repetitions", 0) == 0;
    if (!hasReps) args.insert(args.begin() + 1, reps.data());
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    // VELMORA_SIMD caps it; the context header shows which level was measured.
    benchmark::AddCustomContext("vector instructions", SimdName(SimdLevel()));
}

// main() of a benchmark program: runs the registered cases and closes with the ratio table.
inline int RunWithRatios(int argc, char** argv, std::map<std::string, double> targets) {
    InitializeWithRepetitions(argc, argv);
    RatioReporter reporter(std::move(targets));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace velmora::bench
