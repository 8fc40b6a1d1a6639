#include "imaging/Resample.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "imaging/Simd.h"
#include "base/Error.h"

#include "imaging/SimdKernels.h"
#include "imaging/WideKernels.h"

namespace velmora {

namespace {

// Weights are fixed point with 12 fractional bits and sum to exactly kOne for every target
// pixel. Both passes keep their sums exact in 32 bits (255 · 2^12 · 2^12 < 2^32), so the result
// is round(Σ wx·wy·v / 2^24) whichever pass runs first: we run the cheaper order (columns first
// when shrinking, which leaves the costly interleaved row pass only the few output rows).
using resample::kFinalRound;
using resample::kFinalShift;
using resample::kOne;

struct Taps {
    int source = 0;  // source length
    int maxTaps = 0;
    int fixedTaps = 0;  // when set, every count is at least this and most are exactly this
    std::int64_t totalTaps = 0;
    std::vector<int> start, count;
    std::vector<std::uint32_t> weights;  // maxTaps per target pixel
    std::vector<std::uint32_t> byTap;    // with fixedTaps: weight k of pixel i at k · dst + i
    const std::uint32_t* Weights(int i) const { return weights.data() + std::size_t(i) * std::size_t(maxTaps); }
};

Taps MakeTaps(int src, int dst) {
    Taps t;
    t.source = src;
    t.start.resize(std::size_t(dst));
    t.count.resize(std::size_t(dst));
    if (dst > src) {
        // Linear interpolation between the two nearest source pixels, centres aligned:
        // position (2i + 1) src / (2 dst) − 1/2, held at the ends.
        t.maxTaps = 2;
        t.weights.assign(std::size_t(dst) * 2, 0);
        const std::int64_t den = 2 * std::int64_t(dst);
        for (int i = 0; i < dst; ++i) {
            const std::int64_t num = (2 * std::int64_t(i) + 1) * src - dst;
            std::uint32_t* w = t.weights.data() + 2 * std::size_t(i);
            int& start = t.start[std::size_t(i)];
            int& count = t.count[std::size_t(i)];
            const std::int64_t i0 = num <= 0 ? 0 : num / den;
            if (num <= 0 || i0 >= src - 1) {
                start = num <= 0 ? 0 : src - 1, count = 1, w[0] = kOne;
            } else {
                const auto w1 = std::uint32_t(((num % den) * kOne + den / 2) / den);
                start = int(i0), count = 2, w[0] = kOne - w1, w[1] = w1;
            }
            t.totalTaps += count;
        }
        return t;
    }
    // Area average: target pixel i covers [i·src, (i+1)·src) in units of 1/dst of a source
    // pixel; each source pixel weighs by the part of it that falls inside. The weights are the
    // steps of the rounded running coverage, so they never go negative and always sum to kOne
    // (rounding each weight alone drifts by up to half a unit per tap, which a shrink by a few
    // hundred times turns into a negative fix-up).
    t.maxTaps = int((src + dst - 1) / dst) + 1;
    t.weights.assign(std::size_t(dst) * std::size_t(t.maxTaps), 0);
    const auto rounded = [&](std::int64_t covered) {
        return std::uint32_t((covered * kOne + src / 2) / src);
    };
    for (int i = 0; i < dst; ++i) {
        const std::int64_t lo = std::int64_t(i) * src, hi = lo + src;
        const int k0 = int(lo / dst), k1 = int((hi - 1) / dst);
        std::uint32_t* w = t.weights.data() + std::size_t(i) * std::size_t(t.maxTaps);
        std::uint32_t before = 0;
        for (int k = k0; k <= k1; ++k) {
            const std::uint32_t upTo = rounded(std::min(hi, std::int64_t(k + 1) * dst) - lo);
            w[k - k0] = upTo - before;
            before = upTo;
        }
        t.start[std::size_t(i)] = k0;
        t.count[std::size_t(i)] = k1 - k0 + 1;
        t.totalTaps += k1 - k0 + 1;
    }
    return t;
}

// Gives the target pixels the tap count most of them use (zero weights padding, the window moved
// inside the source at the far end), so the row pass can run a fixed, unrolled loop; the few that
// need more keep their count and take the general loop.
void PadTaps(Taps& t, int src) {
    if (t.count.empty()) return;
    std::vector<int> histogram(std::size_t(t.maxTaps) + 1, 0);
    for (int c : t.count) ++histogram[std::size_t(c)];
    const int n = int(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
    if (n > src || n == 0) return;
    for (std::size_t i = 0; i < t.start.size(); ++i) {
        if (t.count[i] >= n) continue;
        std::uint32_t* w = t.weights.data() + i * std::size_t(t.maxTaps);
        const int shift = std::max(0, t.start[i] + n - src);
        std::copy_backward(w, w + t.count[i], w + t.count[i] + shift);
        std::fill(w, w + shift, 0u);
        std::fill(w + t.count[i] + shift, w + n, 0u);
        t.start[i] -= shift;
        t.count[i] = n;
    }
    t.fixedTaps = n;
    const std::size_t dst = t.start.size();
    t.byTap.resize(std::size_t(n) * dst);
    for (std::size_t i = 0; i < dst; ++i)
        for (int k = 0; k < n; ++k) t.byTap[std::size_t(k) * dst + i] = t.weights[i * std::size_t(t.maxTaps) + std::size_t(k)];
}


// Along a row of interleaved pixels: exact sums (u8 in) or final values (sums in). N > 0 is the
// common tap count, unrolled; other counts take the general loop.
template <int C, int N, typename In, typename Out>
void RowPassN(const In* src, Out* out, const Taps& taps, int dstW) {
    for (int i = 0; i < dstW; ++i) {
        const In* p = src + std::size_t(taps.start[std::size_t(i)]) * C;
        const std::uint32_t* w = taps.Weights(i);
        std::uint32_t acc[C] = {};
        const int count = taps.count[std::size_t(i)];
        if (N > 0 && count == N) {
            for (int k = 0; k < N; ++k, p += C)
                for (int c = 0; c < C; ++c) acc[c] += w[k] * std::uint32_t(p[c]);
        } else {
            for (int k = 0; k < count; ++k, p += C)
                for (int c = 0; c < C; ++c) acc[c] += w[k] * std::uint32_t(p[c]);
        }
        for (int c = 0; c < C; ++c) {
            if constexpr (sizeof(Out) == 1)
                out[std::size_t(i) * C + c] = Out((acc[c] + kFinalRound) >> kFinalShift);
            else
                out[std::size_t(i) * C + c] = acc[c];
        }
    }
}

template <int C, typename In, typename Out>
void RowPass(const In* src, Out* out, const Taps& taps, int dstW) {
    switch (taps.fixedTaps) {
        case 2: return RowPassN<C, 2>(src, out, taps, dstW);
        case 3: return RowPassN<C, 3>(src, out, taps, dstW);
        case 4: return RowPassN<C, 4>(src, out, taps, dstW);
        case 5: return RowPassN<C, 5>(src, out, taps, dstW);
        default: return RowPassN<C, 0>(src, out, taps, dstW);
    }
}

#if defined(__x86_64__)
// The last row pass from planar RGB sums (avx512::ColumnSumPlanar), 16 pixels at a time where the
// taps allow, the rest one by one with the general loop's arithmetic.
struct PlanarRow {
    const std::uint32_t* const* planes;
    std::uint8_t* out;
    const Taps& taps;

    // One target pixel with the general loop's arithmetic.
    static void One(const void* context, int i) {
        const PlanarRow& r = *static_cast<const PlanarRow*>(context);
        const std::uint32_t* w = r.taps.Weights(i);
        const std::size_t s = std::size_t(r.taps.start[std::size_t(i)]);
        for (int c = 0; c < 3; ++c) {
            std::uint32_t acc = 0;
            for (int k = 0; k < r.taps.count[std::size_t(i)]; ++k) acc += w[k] * r.planes[c][s + std::size_t(k)];
            r.out[std::size_t(i) * 3 + std::size_t(c)] = std::uint8_t((acc + kFinalRound) >> kFinalShift);
        }
    }
};

void RowPassPlanes(const std::uint32_t* const* planes, std::uint8_t* out, const Taps& taps, int dstW) {
    const PlanarRow row{planes, out, taps};
    int i = avx512::RowPassPlanar(planes, out, taps.start.data(), taps.count.data(), taps.byTap.data(), dstW,
                                  taps.fixedTaps, &PlanarRow::One, &row);
    for (; i < dstW; ++i) PlanarRow::One(&row, i);
}
#endif

// Across rows: acc = Σ w_k · row_k over whole rows. Bytes times 12-bit weights fit signed 16-bit
// lanes, so two rows at a time go through one multiply-add of pairs (SSE2, part of every x86-64).
void ColumnSum(const std::uint8_t* const* rows, const std::uint32_t* w, int n, std::size_t len, std::uint32_t* acc) {
    std::size_t x0 = 0;
#if defined(__x86_64__)
    if (SimdLevel() == Simd::Avx512) x0 = avx512::ColumnSum(rows, w, n, len, acc);
#endif
#if defined(__SSE2__)
    const std::size_t wideDone = x0;
    const __m128i zero = _mm_setzero_si128();
    for (int k = 0; k < n; k += 2) {
        const std::uint8_t* ra = rows[k];
        const std::uint8_t* rb = k + 1 < n ? rows[k + 1] : rows[k];
        const int wb = k + 1 < n ? int(w[k + 1]) : 0;
        const __m128i weights = _mm_set1_epi32(int(w[k]) | (wb << 16));
        std::size_t x = wideDone;
        for (; x + 16 <= len; x += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ra + x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rb + x));
            const __m128i aLo = _mm_unpacklo_epi8(a, zero), aHi = _mm_unpackhi_epi8(a, zero);
            const __m128i bLo = _mm_unpacklo_epi8(b, zero), bHi = _mm_unpackhi_epi8(b, zero);
            __m128i p[4] = {_mm_madd_epi16(_mm_unpacklo_epi16(aLo, bLo), weights),
                            _mm_madd_epi16(_mm_unpackhi_epi16(aLo, bLo), weights),
                            _mm_madd_epi16(_mm_unpacklo_epi16(aHi, bHi), weights),
                            _mm_madd_epi16(_mm_unpackhi_epi16(aHi, bHi), weights)};
            for (int q = 0; q < 4; ++q) {
                __m128i* out = reinterpret_cast<__m128i*>(acc + x + 4 * q);
                _mm_storeu_si128(out, k == 0 ? p[q] : _mm_add_epi32(_mm_loadu_si128(out), p[q]));
            }
        }
    }
    x0 = wideDone + (len - wideDone) / 16 * 16;
#endif
    for (std::size_t x = x0; x < len; ++x) {
        std::uint32_t sum = 0;
        for (int k = 0; k < n; ++k) sum += w[k] * rows[k][x];
        acc[x] = sum;
    }
}

void ColumnSum(const std::uint32_t* const* rows, const std::uint32_t* w, int n, std::size_t len, std::uint32_t* acc) {
    for (std::size_t x = 0; x < len; ++x) acc[x] = w[0] * rows[0][x];
    for (int k = 1; k < n; ++k) {
        const std::uint32_t* r = rows[k];
        const std::uint32_t wk = w[k];
        for (std::size_t x = 0; x < len; ++x) acc[x] += wk * r[x];
    }
}

void Finish(const std::uint32_t* acc, std::size_t len, std::uint8_t* out) {
    for (std::size_t x = 0; x < len; ++x) out[x] = std::uint8_t((acc[x] + kFinalRound) >> kFinalShift);
}

// One plane (RGB: C = 3, alpha: C = 1).
template <int C>
void ResamplePlane(const std::uint8_t* src, int srcW, int srcH, std::uint8_t* dst, int dstW, int dstH) {
    Taps tx = MakeTaps(srcW, dstW);
    const Taps ty = MakeTaps(srcH, dstH);
    PadTaps(tx, srcW);
    const std::size_t srcLen = std::size_t(srcW) * C, dstLen = std::size_t(dstW) * C;
    // The row pass gathers interleaved pixels and costs about four times a column tap.
    const double rowsFirst = 4.0 * double(srcH) * double(tx.totalTaps) + double(dstW) * double(ty.totalTaps);
    const double columnsFirst = double(srcW) * double(ty.totalTaps) + 4.0 * double(dstH) * double(tx.totalTaps);
    if (columnsFirst < rowsFirst) {
        std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(ty.maxTaps));
#if defined(__x86_64__)
        if (C == 3 && SimdLevel() == Simd::Avx512) {
            // Planar sums, with room for the row pass's window reads past their ends.
            const std::size_t stride = std::size_t(srcW) + 64;
            std::vector<std::uint32_t> planar(3 * stride, 0);
            std::uint32_t* const planes[3] = {planar.data(), planar.data() + stride, planar.data() + 2 * stride};
            for (int j = 0; j < dstH; ++j) {
                const int s = ty.start[std::size_t(j)], n = ty.count[std::size_t(j)];
                for (int k = 0; k < n; ++k) rows[std::size_t(k)] = src + srcLen * std::size_t(s + k);
                avx512::ColumnSumPlanar(rows.data(), ty.Weights(j), n, srcW, planes);
                RowPassPlanes(planes, dst + dstLen * std::size_t(j), tx, dstW);
            }
            return;
        }
#endif
        std::vector<std::uint32_t> sums(srcLen);
        for (int j = 0; j < dstH; ++j) {
            const int s = ty.start[std::size_t(j)], n = ty.count[std::size_t(j)];
            for (int k = 0; k < n; ++k) rows[std::size_t(k)] = src + srcLen * std::size_t(s + k);
            ColumnSum(rows.data(), ty.Weights(j), n, srcLen, sums.data());
            RowPass<C>(sums.data(), dst + dstLen * std::size_t(j), tx, dstW);
        }
        return;
    }
    // Rows first: rows are resampled lazily into a ring of as many rows as a column tap spans.
    const int ring = ty.maxTaps;
    std::vector<std::uint32_t> ringRows(dstLen * std::size_t(ring)), acc(dstLen);
    std::vector<const std::uint32_t*> rows(static_cast<std::size_t>(ring));
    int done = -1;  // last source row resampled into the ring
    for (int j = 0; j < dstH; ++j) {
        const int s = ty.start[std::size_t(j)], n = ty.count[std::size_t(j)];
        for (int r = std::max(done + 1, s); r < s + n; ++r)
            RowPass<C>(src + srcLen * std::size_t(r), ringRows.data() + dstLen * std::size_t(r % ring), tx, dstW);
        done = std::max(done, s + n - 1);
        for (int k = 0; k < n; ++k) rows[std::size_t(k)] = ringRows.data() + dstLen * std::size_t((s + k) % ring);
        ColumnSum(rows.data(), ty.Weights(j), n, dstLen, acc.data());
        Finish(acc.data(), dstLen, dst + dstLen * std::size_t(j));
    }
}


// Exact halving on both axes: the same result as the general path (a rounded 2 × 2 average),
// in one pass over the source.
void HalvePlane(const std::uint8_t* src, std::size_t srcLen, int c, std::uint8_t* dst, int dstW, int dstH) {
    const std::size_t outLen = std::size_t(dstW) * std::size_t(c);
#if defined(__x86_64__)
    const Simd level = SimdLevel();
#endif
    for (int y = 0; y < dstH; ++y) {
        const std::uint8_t* a = src + srcLen * std::size_t(2 * y);
        const std::uint8_t* b = a + srcLen;
        std::uint8_t* d = dst + outLen * std::size_t(y);
        int from = 0;
#if defined(__x86_64__)
        if (level == Simd::Avx512) from = avx512::HalveRow(a, b, srcLen, c, d, dstW);
        else if (level == Simd::Avx2) from = avx2::HalveRow(a, b, srcLen, c, d, dstW);
#endif
        a += 2 * std::size_t(c) * std::size_t(from);
        b += 2 * std::size_t(c) * std::size_t(from);
        d += std::size_t(c) * std::size_t(from);
        if (c == 3) {
            for (int x = from; x < dstW; ++x, a += 6, b += 6, d += 3)
                for (int k = 0; k < 3; ++k) d[k] = std::uint8_t((a[k] + a[k + 3] + b[k] + b[k + 3] + 2) >> 2);
        } else {
            for (int x = from; x < dstW; ++x, a += 2, b += 2) *d++ = std::uint8_t((a[0] + a[1] + b[0] + b[1] + 2) >> 2);
        }
    }
}

int ClampLength(std::int64_t v) {
    return int(std::clamp<std::int64_t>(v, 1, std::numeric_limits<int>::max()));
}

}  // namespace

std::pair<int, int> ResampleSize(int width, int height, int requestWidth, int requestHeight) {
    if (width <= 0 || height <= 0) return {width, height};
    const auto side = [](int request, int current) -> std::int64_t {
        return request == 0 ? current : std::abs(std::int64_t(request));
    };
    std::int64_t w, h;
    if (requestWidth == -1 && requestHeight == -1) {
        w = width, h = height;
    } else if (requestWidth == -1) {
        h = side(requestHeight, height);
        w = h * width / height;
    } else if (requestHeight == -1) {
        w = side(requestWidth, width);
        h = w * height / width;
    } else {
        w = side(requestWidth, width);
        h = side(requestHeight, height);
    }
    return {ClampLength(w), ClampLength(h)};
}

Bitmap Resampled(const Bitmap& source, int width, int height) {
    if (width < 1 || height < 1)
        throw Error("Cannot resample to " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels");
    if (source.Empty()) return {};  // nothing to sample from
    if (width == source.Width() && height == source.Height()) return source;
    Bitmap out = Bitmap::Uninitialized(width, height, source.HasAlpha());
    const int sw = source.Width(), sh = source.Height();
    if (sw == 2 * width && sh == 2 * height) {
        HalvePlane(source.Data(), source.Stride(), 3, out.Data(), width, height);
        if (source.HasAlpha()) HalvePlane(source.AlphaData(), std::size_t(sw), 1, out.AlphaData(), width, height);
        return out;
    }
    ResamplePlane<3>(source.Data(), sw, sh, out.Data(), width, height);
    if (source.HasAlpha()) ResamplePlane<1>(source.AlphaData(), sw, sh, out.AlphaData(), width, height);
    return out;
}

void Resample(Bitmap& bitmap, int requestWidth, int requestHeight) {
    if (bitmap.Empty()) return;
    const auto [w, h] = ResampleSize(bitmap.Width(), bitmap.Height(), requestWidth, requestHeight);
    if (w == bitmap.Width() && h == bitmap.Height()) return;
    bitmap = Resampled(bitmap, w, h);
}

}  // namespace velmora
