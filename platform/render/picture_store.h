// Private to the renderer: rasterised pictures kept on disk between runs.
//
// Rasterising is deterministic: the same SVG text at the same width and
// part gives the same pixels. A large picture (a room's background takes
// tens of milliseconds) rasterised once is written to a folder of the
// user's cache, packed as the picture cache keeps it, and the next run reads
// it back in about a millisecond instead. Only the picture workers use it:
// they look a job up before rasterising it and write what they rasterised.
//
// Each entry is one file named by the key's hex digits (no outside text
// reaches a path): a fixed header, then the LZ4-packed pixels. Files are
// written under a temporary name and renamed, so no reader sees half a
// file. Anything that does not read back whole and consistent is removed
// and the picture is rasterised as usual. The folder is kept within a bound
// by removing the least recently used entries.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/caches.h"

namespace rt::render_detail {

class PictureStore {
 public:
  // Pictures of fewer pixel bytes rasterise in well under a millisecond:
  // not worth a file.
  static constexpr std::size_t kMinPixelBytes = std::size_t(256) << 10;
  static constexpr std::size_t kDefaultBound = std::size_t(32) << 20;

  // What a stored picture gives back: as the workers' rasterisation has it.
  struct Entry {
    std::shared_ptr<const PackedPixels> packed;
    SDL_Rect part{0, 0, 0, 0};  // the part of the picture held (w == 0: all)
    bool opaque = false, solid = false;
    SDL_Color colour{};
  };

  // Opens (makes) the folder and keeps it within `boundBytes`; when the
  // folder cannot be made, the store stays off with one log line.
  explicit PictureStore(std::string folder, std::size_t boundBytes = kDefaultBound);

  bool on() const { return on_.load(); }
  // The key of a picture's pixels: its text, width and the part asked for.
  static std::uint64_t keyOf(std::string_view svg, int width, SDL_Rect part);
  // The entry stored for `key`; nullopt when there is none or it does not
  // read back whole (then it is removed). Safe on any thread.
  std::optional<Entry> find(std::uint64_t key);
  // Writes an entry for `key` (packed pixels only; the caller checks the
  // size is worth it). Failing to write turns the store off with one log
  // line. Safe on any thread.
  void keep(std::uint64_t key, const Entry& entry);
  // Log lines written since the last call (workers do not write the log
  // themselves: it belongs to the renderer's thread).
  struct Message {
    bool warning = false;
    std::string text;
  };
  std::vector<Message> takeMessages();

  // The file an entry of `key` lives in (tests damage it).
  std::string fileOf(std::uint64_t key) const;

 private:
  void say(std::string text, bool warning = false);
  // Removes the least recently used entries until the folder is within
  // the bound; `atStart`: also temporary files a stopped run left.
  void trim(bool atStart);

  std::string folder_;
  std::size_t bound_;
  std::atomic<bool> on_{false};
  std::atomic<std::size_t> bytes_{0};  // of the entries in the folder, about
  std::atomic<unsigned> serial_{0};    // temporary names
  std::mutex mutex_;                   // messages_, and one trim at a time
  std::vector<Message> messages_;
};

}  // namespace rt::render_detail
