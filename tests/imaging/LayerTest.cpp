#include "imaging/Layer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace velmora {
namespace {

// Layers told apart by their x position.
std::vector<int> Positions(const LayerStack& s) {
    std::vector<int> v;
    for (const Layer& l : s.Layers()) v.push_back(l.x);
    return v;
}

TEST(LayerStack, AddRemoveMoveCopyKeepTheCurrentLayer) {
    LayerStack s;
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(s.Add(Layer{Bitmap(), i}), std::size_t(i));
    EXPECT_EQ(s.CurrentIndex(), 4u);

    s.SetCurrent(2);
    s.Move(1, 3);  // 0 2 3 1 4: layer 2 moves down to index 1 and stays current
    EXPECT_EQ(Positions(s), (std::vector<int>{0, 2, 3, 1, 4}));
    EXPECT_EQ(s.Current().x, 2);
    s.Move(4, 1);
    EXPECT_EQ(Positions(s), (std::vector<int>{0, 4, 2, 3, 1}));
    EXPECT_EQ(s.Current().x, 2);

    s.Remove(1);
    EXPECT_EQ(Positions(s), (std::vector<int>{0, 2, 3, 1}));
    EXPECT_EQ(s.Current().x, 2);
    s.Remove(1);  // the current layer goes: the one below becomes current
    EXPECT_EQ(s.CurrentIndex(), 0u);

    s.CopyLayer(2, 1);
    EXPECT_EQ(Positions(s), (std::vector<int>{0, 1, 1}));
    EXPECT_THROW(s.Remove(0), std::out_of_range);
    EXPECT_THROW(s.Move(1, 3), std::out_of_range);

    s.RemoveAllAbove0();
    EXPECT_EQ(s.Count(), 1u);
    EXPECT_EQ(s.CurrentIndex(), 0u);
}

// Big planes are reused after they are freed: a reused plane must be a separate, big enough
// block whatever sizes come and go (under the address sanitizer a kept plane is poisoned, so a
// use after free shows too).
TEST(Bitmap, ReusedPlanesAreIndependentAndLargeEnough) {
    std::vector<Bitmap> kept;
    for (int round = 0; round < 3; ++round) {
        for (auto [w, h] : {std::pair(1000, 700), std::pair(1100, 800), std::pair(900, 600), std::pair(2000, 1)}) {
            Bitmap b(w, h, MakeColor(std::uint8_t(w), std::uint8_t(h), std::uint8_t(round)));
            b.SetAlpha(std::uint8_t(round + 1));
            kept.push_back(b);                      // a copy: another plane
            Bitmap moved = std::move(b);            // the moved-from bitmap frees nothing
            EXPECT_EQ(moved.Pixel(w - 1, h - 1), kept.back().Pixel(w - 1, h - 1));
        }                                           // `moved` goes back to the pool here
        if (round == 1) kept.clear();               // and so do the copies, once
    }
    for (const Bitmap& b : kept) {
        const Color c = b.Pixel(0, 0);
        for (int y = 0; y < b.Height(); y += 97)
            for (int x = 0; x < b.Width(); x += 89) {
                ASSERT_EQ(b.Pixel(x, y), c);
                ASSERT_EQ(b.Alpha(x, y), b.Alpha(0, 0));
            }
        EXPECT_EQ(b.Pixel(b.Width() - 1, b.Height() - 1), c);
    }
}

}  // namespace
}  // namespace velmora
