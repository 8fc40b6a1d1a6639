/*
 * Turns one source image into one result file. LoadImageFile decodes it, the LayerRenderer draws
 * each watermark at the source's size, and the layers are merged down into the image. Resample
 * then brings it to the size NewSize works out from RunSettings, and SaveImageFile writes it with
 * the source's metadata. OutputPath and BaseName name the result, and ProcessImage joins naming
 * and stamping.
 */
#include "Pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "codecs/Codecs.h"
#include "imaging/Compose.h"
#include "imaging/Geometry.h"
#include "imaging/Resample.h"
#include "base/Error.h"

namespace velmora::batch {

bool IsOutputFormat(std::string_view format) {
    return format == "source" ||
           std::find(std::begin(kOutputFormats), std::end(kOutputFormats), format) != std::end(kOutputFormats);
}

namespace {
// Non-finite input, such as s.width divided by the zero ratio of a zero-width source, gives 0;
// otherwise the value is cut toward zero and held in the 32-bit range, so 599.99997 gives 599.
int TruncToInt(double v) {
    if (!std::isfinite(v)) return 0;
    return int(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}
}  // namespace

std::pair<int, int> NewSize(int width, int height, const RunSettings& s) {
    // The ratio is stored as a 32-bit float; the division or product uses that stored value.
    const float aspectRatio = height ? float(double(width) / double(height)) : 1.0f;
    switch (s.sizeMode) {
        case SizeMode::Width:
            return {s.width, TruncToInt(double(s.width) / double(aspectRatio))};
        case SizeMode::Height:
            return {TruncToInt(double(s.height) * double(aspectRatio)), s.height};
        case SizeMode::Percent:
        default:
            // The product is taken in 64 bits and the division truncates: 333 at 50 percent gives
            // 166.
            return {ClampToInt(std::int64_t(width) * s.percent / 100),
                    ClampToInt(std::int64_t(height) * s.percent / 100)};
    }
}

// With no "." the whole name is kept, because find returns npos.
std::string BaseName(std::string_view fileName) { return std::string(fileName.substr(0, fileName.find('.'))); }

std::filesystem::path OutputPath(const std::filesystem::path& resultFolder, const std::filesystem::path& source,
                                 std::string_view format) {
    const std::string name = source.filename().string();
    if (format == "source") return resultFolder / name;
    // "a.b.jpg" with format "png" becomes "a.png".
    return resultFolder / (BaseName(name) + "." + std::string(format));
}

void StampImage(LayerRenderer& marks, const std::filesystem::path& source, const std::filesystem::path& output,
                const RunSettings& settings) {
    LoadedImage loaded = LoadImageFile(source);
    const int width = loaded.bitmap.Width(), height = loaded.bitmap.Height();

    // The stack is merged from the top down: each watermark layer into the one below it, the
    // last into the image, which takes it in place when the layer lies inside it.
    Layer image{std::move(loaded.bitmap), 0, 0, 255};
    std::vector<Layer> layers;
    layers.reserve(marks.Count());
    for (std::size_t i = 0; i < marks.Count(); ++i) layers.push_back(marks.Render(i, width, height));
    // With three layers, layer 2 merges into 1, then 1 into 0. With none or one, the loop does
    // nothing.
    for (std::size_t k = layers.size(); k-- > 1;) {
        MergeInto(layers[k - 1], layers[k]);
        layers.pop_back();
    }
    if (!layers.empty()) MergeInto(image, layers.front());

    auto [newWidth, newHeight] = NewSize(width, height, settings);
    Resample(image.bitmap, newWidth, newHeight);

    SaveOptions options;
    options.jpegQuality = settings.jpegQuality;
    // `loaded` keeps its metadata after the bitmap was moved out and lives until the save, so this
    // pointer stays valid.
    options.metadata = &loaded.metadata;
    SaveImageFile(image.bitmap, output, options);
}

std::filesystem::path ProcessImage(LayerRenderer& marks, const std::filesystem::path& source,
                                   const std::filesystem::path& resultFolder, const RunSettings& settings) {
    std::filesystem::path output = OutputPath(resultFolder, source, settings.format);
    StampImage(marks, source, output, settings);
    return output;
}

}  // namespace velmora::batch
