#include "imaging/Layer.h"

#include <gtest/gtest.h>

#include <stdexcept>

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

}  // namespace
}  // namespace velmora
