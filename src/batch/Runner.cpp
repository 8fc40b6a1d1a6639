#include "Runner.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace velmora::batch {

RunTotals RunImages(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& resultFolder,
                    const RunSettings& settings, int jobs, const RendererFactory& makeRenderer,
                    const std::function<void(const ImageOutcome&)>& report) {
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::map<std::size_t, ImageOutcome> pending;  // finished out of order, waiting for their turn
    std::size_t nextToReport = 0;
    RunTotals totals;

    auto finish = [&](ImageOutcome outcome) {
        std::lock_guard lock(mutex);
        pending.emplace(outcome.index, std::move(outcome));
        for (auto it = pending.find(nextToReport); it != pending.end(); it = pending.find(nextToReport)) {
            (it->second.Saved() ? totals.saved : totals.failed)++;
            report(it->second);
            pending.erase(it);
            ++nextToReport;
        }
    };

    auto work = [&] {
        std::unique_ptr<MarkRenderer> renderer;
        std::string rendererError;
        try {
            renderer = makeRenderer();
        } catch (const std::exception& e) {
            rendererError = e.what();
        }
        for (std::size_t i = next++; i < sources.size(); i = next++) {
            ImageOutcome outcome{i, sources[i], {}, rendererError};
            if (renderer) {
                try {
                    outcome.output = ProcessImage(*renderer, sources[i], resultFolder, settings);
                } catch (const std::bad_alloc&) {
                    outcome.error = "not enough memory";
                } catch (const std::exception& e) {
                    outcome.error = e.what();
                }
                if (outcome.error.empty() && outcome.output.empty()) outcome.error = "nothing was saved";
            }
            finish(std::move(outcome));
        }
    };

    const std::size_t workers = std::min<std::size_t>(std::max(jobs, 1), std::max<std::size_t>(sources.size(), 1));
    std::vector<std::jthread> threads;
    for (std::size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    work();
    threads.clear();  // joins
    return totals;
}

}  // namespace velmora::batch
