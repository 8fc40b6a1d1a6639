#pragma once
// A run over a list of images, processed by a few worker threads at once. The command line and the
// window's run both drive it: every image is reported, in list order, whether it was saved or
// failed; a failure (of any kind, in any callback) fails that image and never stops the run.
//
// The window changes settings, folders, watermarks and the list between images, so each image takes
// what it works with from the caller at the moment it starts; a stop request lets the images in
// progress finish and starts no other.
//
// No result is written twice in one run and no source of the run is replaced unasked: each image
// reserves its result path when it starts, and a later image that wants a reserved path, or a path
// that is one of the run's source files (compared by file identity, not spelling), fails with a
// reason naming both files.
//
// A caller that runs only part of a long list (one shard of it, on one of several machines) takes
// these decisions for the whole list beforehand with PlanResults and hands each image its refusal,
// so every part fails exactly the images one run of the whole list would fail.
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "batch/Pipeline.h"
#include "base/Error.h"
#include "marks/Marks.h"

namespace velmora::batch {

// What one image works with, as the caller has it when the image starts.
struct ImageJob {
    std::filesystem::path source;
    std::filesystem::path resultFolder;  // must exist; the result is OutputPath(resultFolder, source, format)
    RunSettings settings;
    // Null: no watermark, the image is only resized and converted. A list is never changed while a
    // run holds it: changed records come as a new list, for which each worker makes a new renderer.
    std::shared_ptr<const marks::MarksList> marks;
    // Not empty: the image fails with this reason at once and reserves nothing (a decision taken
    // over the whole list, PlanResults).
    Message refusal{};
};

struct ImageOutcome {
    std::size_t index = 0;
    std::filesystem::path source;
    std::filesystem::path output;  // the result path, once the image has started
    Message error;                 // empty when saved or skipped; its parts name the files
    bool skipped = false;          // its result was already there (RunOptions::skipExisting)
    bool Saved() const { return error.Empty() && !skipped; }
};

struct RunTotals {
    std::size_t saved = 0;
    std::size_t failed = 0;
    std::size_t skipped = 0;
    std::size_t notStarted = 0;  // left by a stop request or by a list that ended early
};

struct RunOptions {
    int jobs = 1;                   // images at once; capped by MaxJobs() and the number of images
    bool overwriteSources = false;  // let a result replace a source file of the run
    // Resuming a run: an image whose result exists and is not older than its source, nor than
    // `newerThan` when given (the project file), is skipped. Results are only ever put in place
    // whole, so an existing one is a finished one.
    bool skipExisting = false;
    std::filesystem::path newerThan{};
    // The caller decided every image's result over its whole list with PlanResults and passes the
    // refusals with the jobs; the run then keeps no record per image, so a list of any length
    // costs no memory per image. Only for a list that does not change during the run.
    bool planned = false;
};

// The failure patterns of the run's own checks ({1} the source, {2} the result, {3} the other file).
inline constexpr const char* kResultTaken = "{1}: the result {2} is already the result of {3} in this run";
inline constexpr const char* kReplacesSource = "{1}: the result {2} would replace the source image {3}";

// The refusals a run of a whole fixed list would give, by the rules above, decided before any
// image is processed: an image whose result would replace a source of the list fails (unless
// `overwriteSources`), and of the others wanting one result the first in list order takes it and
// the later ones fail. Image i's source is `source(i)`, its result `output(i)`; the result
// folders should exist already, so results are known by their folder's identity as in the run.
// Keeps a few bytes per image while it works and returns only the refused images.
std::map<std::size_t, Message> PlanResults(std::size_t count,
                                           const std::function<std::filesystem::path(std::size_t)>& source,
                                           const std::function<std::filesystem::path(std::size_t)>& output,
                                           bool overwriteSources);

// Whether `result` is a regular file not older than `source`, nor than `newerThan` when given.
bool ResultIsCurrent(const std::filesystem::path& result, const std::filesystem::path& source,
                     const std::filesystem::path& newerThan);

// The most images a run works on at once: a small multiple of the processor's cores, since each
// one holds a few full-size planes.
int MaxJobs();

// Each worker makes its own renderer for the watermark records it is given (again when an image
// brings other records), so no rendering state is shared between threads.
using RendererFactory = std::function<std::unique_ptr<LayerRenderer>(const marks::MarksList&)>;

class Runner {
public:
    // The job of image `index`, or nothing when the list has ended there (no image from it on starts).
    using NextImage = std::function<std::optional<ImageJob>(std::size_t index)>;
    using Started = std::function<void(std::size_t index, const ImageJob& job, const std::filesystem::path& output)>;
    using Finished = std::function<void(const ImageOutcome& outcome)>;

    // The callbacks are called on the run's threads (the one that called Run, or a worker it
    // started), one call at a time, never two at once. `next` and then `started` are called as each
    // image starts, in image order; every image started gets one `started` (also one that is about
    // to fail, say for its result path) and later one `finished`, also in image order, as soon as
    // it and every image before it have ended. `next` is not called again once it has returned
    // nothing or a stop was requested. Keep them short: the other workers wait meanwhile.
    // `makeRenderer` alone is called by each worker for itself, possibly while others run.
    struct Callbacks {
        NextImage next;
        RendererFactory makeRenderer;
        Started started;    // optional
        Finished finished;  // optional
    };

    explicit Runner(RunOptions options = {});
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Files no result may replace, besides the source of every image started: the list as it stands
    // when the run starts, so an earlier image's result cannot replace a later image's source.
    void ProtectSources(const std::vector<std::filesystem::path>& sources);

    // Processes images 0 .. count - 1 and returns when the images it started have ended. A Runner
    // serves one run.
    RunTotals Run(std::size_t count, const Callbacks& callbacks);

    // From any thread, at any time (also before Run): no image starts after it.
    void RequestStop() { stop_ = true; }
    bool StopRequested() const { return stop_; }

private:
    // A file by identity: device and inode.
    using FileId = std::pair<unsigned long long, unsigned long long>;
    // A result path by its folder's identity and its name (the file need not exist yet).
    using ResultKey = std::tuple<unsigned long long, unsigned long long, std::string>;

    std::optional<ImageOutcome> Start(const Callbacks& callbacks, ImageJob& job);
    void Reserve(ImageOutcome& outcome);
    void Finish(ImageOutcome outcome, const Callbacks& callbacks);
    void Report(ImageOutcome& outcome, const Callbacks& callbacks);
    void Work(const Callbacks& callbacks);

    RunOptions options_;
    std::atomic<bool> stop_{false};

    std::mutex mutex_;  // guards everything below and serialises the callbacks
    std::size_t count_ = 0;
    std::size_t nextIndex_ = 0;
    bool listEnded_ = false;
    std::map<FileId, std::filesystem::path> protected_;  // source files, by identity
    std::map<ResultKey, std::filesystem::path> reserved_;  // result paths, and the source that took each
    std::map<FileId, std::filesystem::path> written_;    // saved results by identity, and their sources
    std::map<std::size_t, ImageOutcome> ended_;          // waiting for their turn to be reported
    std::size_t nextToReport_ = 0;
    RunTotals totals_;
};

// A fixed list of images into one result folder with one set of watermarks: what velmora-cli runs.
RunTotals RunImages(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& resultFolder,
                    const RunSettings& settings, const RunOptions& options,
                    std::shared_ptr<const marks::MarksList> marks, const RendererFactory& makeRenderer,
                    const Runner::Finished& report);

// Gives the memory the image planes keep for reuse back to the system; for the window after a run
// (a process that ends anyway need not call it).
void ReleaseRunMemory();

}  // namespace velmora::batch
