#include "platform/threads/threads.h"

#include <atomic>

namespace rt {

namespace {
std::atomic<int> allowed{0};  // starts that go before the failing ones
std::atomic<int> failing{0};  // starts that fail after them

// Takes one from `n` when it is above zero.
bool takeOne(std::atomic<int>& n) {
  int left = n.load();
  while (left > 0)
    if (n.compare_exchange_weak(left, left - 1)) return true;
  return false;
}
}  // namespace

namespace threads_detail {
bool mayStart() {
  if (failing.load() == 0) return true;
  if (takeOne(allowed)) return true;
  return !takeOne(failing);
}
}  // namespace threads_detail

void failThreadStarts(int count, int after) {
  failing = 0;
  allowed = count > 0 && after > 0 ? after : 0;
  failing = count > 0 ? count : 0;
}

}  // namespace rt
