// A large run: 20,000 small JPEGs (64 × 48) in nested folders (20 × 10 folders of 100), listed
// and processed as `velmora-cli batch --recursive` does (list, plan, run with one job), against
// the floor of the same work: decode, encode at quality 95 and a durable write (fsync) of each
// result, given the paths.
//
// Figures: the time per image of both (the best of three rounds in turns) and the difference,
// velmora's overhead per image, in wall and in processor time; the peak heap growth per listed
// image (listing and planning 2,000 and 20,000 images, the difference divided by 18,000), and the
// whole run's peak heap divided by the number of images.
//
// The trees are made once under $VELMORA_BENCH_LARGE_DIR (default: the temporary folder), on the
// file system whose fsync is to be measured; VELMORA_BENCH_LARGE_COUNT makes a smaller large tree.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <new>
#include <set>

#include "BenchCommon.h"
#include "batch/RecordsRenderer.h"
#include "batch/Runner.h"
#include "batch/SourceList.h"
#include "base/AtomicFile.h"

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
        return std::make_unique<batch::RecordsRenderer>(l);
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

// Wall and processor seconds of one call.
struct Timing {
    double wall = 0, cpu = 0;
};
double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}
template <typename F>
Timing Timed(F&& work) {
    ::sync();  // the previous round's writes are not this round's to wait for
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    return {Seconds(start), CpuSeconds() - cpu};
}

// The floor and velmora in turns, so both meet the same disk; the best of three rounds of each.
// The fsync's wall time varies with whatever else the disk does, so the overhead is given in
// processor time as well.
void BM_LargeRun(benchmark::State& state) {
    const int count = LargeCount();
    const fs::path root = Tree("large", count), floorOut = Out("floor"), out = Out("velmora");
    std::vector<std::pair<fs::path, fs::path>> jobs;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) jobs.emplace_back(e.path(), floorOut / fs::relative(e.path(), root));
    std::sort(jobs.begin(), jobs.end());
    for (auto _ : state) {
        Timing floor{1e9, 1e9}, velmora{1e9, 1e9};
        long long peak = 0;
        for (int round = 0; round < 3; ++round) {
            FreshOut(floorOut);
            for (const auto& job : jobs) fs::create_directories(job.second.parent_path());
            const Timing f = Timed([&] { Floor(jobs); });
            floor = {std::min(floor.wall, f.wall), std::min(floor.cpu, f.cpu)};

            FreshOut(out);
            const long long before = gLive;
            gPeak = before;
            batch::RunTotals totals;
            const Timing v = Timed([&] { totals = VelmoraRun(root, out); });
            if (totals.saved != std::size_t(count)) state.SkipWithError("not every image was saved");
            velmora = {std::min(velmora.wall, v.wall), std::min(velmora.cpu, v.cpu)};
            peak = std::max(peak, gPeak - before);
        }
        state.SetIterationTime(velmora.wall);
        const double perImage = 1e6 / count;
        state.counters["floor_us_per_image"] = floor.wall * perImage;
        state.counters["velmora_us_per_image"] = velmora.wall * perImage;
        state.counters["overhead_us_per_image"] = (velmora.wall - floor.wall) * perImage;
        state.counters["overhead_cpu_us_per_image"] = (velmora.cpu - floor.cpu) * perImage;
        state.counters["run_peak_heap_bytes_per_image"] = double(peak) / count;
    }
}
BENCHMARK(BM_LargeRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(1);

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
