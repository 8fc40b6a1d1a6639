// Compose's kernels for AVX2.
#include <immintrin.h>

#include "imaging/WideKernels.h"

namespace velmora::avx2 {

namespace {

// The family's opaque-lower blend for 16 bytes in 16-bit lanes: the same products and division.
inline __m128i BlendBytes(__m128i up, __m128i dst, __m128i alpha) {
    const __m256i a = _mm256_cvtepu8_epi16(alpha), u = _mm256_cvtepu8_epi16(up), d = _mm256_cvtepu8_epi16(dst);
    const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(u, a), _mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), a)));
    const __m256i t = _mm256_add_epi16(x, _mm256_set1_epi16(128));
    const __m256i r = _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
    return _mm_packus_epi16(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
}

}  // namespace

// Upper over an opaque lower row, 16 pixels at a time: clear groups are skipped, the others
// blended with each pixel's alpha spread to its three bytes by byte shuffles.
int BlendRowOverOpaque(std::uint8_t* dst, const std::uint8_t* up, const std::uint8_t* alpha, std::uint8_t opacity,
                       int w) {
    alignas(16) std::uint8_t pixels[3][16];
    for (int v = 0; v < 3; ++v)
        for (int i = 0; i < 16; ++i) pixels[v][i] = std::uint8_t((16 * v + i) / 3);
    __m128i spread[3];
    for (int v = 0; v < 3; ++v) spread[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(pixels[v]));
    const __m128i op = _mm_set1_epi8(char(opacity));
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        const __m128i a = alpha ? _mm_min_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + x)), op) : op;
        if (_mm_testz_si128(a, a)) continue;
        std::uint8_t* d = dst + 3 * std::size_t(x);
        const std::uint8_t* u = up + 3 * std::size_t(x);
        for (int v = 0; v < 3; ++v) {
            auto* dv = reinterpret_cast<__m128i*>(d + 16 * v);
            const __m128i uv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + 16 * v));
            _mm_storeu_si128(dv, BlendBytes(uv, _mm_loadu_si128(dv), _mm_shuffle_epi8(a, spread[v])));
        }
    }
    return x;
}

}  // namespace velmora::avx2
