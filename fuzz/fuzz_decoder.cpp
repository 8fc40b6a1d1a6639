// Feeds arbitrary bytes to one decoder. Any outcome other than an image or a velmora::Error (a
// crash, a sanitizer report, a hang, a runaway allocation) is a finding. So is an image that
// depends on what its memory held before: each input is decoded with fresh memory and the bitmap
// plane pool full of 0x00, then again full of 0xFF, and the two images must be the same, so a
// pixel the decoder never sets (a skipped RLE run, a short row) cannot hide.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "codecs/CodecInternal.h"
#include "base/Error.h"

namespace {
std::uint8_t g_fill = 0;
}  // namespace

// Every fresh heap block starts as g_fill. All unaligned forms are replaced together, so every
// block is freed by the same family that made it.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    void* p = std::malloc(n ? n : 1);
    if (p) std::memset(p, g_fill, n);
    return p;
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n) {
    void* p = operator new(n, std::nothrow);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using velmora::Bitmap;
using velmora::LoadedImage;

// Large planes are recycled through a pool rather than the heap: stock it with planes of the fill
// for an image of this size (colour and alpha, a few of each for turned and working copies). The
// pool hands out the closest fit first, so these are the ones a decode of this size gets. (Emptying
// the pool first would make every later plane a fresh page-faulted block: far fewer runs a second.)
void StockPlanePool(int width, int height) {
    std::vector<Bitmap> planes;
    for (int i = 0; i < 4; ++i) {
        planes.push_back(Bitmap::Uninitialized(width, height, true));
        std::memset(planes.back().Data(), g_fill, planes.back().PixelCount() * 3);
        std::memset(planes.back().AlphaData(), g_fill, planes.back().PixelCount());
    }
}  // freed into the pool

std::optional<LoadedImage> Decode(const std::uint8_t* data, std::size_t size) {
    try {
        return velmora::codecs::DecodeWith(VELMORA_FUZZ_CODEC, {data, size});
    } catch (const velmora::Error&) {
        return std::nullopt;
    }
}

[[noreturn]] void Differs(const char* what) {
    std::fprintf(stderr, "fuzz_" VELMORA_FUZZ_CODEC ": %s differs between memory filled with 0x00 and 0xFF\n", what);
    std::abort();
}

void ExpectSame(const LoadedImage& a, const LoadedImage& b) {
    const Bitmap &x = a.bitmap, &y = b.bitmap;
    if (x.Width() != y.Width() || x.Height() != y.Height() || x.HasAlpha() != y.HasAlpha())
        Differs("the image's shape");
    if (a.frames != b.frames) Differs("the frame count");
    if (x.PixelCount() && std::memcmp(x.Data(), y.Data(), x.PixelCount() * 3) != 0) Differs("a colour");
    if (x.HasAlpha() && std::memcmp(x.AlphaData(), y.AlphaData(), x.PixelCount()) != 0) Differs("an alpha value");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Small enough that a hostile size in a header cannot starve the fuzzer of memory and time,
    // large enough for every seed.
    Bitmap::SetPixelLimit(4'000'000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    g_fill = 0x00;
    std::optional<LoadedImage> zeros = Decode(data, size);
    if (!zeros) return 0;
    const int width = zeros->bitmap.Width(), height = zeros->bitmap.Height();
    const bool pooled = width > 0 && height > 0;
    if (pooled) {
        // The first decode could not know which plane sizes to stock; decode once more.
        zeros.reset();
        StockPlanePool(width, height);
        zeros = Decode(data, size);
        if (!zeros) Differs("success");
    }
    g_fill = 0xFF;
    if (pooled) StockPlanePool(width, height);
    std::optional<LoadedImage> ones = Decode(data, size);
    g_fill = 0x00;
    if (!ones) Differs("success");
    ExpectSame(*zeros, *ones);
    return 0;
}
