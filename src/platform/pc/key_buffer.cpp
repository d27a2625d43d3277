/*
 * Keys stay put in a ring; only head_ and count_ move.
 */
#include "platform/pc/key_buffer.h"

namespace orvane {

bool KeyBuffer::push(PcKey key) {
  ++arrivals_;
  if (full()) return false;
  keys_[(head_ + count_) % capacity] = key;
  ++count_;
  return true;
}

// Call only when not empty: at zero, count_ would wrap to a huge value.
PcKey KeyBuffer::pop() {
  const PcKey key = keys_[head_];
  head_ = (head_ + 1) % capacity;
  --count_;
  return key;
}

}  // namespace orvane
