// The soft shadow's and the key colour's kernels for AVX-512 (BW, VL, VBMI).
#include <immintrin.h>

#include <cstring>

#include "imaging/Avx512Common.h"
#include "imaging/SimdKernels.h"
#include "imaging/WideKernels.h"

namespace velmora::avx512 {

namespace {

inline __m512i WidenBytes(const std::uint8_t* at) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
}

inline int Min(int a, int b) { return a < b ? a : b; }

}  // namespace

// Convolve's sums 32 outputs at a time in 64-byte vectors, the same multiply-adds of weight pairs
// (the per-128-bit-lane unpacks are undone by the pack), so the same integers come out. Both
// return the first output not done; the caller finishes the rest.
int RowConvolve(const std::uint8_t* p, int x, int x1, const std::int32_t* pairs, int taps, std::int16_t* r) {
    const __m512i zero = _mm512_setzero_si512(), half = _mm512_set1_epi32(1 << (blur::kRowShift - 1));
    for (; x + 32 <= x1; x += 32) {
        __m512i lo = zero, hi = zero;
        for (int k = 0; k < taps; k += 2) {
            const __m512i weights = _mm512_set1_epi32(pairs[k / 2]);
            const __m512i a = WidenBytes(p + x + k), b = k + 1 < taps ? WidenBytes(p + x + k + 1) : zero;
            lo = _mm512_add_epi32(lo, _mm512_madd_epi16(_mm512_unpacklo_epi16(a, b), weights));
            hi = _mm512_add_epi32(hi, _mm512_madd_epi16(_mm512_unpackhi_epi16(a, b), weights));
        }
        lo = _mm512_srai_epi32(_mm512_add_epi32(lo, half), blur::kRowShift);
        hi = _mm512_srai_epi32(_mm512_add_epi32(hi, half), blur::kRowShift);
        _mm512_storeu_si512(r + x, _mm512_packs_epi32(lo, hi));
    }
    return x;
}

int ColumnConvolve(const std::int16_t* const* window, int x, int x1, const std::int32_t* pairs, int taps,
                   std::uint8_t* o) {
    const __m512i zero = _mm512_setzero_si512(), half = _mm512_set1_epi32(1 << (blur::kColumnShift - 1));
    for (; x + 32 <= x1; x += 32) {
        __m512i lo = zero, hi = zero;
        for (int k = 0; k < taps; k += 2) {
            const __m512i weights = _mm512_set1_epi32(pairs[k / 2]);
            const __m512i a = _mm512_loadu_si512(window[k] + x);
            const __m512i b = k + 1 < taps ? _mm512_loadu_si512(window[k + 1] + x) : zero;
            lo = _mm512_add_epi32(lo, _mm512_madd_epi16(_mm512_unpacklo_epi16(a, b), weights));
            hi = _mm512_add_epi32(hi, _mm512_madd_epi16(_mm512_unpackhi_epi16(a, b), weights));
        }
        lo = _mm512_srai_epi32(_mm512_add_epi32(lo, half), blur::kColumnShift);
        hi = _mm512_srai_epi32(_mm512_add_epi32(hi, half), blur::kColumnShift);
        // As the unsigned-saturating pack: negatives to 0, above 255 to 255.
        const __m512i words = _mm512_max_epi16(_mm512_packs_epi32(lo, hi), zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + x), _mm512_cvtusepi16_epi8(words));
    }
    return x;
}

// The shadow colour for 64 pixels: the colour repeated for bytes 0..63, 64..127, 128..191, then
// the pixel index of each of those bytes.
void MakeShadowColour(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t* colour) {
    const std::uint8_t rgb[3] = {r, g, b};
    for (int v = 0; v < 3; ++v)
        for (int i = 0; i < 64; ++i) {
            colour[64 * v + i] = rgb[(64 * v + i) % 3];
            colour[192 + 64 * v + i] = std::uint8_t((64 * v + i) / 3);
        }
}

// The last step for 64 pixels at a time: where the layer's alpha is 0 and the shadow's is not,
// alpha takes the shadow's and the pixel the shadow colour.
int LayShadow(std::uint8_t* a, const std::uint8_t* s, std::uint8_t* p, int x, int x1, const std::uint8_t* colour) {
    __m512i pattern[3], pixelOf[3];
    for (int v = 0; v < 3; ++v) {
        pattern[v] = _mm512_loadu_si512(colour + 64 * v);
        pixelOf[v] = _mm512_loadu_si512(colour + 192 + 64 * v);
    }
    const __m512i zero = _mm512_setzero_si512();
    for (; x + 64 <= x1; x += 64, s += 64) {
        const __m512i av = _mm512_loadu_si512(a + x), sv = _mm512_loadu_si512(s);
        const __mmask64 take = _mm512_cmpeq_epi8_mask(av, zero) & _mm512_cmpneq_epi8_mask(sv, zero);
        if (!take) continue;
        _mm512_mask_storeu_epi8(a + x, take, sv);
        const __m512i flags = _mm512_movm_epi8(take);
        for (int v = 0; v < 3; ++v) {
            const __mmask64 bytes = _mm512_movepi8_mask(_mm512_permutexvar_epi8(pixelOf[v], flags));
            _mm512_mask_storeu_epi8(p + 3 * std::size_t(x) + 64 * std::size_t(v), bytes, pattern[v]);
        }
    }
    return x;
}

// KeyColor for 64 pixels at a time: pixels equal to the key get alpha 0, the others keep theirs
// (255 when `alpha` starts without values: `fresh`).
int KeyRow(const std::uint8_t* p, std::uint8_t* alpha, bool fresh, int w, std::uint8_t red, std::uint8_t green,
           std::uint8_t blue) {
    static const Deinterleave d = MakeDeinterleave();
    const __m512i keys[3] = {_mm512_set1_epi8(char(red)), _mm512_set1_epi8(char(green)), _mm512_set1_epi8(char(blue))};
    const __m512i opaque = _mm512_set1_epi8(char(255));
    int x = 0;
    for (; x + 64 <= w; x += 64) {
        const std::uint8_t* q = p + 3 * std::size_t(x);
        const __m512i a = _mm512_loadu_si512(q), b = _mm512_loadu_si512(q + 64), c = _mm512_loadu_si512(q + 128);
        __mmask64 match = ~__mmask64(0);
        for (int k = 0; k < 3; ++k) {
            const __m512i plane = _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(a, d.fromAB[k], b), d.takeC[k], d.fromC[k], c);
            match &= _mm512_cmpeq_epi8_mask(plane, keys[k]);
        }
        if (fresh)
            _mm512_storeu_si512(alpha + x, _mm512_maskz_mov_epi8(~match, opaque));
        else if (match)
            _mm512_mask_storeu_epi8(alpha + x, match, _mm512_setzero_si512());
    }
    return x;
}

// The row pass's block flags for a whole padded row: a block is flat (flag = its value, its
// row values filled in) when its whole input window holds one value, else −1.
void RowFlags(const std::uint8_t* p, int w, int radius, int blocks, std::int16_t* flags, std::int16_t* r) {
    for (int b = 0; b < blocks; ++b) {
        const int x0 = b * blur::kBlock, x1 = Min(w, x0 + blur::kBlock);
        const std::size_t len = std::size_t(x1 - x0 + 2 * radius);
        bool flat;
        if (len <= 128) {
            const __m512i v = _mm512_set1_epi8(char(p[x0]));
            const __mmask64 first = len >= 64 ? ~__mmask64(0) : (std::uint64_t(1) << len) - 1;
            const __mmask64 second = len <= 64 ? 0 : len == 128 ? ~__mmask64(0) : (std::uint64_t(1) << (len - 64)) - 1;
            flat = _mm512_mask_cmpneq_epi8_mask(first, _mm512_maskz_loadu_epi8(first, p + x0), v) == 0 &&
                   _mm512_mask_cmpneq_epi8_mask(second, _mm512_maskz_loadu_epi8(second, p + x0 + 64), v) == 0;
        } else {
            flat = AllEqual(p + x0, len, p[x0]);
        }
        if (!flat) {
            flags[b] = -1;
            continue;
        }
        flags[b] = std::int16_t(p[x0]);
        const __m512i value = _mm512_set1_epi16(std::int16_t(p[x0] << blur::kRowBits));
        const int n = x1 - x0;
        _mm512_mask_storeu_epi16(r + x0, n >= 32 ? ~__mmask32(0) : __mmask32((1u << n) - 1), value);
        if (n > 32) _mm512_mask_storeu_epi16(r + x0 + 32, n >= 64 ? ~__mmask32(0) : __mmask32((1u << (n - 32)) - 1), value);
    }
}

// Which blocks are flat down the whole column window: 1 where every window row's flag is the
// first row's, and that is a value (not −1).
void ColumnFlat(const std::int16_t* const* flagRows, int taps, int blocks, std::uint8_t* flat) {
    const __m256i ones = _mm256_set1_epi8(1);
    for (int b = 0; b < blocks; b += 32) {
        const __mmask32 lanes = blocks - b >= 32 ? ~__mmask32(0) : __mmask32((1u << (blocks - b)) - 1);
        const __m512i first = _mm512_maskz_loadu_epi16(lanes, flagRows[0] + b);
        __mmask32 same = _mm512_mask_cmpge_epi16_mask(lanes, first, _mm512_setzero_si512());
        for (int k = 1; k < taps && same; ++k)
            same &= _mm512_mask_cmpeq_epi16_mask(lanes, _mm512_maskz_loadu_epi16(lanes, flagRows[k] + b), first);
        _mm256_mask_storeu_epi8(flat + b, lanes, _mm256_maskz_mov_epi8(same, ones));
    }
}

// Copies n bytes with streaming stores where the destination is 64-byte aligned: rows written
// once and not read soon need not pass through the cache.
void Stream(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
    const std::size_t toEdge = (64 - reinterpret_cast<std::uintptr_t>(dst) % 64) % 64, head = toEdge < n ? toEdge : n;
    std::memcpy(dst, src, head);
    std::size_t i = head;
    for (; i + 64 <= n; i += 64) _mm512_stream_si512(reinterpret_cast<__m512i*>(dst + i), _mm512_loadu_si512(src + i));
    std::memcpy(dst + i, src + i, n - i);
}

}  // namespace velmora::avx512
