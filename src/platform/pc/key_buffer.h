#pragma once
// The PC's keyboard buffer: 15 keys waiting to be read, first in, first out.
// A key pressed while it is full is lost, as on a PC.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/pc/pc_keys.h"

namespace orvane {

class KeyBuffer {
 public:
  static constexpr size_t capacity = 15;

  bool empty() const { return count_ == 0; }
  bool full() const { return count_ == capacity; }
  size_t size() const { return count_; }
  size_t room() const { return capacity - count_; }

  // Returns false (and drops the key) when the buffer is full.
  bool push(PcKey key);
  // Keys pressed so far, those that were dropped included: a wait that a key
  // can end compares this count, not the buffer, so keys already waiting when
  // it starts do not end it.
  uint64_t arrivals() const { return arrivals_; }
  // The oldest key; only when not empty.
  PcKey front() const { return keys_[head_]; }
  PcKey pop();
  void clear() { head_ = count_ = 0; }

 private:
  std::array<PcKey, capacity> keys_{};
  size_t head_ = 0;
  size_t count_ = 0;
  uint64_t arrivals_ = 0;
};

}  // namespace orvane
