// Screen capture: a component asks for the next drawn frame; the frame loop
// reads it back after drawing it (headless frames are drawn only when one is
// asked for). Also PNG encoding, the local date and time, and a file check
// for the photo album.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/world.h"

namespace rt {

// 24-bit RGB pixels, rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  bool empty() const { return width <= 0 || height <= 0; }
};

class ScreenCapture : public WorldSystem {
 public:
  explicit ScreenCapture(World&) {}
  // The next drawn frame is kept (requests in the same frame share it).
  void requestFrame() {
    pending_ = true;
    ++wanted_;
  }
  bool framePending() const { return pending_; }
  // Called by the frame loop after drawing: `read` copies the frame.
  using Reader = std::function<bool(Picture&, std::string*)>;
  void frameDrawn(const Reader& read);
  // The last frame read back, and how many have been (0: none yet).
  const Picture& lastFrame() const { return last_; }
  // The last frame's pixels for one of the requests that shared it: a
  // copy, except for the last of them, which takes the pixels out (a frame
  // is a few megabytes, not kept longer than asked for).
  Picture takeLastFrame() {
    if (takers_ > 1) {
      --takers_;
      return last_;
    }
    takers_ = 0;
    return std::exchange(last_, Picture{});
  }
  std::uint64_t framesRead() const { return count_; }
  const std::string& lastError() const { return error_; }

 private:
  bool pending_ = false;
  int wanted_ = 0;  // requests for the pending frame
  int takers_ = 0;  // requests for the last frame that have not taken it
  Picture last_;
  std::uint64_t count_ = 0;
  std::string error_;
};

// PNG bytes of a picture; empty with a reason on failure.
std::string encodePng(const Picture& picture, std::string* error = nullptr);

// Encodes pictures as PNG and writes them atomically (writeFileAtomic) on a
// thread of its own, in the order given: the frame that captured a picture
// does not wait tens of milliseconds for the encoder and the disk. Never
// logs: the owner takes each result. In the browser build, which has no
// threads, and when the thread cannot be started, each picture is written
// when given.
class PngWriter : public WorldSystem {
 public:
  explicit PngWriter(World&);
  ~PngWriter() override;  // finishes what was given
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  using Ticket = std::uint64_t;
  // Takes the picture's pixels; they are freed once written. `due`: the
  // game time at which the owner takes the result (see waitForDue).
  Ticket write(Picture picture, std::string path, double due = 0);
  // Waits until every picture due by game time `until` is written: a run
  // whose frames follow each other at once (headless) calls it between
  // frames, so that taking a result at its due time never waits in a frame.
  void waitForDue(double until);
  // Whether a picture is being written to `path` (the name is taken).
  bool writing(const std::string& path) const;
  // The write's result, waiting for it when it is not finished: empty when
  // the file was written, else why not. Each ticket once; an unknown one
  // gives a reason.
  std::string finish(Ticket ticket);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Local date and time, from the system clock, or fixed and then advanced by
// game time (tests and scripts that need a known date).
struct DateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
class WallClock : public WorldSystem {
 public:
  explicit WallClock(World& world) : world_(world) {}
  DateTime now() const;
  // From now on the clock reads `at` plus the game time passed since.
  void fix(const DateTime& at);

 private:
  World& world_;
  std::optional<DateTime> fixed_;
  double fixedAtGameTime_ = 0;
};
// "YYYY-MM-DD HH:MM:SS"; nullopt when malformed.
std::optional<DateTime> parseDateTime(const std::string& text);

// True when something is at `path`.
bool pathExists(const std::string& path);

}  // namespace rt
