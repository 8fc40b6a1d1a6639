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

}  // namespace velmora
