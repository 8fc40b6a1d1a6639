// Adjust's kernels for AVX-512 (BW, VL, VBMI).
#include <immintrin.h>

#include <cstring>

#include "imaging/Avx512Common.h"
#include "imaging/WideKernels.h"

namespace velmora::avx512 {

namespace {

// Byte permutes between pixel-interleaved and planar order for 64 pixels (192 bytes): plane c of
// pixel i is byte 3i + c.
struct Shuffles : Deinterleave {
    __m512i toFirst[3], toLast[3];  // scatter planes back: R/G (or G/B) pairs, then the third
    __mmask64 takeLast[3];
};

Shuffles MakeShuffles() {
    Shuffles s{};
    static_cast<Deinterleave&>(s) = MakeDeinterleave();
    alignas(64) std::uint8_t idx[64], idx2[64];
    // Output vector v holds bytes 64v..64v+63; byte j is plane j % 3, pixel j / 3. The first
    // permute picks from two planes (P, Q), the masked second one from the remaining plane.
    for (int v = 0; v < 3; ++v) {
        const int p = v == 1 ? 1 : 0;  // planes used by the pair: (0, 1) or (1, 2)
        std::uint64_t k = 0;
        for (int i = 0; i < 64; ++i) {
            const int j = 64 * v + i, plane = j % 3, pixel = j / 3;
            if (plane == p || plane == p + 1) {
                idx[i] = std::uint8_t(pixel + (plane == p ? 0 : 64));
                idx2[i] = 0;
            } else {
                idx[i] = 0;
                idx2[i] = std::uint8_t(pixel);
                k |= std::uint64_t(1) << i;
            }
        }
        std::memcpy(&s.toFirst[v], idx, 64);
        std::memcpy(&s.toLast[v], idx2, 64);
        s.takeLast[v] = k;
    }
    return s;
}

// Half h (32 bytes) of a vector as 32 words.
inline __m512i Widen(__m512i v, int h) {
    return _mm512_cvtepu8_epi16(h ? _mm512_extracti64x4_epi64(v, 1) : _mm512_castsi512_si256(v));
}

// The table looked up for 64 bytes with two byte permutes.
inline __m512i LookUpBytes(__m512i v, const __m512i* t) {
    const __m512i low = _mm512_permutex2var_epi8(t[0], v, t[1]), high = _mm512_permutex2var_epi8(t[2], v, t[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

}  // namespace

// Saturation as the family's SaturatePixel (the same fixed-point steps), 64 pixels at a time taken
// apart into planes so each pixel's channel mean is computed once, then the table, before the
// pixels are put back together.
std::size_t SaturateRow(std::uint8_t* p, int pixels, int factor, const std::uint8_t* table) {
    const std::size_t len = 3 * std::size_t(pixels);
    __m512i t[4];
    if (table)
        for (int k = 0; k < 4; ++k) t[k] = _mm512_loadu_si512(table + 64 * k);
    static const Shuffles sh = MakeShuffles();
    const __m512i f2 = _mm512_set1_epi16(std::int16_t(2 * factor));
    const __m512i third = _mm512_set1_epi16(21846), one = _mm512_set1_epi16(1), zero = _mm512_setzero_si512();
    std::size_t j = 0;
    for (; j + 192 <= len; j += 192) {
        const __m512i a = _mm512_loadu_si512(p + j), b = _mm512_loadu_si512(p + j + 64);
        const __m512i c = _mm512_loadu_si512(p + j + 128);
        __m512i planes[3];
        for (int k = 0; k < 3; ++k)
            planes[k] = _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(a, sh.fromAB[k], b), sh.takeC[k],
                                                     sh.fromC[k], c);
        __m256i out[3][2];
        for (int h = 0; h < 2; ++h) {
            const __m512i r = Widen(planes[0], h), g = Widen(planes[1], h), bl = Widen(planes[2], h);
            const __m512i sum = _mm512_add_epi16(_mm512_add_epi16(r, g), bl);
            const __m512i m = _mm512_mulhi_epu16(_mm512_add_epi16(sum, one), third);
            const __m512i v[3] = {r, g, bl};
            for (int k = 0; k < 3; ++k) {
                const __m512i e = _mm512_add_epi16(m, _mm512_mulhi_epi16(_mm512_slli_epi16(_mm512_sub_epi16(v[k], m), 7), f2));
                out[k][h] = _mm512_cvtusepi16_epi8(_mm512_max_epi16(e, zero));
            }
        }
        for (int k = 0; k < 3; ++k) {
            planes[k] = _mm512_inserti64x4(_mm512_castsi256_si512(out[k][0]), out[k][1], 1);
            if (table) planes[k] = LookUpBytes(planes[k], t);
        }
        for (int v = 0; v < 3; ++v) {
            const int q = v == 1 ? 1 : 0;
            const __m512i pair = _mm512_permutex2var_epi8(planes[q], sh.toFirst[v], planes[q + 1]);
            const __m512i rest = planes[v == 1 ? 0 : 2];
            _mm512_storeu_si512(p + j + 64 * std::size_t(v), _mm512_mask_permutexvar_epi8(pair, sh.takeLast[v], sh.toLast[v], rest));
        }
    }
    return j;
}

void LookUp(std::uint8_t* p, std::size_t len, const std::uint8_t* table) {
    __m512i t[4];
    for (int k = 0; k < 4; ++k) t[k] = _mm512_loadu_si512(table + 64 * k);
    std::size_t j = 0;
    for (; j + 64 <= len; j += 64) _mm512_storeu_si512(p + j, LookUpBytes(_mm512_loadu_si512(p + j), t));
    if (j < len) {
        const __mmask64 rest = (std::uint64_t(1) << (len - j)) - 1;
        _mm512_mask_storeu_epi8(p + j, rest, LookUpBytes(_mm512_maskz_loadu_epi8(rest, p + j), t));
    }
}

}  // namespace velmora::avx512
