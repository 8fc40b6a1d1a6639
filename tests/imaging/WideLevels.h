#pragma once
// The wide-path tests: each runs once per wide level (AVX2, AVX-512) and compares that level's
// results with the baseline's; a level the processor lacks is skipped with a message.
#include <gtest/gtest.h>

#include "imaging/Simd.h"

namespace velmora::test {

class WideLevel : public ::testing::TestWithParam<Simd> {
protected:
    void SetUp() override {
        if (ProcessorSimd() < GetParam())
            GTEST_SKIP() << "this processor lacks " << SimdName(GetParam()) << ": its wide paths are not compared";
        SetSimdLimit(GetParam());
    }
    void TearDown() override { SetSimdLimit(Simd::Avx512); }
};

}  // namespace velmora::test
