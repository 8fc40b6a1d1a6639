// WebP still images through libwebp; written lossy with the JPEG quality.
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <memory>

#include "codecs/CodecInternal.h"

namespace velmora::codecs {

namespace {

// Needs at least 12 bytes, with "RIFF" at the start and "WEBP" at bytes 8 to 11; the four bytes
// between them, the RIFF size, are not checked.
bool SniffWebp(Bytes b) { return b.size() >= 12 && StartsWith(b, "RIFF") && std::equal(b.begin() + 8, b.begin() + 12, "WEBP"); }

LoadedImage DecodeWebp(Bytes bytes) {
    WebPBitstreamFeatures features;
    // Only the header is read here; its size, alpha and animation flags decide the path below.
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) Fail("invalid WebP header");
    if (features.has_animation) Fail("animated WebP is not supported");
    // The size is checked before Bitmap::Uninitialized allocates anything for it.
    Bitmap::CheckSize(features.width, features.height);
    Bitmap image = Bitmap::Uninitialized(features.width, features.height);
    // With alpha, libwebp writes interleaved RGBA rows of Width*4 bytes into a scratch buffer, and
    // SplitRgba spreads them into the bitmap; without alpha it writes RGB straight into the
    // bitmap's rows at the bitmap's stride.
    if (features.has_alpha) {
        std::size_t size = image.PixelCount() * 4;
        auto rgba = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), rgba.get(), size, image.Width() * 4))
            Fail("cannot decode the image data");
        SplitRgba(rgba.get(), image);
    } else if (!WebPDecodeRGBInto(bytes.data(), bytes.size(), image.Data(), image.PixelCount() * 3,
                                  int(image.Stride()))) {
        Fail("cannot decode the image data");
    }
    LoadedImage result;
    result.bitmap = std::move(image);
    return result;
}

struct WebpFree {
    void operator()(std::uint8_t* p) const { WebPFree(p); }
};

ByteBuffer EncodeWebp(const Bitmap& image, const SaveOptions& options) {
    if (image.Width() > WEBP_MAX_DIMENSION || image.Height() > WEBP_MAX_DIMENSION)
        Fail("the image is too large for WebP");
    // The JPEG quality is clamped to 1..100 (0 becomes 1, 150 becomes 100) and becomes libwebp's
    // lossy quality.
    float quality = float(std::clamp(options.jpegQuality, 1, 100));
    std::uint8_t* raw = nullptr;
    std::size_t size = 0;
    if (image.HasAlpha()) {
        std::size_t rowBytes = std::size_t(image.Width()) * 4;
        auto rgba = std::make_unique_for_overwrite<std::uint8_t[]>(rowBytes * std::size_t(image.Height()));
        // Row y lands at offset y*Width*4, the packed stride that is passed to WebPEncodeRGBA.
        for (int y = 0; y < image.Height(); ++y) JoinRgbaRow(image, y, rgba.get() + rowBytes * std::size_t(y));
        size = WebPEncodeRGBA(rgba.get(), image.Width(), image.Height(), int(rowBytes), quality, &raw);
    } else {
        size = WebPEncodeRGB(image.Data(), image.Width(), image.Height(), int(image.Stride()), quality, &raw);
    }
    // Ownership is taken before the failure check, so WebPFree releases the encoder's buffer on
    // every way out; the bytes are copied into the ByteBuffer.
    std::unique_ptr<std::uint8_t, WebpFree> owned(raw);
    if (!size || !raw) Fail("the WebP encoder failed");
    return ByteBuffer(raw, raw + size);
}

}  // namespace

constexpr const char* kWebpExtensions[] = {"webp"};
const Codec kWebpCodec{"webp", "WebP", kWebpExtensions, SniffWebp, DecodeWebp, EncodeWebp};

}  // namespace velmora::codecs
