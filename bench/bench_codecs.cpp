// Image files on a 4000 × 3000 photo-like image: our JPEG load + save against libjpeg-turbo doing
// the same work by itself (and as djpeg | cjpeg), our PNG save against ImageMagick's convert.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "BenchCommon.h"
#include "codecs/Codecs.h"

namespace velmora::bench {
namespace {

namespace fs = std::filesystem;

// Every output and input file of this program lives in one folder under the system temporary
// directory, made on first use and reused by later calls through the function-local static.
const fs::path& WorkDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "velmora-bench-codecs";
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Writes the bytes in one call, replacing any earlier file of the same name; the stream is a
// temporary, so the file is closed before the function returns.
void WriteFile(const fs::path& p, const void* data, std::size_t size) {
    std::ofstream(p, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
}

// The quality-90 photo on disk, and the same pixels as PPM for the command-line tools.
const fs::path& PhotoJpegFile() {
    // Written once per program from PhotoJpeg(), so the on-disk JPEG holds the same bytes that the
    // decode baseline reads from memory.
    static const fs::path p = [] {
        fs::path f = WorkDir() / "photo-q90.jpg";
        WriteFile(f, PhotoJpeg().data(), PhotoJpeg().size());
        return f;
    }();
    return p;
}
const fs::path& PhotoPpmFile() {
    static const fs::path p = [] {
        fs::path f = WorkDir() / "photo.ppm";
        // The PPM size must match Photo(), which MakePhotoLike builds at its default 4000 × 3000.
        std::string header = "P6\n4000 3000\n255\n";
        std::ofstream out(f, std::ios::binary);
        out.write(header.data(), std::streamsize(header.size()));
        // Three bytes per pixel, RGB in row order: 4000 × 3000 × 3 = 36,000,000 bytes after the
        // header.
        out.write(reinterpret_cast<const char*>(Photo().Data()), std::streamsize(Photo().PixelCount() * 3));
        return f;
    }();
    return p;
}

// Gives 0 when the file is absent or unreadable, so a case whose output was never written reports
// 0 bytes instead of throwing.
std::uintmax_t SizeOf(const fs::path& p) {
    std::error_code ec;
    auto s = fs::file_size(p, ec);
    return ec ? 0 : s;
}

// Ours: file to file, as the batch run does (read, decode, encode at 95, atomic write).
void BM_OursJpegLoadSave(benchmark::State& state) {
    fs::path out = WorkDir() / "ours.jpg";
    SaveOptions options;
    options.jpegQuality = 95;
    for (auto _ : state) {
        // Each iteration reads and decodes the file again, so file reading is timed along with
        // decoding.
        LoadedImage image = LoadImageFile(PhotoJpegFile());
        // The save takes its metadata from the image just loaded, so the pointer is refreshed
        // every iteration and stays valid only while `image` lives.
        options.metadata = &image.metadata;
        SaveImageFile(image.bitmap, out, options);
    }
    // The size of the last file written, used by CodecReporter to compare output sizes.
    state.counters["bytes"] = double(SizeOf(out));
}

// libjpeg-turbo alone, the same work file to file: read, decode to RGB, encode at 95, write.
void BM_LibjpegLoadSave(benchmark::State& state) {
    fs::path out = WorkDir() / "libjpeg.jpg";
    std::size_t size = 0;
    for (auto _ : state) {
        std::ifstream in(PhotoJpegFile(), std::ios::binary);
        // Reads the whole file into memory, as the batch run's own read does, before decoding.
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Bitmap b = DecodeJpeg(bytes);
        std::vector<std::uint8_t> encoded = EncodeJpeg(b, 95);
        WriteFile(out, encoded.data(), encoded.size());
        size = encoded.size();
    }
    state.counters["bytes"] = double(size);
}

// The same through the tools as processes: djpeg -ppm | cjpeg -quality 95.
void BM_DjpegCjpeg(benchmark::State& state) {
    fs::path out = WorkDir() / "tools.jpg";
    std::string command = "djpeg -ppm '" + PhotoJpegFile().string() + "' | cjpeg -quality 95 > '" + out.string() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("djpeg/cjpeg failed");
    state.counters["bytes"] = double(SizeOf(out));
}

void BM_OursPngSave(benchmark::State& state) {
    fs::path out = WorkDir() / "ours.png";
    for (auto _ : state) SaveImageFile(Photo(), out);
    state.counters["bytes"] = double(SizeOf(out));
}

// ImageMagick from the raw pixels (reading 36 MB of PPM is a small part of its time).
void BM_ConvertPngSave(benchmark::State& state) {
    fs::path out = WorkDir() / "convert.png";
    std::string command = "convert '" + PhotoPpmFile().string() + "' '" + out.string() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed");
    state.counters["bytes"] = double(SizeOf(out));
}

// The ratio table plus the comparisons this program is about.
class CodecReporter : public RatioReporter {
public:
    // No targets, so the ratio table shows ratios only; this program's targets are the ones passed
    // to line() in Finalize.
    CodecReporter() : RatioReporter({}) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        RatioReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            // Picks the same run per case as RatioReporter does: the median across repetitions, or
            // the single run when there are none.
            if (r.aggregate_name == "median" || (r.aggregate_name.empty() && r.repetitions <= 1)) {
                // Kept in the run's own unit, which is milliseconds for every case registered in
                // main.
                ms_[r.run_name.function_name] = r.GetAdjustedRealTime();
                auto b = r.counters.find("bytes");
                if (b != r.counters.end()) bytes_[r.run_name.function_name] = b->second;
            }
        }
    }
    void Finalize() override {
        RatioReporter::Finalize();
        auto line = [&](const char* what, const char* ours, const char* theirs, double target) {
            // A pair is skipped when either side failed or was filtered out, so a missing tool
            // leaves no half-printed line.
            if (!ms_.count(ours) || !ms_.count(theirs)) return;
            double ratio = ms_[ours] / ms_[theirs];
            std::printf("%-44s %8.1f ms vs %8.1f ms  ratio %.3f", what, ms_[ours], ms_[theirs], ratio);
            // A target of 0 means none: the line prints only the times, the ratio and the sizes.
            if (target > 0) std::printf("  (target <= %.2f%s)", target, ratio > target ? ", MISSED" : "");
            if (bytes_.count(ours) && bytes_.count(theirs))
                std::printf("  size %.0f vs %.0f bytes (%.3f)", bytes_[ours], bytes_[theirs], bytes_[ours] / bytes_[theirs]);
            std::printf("\n");
        };
        std::printf("\n");
        line("JPEG load+save, ours / libjpeg-turbo", "OursJpegLoadSave", "LibjpegLoadSave", 1.10);
        line("JPEG load+save, ours / djpeg|cjpeg", "OursJpegLoadSave", "DjpegCjpeg", 1.10);
        line("PNG save, ours / convert", "OursPngSave", "ConvertPngSave", 0);
    }

private:
    std::map<std::string, double> ms_, bytes_;
};

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
    using namespace velmora::bench;
    // Writes both input files before any case runs, so the one-time writes are never timed.
    PhotoJpegFile();
    PhotoPpmFile();
    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark(kJpegDecodeName, BM_JpegDecode)->Unit(ms);
    benchmark::RegisterBenchmark("OursJpegLoadSave", BM_OursJpegLoadSave)->Unit(ms);
    benchmark::RegisterBenchmark("LibjpegLoadSave", BM_LibjpegLoadSave)->Unit(ms);
    // The work runs in child processes, so only real time measures it; this process's CPU time
    // would be near zero.
    benchmark::RegisterBenchmark("DjpegCjpeg", BM_DjpegCjpeg)->Unit(ms)->UseRealTime();
    benchmark::RegisterBenchmark("OursPngSave", BM_OursPngSave)->Unit(ms)->Iterations(1);
    // One iteration per repetition, since each convert run of the full image is long.
    benchmark::RegisterBenchmark("ConvertPngSave", BM_ConvertPngSave)->Unit(ms)->UseRealTime()->Iterations(1);

    // Called after registration and before running, so the default of five repetitions applies to
    // every case.
    InitializeWithRepetitions(argc, argv);
    CodecReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
