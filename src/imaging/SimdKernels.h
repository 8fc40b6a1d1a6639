#pragma once
// What the image operations' vector code shares: the baseline's intrinsics header and small
// byte-run checks. Internal linkage throughout: the wide kernel files use these too, and each
// file must keep its own copy (WideKernels.h).
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora {
namespace {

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

}  // namespace
}  // namespace velmora
