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

namespace velmora {

namespace {

// Weights are fixed point with 12 fractional bits and sum to exactly kOne for every target
// pixel. Both passes keep their sums exact in 32 bits (255 · 2^12 · 2^12 < 2^32), so the result
// is round(Σ wx·wy·v / 2^24) whichever pass runs first: we run the cheaper order (columns first
// when shrinking, which leaves the costly interleaved row pass only the few output rows).
constexpr int kWeightBits = 12;
constexpr std::int32_t kOne = 1 << kWeightBits;
constexpr int kFinalShift = 2 * kWeightBits;
constexpr std::uint32_t kFinalRound = 1u << (kFinalShift - 1);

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

#if defined(__x86_64__)
// GCC 12's intrinsics seed some results with "undefined" vectors and then warn about them.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The column sums of ColumnSum for 32 bytes at a time, every tap added in registers: the same
// multiply-adds of weight pairs, the per-lane order of the unpacks undone before the store.
VELMORA_AVX512 std::size_t ColumnSumAvx512(const std::uint8_t* const* rows, const std::uint32_t* w, int n,
                                           std::size_t len, std::uint32_t* acc) {
    constexpr int kMaxPairs = 8;
    const int pairs = (n + 1) / 2;
    if (pairs > kMaxPairs) return 0;
    alignas(64) std::int32_t order[2][16];
    for (int half = 0; half < 2; ++half)
        for (int o = 0; o < 16; ++o) {
            const int at = 16 * half + o, lane = at / 8, within = at % 8;
            order[half][o] = within < 4 ? 4 * lane + within : 16 + 4 * lane + within - 4;
        }
    const __m512i first = _mm512_load_si512(order[0]), second = _mm512_load_si512(order[1]);
    const __m512i zero = _mm512_setzero_si512();
    // Weight pairs and row pairs, an odd last row paired with itself at weight 0.
    __m512i weights[kMaxPairs];
    const std::uint8_t* ra[kMaxPairs];
    const std::uint8_t* rb[kMaxPairs];
    for (int q = 0; q < pairs; ++q) {
        const int k = 2 * q, wb = k + 1 < n ? int(w[k + 1]) : 0;
        weights[q] = _mm512_set1_epi32(int(w[k]) | (wb << 16));
        ra[q] = rows[k];
        rb[q] = k + 1 < n ? rows[k + 1] : rows[k];
    }
    std::size_t x = 0;
    for (; x + 64 <= len; x += 64) {
        // Rows are read in several streams at once; ask for them ahead of use.
        for (int k = 0; k < n; ++k) _mm_prefetch(reinterpret_cast<const char*>(rows[k] + x + 4096), _MM_HINT_T0);
        __m512i lo0 = zero, hi0 = zero, lo1 = zero, hi1 = zero;
        for (int q = 0; q < pairs; ++q) {
            const auto* pa = reinterpret_cast<const __m256i*>(ra[q] + x);
            const auto* pb = reinterpret_cast<const __m256i*>(rb[q] + x);
            const __m512i a0 = _mm512_cvtepu8_epi16(_mm256_loadu_si256(pa)), a1 = _mm512_cvtepu8_epi16(_mm256_loadu_si256(pa + 1));
            const __m512i b0 = _mm512_cvtepu8_epi16(_mm256_loadu_si256(pb)), b1 = _mm512_cvtepu8_epi16(_mm256_loadu_si256(pb + 1));
            lo0 = _mm512_add_epi32(lo0, _mm512_madd_epi16(_mm512_unpacklo_epi16(a0, b0), weights[q]));
            hi0 = _mm512_add_epi32(hi0, _mm512_madd_epi16(_mm512_unpackhi_epi16(a0, b0), weights[q]));
            lo1 = _mm512_add_epi32(lo1, _mm512_madd_epi16(_mm512_unpacklo_epi16(a1, b1), weights[q]));
            hi1 = _mm512_add_epi32(hi1, _mm512_madd_epi16(_mm512_unpackhi_epi16(a1, b1), weights[q]));
        }
        _mm512_storeu_si512(acc + x, _mm512_permutex2var_epi32(lo0, first, hi0));
        _mm512_storeu_si512(acc + x + 16, _mm512_permutex2var_epi32(lo0, second, hi0));
        _mm512_storeu_si512(acc + x + 32, _mm512_permutex2var_epi32(lo1, first, hi1));
        _mm512_storeu_si512(acc + x + 48, _mm512_permutex2var_epi32(lo1, second, hi1));
    }
    return x;
}

// The column sums of interleaved RGB rows straight into three planes: 32 pixels (96 bytes) at a
// time summed as in ColumnSumAvx512, put in order, then taken apart by permutes. The same
// integers as ColumnSum, in planar order; every pixel is done.
VELMORA_AVX512 void ColumnSumPlanarAvx512(const std::uint8_t* const* rows, const std::uint32_t* w, int n, int width,
                                          std::uint32_t* const* planes) {
    alignas(64) std::int32_t order[2][16], fromAB[3][16], fromC[3][16];
    for (int half = 0; half < 2; ++half)
        for (int o = 0; o < 16; ++o) {
            const int at = 16 * half + o, lane = at / 8, within = at % 8;
            order[half][o] = within < 4 ? 4 * lane + within : 16 + 4 * lane + within - 4;
        }
    __mmask16 takeC[3];
    for (int c = 0; c < 3; ++c) {
        takeC[c] = 0;
        for (int i = 0; i < 16; ++i) {
            const int at = 3 * i + c;
            fromAB[c][i] = at < 32 ? at : 0;
            fromC[c][i] = at >= 32 ? at - 32 : 0;
            if (at >= 32) takeC[c] = __mmask16(takeC[c] | (1u << i));
        }
    }
    const __m512i first = _mm512_load_si512(order[0]), second = _mm512_load_si512(order[1]);
    const __m512i zero = _mm512_setzero_si512();
    int px = 0;
    for (; px + 32 <= width; px += 32) {
        const std::size_t x = 3 * std::size_t(px);
        for (int k = 0; k < n; ++k)
            for (int line = 0; line < 2; ++line) {
                _mm_prefetch(reinterpret_cast<const char*>(rows[k] + x + 1024 + 64 * std::size_t(line)), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(rows[k] + x + 8192 + 64 * std::size_t(line)), _MM_HINT_T1);
            }
        __m512i sums[6];
        for (int part = 0; part < 3; ++part) {
            __m512i lo = zero, hi = zero;
            for (int k = 0; k < n; k += 2) {
                const int wb = k + 1 < n ? int(w[k + 1]) : 0;
                const __m512i weights = _mm512_set1_epi32(int(w[k]) | (wb << 16));
                const std::size_t at = x + 32 * std::size_t(part);
                const __m512i a = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + at)));
                const __m512i b = k + 1 < n ? _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k + 1] + at)))
                                            : zero;
                lo = _mm512_add_epi32(lo, _mm512_madd_epi16(_mm512_unpacklo_epi16(a, b), weights));
                hi = _mm512_add_epi32(hi, _mm512_madd_epi16(_mm512_unpackhi_epi16(a, b), weights));
            }
            sums[2 * part] = _mm512_permutex2var_epi32(lo, first, hi);
            sums[2 * part + 1] = _mm512_permutex2var_epi32(lo, second, hi);
        }
        for (int c = 0; c < 3; ++c) {
            const __m512i ab = _mm512_load_si512(fromAB[c]), cc = _mm512_load_si512(fromC[c]);
            for (int half = 0; half < 2; ++half) {
                const __m512i* in = sums + 3 * half;
                const __m512i v = _mm512_mask_permutexvar_epi32(_mm512_permutex2var_epi32(in[0], ab, in[1]), takeC[c], cc, in[2]);
                _mm512_storeu_si512(planes[c] + px + 16 * half, v);
            }
        }
    }
    for (; px < width; ++px)
        for (int c = 0; c < 3; ++c) {
            std::uint32_t sum = 0;
            for (int k = 0; k < n; ++k) sum += w[k] * rows[k][3 * std::size_t(px) + std::size_t(c)];
            planes[c][px] = sum;
        }
}

// The final row pass for 16 target pixels at a time from planar sums: each tap's inputs picked
// out of a 64-sum window by permutes, the same 32-bit products and sums as the general loop.
// Groups with a pixel of more taps than the common count, or wider than the window, are left to
// `one`. Returns the first pixel not done. The planes must hold 64 readable sums past the end.
template <int N, typename OnePixel>
VELMORA_AVX512 int RowPassPlanarAvx512(const std::uint32_t* const* planes, std::uint8_t* out, const Taps& taps,
                                       int dstW, OnePixel one) {
    alignas(64) std::uint8_t interleave[64];
    for (int j = 0; j < 64; ++j) interleave[j] = std::uint8_t(j < 48 ? (j % 3) * 16 + j / 3 : 0);
    const __m512i order = _mm512_load_si512(interleave);
    const __m512i round = _mm512_set1_epi32(int(kFinalRound)), upper = _mm512_set1_epi32(32);
    const int* starts = taps.start.data();
    const int* counts = taps.count.data();
    const std::size_t dst = std::size_t(dstW);
    int i = 0;
    for (; i + 16 <= dstW; i += 16) {
        const int s0 = starts[i];
        if (_mm512_cmpneq_epi32_mask(_mm512_loadu_si512(counts + i), _mm512_set1_epi32(N)) ||
            starts[i + 15] + N - s0 > 64) {
            for (int k = 0; k < 16; ++k) one(i + k);
            continue;
        }
        const __m512i rel = _mm512_sub_epi32(_mm512_loadu_si512(starts + i), _mm512_set1_epi32(s0));
        __m512i idx[N], w[N];
        __mmask16 high[N];
        for (int k = 0; k < N; ++k) {
            idx[k] = _mm512_add_epi32(rel, _mm512_set1_epi32(k));
            high[k] = _mm512_test_epi32_mask(idx[k], upper);
            w[k] = _mm512_loadu_si512(taps.byTap.data() + std::size_t(k) * dst + std::size_t(i));
        }
        __m128i channel[3];
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t* p = planes[c] + s0;
            const __m512i w0 = _mm512_loadu_si512(p), w1 = _mm512_loadu_si512(p + 16);
            const __m512i w2 = _mm512_loadu_si512(p + 32), w3 = _mm512_loadu_si512(p + 48);
            __m512i acc = _mm512_setzero_si512();
            for (int k = 0; k < N; ++k) {
                const __m512i v = _mm512_mask_blend_epi32(high[k], _mm512_permutex2var_epi32(w0, idx[k], w1),
                                                          _mm512_permutex2var_epi32(w2, idx[k], w3));
                acc = _mm512_add_epi32(acc, _mm512_mullo_epi32(v, w[k]));
            }
            channel[c] = _mm512_cvtepi32_epi8(_mm512_srli_epi32(_mm512_add_epi32(acc, round), kFinalShift));
        }
        const __m512i bytes = _mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(channel[0]), channel[1], 1), channel[2], 2);
        _mm512_mask_storeu_epi8(out + 3 * std::size_t(i), (std::uint64_t(1) << 48) - 1, _mm512_permutexvar_epi8(order, bytes));
    }
    return i;
}
#pragma GCC diagnostic pop
#endif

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
// The last row pass from planar RGB sums (ColumnSumPlanarAvx512), 16 pixels at a time where the
// taps allow, the rest one by one with the general loop's arithmetic.
void RowPassPlanes(const std::uint32_t* const* planes, std::uint8_t* out, const Taps& taps, int dstW) {
    const auto one = [&](int i) {
        const std::uint32_t* w = taps.Weights(i);
        const std::size_t s = std::size_t(taps.start[std::size_t(i)]);
        for (int c = 0; c < 3; ++c) {
            std::uint32_t acc = 0;
            for (int k = 0; k < taps.count[std::size_t(i)]; ++k) acc += w[k] * planes[c][s + std::size_t(k)];
            out[std::size_t(i) * 3 + std::size_t(c)] = std::uint8_t((acc + kFinalRound) >> kFinalShift);
        }
    };
    int i = 0;
    switch (taps.fixedTaps) {
        case 2: i = RowPassPlanarAvx512<2>(planes, out, taps, dstW, one); break;
        case 3: i = RowPassPlanarAvx512<3>(planes, out, taps, dstW, one); break;
        case 4: i = RowPassPlanarAvx512<4>(planes, out, taps, dstW, one); break;
        case 5: i = RowPassPlanarAvx512<5>(planes, out, taps, dstW, one); break;
        default: break;
    }
    for (; i < dstW; ++i) one(i);
}
#endif

// Across rows: acc = Σ w_k · row_k over whole rows. Bytes times 12-bit weights fit signed 16-bit
// lanes, so two rows at a time go through one multiply-add of pairs (SSE2, part of every x86-64).
void ColumnSum(const std::uint8_t* const* rows, const std::uint32_t* w, int n, std::size_t len, std::uint32_t* acc) {
    std::size_t x0 = 0;
#if defined(__x86_64__)
    if (SimdLevel() == Simd::Avx512) x0 = ColumnSumAvx512(rows, w, n, len, acc);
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
                ColumnSumPlanarAvx512(rows.data(), ty.Weights(j), n, srcW, planes);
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

#if defined(__x86_64__)
// GCC 12's intrinsics seed some results with "undefined" vectors and then warn about them.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
VELMORA_AVX512 inline __m256i Average4(__m256i a0, __m256i a1, __m256i b0, __m256i b1) {
    const __m512i sum = _mm512_add_epi16(_mm512_add_epi16(_mm512_cvtepu8_epi16(a0), _mm512_cvtepu8_epi16(a1)),
                                         _mm512_add_epi16(_mm512_cvtepu8_epi16(b0), _mm512_cvtepu8_epi16(b1)));
    return _mm512_cvtepi16_epi8(_mm512_srli_epi16(_mm512_add_epi16(sum, _mm512_set1_epi16(2)), 2));
}

VELMORA_AVX512 inline __m256i Low(__m512i v) { return _mm512_castsi512_si256(v); }
VELMORA_AVX512 inline __m256i High(__m512i v) { return _mm512_extracti64x4_epi64(v, 1); }

// One halved row, 21 RGB pixels (63 bytes from 126) or 32 alpha values at a time: the same
// rounded 2 × 2 sums. Returns the first output pixel not done.
VELMORA_AVX512 int HalveRowAvx512(const std::uint8_t* a, const std::uint8_t* b, std::size_t srcLen, int c,
                                  std::uint8_t* d, int dstW) {
    int x = 0;
    if (c == 3) {
        // Output byte j (pixel j / 3, channel j % 3) averages source bytes 2j − j % 3 and that + 3.
        alignas(64) std::uint8_t first[64], second[64];
        for (int j = 0; j < 64; ++j) {
            first[j] = std::uint8_t(j < 63 ? 2 * j - j % 3 : 0);
            second[j] = std::uint8_t(j < 63 ? 2 * j - j % 3 + 3 : 0);
        }
        const __m512i i0 = _mm512_load_si512(first), i1 = _mm512_load_si512(second);
        for (std::size_t s = 0; x + 21 <= dstW && s + 128 <= srcLen; x += 21, s += 126) {
            const __m512i a0 = _mm512_loadu_si512(a + s), a1 = _mm512_loadu_si512(a + s + 64);
            const __m512i b0 = _mm512_loadu_si512(b + s), b1 = _mm512_loadu_si512(b + s + 64);
            const __m512i pa = _mm512_permutex2var_epi8(a0, i0, a1), qa = _mm512_permutex2var_epi8(a0, i1, a1);
            const __m512i pb = _mm512_permutex2var_epi8(b0, i0, b1), qb = _mm512_permutex2var_epi8(b0, i1, b1);
            const __m256i lo = Average4(Low(pa), Low(qa), Low(pb), Low(qb));
            const __m256i hi = Average4(High(pa), High(qa), High(pb), High(qb));
            _mm512_mask_storeu_epi8(d + 3 * std::size_t(x), (std::uint64_t(1) << 63) - 1,
                                    _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1));
        }
        return x;
    }
    const __m512i ones = _mm512_set1_epi8(1), two = _mm512_set1_epi16(2);
    for (; x + 32 <= dstW; x += 32) {
        const __m512i sa = _mm512_maddubs_epi16(_mm512_loadu_si512(a + 2 * std::size_t(x)), ones);
        const __m512i sb = _mm512_maddubs_epi16(_mm512_loadu_si512(b + 2 * std::size_t(x)), ones);
        const __m512i sum = _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(sa, sb), two), 2);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm512_cvtepi16_epi8(sum));
    }
    return x;
}
#pragma GCC diagnostic pop
#endif

// Exact halving on both axes: the same result as the general path (a rounded 2 × 2 average),
// in one pass over the source.
void HalvePlane(const std::uint8_t* src, std::size_t srcLen, int c, std::uint8_t* dst, int dstW, int dstH) {
    const std::size_t outLen = std::size_t(dstW) * std::size_t(c);
#if defined(__x86_64__)
    const bool wide = SimdLevel() == Simd::Avx512;
#endif
    for (int y = 0; y < dstH; ++y) {
        const std::uint8_t* a = src + srcLen * std::size_t(2 * y);
        const std::uint8_t* b = a + srcLen;
        std::uint8_t* d = dst + outLen * std::size_t(y);
        int from = 0;
#if defined(__x86_64__)
        if (wide) from = HalveRowAvx512(a, b, srcLen, c, d, dstW);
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
