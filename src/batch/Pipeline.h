#pragma once
// One image of a batch run: load, stamp every watermark, merge from the top down, resize, save.
// The window's run and the command line both go through StampImage (Runner.h drives it).
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "imaging/Layer.h"

namespace velmora::batch {

enum class SizeMode { Percent = 0, Width = 1, Height = 2 };

struct RunSettings {
    SizeMode sizeMode = SizeMode::Percent;
    int percent = 100;
    int width = 1024;
    int height = 768;
    std::string format = "source";  // "source" or a writable extension: bmp jpg gif png tga tif webp
    int jpegQuality = 95;
};

// The output formats the run offers after "source".
inline constexpr std::string_view kOutputFormats[] = {"bmp", "jpg", "gif", "png", "tga", "tif", "webp"};
bool IsOutputFormat(std::string_view format);  // "source" or one of kOutputFormats

// The size handed to the resample for a W × H image. Width and height modes use the 32-bit float
// aspect ratio, so 1024 × 768 at width 800 gives 800 × 599.
std::pair<int, int> NewSize(int width, int height, const RunSettings& settings);

// The file name up to, not including, its first ".".
std::string BaseName(std::string_view fileName);

// Where the result of `source` goes: the source's file name for "source", otherwise the base
// name with the format as extension. The result folder is a folder whether or not it ends with a
// separator.
std::filesystem::path OutputPath(const std::filesystem::path& resultFolder, const std::filesystem::path& source,
                                 std::string_view format);

// Renders the watermark layers of one run for an image size, in list order: layer `index` goes
// above the photo as layer index + 1. Each worker thread owns one; RecordsRenderer.h renders the
// project's records.
class LayerRenderer {
public:
    virtual ~LayerRenderer() = default;
    virtual std::size_t Count() const = 0;
    virtual Layer Render(std::size_t index, int imageWidth, int imageHeight) = 0;
};

// Processes one image into `output`. Throws Error naming the file and the reason; nothing is
// written then (results replace existing files atomically).
void StampImage(LayerRenderer& marks, const std::filesystem::path& source, const std::filesystem::path& output,
                const RunSettings& settings);

// StampImage into the result folder's OutputPath; returns that path.
std::filesystem::path ProcessImage(LayerRenderer& marks, const std::filesystem::path& source,
                                   const std::filesystem::path& resultFolder, const RunSettings& settings);

}  // namespace velmora::batch
