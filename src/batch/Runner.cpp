#include "Runner.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <new>
#include <thread>

#include "imaging/Bitmap.h"

namespace velmora::batch {

namespace fs = std::filesystem;

namespace {

std::optional<std::pair<unsigned long long, unsigned long long>> IdentityOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return std::pair<unsigned long long, unsigned long long>(st.st_dev, st.st_ino);
}

// The message of the exception being handled; its parts name the files when it is our Error.
Message CurrentFailure(const fs::path& source) {
    try {
        throw;
    } catch (const Error& e) {
        if (!e.Parts().Empty()) return e.Parts();
    } catch (const std::bad_alloc&) {
        return {"{1}: {2}", {source.string(), "not enough memory"}};
    } catch (const std::exception& e) {
        if (*e.what()) return {"{1}: {2}", {source.string(), e.what()}};
    } catch (...) {
    }
    return {"{1}: {2}", {source.string(), "unexpected failure"}};
}

const marks::MarksList kNoMarks;

}  // namespace

int MaxJobs() { return 2 * int(std::max(1u, std::thread::hardware_concurrency())); }

Runner::Runner(RunOptions options) : options_(options) {}

void Runner::ProtectSources(const std::vector<fs::path>& sources) {
    std::lock_guard lock(mutex_);
    for (const fs::path& source : sources)
        if (auto id = IdentityOf(source)) protected_.emplace(*id, source);
}

// Under the lock: takes the next image, or nothing when none may start.
std::optional<ImageOutcome> Runner::Start(const Callbacks& callbacks, ImageJob& job) {
    if (stop_ || listEnded_ || nextIndex_ >= count_) return std::nullopt;
    ImageOutcome outcome;
    outcome.index = nextIndex_;
    try {
        std::optional<ImageJob> next = callbacks.next ? callbacks.next(outcome.index) : std::nullopt;
        if (!next) {
            listEnded_ = true;
            return std::nullopt;
        }
        job = std::move(*next);
        outcome.source = job.source;
        outcome.output = OutputPath(job.resultFolder, job.source, job.settings.format);
        Reserve(outcome);
    } catch (...) {
        outcome.error = CurrentFailure(outcome.source);
    }
    ++nextIndex_;
    if (callbacks.started) {
        try {
            callbacks.started(outcome.index, job, outcome.output);
        } catch (...) {
            if (outcome.Saved()) outcome.error = CurrentFailure(outcome.source);
        }
    }
    return outcome;
}

// Under the lock: claims the result path, or fails the image when another image of the run has it
// or it is one of the run's sources.
void Runner::Reserve(ImageOutcome& outcome) {
    if (auto id = IdentityOf(outcome.source)) protected_.emplace(*id, outcome.source);

    // The result need not exist yet, so it is known by its folder's identity and its name. A
    // folder that does not exist (the save will fail) is known by its spelling.
    fs::path folder = outcome.output.parent_path();
    if (folder.empty()) folder = ".";
    auto folderId = IdentityOf(folder);
    const ResultKey key = folderId ? ResultKey(folderId->first, folderId->second, outcome.output.filename().string())
                                   : ResultKey(0, 0, fs::absolute(outcome.output).lexically_normal().string());
    const std::string source = outcome.source.string(), output = outcome.output.string();
    if (auto it = reserved_.find(key); it != reserved_.end()) {
        outcome.error = {kResultTaken, {source, output, it->second.string()}};
        return;
    }
    // An existing file: by identity, also when spelled otherwise (another case on a file system
    // that ignores it, a link).
    if (auto id = IdentityOf(outcome.output)) {
        if (auto it = written_.find(*id); it != written_.end()) {
            outcome.error = {kResultTaken, {source, output, it->second.string()}};
            return;
        }
        if (auto it = protected_.find(*id); it != protected_.end() && !options_.overwriteSources) {
            outcome.error = {kReplacesSource, {source, output, it->second.string()}};
            return;
        }
    }
    reserved_.emplace(key, outcome.source);
}

void Runner::Report(ImageOutcome& outcome, const Callbacks& callbacks) {
    if (callbacks.finished) {
        try {
            callbacks.finished(outcome);
        } catch (...) {
            // The image counts as failed; the report is tried once more to say so.
            if (outcome.Saved()) {
                outcome.error = CurrentFailure(outcome.source);
                try {
                    callbacks.finished(outcome);
                } catch (...) {
                }
            }
        }
    }
    (outcome.Saved() ? totals_.saved : totals_.failed)++;
}

void Runner::Finish(ImageOutcome outcome, const Callbacks& callbacks) {
    std::lock_guard lock(mutex_);
    if (outcome.Saved())
        if (auto id = IdentityOf(outcome.output)) written_.emplace(*id, outcome.source);
    ended_.emplace(outcome.index, std::move(outcome));
    for (auto it = ended_.find(nextToReport_); it != ended_.end(); it = ended_.find(nextToReport_)) {
        Report(it->second, callbacks);
        ended_.erase(it);
        ++nextToReport_;
    }
}

void Runner::Work(const Callbacks& callbacks) {
    std::shared_ptr<const marks::MarksList> rendererMarks;
    std::unique_ptr<MarkRenderer> renderer;
    for (;;) {
        ImageJob job;
        std::optional<ImageOutcome> outcome;
        {
            std::lock_guard lock(mutex_);
            outcome = Start(callbacks, job);
        }
        if (!outcome) return;
        if (outcome->Saved()) {
            try {
                // A renderer is made for the records it renders: again when an image brings others.
                if (!renderer || rendererMarks != job.marks) {
                    renderer.reset();
                    rendererMarks = job.marks;
                    renderer = callbacks.makeRenderer(rendererMarks ? *rendererMarks : kNoMarks);
                    if (!renderer) throw Error("{1}: {2}", {job.source.string(), "no renderer"});
                }
                StampImage(*renderer, job.source, outcome->output, job.settings);
            } catch (...) {
                outcome->error = CurrentFailure(job.source);
                renderer.reset();  // a failure may have left it half-way
            }
        }
        Finish(std::move(*outcome), callbacks);
    }
}

RunTotals Runner::Run(std::size_t count, const Callbacks& callbacks) {
    {
        std::lock_guard lock(mutex_);
        count_ = count;
    }
    const std::size_t workers = std::min({std::size_t(std::max(options_.jobs, 1)), std::size_t(MaxJobs()),
                                          std::max<std::size_t>(count, 1)});
    auto work = [this, &callbacks] {
        try {
            Work(callbacks);
        } catch (...) {  // only the bookkeeping's own allocation can get here; the other workers go on
        }
    };
    std::vector<std::jthread> threads;
    try {
        threads.reserve(workers - 1);
        for (std::size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    } catch (...) {  // no room for another thread: the run goes on with those it has
    }
    work();
    threads.clear();  // joins
    std::lock_guard lock(mutex_);
    totals_.notStarted = count_ - nextIndex_;
    return totals_;
}

RunTotals RunImages(const std::vector<fs::path>& sources, const fs::path& resultFolder, const RunSettings& settings,
                    const RunOptions& options, std::shared_ptr<const marks::MarksList> marks,
                    const RendererFactory& makeRenderer, const Runner::Finished& report) {
    Runner runner(options);
    runner.ProtectSources(sources);
    Runner::Callbacks callbacks;
    callbacks.next = [&](std::size_t i) {
        return std::optional<ImageJob>({sources[i], resultFolder, settings, marks});
    };
    callbacks.makeRenderer = makeRenderer;
    callbacks.finished = report;
    return runner.Run(sources.size(), callbacks);
}

void ReleaseRunMemory() { Bitmap::ReleasePooledPlanes(); }

}  // namespace velmora::batch
