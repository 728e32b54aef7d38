// A bounded record of what happened (log lines, journal entries, audio
// plays): the newest `capacity` entries are kept, the oldest dropped, and
// every entry ever added keeps its absolute number, so a reader can mark
// "from here on" and later ask for what came after its mark whether or not
// older entries were dropped in between.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>

namespace rt {

template <class T>
class History {
 public:
  using const_iterator = typename std::deque<T>::const_iterator;

  explicit History(std::size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

  void push(T value) {
    if (kept_.size() == capacity_) kept_.pop_front();
    kept_.push_back(std::move(value));
    ++total_;
  }
  // Fewer than now kept drops the oldest at once.
  void setCapacity(std::size_t capacity) {
    capacity_ = capacity > 0 ? capacity : 1;
    while (kept_.size() > capacity_) kept_.pop_front();
  }
  std::size_t capacity() const { return capacity_; }

  // Entries ever added: the absolute number the next entry gets.
  std::size_t total() const { return total_; }
  // The absolute number of the oldest kept entry (= how many were dropped).
  std::size_t first() const { return total_ - kept_.size(); }
  std::size_t dropped() const { return first(); }
  // The entry with absolute number `n`, first() <= n < total().
  const T& at(std::size_t n) const { return kept_[n - first()]; }

  // The kept entries, oldest first.
  std::size_t size() const { return kept_.size(); }
  bool empty() const { return kept_.empty(); }
  const T& operator[](std::size_t i) const { return kept_[i]; }
  const T& front() const { return kept_.front(); }
  const T& back() const { return kept_.back(); }
  const_iterator begin() const { return kept_.begin(); }
  const_iterator end() const { return kept_.end(); }
  // The kept entries from absolute number `n` on (all kept when n is older).
  const_iterator from(std::size_t n) const {
    if (n <= first()) return kept_.begin();
    if (n >= total_) return kept_.end();
    return kept_.begin() + static_cast<std::ptrdiff_t>(n - first());
  }

 private:
  std::deque<T> kept_;
  std::size_t capacity_;
  std::size_t total_ = 0;
};

}  // namespace rt
