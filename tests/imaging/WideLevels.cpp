/*
 * Runs every WideLevel test once for AVX2 and once for AVX-512, each named by SimdName.
 */
#include "WideLevels.h"

namespace velmora::test {

INSTANTIATE_TEST_SUITE_P(Simd, WideLevel, ::testing::Values(Simd::Avx2, Simd::Avx512),
                         [](const ::testing::TestParamInfo<Simd>& level) { return std::string(SimdName(level.param)); });

}  // namespace velmora::test
