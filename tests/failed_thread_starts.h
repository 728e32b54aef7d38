// While one lives, thread starts fail as if the system had refused them
// (after the first `after`, which go as usual).
#pragma once

#include "platform/threads/threads.h"

namespace test_support {

struct FailedThreadStarts {
  explicit FailedThreadStarts(int after = 0) { rt::failThreadStarts(1 << 20, after); }
  ~FailedThreadStarts() { rt::failThreadStarts(0); }
  FailedThreadStarts(const FailedThreadStarts&) = delete;
  FailedThreadStarts& operator=(const FailedThreadStarts&) = delete;
};

}  // namespace test_support
