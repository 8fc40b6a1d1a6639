#pragma once
// The wide kernels of the image operations: one file per family and instruction set
// (ComposeAvx512.cpp, ResampleAvx2.cpp, ...), each compiled for its own set (CMakeLists.txt) and
// called by its family only when SimdLevel() allows. Every kernel gives exactly the baseline's
// results.
//
// A kernel file takes plain pointers and numbers, and instantiates no template and no inline
// function that another file uses too: the linker keeps one copy of such a function for the whole
// program, and it could be the copy compiled for the wide set. Helpers live in an unnamed
// namespace there.
//
// Kernels that return a position stop at the last whole vector step; the family finishes the rest.
#include <cstddef>
#include <cstdint>

namespace velmora {

// The soft shadow's fixed point (Effects.cpp): 14-bit weights, rows kept with 7 fractional bits;
// rows are cut into blocks of 64 pixels.
namespace blur {
constexpr int kWeightBits = 14;
constexpr int kOne = 1 << kWeightBits;
constexpr int kRowBits = 7;
constexpr int kRowShift = kWeightBits - kRowBits;
constexpr int kColumnShift = kWeightBits + kRowBits;
constexpr int kBlock = 64;
}  // namespace blur

// The resampler's fixed point (Resample.cpp): 12-bit weights in both passes.
namespace resample {
constexpr int kWeightBits = 12;
constexpr std::int32_t kOne = 1 << kWeightBits;
constexpr int kFinalShift = 2 * kWeightBits;
constexpr std::uint32_t kFinalRound = 1u << (kFinalShift - 1);
}  // namespace resample

// The row pass's fallback for one target pixel, called by a kernel for the groups it leaves.
using OnePixel = void (*)(const void* context, int i);

#if defined(__x86_64__)
namespace avx512 {

// Adjust: saturation of whole groups of 64 pixels, then `table` (may be null) over them; returns
// the bytes done. LookUp applies `table` to `len` bytes, all of them.
std::size_t SaturateRow(std::uint8_t* p, int pixels, int factor, const std::uint8_t* table);
void LookUp(std::uint8_t* p, std::size_t len, const std::uint8_t* table);

// Compose: upper over an opaque lower row; `alpha` null when the upper has none. Returns the
// first pixel not done.
int BlendRowOverOpaque(std::uint8_t* dst, const std::uint8_t* up, const std::uint8_t* alpha, std::uint8_t opacity,
                       int w);

// Effects: the blur's row and column sums from output x to x1 (returning the first not done);
// the shadow laid where the layer is clear (`colour` from MakeShadowColour, 384 bytes); the key
// colour's pixels made clear; the block flags of a row and of a column window; a streaming copy.
int RowConvolve(const std::uint8_t* p, int x, int x1, const std::int32_t* pairs, int taps, std::int16_t* r);
int ColumnConvolve(const std::int16_t* const* window, int x, int x1, const std::int32_t* pairs, int taps,
                   std::uint8_t* o);
constexpr std::size_t kShadowColourBytes = 6 * 64;
void MakeShadowColour(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t* colour);
int LayShadow(std::uint8_t* a, const std::uint8_t* s, std::uint8_t* p, int x, int x1, const std::uint8_t* colour);
int KeyRow(const std::uint8_t* p, std::uint8_t* alpha, bool fresh, int w, std::uint8_t red, std::uint8_t green,
           std::uint8_t blue);
void RowFlags(const std::uint8_t* p, int w, int radius, int blocks, std::int16_t* flags, std::int16_t* r);
void ColumnFlat(const std::int16_t* const* flagRows, int taps, int blocks, std::uint8_t* flat);
void Stream(std::uint8_t* dst, const std::uint8_t* src, std::size_t n);

// Geometry: a w × h bitmap (rows of 3w bytes, alpha rows of w bytes or null) as RGBA words at
// (x0, y0) of `out`; the bilinear samples of one run of a rotation.
void ToRgba(const std::uint8_t* colours, const std::uint8_t* alphas, int w, int h, std::uint32_t* out, std::size_t outW,
            int x0, int y0);
void BilinearRun(bool withAlpha, const std::uint32_t* rgba, int rgbaW, std::int32_t fx, std::int32_t fy,
                 std::int32_t stepX, std::int32_t stepY, int n, std::uint8_t* d, std::uint8_t* da);

// Resample: column sums (returning the first byte not done); column sums of RGB rows into three
// planes (all of them); the row pass from those planes for pixels with `fixedTaps` taps (the rest
// through `one`; returns the first pixel not done); one halved row (the first pixel not done).
std::size_t ColumnSum(const std::uint8_t* const* rows, const std::uint32_t* w, int n, std::size_t len,
                      std::uint32_t* acc);
void ColumnSumPlanar(const std::uint8_t* const* rows, const std::uint32_t* w, int n, int width,
                     std::uint32_t* const* planes);
int RowPassPlanar(const std::uint32_t* const* planes, std::uint8_t* out, const int* starts, const int* counts,
                  const std::uint32_t* byTap, int dstW, int fixedTaps, OnePixel one, const void* context);
int HalveRow(const std::uint8_t* a, const std::uint8_t* b, std::size_t srcLen, int c, std::uint8_t* d, int dstW);

}  // namespace avx512

namespace avx2 {

// Compose: upper over an opaque lower row, as avx512::BlendRowOverOpaque.
int BlendRowOverOpaque(std::uint8_t* dst, const std::uint8_t* up, const std::uint8_t* alpha, std::uint8_t opacity,
                       int w);

// Resample: one halved row (the first pixel not done).
int HalveRow(const std::uint8_t* a, const std::uint8_t* b, std::size_t srcLen, int c, std::uint8_t* d, int dstW);

// Effects: the soft shadow's kernels, as their avx512 namesakes; `colour` from this
// MakeShadowColour (288 bytes).
int RowConvolve(const std::uint8_t* p, int x, int x1, const std::int32_t* pairs, int taps, std::int16_t* r);
int ColumnConvolve(const std::int16_t* const* window, int x, int x1, const std::int32_t* pairs, int taps,
                   std::uint8_t* o);
constexpr std::size_t kShadowColourBytes = 9 * 32;
void MakeShadowColour(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t* colour);
int LayShadow(std::uint8_t* a, const std::uint8_t* s, std::uint8_t* p, int x, int x1, const std::uint8_t* colour);
void RowFlags(const std::uint8_t* p, int w, int radius, int blocks, std::int16_t* flags, std::int16_t* r);
void ColumnFlat(const std::int16_t* const* flagRows, int taps, int blocks, std::uint8_t* flat);
void Stream(std::uint8_t* dst, const std::uint8_t* src, std::size_t n);
// Effects: the key colour's pixels made clear, as avx512::KeyRow.
int KeyRow(const std::uint8_t* p, std::uint8_t* alpha, bool fresh, int w, std::uint8_t red, std::uint8_t green,
           std::uint8_t blue);

}  // namespace avx2
#endif

}  // namespace velmora
