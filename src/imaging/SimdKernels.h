#pragma once
// What the image operations' vector code shares: the intrinsics headers, the attribute that
// compiles one function for the wide instruction set chosen at run time (Simd.h), and small
// byte-run checks.
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define VELMORA_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))
#endif

namespace velmora {

// True when all n bytes equal v; eight at a time.
inline bool AllEqual(const std::uint8_t* p, std::size_t n, std::uint8_t v) {
    const std::uint64_t pattern = 0x0101010101010101ull * v;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word != pattern) return false;
    }
    for (; i < n; ++i)
        if (p[i] != v) return false;
    return true;
}

#if defined(__x86_64__)
// Byte permutes taking 64 interleaved pixels (192 bytes) apart into planes: plane c of pixel i is
// byte 3i + c, gathered first from bytes 0..127, then (masked) from 128..191.
struct Deinterleave {
    __m512i fromAB[3], fromC[3];
    __mmask64 takeC[3];
};

VELMORA_AVX512 inline Deinterleave MakeDeinterleave() {
    Deinterleave d;
    alignas(64) std::uint8_t idx[64], idx2[64];
    for (int c = 0; c < 3; ++c) {
        std::uint64_t k = 0;
        for (int i = 0; i < 64; ++i) {
            const int at = 3 * i + c;
            idx[i] = std::uint8_t(at < 128 ? at : 0);
            idx2[i] = std::uint8_t(at >= 128 ? at - 128 : 0);
            if (at >= 128) k |= std::uint64_t(1) << i;
        }
        d.fromAB[c] = _mm512_load_si512(idx);
        d.fromC[c] = _mm512_load_si512(idx2);
        d.takeC[c] = k;
    }
    return d;
}
#endif

}  // namespace velmora
