// Starting threads. The system may refuse a new thread (out of threads or
// memory: std::system_error); every part of the runtime that starts one
// goes through these, and each has a way to go on without it: the work is
// done on the caller's thread, later, or not at all, as its own comment
// says. Tests make the next starts fail through failThreadStarts().
#pragma once

#include <future>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace rt {

namespace threads_detail {
// False when a test asked this start to fail (and counts it).
bool mayStart();
}  // namespace threads_detail

// `fn` on a new thread; an empty thread (not joinable) when none can be
// started.
template <class F>
std::thread startThread(F&& fn) {
  if (!threads_detail::mayStart()) return {};
  try {
    return std::thread(std::forward<F>(fn));
  } catch (const std::system_error&) {
    return {};
  }
}

// `fn` run ahead on a thread of its own, its result in the future; when no
// thread can be started it runs in the first get() instead.
template <class F>
std::future<std::invoke_result_t<std::decay_t<F>>> runAhead(F fn) {
  if (threads_detail::mayStart()) {
    try {
      return std::async(std::launch::async, fn);
    } catch (const std::system_error&) {
    }
  }
  return std::async(std::launch::deferred, std::move(fn));
}

// For tests: of the next starts (of any thread), the first `after` go as
// usual and the `count` after them fail as if the system had refused them.
// failThreadStarts(0) lets every start go again.
void failThreadStarts(int count, int after = 0);

}  // namespace rt
