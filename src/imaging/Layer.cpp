/*
 * Implements LayerStack's index edits. Removing, moving and copying change the layer vector, and
 * each edit keeps current_ on the same layer where that layer still exists. Layer 0 may be copied
 * to or from, but CheckAbove0 rejects index 0 for removal and moving.
 */
#include "imaging/Layer.h"

#include <algorithm>
#include <stdexcept>

namespace velmora {

namespace {
void CheckAbove0(std::size_t i, std::size_t count) {
    if (i == 0 || i >= count) throw std::out_of_range("layer index out of range");
}
}  // namespace

void LayerStack::SetCurrent(std::size_t i) {
    if (i >= layers_.size()) throw std::out_of_range("layer index out of range");
    current_ = i;
}

std::size_t LayerStack::Add(Layer layer) {
    layers_.push_back(std::move(layer));
    current_ = layers_.size() - 1;
    return current_;
}

void LayerStack::Remove(std::size_t i) {
    CheckAbove0(i, layers_.size());
    layers_.erase(layers_.begin() + std::ptrdiff_t(i));
    // Example: with current 3, removing 2 makes current 2. If current 2 is itself removed, current
    // becomes 1, the layer that was below it.
    if (current_ >= i && current_ > 0) --current_;
}

void LayerStack::Move(std::size_t from, std::size_t to) {
    CheckAbove0(from, layers_.size());
    CheckAbove0(to, layers_.size());
    if (from == to) return;
    const auto b = layers_.begin();
    // Moving from 1 to 3 turns [0,A,B,C] into [0,B,C,A]. A lands at 3 and the layers between slide
    // down one, so a current of 2 (B) becomes 1.
    if (from < to)
        std::rotate(b + std::ptrdiff_t(from), b + std::ptrdiff_t(from) + 1, b + std::ptrdiff_t(to) + 1);
    else
        std::rotate(b + std::ptrdiff_t(to), b + std::ptrdiff_t(from), b + std::ptrdiff_t(from) + 1);
    // The current index keeps pointing at the same layer.
    if (current_ == from)
        current_ = to;
    else if (from < to && current_ > from && current_ <= to)
        --current_;
    else if (to < from && current_ >= to && current_ < from)
        ++current_;
}

void LayerStack::CopyLayer(std::size_t from, std::size_t to) {
    if (from >= layers_.size() || to >= layers_.size()) throw std::out_of_range("layer index out of range");
    if (from != to) layers_[to] = layers_[from];
}

void LayerStack::RemoveAllAbove0() {
    layers_.resize(1);
    current_ = 0;
}

}  // namespace velmora
