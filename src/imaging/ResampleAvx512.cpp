// The resampler's kernels for AVX-512 (F, BW, VL, VBMI).
#include <immintrin.h>

#include <cstddef>

#include "imaging/WideKernels.h"

namespace velmora::avx512 {

// The column sums of ColumnSum for 32 bytes at a time, every tap added in registers: the same
// multiply-adds of weight pairs, the per-lane order of the unpacks undone before the store.
std::size_t ColumnSum(const std::uint8_t* const* rows, const std::uint32_t* w, int n, std::size_t len,
                      std::uint32_t* acc) {
    constexpr int kMaxPairs = 8;
    const int pairs = (n + 1) / 2;
    // At most eight weight pairs (sixteen taps) are kept in registers. With more, 0 is returned
    // and the caller sums every byte itself.
    if (pairs > kMaxPairs) return 0;
    // unpacklo and unpackhi work inside each 128-bit lane, so lane L of the lo sums holds bytes 8L
    // to 8L + 3 and lane L of the hi sums holds bytes 8L + 4 to 8L + 7. order maps output position
    // at (0–31) to its sum: indices 0–15 read lo and 16–31 read hi in permutex2var. For at = 13
    // (lane 1, within 5) the index is 16 + 4 + 1 = 21, element 5 of hi, which is byte 8 + 4 + 1 =
    // 13.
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
        // Each 32-bit weight holds w[k] in its low word and w[k + 1] in its high word. madd_epi16
        // over the interleaved words of rows k and k + 1 then gives row k × w[k] + row k + 1 × w[k
        // + 1] in each 32-bit lane. Both weights are read as signed 16-bit words.
        const int k = 2 * q, wb = k + 1 < n ? int(w[k + 1]) : 0;
        weights[q] = _mm512_set1_epi32(int(w[k]) | (wb << 16));
        ra[q] = rows[k];
        // Pointing the missing partner at row k keeps every load inside a real row, and its weight
        // of 0 adds nothing.
        rb[q] = k + 1 < n ? rows[k + 1] : rows[k];
    }
    std::size_t x = 0;
    // Each step covers 64 bytes: a0 and b0 are bytes x to x + 31 widened to 16 bits, a1 and b1
    // bytes x + 32 to x + 63. The loop stops at the last whole 64-byte step and returns x, the
    // first byte the caller must still sum.
    for (; x + 64 <= len; x += 64) {
        // Rows are read in several streams at once; ask for them ahead of use.
        for (int k = 0; k < n; ++k) _mm_prefetch(reinterpret_cast<const char*>(rows[k] + x + 4096), _MM_HINT_T0);
        // lo0 and hi0 hold the 32 sums of the first 32 bytes, lo1 and hi1 those of the second 32,
        // all in the lane order described above until the permutes.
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
        // first gathers bytes 0–15 of a 32-byte block from lo and hi, and second gathers bytes
        // 16–31, so acc receives the sums in byte order.
        _mm512_storeu_si512(acc + x, _mm512_permutex2var_epi32(lo0, first, hi0));
        _mm512_storeu_si512(acc + x + 16, _mm512_permutex2var_epi32(lo0, second, hi0));
        _mm512_storeu_si512(acc + x + 32, _mm512_permutex2var_epi32(lo1, first, hi1));
        _mm512_storeu_si512(acc + x + 48, _mm512_permutex2var_epi32(lo1, second, hi1));
    }
    return x;
}

// The column sums of interleaved RGB rows straight into three planes: 32 pixels (96 bytes) at a
// time summed as in ColumnSum, put in order, then taken apart by permutes. The same
// integers as ColumnSum, in planar order; every pixel is done.
void ColumnSumPlanar(const std::uint8_t* const* rows, const std::uint32_t* w, int n, int width,
                     std::uint32_t* const* planes) {
    // order is built exactly as in ColumnSum and undoes the same per-lane unpack order.
    alignas(64) std::int32_t order[2][16], fromAB[3][16], fromC[3][16];
    for (int half = 0; half < 2; ++half)
        for (int o = 0; o < 16; ++o) {
            const int at = 16 * half + o, lane = at / 8, within = at % 8;
            order[half][o] = within < 4 ? 4 * lane + within : 16 + 4 * lane + within - 4;
        }
    __mmask16 takeC[3];
    // The 16 pixels of one half lie in 48 bytes, three sum vectors. Channel c of pixel i is sum 3i
    // + c: below 32 it comes from the first two vectors through fromAB, otherwise from the third
    // through fromC, and takeC marks those lanes. For c = 2, i = 9 gives 29, element 13 of the
    // second vector; i = 10 gives 32, element 0 of the third.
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
    // Each step does 32 pixels, 96 bytes per row. Afterwards sums[0–2] hold the 48 bytes of pixels
    // 0–15 in byte order, and sums[3–5] those of pixels 16–31.
    for (; px + 32 <= width; px += 32) {
        const std::size_t x = 3 * std::size_t(px);
        for (int k = 0; k < n; ++k)
            for (int line = 0; line < 2; ++line) {
                // A step reads 96 bytes of each row, so two cache lines per row are requested:
                // 1024 bytes ahead with the T0 hint and 8192 bytes ahead with the T1 hint.
                _mm_prefetch(reinterpret_cast<const char*>(rows[k] + x + 1024 + 64 * std::size_t(line)), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(rows[k] + x + 8192 + 64 * std::size_t(line)), _MM_HINT_T1);
            }
        __m512i sums[6];
        for (int part = 0; part < 3; ++part) {
            __m512i lo = zero, hi = zero;
            // Unlike ColumnSum, there is no limit on pairs, since weights are built per pair
            // inside each part. An odd last row is paired with zero words instead of with itself.
            for (int k = 0; k < n; k += 2) {
                const int wb = k + 1 < n ? int(w[k + 1]) : 0;
                const __m512i weights = _mm512_set1_epi32(int(w[k]) | (wb << 16));
                // part picks one 32-byte third of the step's 96 bytes.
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
    // Pixels after the last whole 32 are summed one at a time with the same uint32 products, so
    // every pixel of every plane is written.
    for (; px < width; ++px)
        for (int c = 0; c < 3; ++c) {
            std::uint32_t sum = 0;
            for (int k = 0; k < n; ++k) sum += w[k] * rows[k][3 * std::size_t(px) + std::size_t(c)];
            planes[c][px] = sum;
        }
}

namespace {

// The final row pass for 16 target pixels at a time from planar sums: each tap's inputs picked
// out of a 64-sum window by permutes, the same 32-bit products and sums as the general loop.
// Groups with a pixel of more taps than the common count, or wider than the window, are left to
// `one`. The planes must hold 64 readable sums past the end.
template <int N>
int RowPassPlanarOf(const std::uint32_t* const* planes, std::uint8_t* out, const int* starts, const int* counts,
                    const std::uint32_t* byTap, int dstW, OnePixel one, const void* context) {
    alignas(64) std::uint8_t interleave[64];
    // Output byte j is pixel j / 3, channel j % 3. With channels 0, 1 and 2 stored 16 bytes each,
    // that byte sits at (j % 3) × 16 + j / 3. For j = 7 it is byte 18, pixel 2 of channel 1.
    // Indices 48–63 feed bytes that are never stored.
    for (int j = 0; j < 64; ++j) interleave[j] = std::uint8_t(j < 48 ? (j % 3) * 16 + j / 3 : 0);
    const __m512i order = _mm512_load_si512(interleave);
    // round is half of 2^kFinalShift. upper tests bit 5 of a window index, which separates sums
    // 0–31 from 32–63.
    const __m512i round = _mm512_set1_epi32(int(resample::kFinalRound)), upper = _mm512_set1_epi32(32);
    const std::size_t dst = std::size_t(dstW);
    int i = 0;
    for (; i + 16 <= dstW; i += 16) {
        const int s0 = starts[i];
        // A group is done here only if all 16 counts equal N and its taps reach at most 64 sums
        // past s0. The reach check reads only starts[i + 15], so it bounds the group when starts
        // do not decrease. Otherwise all 16 pixels go to `one`, including those that would fit.
        if (_mm512_cmpneq_epi32_mask(_mm512_loadu_si512(counts + i), _mm512_set1_epi32(N)) ||
            starts[i + 15] + N - s0 > 64) {
            for (int k = 0; k < 16; ++k) one(context, i + k);
            continue;
        }
        // rel is each pixel's first sum counted from s0, so rel + k indexes the 64 sums loaded
        // from planes[c] + s0.
        const __m512i rel = _mm512_sub_epi32(_mm512_loadu_si512(starts + i), _mm512_set1_epi32(s0));
        __m512i idx[N], w[N];
        __mmask16 high[N];
        for (int k = 0; k < N; ++k) {
            idx[k] = _mm512_add_epi32(rel, _mm512_set1_epi32(k));
            // permutex2var reads only the low 5 bits of an index, so each pair w0:w1 and w2:w3 is
            // searched with the same index, and bit 5 in high picks the pair. Index 40 has bit 5
            // set and low bits 8, which gives element 8 of w2, sum 40.
            high[k] = _mm512_test_epi32_mask(idx[k], upper);
            // byTap is laid out tap by tap: weight k of pixel i is at k × dstW + i.
            w[k] = _mm512_loadu_si512(byTap + std::size_t(k) * dst + std::size_t(i));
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
            // Adding 2^23 and shifting by 24 rounds away the 12-bit weights of both passes.
            // cvtepi32_epi8 then keeps each lane's low byte.
            channel[c] = _mm512_cvtepi32_epi8(_mm512_srli_epi32(_mm512_add_epi32(acc, round), resample::kFinalShift));
        }
        const __m512i bytes = _mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(channel[0]), channel[1], 1), channel[2], 2);
        // The mask writes only the 48 bytes of the 16 RGB pixels and leaves the following bytes of
        // out untouched.
        _mm512_mask_storeu_epi8(out + 3 * std::size_t(i), (std::uint64_t(1) << 48) - 1, _mm512_permutexvar_epi8(order, bytes));
    }
    // i is the first pixel after the last whole group of 16; pixels from i on are left to the
    // caller.
    return i;
}
}  // namespace

int RowPassPlanar(const std::uint32_t* const* planes, std::uint8_t* out, const int* starts, const int* counts,
                  const std::uint32_t* byTap, int dstW, int fixedTaps, OnePixel one, const void* context) {
    // Only 2 to 5 taps have a kernel. Any other count returns 0, so the caller handles every
    // pixel.
    switch (fixedTaps) {
        case 2: return RowPassPlanarOf<2>(planes, out, starts, counts, byTap, dstW, one, context);
        case 3: return RowPassPlanarOf<3>(planes, out, starts, counts, byTap, dstW, one, context);
        case 4: return RowPassPlanarOf<4>(planes, out, starts, counts, byTap, dstW, one, context);
        case 5: return RowPassPlanarOf<5>(planes, out, starts, counts, byTap, dstW, one, context);
        default: return 0;
    }
}

namespace {

// This is the rounded mean of four byte vectors. The 16-bit sums reach at most 4 × 255 = 1020, and
// adding 2 before >> 2 rounds halves up: 1, 1, 2, 2 gives (6 + 2) >> 2 = 2.
inline __m256i Average4(__m256i a0, __m256i a1, __m256i b0, __m256i b1) {
    const __m512i sum = _mm512_add_epi16(_mm512_add_epi16(_mm512_cvtepu8_epi16(a0), _mm512_cvtepu8_epi16(a1)),
                                         _mm512_add_epi16(_mm512_cvtepu8_epi16(b0), _mm512_cvtepu8_epi16(b1)));
    return _mm512_cvtepi16_epi8(_mm512_srli_epi16(_mm512_add_epi16(sum, _mm512_set1_epi16(2)), 2));
}

inline __m256i Low(__m512i v) { return _mm512_castsi512_si256(v); }
inline __m256i High(__m512i v) { return _mm512_extracti64x4_epi64(v, 1); }

}  // namespace

// One halved row, 21 RGB pixels (63 bytes from 126) or 32 alpha values at a time: the same
// rounded 2 × 2 sums.
int HalveRow(const std::uint8_t* a, const std::uint8_t* b, std::size_t srcLen, int c, std::uint8_t* d, int dstW) {
    int x = 0;
    // c == 3 takes the RGB path; any other c takes the one-byte path below.
    if (c == 3) {
        // Output byte j (pixel j / 3, channel j % 3) averages source bytes 2j − j % 3 and that + 3.
        alignas(64) std::uint8_t first[64], second[64];
        for (int j = 0; j < 64; ++j) {
            // For j = 4 (pixel 1, channel 1) the indices are 7 and 10, channel 1 of source pixels
            // 2 and 3. The largest index, 125 for j = 62, stays inside the 128 bytes of a0:a1.
            first[j] = std::uint8_t(j < 63 ? 2 * j - j % 3 : 0);
            second[j] = std::uint8_t(j < 63 ? 2 * j - j % 3 + 3 : 0);
        }
        const __m512i i0 = _mm512_load_si512(first), i1 = _mm512_load_si512(second);
        // Each step loads 128 bytes of each row but uses only 126, hence s + 128 ≤ srcLen. Its 21
        // pixels fill 63 of the 64 output lanes, and the 63-byte store mask drops the last lane.
        for (std::size_t s = 0; x + 21 <= dstW && s + 128 <= srcLen; x += 21, s += 126) {
            const __m512i a0 = _mm512_loadu_si512(a + s), a1 = _mm512_loadu_si512(a + s + 64);
            const __m512i b0 = _mm512_loadu_si512(b + s), b1 = _mm512_loadu_si512(b + s + 64);
            const __m512i pa = _mm512_permutex2var_epi8(a0, i0, a1), qa = _mm512_permutex2var_epi8(a0, i1, a1);
            const __m512i pb = _mm512_permutex2var_epi8(b0, i0, b1), qb = _mm512_permutex2var_epi8(b0, i1, b1);
            // The 64 picked bytes are averaged as two 32-byte halves because Average4 widens 32
            // bytes into 32 words.
            const __m256i lo = Average4(Low(pa), Low(qa), Low(pb), Low(qb));
            const __m256i hi = Average4(High(pa), High(qa), High(pb), High(qb));
            _mm512_mask_storeu_epi8(d + 3 * std::size_t(x), (std::uint64_t(1) << 63) - 1,
                                    _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1));
        }
        return x;
    }
    const __m512i ones = _mm512_set1_epi8(1), two = _mm512_set1_epi16(2);
    for (; x + 32 <= dstW; x += 32) {
        // maddubs against all-ones adds each pair of adjacent unsigned bytes into one 16-bit word,
        // the horizontal half of the 2 × 2 sum. The two rows' words are then added, rounded and
        // shifted as in Average4.
        const __m512i sa = _mm512_maddubs_epi16(_mm512_loadu_si512(a + 2 * std::size_t(x)), ones);
        const __m512i sb = _mm512_maddubs_epi16(_mm512_loadu_si512(b + 2 * std::size_t(x)), ones);
        const __m512i sum = _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(sa, sb), two), 2);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm512_cvtepi16_epi8(sum));
    }
    // x is the first target pixel not done; 32 per step, the rest left to the caller.
    return x;
}

}  // namespace velmora::avx512
