// Screen capture: a component asks for the next drawn frame; the frame loop
// reads it back after drawing it (headless frames are drawn only when one is
// asked for). Also PNG encoding, the local date and time, and a file check
// for the photo album.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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
  void requestFrame() { pending_ = true; }
  bool framePending() const { return pending_; }
  // Called by the frame loop after drawing: `read` copies the frame.
  using Reader = std::function<bool(Picture&, std::string*)>;
  void frameDrawn(const Reader& read);
  // The last frame read back, and how many have been (0: none yet).
  const Picture& lastFrame() const { return last_; }
  std::uint64_t framesRead() const { return count_; }
  const std::string& lastError() const { return error_; }

 private:
  bool pending_ = false;
  Picture last_;
  std::uint64_t count_ = 0;
  std::string error_;
};

// PNG bytes of a picture; empty with a reason on failure.
std::string encodePng(const Picture& picture, std::string* error = nullptr);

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
