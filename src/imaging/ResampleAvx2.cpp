// The resampler's kernels for AVX2.
#include <immintrin.h>

#include <cstddef>
#include <cstring>

#include "imaging/WideKernels.h"

namespace velmora::avx2 {

namespace {

// The rounded 2 × 2 sums of 16-byte lanes: (a + b + c + d + 2) >> 2 in 16-bit words, packed back.
inline __m256i Average4(__m256i a0, __m256i a1, __m256i b0, __m256i b1) {
    const __m256i zero = _mm256_setzero_si256(), two = _mm256_set1_epi16(2);
    const auto half = [&](auto unpack) {
        const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(unpack(a0, zero), unpack(a1, zero)),
                                             _mm256_add_epi16(unpack(b0, zero), unpack(b1, zero)));
        return _mm256_srli_epi16(_mm256_add_epi16(sum, two), 2);
    };
    const __m256i lo = half([](__m256i v, __m256i z) { return _mm256_unpacklo_epi8(v, z); });
    const __m256i hi = half([](__m256i v, __m256i z) { return _mm256_unpackhi_epi8(v, z); });
    return _mm256_packus_epi16(lo, hi);
}

// Two 16-byte loads into the lanes of one vector.
inline __m256i Load2(const std::uint8_t* low, const std::uint8_t* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

}  // namespace

// One halved row. RGB: 8 output pixels (24 bytes from 48) at a time, each 128-bit lane making 4
// pixels from 24 source bytes read as bytes 0..15 and 8..23; output byte j averages source bytes
// 2j − j % 3 and that + 3, picked by byte shuffles. Alpha: 32 values at a time by pair sums.
int HalveRow(const std::uint8_t* a, const std::uint8_t* b, std::size_t srcLen, int c, std::uint8_t* d, int dstW) {
    (void)srcLen;  // 6 source bytes per output pixel: always inside the row
    int x = 0;
    if (c == 3) {
        // Bytes 0..11 of each lane are output bytes; from the first load (bytes 0..15) or the
        // second (bytes 8..23); 0x80 gives 0, so the two shuffles are simply or-ed.
        alignas(32) std::int8_t firstLo[32], firstHi[32], secondLo[32], secondHi[32];
        for (int lane = 0; lane < 2; ++lane)
            for (int j = 0; j < 16; ++j) {
                const int first = 2 * j - j % 3, second = first + 3, at = 16 * lane + j;
                const bool used = j < 12;
                firstLo[at] = std::int8_t(used && first < 16 ? first : 0x80);
                firstHi[at] = std::int8_t(used && first >= 16 ? first - 8 : 0x80);
                secondLo[at] = std::int8_t(used && second < 16 ? second : 0x80);
                secondHi[at] = std::int8_t(used && second >= 16 ? second - 8 : 0x80);
            }
        const __m256i fLo = _mm256_load_si256(reinterpret_cast<const __m256i*>(firstLo));
        const __m256i fHi = _mm256_load_si256(reinterpret_cast<const __m256i*>(firstHi));
        const __m256i sLo = _mm256_load_si256(reinterpret_cast<const __m256i*>(secondLo));
        const __m256i sHi = _mm256_load_si256(reinterpret_cast<const __m256i*>(secondHi));
        const auto pick = [](__m256i lo, __m256i hi, __m256i maskLo, __m256i maskHi) {
            return _mm256_or_si256(_mm256_shuffle_epi8(lo, maskLo), _mm256_shuffle_epi8(hi, maskHi));
        };
        for (; x + 8 <= dstW; x += 8) {
            const std::size_t s = 6 * std::size_t(x);
            const __m256i aLo = Load2(a + s, a + s + 24), aHi = Load2(a + s + 8, a + s + 32);
            const __m256i bLo = Load2(b + s, b + s + 24), bHi = Load2(b + s + 8, b + s + 32);
            const __m256i v = Average4(pick(aLo, aHi, fLo, fHi), pick(aLo, aHi, sLo, sHi), pick(bLo, bHi, fLo, fHi),
                                       pick(bLo, bHi, sLo, sHi));
            alignas(32) std::uint8_t out[32];
            _mm256_store_si256(reinterpret_cast<__m256i*>(out), v);
            std::memcpy(d + 3 * std::size_t(x), out, 12);
            std::memcpy(d + 3 * std::size_t(x) + 12, out + 16, 12);
        }
        return x;
    }
    const __m256i ones = _mm256_set1_epi8(1), two = _mm256_set1_epi16(2);
    for (; x + 32 <= dstW; x += 32) {
        const auto* pa = reinterpret_cast<const __m256i*>(a + 2 * std::size_t(x));
        const auto* pb = reinterpret_cast<const __m256i*>(b + 2 * std::size_t(x));
        __m256i sums[2];
        for (int h = 0; h < 2; ++h) {
            const __m256i sa = _mm256_maddubs_epi16(_mm256_loadu_si256(pa + h), ones);
            const __m256i sb = _mm256_maddubs_epi16(_mm256_loadu_si256(pb + h), ones);
            sums[h] = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(sa, sb), two), 2);
        }
        // The pack works per lane: put the four 64-bit quarters back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(sums[0], sums[1]), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), packed);
    }
    return x;
}

}  // namespace velmora::avx2
