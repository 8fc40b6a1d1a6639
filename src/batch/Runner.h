#pragma once
// A whole list of images, processed by a few worker threads at once. Every image is reported,
// in list order, whether it was saved or failed; a failure never stops the run.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "batch/Pipeline.h"

namespace velmora::batch {

struct ImageOutcome {
    std::size_t index = 0;
    std::filesystem::path source;
    std::filesystem::path output;  // set when saved
    std::string error;             // set when failed
    bool Saved() const { return error.empty(); }
};

// Each worker makes its own renderer, so no rendering state is shared between threads.
using RendererFactory = std::function<std::unique_ptr<MarkRenderer>()>;

struct RunTotals {
    std::size_t saved = 0;
    std::size_t failed = 0;
};

// `report` is called once per image, in list order, never from two threads at once.
RunTotals RunImages(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& resultFolder,
                    const RunSettings& settings, int jobs, const RendererFactory& makeRenderer,
                    const std::function<void(const ImageOutcome&)>& report);

}  // namespace velmora::batch
