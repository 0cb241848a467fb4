#pragma once
// A guard that puts a value in a slot while it lives and the value before it back at its end, so
// guards over one slot nest. The test seams of the libraries derive their guards from it or hold
// one per slot.
#include <utility>

namespace platform {

template <class T>
class ScopedSlot {
 public:
  ScopedSlot(T& slot, T value) : slot_(slot), saved_(std::exchange(slot, std::move(value))) {}
  ~ScopedSlot() { slot_ = std::move(saved_); }
  ScopedSlot(const ScopedSlot&) = delete;
  ScopedSlot& operator=(const ScopedSlot&) = delete;

 private:
  T& slot_;
  T saved_;
};

}  // namespace platform
