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

using ResultKey = std::tuple<unsigned long long, unsigned long long, std::string>;

// A result path by its folder's identity and its name (the file need not exist yet). A folder
// that does not exist (the save will fail) is known by its spelling.
ResultKey KeyOf(const fs::path& output) {
    fs::path folder = output.parent_path();
    if (folder.empty()) folder = ".";
    auto folderId = IdentityOf(folder);
    return folderId ? ResultKey(folderId->first, folderId->second, output.filename().string())
                    : ResultKey(0, 0, fs::absolute(output).lexically_normal().string());
}

bool NotOlder(const struct stat& a, const struct stat& b) {
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec >= b.st_mtim.tv_nsec;
}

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
        if (!job.refusal.Empty()) {
            outcome.error = job.refusal;
        } else {
            Reserve(outcome);
            if (outcome.error.Empty() && options_.skipExisting)
                outcome.skipped = ResultIsCurrent(outcome.output, outcome.source, options_.newerThan);
        }
    } catch (...) {
        outcome.error = CurrentFailure(outcome.source);
    }
    ++nextIndex_;
    if (callbacks.started) {
        try {
            callbacks.started(outcome.index, job, outcome.output);
        } catch (...) {
            if (outcome.error.Empty()) outcome.error = CurrentFailure(outcome.source);
        }
    }
    return outcome;
}

// Under the lock: claims the result path, or fails the image when another image of the run has it
// or it is one of the run's sources.
void Runner::Reserve(ImageOutcome& outcome) {
    if (options_.planned) return;  // decided over the whole list before the run
    if (auto id = IdentityOf(outcome.source)) protected_.emplace(*id, outcome.source);

    const ResultKey key = KeyOf(outcome.output);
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
            if (outcome.error.Empty()) {
                outcome.error = CurrentFailure(outcome.source);
                outcome.skipped = false;
                try {
                    callbacks.finished(outcome);
                } catch (...) {
                }
            }
        }
    }
    (!outcome.error.Empty() ? totals_.failed : outcome.skipped ? totals_.skipped : totals_.saved)++;
}

void Runner::Finish(ImageOutcome outcome, const Callbacks& callbacks) {
    std::lock_guard lock(mutex_);
    if (outcome.error.Empty() && !options_.planned)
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
    std::unique_ptr<LayerRenderer> renderer;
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

std::map<std::size_t, Message> PlanResults(std::size_t count,
                                           const std::function<fs::path(std::size_t)>& source,
                                           const std::function<fs::path(std::size_t)>& output,
                                           bool overwriteSources) {
    std::map<std::size_t, Message> refused;

    // Every source by identity, the first in list order for each: what no result may replace.
    struct SourceId {
        unsigned long long dev, ino;
        std::size_t index;
        auto operator<=>(const SourceId&) const = default;
    };
    std::vector<SourceId> sources;
    if (!overwriteSources) {
        sources.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            if (auto id = IdentityOf(source(i))) sources.push_back({id->first, id->second, i});
        std::sort(sources.begin(), sources.end());
    }

    // The other results by a hash of their key; equal hashes are compared in full below.
    std::vector<std::pair<std::size_t, std::size_t>> keys;  // (hash, index)
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const fs::path out = output(i);
        if (!overwriteSources) {
            if (auto id = IdentityOf(out)) {
                auto it =
                    std::lower_bound(sources.begin(), sources.end(), SourceId{id->first, id->second, 0});
                if (it != sources.end() && it->dev == id->first && it->ino == id->second) {
                    refused.emplace(i,
                                    Message{kReplacesSource,
                                            {source(i).string(), out.string(), source(it->index).string()}});
                    continue;
                }
            }
        }
        const ResultKey key = KeyOf(out);
        const std::size_t hash = std::hash<std::string>{}(std::get<2>(key)) ^
                                 (std::get<0>(key) * 0x9E3779B97F4A7C15ull) ^
                                 (std::get<1>(key) * 0xC2B2AE3D27D4EB4Full);
        keys.emplace_back(hash, i);
    }
    sources = {};
    std::sort(keys.begin(), keys.end());

    for (std::size_t run = 0; run < keys.size();) {
        std::size_t end = run + 1;
        while (end < keys.size() && keys[end].first == keys[run].first) ++end;
        if (end - run > 1) {
            // The first in list order of each key takes the result; the run is sorted by index.
            std::vector<std::pair<ResultKey, std::size_t>> takers;
            for (std::size_t k = run; k < end; ++k) {
                const std::size_t i = keys[k].second;
                ResultKey key = KeyOf(output(i));
                auto taken =
                    std::find_if(takers.begin(), takers.end(), [&](const auto& t) { return t.first == key; });
                if (taken == takers.end()) {
                    takers.emplace_back(std::move(key), i);
                } else {
                    refused.emplace(
                        i, Message{kResultTaken,
                                   {source(i).string(), output(i).string(), source(taken->second).string()}});
                }
            }
        }
        run = end;
    }
    return refused;
}

bool ResultIsCurrent(const fs::path& result, const fs::path& source, const fs::path& newerThan) {
    struct stat made {
    }, from{};
    if (::stat(result.c_str(), &made) != 0 || !S_ISREG(made.st_mode)) return false;
    if (::stat(source.c_str(), &from) != 0 || !NotOlder(made, from)) return false;
    if (!newerThan.empty() && (::stat(newerThan.c_str(), &from) != 0 || !NotOlder(made, from))) return false;
    return true;
}

void ReleaseRunMemory() { Bitmap::ReleasePooledPlanes(); }

}  // namespace velmora::batch
