#pragma once
// The layered image view's model: layer 0 (the image) and layers 1..n above it, one current.
#include <cstddef>
#include <vector>

#include "imaging/Bitmap.h"

namespace velmora {

struct Layer {
    Bitmap bitmap;
    int x = 0, y = 0;    // top-left in layer-0 pixels; may be negative
    int opacity = 255;   // 0..255; a pixel counts with min(alpha, opacity)
};

// Always holds at least layer 0. Indices out of range throw std::out_of_range.
class LayerStack {
public:
    LayerStack() : layers_(1) {}
    explicit LayerStack(Layer base) { layers_.push_back(std::move(base)); }

    std::size_t Count() const { return layers_.size(); }
    Layer& operator[](std::size_t i) { return layers_.at(i); }
    const Layer& operator[](std::size_t i) const { return layers_.at(i); }
    Layer& Base() { return layers_.front(); }
    const Layer& Base() const { return layers_.front(); }

    std::size_t CurrentIndex() const { return current_; }
    void SetCurrent(std::size_t i);
    Layer& Current() { return layers_[current_]; }
    const Layer& Current() const { return layers_[current_]; }

    // Appends a layer on top and makes it current; returns its index.
    std::size_t Add(Layer layer = {});
    // Removes layer i (i >= 1; layer 0 stays). The current index follows its layer, or moves
    // down by one when the current layer itself goes.
    void Remove(std::size_t i);
    // Moves layer `from` to position `to` (both >= 1), shifting the layers between.
    void Move(std::size_t from, std::size_t to);
    // Copies layer `from` into layer `to` (bitmap, position, opacity).
    void CopyLayer(std::size_t from, std::size_t to);
    // Leaves layer 0 only, current.
    void RemoveAllAbove0();

    std::vector<Layer>& Layers() { return layers_; }
    const std::vector<Layer>& Layers() const { return layers_; }

private:
    std::vector<Layer> layers_;
    std::size_t current_ = 0;
};

}  // namespace velmora
