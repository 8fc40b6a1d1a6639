// Compose's kernels for AVX-512 (BW, VL, VBMI).
#include <immintrin.h>

#include "imaging/WideKernels.h"

namespace velmora::avx512 {

namespace {

// BlendRowOverOpaque for 32 bytes in 16-bit lanes: the same products and the same division.
__m256i BlendBytes(__m256i up, __m256i dst, __m256i alpha) {
    const __m512i a = _mm512_cvtepu8_epi16(alpha), u = _mm512_cvtepu8_epi16(up), d = _mm512_cvtepu8_epi16(dst);
    const __m512i x = _mm512_add_epi16(_mm512_mullo_epi16(u, a), _mm512_mullo_epi16(d, _mm512_sub_epi16(_mm512_set1_epi16(255), a)));
    const __m512i t = _mm512_add_epi16(x, _mm512_set1_epi16(128));
    return _mm512_cvtepi16_epi8(_mm512_srli_epi16(_mm512_add_epi16(t, _mm512_srli_epi16(t, 8)), 8));
}

}  // namespace

// Upper over an opaque lower row, 64 pixels at a time: clear runs are skipped, the others
// blended with each pixel's alpha spread to its three bytes by a byte permute.
int BlendRowOverOpaque(std::uint8_t* dst, const std::uint8_t* up, const std::uint8_t* alpha, std::uint8_t opacity,
                       int w) {
    alignas(64) std::uint8_t pixels[3][64];
    for (int v = 0; v < 3; ++v)
        for (int i = 0; i < 64; ++i) pixels[v][i] = std::uint8_t((64 * v + i) / 3);
    const __m512i op = _mm512_set1_epi8(char(opacity));
    int x = 0;
    for (; x + 64 <= w; x += 64) {
        // Three streams, with clear runs skipped between reads: ask for each well ahead.
        constexpr int kAhead = 512;
        if (alpha) _mm_prefetch(reinterpret_cast<const char*>(alpha + x + kAhead), _MM_HINT_T0);
        for (int line = 0; line < 3; ++line) {
            _mm_prefetch(reinterpret_cast<const char*>(up + 3 * std::size_t(x + kAhead) + 64 * std::size_t(line)), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(dst + 3 * std::size_t(x + kAhead) + 64 * std::size_t(line)), _MM_HINT_T0);
        }
        const __m512i a = alpha ? _mm512_min_epu8(_mm512_loadu_si512(alpha + x), op) : op;
        if (!_mm512_test_epi8_mask(a, a)) continue;
        std::uint8_t* d = dst + 3 * std::size_t(x);
        const std::uint8_t* u = up + 3 * std::size_t(x);
        for (int v = 0; v < 3; ++v) {
            const __m512i a3 = _mm512_permutexvar_epi8(_mm512_load_si512(pixels[v]), a);
            const __m512i uv = _mm512_loadu_si512(u + 64 * v), dv = _mm512_loadu_si512(d + 64 * v);
            const __m256i lo = BlendBytes(_mm512_castsi512_si256(uv), _mm512_castsi512_si256(dv), _mm512_castsi512_si256(a3));
            const __m256i hi = BlendBytes(_mm512_extracti64x4_epi64(uv, 1), _mm512_extracti64x4_epi64(dv, 1),
                                          _mm512_extracti64x4_epi64(a3, 1));
            _mm512_storeu_si512(d + 64 * v, _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1));
        }
    }
    return x;
}

}  // namespace velmora::avx512
