// A large run: 20,000 small JPEGs (64 × 48) in nested folders (20 × 10 folders of 100), listed
// and processed as `velmora-cli batch --recursive` does (list, plan, run with one job), against
// the floor of the same work: decode, encode at quality 95 and a durable write (fsync) of each
// result, given the paths.
//
// Figures: the time per image of both and the difference, velmora's overhead per image; the peak
// heap growth per listed image (listing and planning 2,000 and 20,000 images, the difference
// divided by 18,000), and the whole run's peak heap divided by the number of images.
//
// The trees are made once under $VELMORA_BENCH_LARGE_DIR (default: the temporary folder), on the
// file system whose fsync is to be measured; VELMORA_BENCH_LARGE_COUNT makes a smaller large tree.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <new>
#include <set>

#include "BenchCommon.h"
#include "batch/MarksRenderer.h"
#include "batch/Runner.h"
#include "batch/SourceList.h"
#include "ini/AtomicFile.h"

// Live and peak heap bytes of the whole program, counted in the global allocation functions.
namespace {
std::atomic<long long> gLive{0}, gPeak{0};
void* Counted(void* p) {
    if (!p) throw std::bad_alloc();
    const long long live = gLive += (long long)malloc_usable_size(p);
    for (long long peak = gPeak; live > peak && !gPeak.compare_exchange_weak(peak, live);) {
    }
    return p;
}
void Uncounted(void* p) noexcept {
    if (!p) return;
    gLive -= (long long)malloc_usable_size(p);
    std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return Counted(std::malloc(n ? n : 1)); }
void* operator new[](std::size_t n) { return Counted(std::malloc(n ? n : 1)); }
void* operator new(std::size_t n, std::align_val_t a) {
    const std::size_t align = std::size_t(a);
    return Counted(std::aligned_alloc(align, (n + align - 1) / align * align));
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete(void* p, std::align_val_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Uncounted(p); }

using namespace velmora;
namespace fs = std::filesystem;

namespace {

fs::path WorkFolder() {
    const char* dir = std::getenv("VELMORA_BENCH_LARGE_DIR");
    return fs::path(dir && *dir ? dir : fs::temp_directory_path().string()) / "velmora-bench-large";
}

int LargeCount() {
    const char* count = std::getenv("VELMORA_BENCH_LARGE_COUNT");
    return count && std::atoi(count) >= 200 ? std::atoi(count) : 20000;
}

// A tree of `count` JPEGs, 100 to a folder, 10 folders in each top folder; kept between runs.
fs::path Tree(const std::string& name, int count) {
    const fs::path root = WorkFolder() / name;
    const fs::path done = WorkFolder() / (name + ".done");
    std::ifstream mark(done);
    int made = 0;
    if (mark >> made && made == count) return root;
    fs::remove_all(root);
    std::fprintf(stderr, "Making %d small JPEGs in %s ...\n", count, root.c_str());
    for (int i = 0; i < count; ++i) {
        char relative[64];
        std::snprintf(relative, sizeof relative, "t%02d/s%d/img%05d.jpg", i / 1000, i / 100 % 10, i);
        const fs::path file = root / relative;
        if (i % 100 == 0) fs::create_directories(file.parent_path());
        const auto jpeg = bench::EncodeJpeg(bench::MakePhotoLike(64, 48, std::uint32_t(i)), 90);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    }
    std::ofstream(done) << count;
    return root;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

fs::path Out(const std::string& name) { return WorkFolder() / ("out-" + name); }

void FreshOut(const fs::path& out) {
    fs::remove_all(out);
    fs::create_directories(out);
}

// List, plan and run as velmora-cli batch --recursive --jobs 1 without a project.
batch::RunTotals VelmoraRun(const fs::path& root, const fs::path& out, long long* listedPeak = nullptr) {
    batch::ImageList list;
    batch::ListFolder(root, out, true, list);
    std::set<std::string> made{out.string()};
    for (std::size_t f = 0; f < list.FolderCount(); ++f)
        if (made.insert(list.ResultFolderAt(f)).second) fs::create_directories(list.ResultFolderAt(f));
    batch::RunSettings settings;
    auto output = [&](std::size_t i) {
        return batch::OutputPath(list.ResultFolder(i), list.Source(i), settings.format);
    };
    const auto refused =
        batch::PlanResults(list.Size(), [&](std::size_t i) { return list.Source(i); }, output, false);
    if (listedPeak) *listedPeak = gPeak;

    batch::RunOptions options;
    options.planned = true;
    batch::Runner runner(options);
    auto marks = std::make_shared<const marks::MarksList>();
    batch::Runner::Callbacks callbacks;
    callbacks.next = [&](std::size_t i) {
        batch::ImageJob job{list.Source(i), list.ResultFolder(i), settings, marks, {}};
        if (auto it = refused.find(i); it != refused.end()) job.refusal = it->second;
        return std::optional<batch::ImageJob>(std::move(job));
    };
    callbacks.makeRenderer = [](const marks::MarksList& l) {
        return std::make_unique<batch::MarksRenderer>(l);
    };
    std::size_t reported = 0;
    callbacks.finished = [&](const batch::ImageOutcome& o) { reported += o.output.string().size(); };
    return runner.Run(list.Size(), callbacks);
}

// Decode, encode at 95, write and fsync, for every image; the paths are given.
void Floor(const std::vector<std::pair<fs::path, fs::path>>& jobs) {
    for (const auto& [source, result] : jobs) {
        const std::string bytes = ReadWholeFile(source);
        const Bitmap image =
            bench::DecodeJpeg({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        const std::vector<std::uint8_t> jpeg = bench::EncodeJpeg(image, 95);
        const int fd = ::open(result.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, jpeg.data(), jpeg.size()) != ssize_t(jpeg.size()) || ::fsync(fd) != 0)
            std::abort();
        ::close(fd);
    }
}

double gFloorBest = 0;  // seconds per image, the best floor run so far

void BM_LargeFloor(benchmark::State& state) {
    const int count = LargeCount();
    const fs::path root = Tree("large", count), out = Out("floor");
    std::vector<std::pair<fs::path, fs::path>> jobs;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) jobs.emplace_back(e.path(), out / fs::relative(e.path(), root));
    for (auto _ : state) {
        FreshOut(out);
        for (const auto& job : jobs) fs::create_directories(job.second.parent_path());
        ::sync();
        const auto start = std::chrono::steady_clock::now();
        Floor(jobs);
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        if (gFloorBest == 0 || seconds / count < gFloorBest) gFloorBest = seconds / count;
        state.counters["us_per_image"] = 1e6 * seconds / count;
    }
}
BENCHMARK(BM_LargeFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);

void BM_LargeVelmora(benchmark::State& state) {
    const int count = LargeCount();
    const fs::path root = Tree("large", count), out = Out("velmora");
    for (auto _ : state) {
        FreshOut(out);
        ::sync();
        const long long before = gLive;
        gPeak = before;
        const auto start = std::chrono::steady_clock::now();
        const batch::RunTotals totals = VelmoraRun(root, out);
        const double seconds = Seconds(start);
        if (totals.saved != std::size_t(count)) state.SkipWithError("not every image was saved");
        state.SetIterationTime(seconds);
        state.counters["us_per_image"] = 1e6 * seconds / count;
        state.counters["overhead_us_per_image"] = 1e6 * (seconds / count - gFloorBest);
        state.counters["run_peak_heap_bytes_per_image"] = double(gPeak - before) / count;
    }
}
BENCHMARK(BM_LargeVelmora)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);

// Listing and planning only: the heap that grows with the number of listed images.
void BM_LargeListingMemory(benchmark::State& state) {
    const int large = LargeCount(), small = large / 10;
    const fs::path smallRoot = Tree("small", small), largeRoot = Tree("large", large);
    for (auto _ : state) {
        long long peaks[2] = {0, 0};
        const fs::path roots[2] = {smallRoot, largeRoot};
        for (int k = 0; k < 2; ++k) {
            const long long before = gLive;
            gPeak = before;
            batch::ImageList list;
            batch::ListFolder(roots[k], Out("listing"), true, list);
            auto source = [&](std::size_t i) { return list.Source(i); };
            auto output = [&](std::size_t i) {
                return batch::OutputPath(list.ResultFolder(i), list.Source(i), "source");
            };
            benchmark::DoNotOptimize(batch::PlanResults(list.Size(), source, output, false));
            peaks[k] = gPeak - before;
        }
        state.counters["small_peak_kB"] = double(peaks[0]) / 1024;
        state.counters["large_peak_kB"] = double(peaks[1]) / 1024;
        state.counters["bytes_per_listed_image"] = double(peaks[1] - peaks[0]) / (large - small);
    }
}
BENCHMARK(BM_LargeListingMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

}  // namespace

BENCHMARK_MAIN();
