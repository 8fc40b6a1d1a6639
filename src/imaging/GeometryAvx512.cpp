// The rotation's kernels for AVX-512 (F, BW, VL, VBMI).
#include <immintrin.h>

#include <cstddef>

#include "imaging/WideKernels.h"

namespace velmora::avx512 {

// The padded source as one 4-byte RGBA word per pixel (alpha 0 without a plane), so one 8-byte
// gather fetches both horizontal neighbours with every channel.
// The bitmap goes to (x0, y0) of `out`, whose lines are `outW` words long.
void ToRgba(const std::uint8_t* colours, const std::uint8_t* alphas, int w, int h, std::uint32_t* out, std::size_t outW,
            int x0, int y0) {
    alignas(64) std::uint8_t order[64];
    for (int j = 0; j < 64; ++j) order[j] = std::uint8_t(j % 4 < 3 ? 3 * (j / 4) + j % 4 : 64 + j / 4);
    const __m512i idx = _mm512_load_si512(order);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = colours + 3 * std::size_t(w) * std::size_t(y);
        const std::uint8_t* a = alphas ? alphas + std::size_t(w) * std::size_t(y) : nullptr;
        std::uint32_t* o = out + std::size_t(y + y0) * outW + std::size_t(x0);
        int x = 0;
        for (; x + 16 <= w; x += 16) {
            const __mmask64 rgbBytes = (std::uint64_t(1) << 48) - 1;
            const __m512i rgb = _mm512_maskz_loadu_epi8(rgbBytes, p + 3 * std::size_t(x));
            const __m512i alpha = a ? _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x)))
                                    : _mm512_setzero_si512();
            _mm512_storeu_si512(o + x, _mm512_permutex2var_epi8(rgb, idx, alpha));
        }
        for (; x < w; ++x)
            o[x] = std::uint32_t(p[3 * x]) | std::uint32_t(p[3 * x + 1]) << 8 | std::uint32_t(p[3 * x + 2]) << 16 |
                   std::uint32_t(a ? a[x] : 0) << 24;
    }
}

// BilinearRun for 16 pixels at a time from the RGBA source: each pixel's two neighbour pairs
// by 8-byte gathers, each channel's pair of bytes set beside its pair of weights by one byte
// permute, and the same multiply-adds, rounding and shift as the baseline. Positions fit 32 bits
// (the caller checks).
namespace {

template <bool Alpha>
void BilinearRunOf(const std::uint32_t* rgba, int rgbaW, std::int32_t fx, std::int32_t fy, std::int32_t stepX,
                   std::int32_t stepY, int n, std::uint8_t* d, std::uint8_t* da) {
    alignas(64) std::uint8_t pick[4][64], squeeze[64];
    for (int c = 0; c < 4; ++c)
        for (int j = 0; j < 64; ++j) {
            // Word lane 2i of pixel i (bytes 4i..4i+3): [left c, 0, right c, 0]; 16 pixels of 8 bytes.
            const int pixel = j / 4, part = j % 4;
            pick[c][j] = std::uint8_t(part == 0 ? 8 * pixel + c : part == 2 ? 8 * pixel + 4 + c : 0);
        }
    for (int j = 0; j < 64; ++j) squeeze[j] = std::uint8_t(j < 48 ? 4 * (j / 3) + j % 3 : 0);
    const __mmask64 evenBytes = 0x5555555555555555ull;
    const __m512i iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i seven = _mm512_set1_epi32(0x7F), full = _mm512_set1_epi32(128), round = _mm512_set1_epi32(1 << 13);
    const __m512i lineWords = _mm512_set1_epi32(rgbaW);
    for (int i = 0; i < n; i += 16, d += 48) {
        const int count = n - i < 16 ? n - i : 16;
        const __mmask16 lanes = __mmask16((1u << count) - 1);
        const __m512i px = _mm512_add_epi32(_mm512_set1_epi32(fx + i * stepX), _mm512_mullo_epi32(iota, _mm512_set1_epi32(stepX)));
        const __m512i py = _mm512_add_epi32(_mm512_set1_epi32(fy + i * stepY), _mm512_mullo_epi32(iota, _mm512_set1_epi32(stepY)));
        const __m512i wx = _mm512_and_si512(_mm512_srai_epi32(px, 9), seven), wy = _mm512_and_si512(_mm512_srai_epi32(py, 9), seven);
        const __m512i ux = _mm512_sub_epi32(full, wx), uy = _mm512_sub_epi32(full, wy);
        const __m512i top = _mm512_or_si512(_mm512_mullo_epi32(ux, uy), _mm512_slli_epi32(_mm512_mullo_epi32(wx, uy), 16));
        const __m512i bottom = _mm512_or_si512(_mm512_mullo_epi32(ux, wy), _mm512_slli_epi32(_mm512_mullo_epi32(wx, wy), 16));
        // Word offsets of the top-left neighbours; the bottom ones are a line further.
        const __m512i at = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_srai_epi32(py, 16), lineWords), _mm512_srai_epi32(px, 16));
        const __m512i below = _mm512_add_epi32(at, lineWords);
        const __m256i zero256 = _mm256_setzero_si256();
        const __m512i t0 = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), __mmask8(lanes), _mm512_castsi512_si256(at), rgba, 4);
        const __m512i t1 = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), __mmask8(lanes >> 8), _mm512_extracti64x4_epi64(at, 1), rgba, 4);
        const __m512i b0 = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), __mmask8(lanes), _mm512_castsi512_si256(below), rgba, 4);
        const __m512i b1 = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), __mmask8(lanes >> 8), _mm512_extracti64x4_epi64(below, 1), rgba, 4);
        (void)zero256;
        __m512i packed = _mm512_setzero_si512();
        for (int c = 0; c < (Alpha ? 4 : 3); ++c) {
            const __m512i idx = _mm512_load_si512(pick[c]);
            const __m512i sum = _mm512_add_epi32(_mm512_madd_epi16(_mm512_maskz_permutex2var_epi8(evenBytes, t0, idx, t1), top),
                                                 _mm512_madd_epi16(_mm512_maskz_permutex2var_epi8(evenBytes, b0, idx, b1), bottom));
            const __m512i v = _mm512_srai_epi32(_mm512_add_epi32(sum, round), 14);
            packed = _mm512_or_si512(packed, _mm512_slli_epi32(v, 8 * c));
        }
        const __m512i rgb = _mm512_permutexvar_epi8(_mm512_load_si512(squeeze), packed);
        _mm512_mask_storeu_epi8(d, (std::uint64_t(1) << (3 * count)) - 1, rgb);
        if constexpr (Alpha)
            _mm_mask_storeu_epi8(da + i, lanes, _mm512_cvtepi32_epi8(_mm512_srli_epi32(packed, 24)));
    }
}
}  // namespace

void BilinearRun(bool withAlpha, const std::uint32_t* rgba, int rgbaW, std::int32_t fx, std::int32_t fy,
                 std::int32_t stepX, std::int32_t stepY, int n, std::uint8_t* d, std::uint8_t* da) {
    if (withAlpha)
        BilinearRunOf<true>(rgba, rgbaW, fx, fy, stepX, stepY, n, d, da);
    else
        BilinearRunOf<false>(rgba, rgbaW, fx, fy, stepX, stepY, n, d, nullptr);
}

}  // namespace velmora::avx512
