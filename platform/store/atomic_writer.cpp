// The preferences' writer thread: one write at a time, in submission order,
// the latest content replacing one that has not started yet. In the browser
// build, which has no threads, and when the thread cannot be started, each
// submission is written at once.
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/store/store.h"
#include "platform/threads/threads.h"

namespace rt {

#ifndef __EMSCRIPTEN__

struct AtomicFileWriter::State {
  std::mutex mutex;
  std::condition_variable wake;  // something to do, or stop
  std::condition_variable idle;  // nothing pending and nothing in progress
  std::optional<std::pair<std::string, std::string>> pending;
  bool busy = false;
  bool stop = false;
  std::vector<Result> results;
  std::thread thread;

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return pending || stop; });
      if (!pending) break;  // stopping, and everything is written
      auto [path, content] = std::move(*pending);
      pending.reset();
      busy = true;
      lock.unlock();
      Result r;
      r.ok = writeFileAtomic(path, content, &r.error);
      lock.lock();
      busy = false;
      results.push_back(std::move(r));
      if (!pending) idle.notify_all();
    }
  }
};

AtomicFileWriter::AtomicFileWriter() : state_(std::make_unique<State>()) {
  state_->thread = startThread([s = state_.get()] { s->run(); });
}

AtomicFileWriter::~AtomicFileWriter() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stop = true;
  }
  state_->wake.notify_one();
  if (state_->thread.joinable()) state_->thread.join();
}

void AtomicFileWriter::submit(std::string path, std::string content) {
  if (!state_->thread.joinable()) {
    Result r;
    r.ok = writeFileAtomic(path, content, &r.error);
    std::lock_guard lock(state_->mutex);
    state_->results.push_back(std::move(r));
    return;
  }
  {
    std::lock_guard lock(state_->mutex);
    state_->pending.emplace(std::move(path), std::move(content));
  }
  state_->wake.notify_one();
}

void AtomicFileWriter::wait() {
  std::unique_lock lock(state_->mutex);
  state_->idle.wait(lock, [&] { return !state_->pending && !state_->busy; });
}

bool AtomicFileWriter::onWriterThread() const { return std::this_thread::get_id() == state_->thread.get_id(); }

std::vector<AtomicFileWriter::Result> AtomicFileWriter::takeResults() {
  std::lock_guard lock(state_->mutex);
  return std::exchange(state_->results, {});
}

#else  // the browser: no threads

struct AtomicFileWriter::State {
  std::vector<Result> results;
};

AtomicFileWriter::AtomicFileWriter() : state_(std::make_unique<State>()) {}
AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::submit(std::string path, std::string content) {
  Result r;
  r.ok = writeFileAtomic(path, content, &r.error);
  state_->results.push_back(std::move(r));
}

void AtomicFileWriter::wait() {}
bool AtomicFileWriter::onWriterThread() const { return false; }
std::vector<AtomicFileWriter::Result> AtomicFileWriter::takeResults() { return std::exchange(state_->results, {}); }

#endif

}  // namespace rt
