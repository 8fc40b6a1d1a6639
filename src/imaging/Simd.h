#pragma once
// The vector instructions the image operations may use: the widest this processor has. Every
// wide path gives exactly the baseline's (SSE2) results; tests lower the level to compare them.
namespace velmora {

enum class Simd { Baseline = 0, Avx2 = 1, Avx512 = 2 };

// The level in force: what the processor supports, capped by SetSimdLimit.
Simd SimdLevel();
// Caps the level for the whole process (tests only; not meant to change while images are being
// processed).
void SetSimdLimit(Simd limit);

}  // namespace velmora
