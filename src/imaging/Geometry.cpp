/*
 * Geometry operations on bitmaps that hold packed 3-byte RGB rows and an optional one-byte alpha
 * plane, with every operation handling both planes. Exact quarter turns and the transposition all
 * go through one strided remap that differs only in its base and its two steps. Crop and FillRect
 * clip their rectangle first through ClipRect. Rotate pads the source with border and, for each
 * output row, finds the one run of pixels whose source position lands inside the padding. It
 * samples that run bilinearly, with the scalar/SSE2 BilinearRun or, on AVX-512, a routine reading
 * an RGBA copy, and fills the rest of the row with border.
 */
#include "imaging/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include <vector>

#include "imaging/Simd.h"

#include "imaging/SimdKernels.h"
#include "imaging/WideKernels.h"

namespace velmora {

namespace {

// dst(X, Y) = src[base + X·ax + Y·ay] in pixel units: one routine serves every exact turn and
// the transposition. Tiles keep both the reads and the writes within the cache.
template <int Bytes>
void Remap(const std::uint8_t* src, std::uint8_t* dst, int dstW, int dstH, std::ptrdiff_t base,
           std::ptrdiff_t ax, std::ptrdiff_t ay) {
    // Output is walked in 64×64 tiles, so even when ax is a whole source row the source rows a
    // tile touches stay few enough to remain cached.
    constexpr int kTile = 64;
    for (int ty = 0; ty < dstH; ty += kTile) {
        const int yEnd = std::min(ty + kTile, dstH);
        for (int tx = 0; tx < dstW; tx += kTile) {
            const int xEnd = std::min(tx + kTile, dstW);
            for (int y = ty; y < yEnd; ++y) {
                std::uint8_t* d = dst + (std::ptrdiff_t(y) * dstW + tx) * Bytes;
                // s is the source pixel index of the tile row's first output pixel; each step
                // right adds ax.
                std::ptrdiff_t s = base + std::ptrdiff_t(tx) * ax + std::ptrdiff_t(y) * ay;
                for (int x = tx; x < xEnd; ++x, s += ax, d += Bytes) {
                    const std::uint8_t* p = src + s * Bytes;
                    // Bytes is 3 for RGB or 1 for alpha, so the same pixel indices serve both
                    // planes.
                    for (int c = 0; c < Bytes; ++c) d[c] = p[c];
                }
            }
        }
    }
}

Bitmap RemapBitmap(const Bitmap& b, bool swapSides, std::ptrdiff_t base, std::ptrdiff_t ax, std::ptrdiff_t ay) {
    // Quarter turns of 90° or 270° and the transposition exchange width and height.
    const int w = swapSides ? b.Height() : b.Width();
    const int h = swapSides ? b.Width() : b.Height();
    Bitmap out = Bitmap::Uninitialized(w, h, b.HasAlpha());
    // An empty result returns before any data pointer is used.
    if (out.Empty()) return out;
    Remap<3>(b.Data(), out.Data(), w, h, base, ax, ay);
    if (b.HasAlpha()) Remap<1>(b.AlphaData(), out.AlphaData(), w, h, base, ax, ay);
    return out;
}

// Bilinear samples along one output run, positions in 16.16 fixed point. Weights have 7 bits per
// axis, so each of the four products fits the signed 16-bit multiply-add of SSE2 and all four
// channels (R, G, B, alpha) of a pixel come out of two of them.
template <bool Alpha>
void BilinearRun(const std::uint8_t* rgb, const std::uint8_t* alpha, std::size_t stride, std::size_t alphaStride,
                 std::int64_t fx, std::int64_t fy, std::int64_t stepX, std::int64_t stepY, int n, std::uint8_t* d,
                 std::uint8_t* da) {
    for (int i = 0; i < n; ++i, fx += stepX, fy += stepY, d += 3) {
        // Integer part of the 16.16 positions; wx and wy take the top 7 fraction bits, so fx =
        // 0x28000 (2.5) gives ix = 2, wx = 64.
        const std::size_t ix = std::size_t(fx >> 16), iy = std::size_t(fy >> 16);
        const int wx = int(fx >> 9) & 0x7F, wy = int(fy >> 9) & 0x7F;
        // The four weights always sum to 128·128 = 16384 = 1 << 14, which the final shift by 14
        // divides out; with wx = wy = 64 each weight is 4096.
        const int w00 = (128 - wx) * (128 - wy), w01 = wx * (128 - wy), w10 = (128 - wx) * wy, w11 = wx * wy;
        const std::uint8_t* p = rgb + iy * stride + ix * 3;
        const std::uint8_t* q = p + stride;
        const std::uint8_t* a = Alpha ? alpha + iy * alphaStride + ix : nullptr;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const auto pixel = [&](const std::uint8_t* at, const std::uint8_t* alphaAt) {
            std::int32_t word;
            // The 4-byte load takes the pixel's 3 bytes plus one byte past them, which the padding
            // keeps in bounds; that fourth word is overwritten by alpha when Alpha is set and
            // otherwise never stored.
            std::memcpy(&word, at, 4);
            __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero);
            if constexpr (Alpha) v = _mm_insert_epi16(v, *alphaAt, 3);
            return v;
        };
        // Interleaving the left and right pixels' words pairs each channel so one multiply-add
        // yields left·w00 + right·w01 in one 32-bit lane.
        const __m128i top = _mm_unpacklo_epi16(pixel(p, a), pixel(p + 3, a + (Alpha ? 1 : 0)));
        const __m128i bottom = _mm_unpacklo_epi16(pixel(q, a + (Alpha ? alphaStride : 0)),
                                                  pixel(q + 3, a + (Alpha ? alphaStride + 1 : 0)));
        __m128i sum = _mm_add_epi32(_mm_madd_epi16(top, _mm_set1_epi32(w00 | (w01 << 16))),
                                    _mm_madd_epi16(bottom, _mm_set1_epi32(w10 | (w11 << 16))));
        // Adding 1 << 13 before the shift rounds to nearest.
        sum = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << 13)), 14);
        const __m128i words = _mm_packs_epi32(sum, sum);
        // The two packs bring the four channel sums down to bytes R, G, B, alpha in the low 32
        // bits.
        const std::int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(d, &packed, 3);
        if constexpr (Alpha) da[i] = std::uint8_t(std::uint32_t(packed) >> 24);
#else
        // Same formula as the SSE2 path, one channel at a time.
        for (int k = 0; k < 3; ++k)
            d[k] = std::uint8_t((p[k] * w00 + p[k + 3] * w01 + q[k] * w10 + q[k + 3] * w11 + (1 << 13)) >> 14);
        if constexpr (Alpha)
            da[i] = std::uint8_t((a[0] * w00 + a[1] * w01 + a[alphaStride] * w10 + a[alphaStride + 1] * w11 + (1 << 13)) >> 14);
#endif
    }
}

}  // namespace

Rect ClipRect(const Rect& r, int width, int height) {
    // 64-bit arithmetic keeps r.x + r.width from overflowing; for example {-5, 2, 10, 3} in an 8×8
    // bitmap clips to {0, 2, 5, 3}, and no overlap gives an empty Rect.
    const long long x0 = std::max<long long>(r.x, 0), y0 = std::max<long long>(r.y, 0);
    const long long x1 = std::min<long long>((long long)r.x + r.width, width);
    const long long y1 = std::min<long long>((long long)r.y + r.height, height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

void FlipHorizontal(Bitmap& b) {
    const int w = b.Width();
    for (int y = 0; y < b.Height(); ++y) {
        std::uint8_t* row = b.Row(y);
        // Pixels swap from both ends inward as 3-byte groups; the middle pixel of an odd width
        // stays put.
        for (int l = 0, r = w - 1; l < r; ++l, --r)
            for (int c = 0; c < 3; ++c) std::swap(row[3 * l + c], row[3 * r + c]);
        if (b.HasAlpha()) std::reverse(b.AlphaRow(y), b.AlphaRow(y) + w);
    }
}

void FlipVertical(Bitmap& b) {
    for (int t = 0, u = b.Height() - 1; t < u; ++t, --u) {
        // Whole strides of RGB swap, but only Width bytes of alpha.
        std::swap_ranges(b.Row(t), b.Row(t) + b.Stride(), b.Row(u));
        if (b.HasAlpha()) std::swap_ranges(b.AlphaRow(t), b.AlphaRow(t) + b.Width(), b.AlphaRow(u));
    }
}

Bitmap RotateQuarterTurns(const Bitmap& b, int quarterTurnsClockwise) {
    const std::ptrdiff_t w = b.Width(), h = b.Height();
    // Negative counts normalise into 0..3, so -1 becomes 3.
    switch (((quarterTurnsClockwise % 4) + 4) % 4) {
        // Clockwise 90°: output (X, Y) reads source row h-1-X, column Y.
        case 1: return RemapBitmap(b, true, (h - 1) * w, -w, 1);
        // 180°: output (X, Y) reads source row h-1-Y, column w-1-X.
        case 2: return RemapBitmap(b, false, h * w - 1, -1, -w);
        // 270°: output (X, Y) reads source row X, column w-1-Y.
        case 3: return RemapBitmap(b, true, w - 1, w, -1);
        // Zero turns return b unchanged.
        default: return b;
    }
}

// Output (X, Y) reads source row X, column Y.
Bitmap Transpose(const Bitmap& b) { return RemapBitmap(b, true, 0, b.Width(), 1); }

Bitmap Crop(const Bitmap& b, int x, int y, int w, int h) {
    // A rectangle wholly outside gives an empty bitmap, since the row loop never runs.
    const Rect r = ClipRect({x, y, w, h}, b.Width(), b.Height());
    Bitmap out = Bitmap::Uninitialized(r.width, r.height, b.HasAlpha());
    for (int row = 0; row < r.height; ++row) {
        std::memcpy(out.Row(row), b.Row(r.y + row) + 3 * std::size_t(r.x), std::size_t(r.width) * 3);
        if (b.HasAlpha()) std::memcpy(out.AlphaRow(row), b.AlphaRow(r.y + row) + r.x, std::size_t(r.width));
    }
    return out;
}

void FillRect(Bitmap& b, int x, int y, int w, int h, Color color, std::uint8_t alpha) {
    const Rect r = ClipRect({x, y, w, h}, b.Width(), b.Height());
    const std::uint8_t rgb[3] = {RedOf(color), GreenOf(color), BlueOf(color)};
    for (int row = r.y; row < r.y + r.height; ++row) {
        std::uint8_t* p = b.Row(row) + 3 * std::size_t(r.x);
        for (int i = 0; i < r.width; ++i, p += 3) std::memcpy(p, rgb, 3);
        if (b.HasAlpha()) std::memset(b.AlphaRow(row) + r.x, alpha, std::size_t(r.width));
    }
}

Bitmap Rotate(const Bitmap& b, int angleDegrees, Color border) {
    // Every multiple of 90, negatives and 0 included, takes the exact path with no resampling.
    if (angleDegrees % 90 == 0) return RotateQuarterTurns(b, angleDegrees / 90);
    if (b.Empty()) return b;

    // The source padded by 3 px of border (alpha 0) on every side, plus a row and two columns
    // more on the far sides so the bilinear neighbours of the last valid position (and the
    // 4-byte loads that fetch them) can be read blindly.
    const int w = b.Width(), h = b.Height();
    // Three border pixels on each side; srcW adds two more columns and the height one more row.
    const int pw = w + 6, ph = h + 6;
    const bool alpha = b.HasAlpha();
    const std::size_t srcW = std::size_t(pw + 2), srcStride = 3 * srcW;
#if defined(__x86_64__)
    // The wide path reads a copy of its own, with positions and word offsets in 32 bits.
    const bool wide = SimdLevel() == Simd::Avx512 && std::int64_t(pw + 2) << 16 < INT32_MAX &&
                      std::int64_t(ph + 1) << 16 < INT32_MAX && std::int64_t(srcW) * (ph + 1) < INT32_MAX / 4;
    // The buffer is kept per thread between calls and released at the end when it grows past 64
    // MiB.
    thread_local std::vector<std::uint32_t> rgba;
    if (wide) {
        // Prefilled with the border colour with the top byte cleared.
        rgba.assign(srcW * std::size_t(ph + 1), border & 0xFFFFFFu);
        avx512::ToRgba(b.Data(), alpha ? b.AlphaData() : nullptr, w, h, rgba.data(), srcW, 3, 3);
    }
#else
    const bool wide = false;
#endif
    Bitmap src;
    if (!wide) {
        // The padded copy starts as all border with alpha 0; each source row lands 3 rows down and
        // 9 bytes (3 pixels) in.
        src = Bitmap(pw + 2, ph + 1, border);
        if (alpha) src.SetAlpha(0);
        for (int y = 0; y < h; ++y) {
            std::memcpy(src.Row(y + 3) + 9, b.Row(y), b.Stride());
            if (alpha) std::memcpy(src.AlphaRow(y + 3) + 3, b.AlphaRow(y), std::size_t(w));
        }
    }

    const double t = angleDegrees * std::numbers::pi / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    // Bounding box of the rotated span between the outermost padded pixel centres (w + 5); at w =
    // h = 100 and 45° this is lround(148.49) = 148, so outW = 142.
    const int fullW = int(std::lround(std::abs(c) * (w + 5) + std::abs(s) * (h + 5)));
    const int fullH = int(std::lround(std::abs(s) * (w + 5) + std::abs(c) * (h + 5)));
    // The 3-pixel margin comes off each side again, which is why rows are sampled at oy + 3 and
    // columns start at 3.
    const int outW = std::max(fullW - 6, 0), outH = std::max(fullH - 6, 0);
    Bitmap out = Bitmap::Uninitialized(outW, outH, alpha);
    if (out.Empty()) return out;

    const double cxIn = (pw - 1) / 2.0, cyIn = (ph - 1) / 2.0;
    const double cxOut = (fullW - 1) / 2.0, cyOut = (fullH - 1) / 2.0;
    // 16.16 fixed point along a row; each row starts from an exact position, so the stepping
    // error stays below 1/30 pixel even on the widest layers.
    constexpr double kOne = 65536.0;
    // One output pixel to the right moves the source by (cos, -sin).
    const std::int64_t stepX = std::llround(c * kOne), stepY = std::llround(-s * kOne);
    // Positions up to maxX still have a right neighbour in the extra padding column, and up to
    // maxY a lower one in the extra row.
    const std::int64_t maxX = std::int64_t(pw - 1) << 16, maxY = std::int64_t(ph - 1) << 16;
    const std::uint8_t br = RedOf(border), bg = GreenOf(border), bb = BlueOf(border);
    const std::uint8_t* srgb = src.Data();
    const std::uint8_t* salpha = alpha && !wide ? src.AlphaData() : nullptr;

    // Within a row the source position moves linearly, so the pixels that sample inside the
    // padded source form one run [xa, xb): found exactly in the fixed-point numbers, the rest is
    // border without any per-pixel test.
    const auto clampToRow = [outW](std::int64_t v) { return int(std::clamp<std::int64_t>(v, 0, outW)); };
    // First ox >= 0 with lo <= f0 + ox·step <= hi, and the first ox past the run, for one axis.
    const auto run = [&](std::int64_t f0, std::int64_t step, std::int64_t hi) -> std::pair<int, int> {
        // A zero step keeps the coordinate fixed along the row, so either the whole row is inside
        // or none of it is.
        if (step == 0) return (f0 >= 0 && f0 <= hi) ? std::pair(0, outW) : std::pair(0, 0);
        // Solve 0 <= f0 + ox·step <= hi for ox.
        std::int64_t first, last;  // inclusive bounds
        if (step > 0) {
            // Ceiling division gives the first ox reaching 0; for example, f0 = -3·65536 with step
            // 65536 gives first = 3.
            first = f0 >= 0 ? 0 : (-f0 + step - 1) / step;
            last = hi - f0 < 0 ? -1 : (hi - f0) / step;
        } else {
            const std::int64_t s2 = -step;
            // Mirror case for a falling coordinate: first ox at or below hi, last at or above 0.
            first = f0 <= hi ? 0 : (f0 - hi + s2 - 1) / s2;
            last = f0 < 0 ? -1 : f0 / s2;
        }
        // Clamped to [0, outW], with the end made exclusive.
        return {clampToRow(first), clampToRow(last + 1)};
    };

    std::vector<std::uint8_t> borderRow(3 * std::size_t(outW));
    for (std::size_t i = 0; i < borderRow.size(); i += 3) borderRow[i] = br, borderRow[i + 1] = bg, borderRow[i + 2] = bb;
    for (int oy = 0; oy < outH; ++oy) {
        const double dy = (oy + 3) - cyOut, dx0 = 3 - cxOut;
        // Each row's start comes from doubles, so fixed-point stepping error never carries from
        // row to row.
        const std::int64_t fx0 = std::llround((cxIn + dx0 * c + dy * s) * kOne);
        const std::int64_t fy0 = std::llround((cyIn - dx0 * s + dy * c) * kOne);
        const auto [ax, bx] = run(fx0, stepX, maxX);
        const auto [ay, by] = run(fy0, stepY, maxY);
        // The run is where both axes are inside; xb never falls below xa, so an empty run has
        // length 0.
        const int xa = std::max(ax, ay), xb = std::max(xa, std::min(bx, by));
        std::uint8_t* row = out.Row(oy);
        std::uint8_t* da = alpha ? out.AlphaRow(oy) : nullptr;
        const auto fillBorder = [&](int from, int to) {
            if (from < to) std::memcpy(row + 3 * std::size_t(from), borderRow.data(), 3 * std::size_t(to - from));
        };
        fillBorder(0, xa);
        fillBorder(xb, outW);
        if (da) {
            // Pixels outside the run get alpha 0.
            std::memset(da, 0, std::size_t(xa));
            std::memset(da + xb, 0, std::size_t(outW - xb));
        }
        const std::int64_t fx = fx0 + std::int64_t(xa) * stepX, fy = fy0 + std::int64_t(xa) * stepY;
#if defined(__x86_64__)
        if (wide) {
            // The 32-bit casts rely on the size limits checked when wide was chosen.
            avx512::BilinearRun(alpha, rgba.data(), int(srcW), std::int32_t(fx), std::int32_t(fy), std::int32_t(stepX),
                                std::int32_t(stepY), xb - xa, row + 3 * std::size_t(xa), alpha ? da + xa : nullptr);
            continue;
        }
#endif
        if (alpha)
            BilinearRun<true>(srgb, salpha, srcStride, srcW, fx, fy, stepX, stepY, xb - xa, row + 3 * std::size_t(xa), da + xa);
        else
            BilinearRun<false>(srgb, nullptr, srcStride, srcW, fx, fy, stepX, stepY, xb - xa, row + 3 * std::size_t(xa), nullptr);
    }
#if defined(__x86_64__)
    // A buffer over 64 MiB is released so one large rotation does not keep that memory for the
    // thread's life.
    if (rgba.capacity() > (std::size_t(64) << 20) / sizeof(std::uint32_t)) std::vector<std::uint32_t>().swap(rgba);
#endif
    return out;
}

}  // namespace velmora
