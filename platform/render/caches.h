// Private to the renderer: the textures it keeps between frames. Pictures
// are rasterised from SVG at the size they are drawn; texts are rendered
// with SDL_ttf once per (text, size, look).
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/log/log.h"
#include "platform/math/math.h"
#include "platform/ui/ui.h"

namespace rt::render_detail {

struct TextureDeleter {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

struct CachedTexture {
  TexturePtr texture;
  int width = 0, height = 0;   // pixels
  int margin = 0;              // pixels of outline around a text
  bool opaque = false;         // every pixel fully opaque: drawn without blending
  bool solid = false;          // every pixel the same colour: drawn as a filled rectangle
  SDL_Color colour{255, 255, 255, 255};  // that colour, when solid
  std::uint64_t lastFrame = 0;
  // When a view last asked for it ahead of drawing (0: never): such a
  // picture stays while its view is on screen, drawn or not.
  std::uint64_t warmedFrame = 0;
  // Pixels the texture holds: width x height, except for a picture of one
  // colour, which keeps only a few pixels of it whatever its size.
  int heldWidth = 0, heldHeight = 0;
  std::size_t bytes() const { return static_cast<std::size_t>(heldWidth) * heldHeight * 4; }
};

// Releases the least recently used entries (not used in `frame`) until the
// map's textures fit in `budget` bytes; also drops entries idle for longer
// than `maxIdleFrames`. Returns the bytes still held.
template <class Key>
std::size_t trimCache(std::map<Key, CachedTexture>& cache, std::size_t held, std::size_t budget,
                      std::uint64_t frame, std::uint64_t maxIdleFrames) {
  for (auto it = cache.begin(); it != cache.end();) {
    if (frame - it->second.lastFrame > maxIdleFrames) {
      held -= it->second.bytes();
      it = cache.erase(it);
    } else {
      ++it;
    }
  }
  while (held > budget) {
    auto oldest = cache.end();
    for (auto it = cache.begin(); it != cache.end(); ++it)
      if (it->second.lastFrame < frame &&
          (oldest == cache.end() || it->second.lastFrame < oldest->second.lastFrame))
        oldest = it;
    if (oldest == cache.end()) break;  // everything is in use this frame
    held -= oldest->second.bytes();
    cache.erase(oldest);
  }
  return held;
}

// SVG pictures by name, from one folder (<name>.svg).
//
// Rasterising a full-screen SVG takes tens of milliseconds, so pictures can
// be asked for ahead of their first draw (warm): a few worker threads
// rasterise them into surfaces, and the renderer's thread turns finished
// surfaces into textures (SDL's renderer is not to be used from other
// threads) a few megabytes per frame. A draw that needs a picture still
// queued rasterises it at once; one a worker is on waits for it.
class PictureCache {
 public:
  PictureCache(SDL_Renderer* renderer, std::string folder, Log& log, int maxTextureSize);
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // Width / height of the picture, or 0 when it cannot be loaded (a warning
  // naming it is written once; the caller draws the placeholder).
  float aspect(const std::string& name);
  // The picture rasterised at least `drawnWidth` pixels wide (one of the
  // widths of textureWidthFor), or nullptr when it cannot be rendered.
  const CachedTexture* texture(const std::string& name, float drawnWidth, std::uint64_t frame);
  // As texture(), without waiting: when no texture serves the draw but the
  // picture is held at another size, that one stands in (flagged in
  // `standIn`) while a worker makes the right one. A picture held at no
  // size at all is queued, and null comes back with `standIn` set: the
  // draw leaves it out until it is ready.
  const CachedTexture* textureNow(const std::string& name, float drawnWidth, std::uint64_t frame,
                                  bool* standIn);
  // The picture rasterised exactly `width` pixels wide, for a plain copy:
  // held, or finished, running or queued on a worker (taken, waited for or
  // rasterised here). Otherwise nullptr; with `warmIfMissing` a worker
  // starts on it, so a later frame finds it.
  const CachedTexture* exact(const std::string& name, int width, std::uint64_t frame, bool warmIfMissing,
                             bool wait = true);
  // Starts rasterising the picture exactly `width` pixels wide on a worker.
  void warmExact(const std::string& name, int width, std::uint64_t frame);
  // Starts rasterising the picture for a draw `drawnWidth` pixels wide on a
  // worker thread, unless a texture that would serve that draw is held or
  // on its way. Unknown pictures are warned about as a draw would.
  void warm(const std::string& name, float drawnWidth, std::uint64_t frame);
  // Turns pictures the workers finished into textures, up to about
  // `byteBudget` bytes of them (always at least one).
  void collect(std::uint64_t frame, std::size_t byteBudget);
  // Pictures warmed and not yet turned into textures.
  std::size_t warming() const;
  // Whether a draw `width` pixels wide finds its texture without waiting:
  // exactly that wide for a plain copy, or one that serves it for a scaled
  // draw. Pictures that cannot be loaded count as ready (the placeholder).
  bool ready(const std::string& name, int width, bool exactSize);
  // Waits until a worker finishes a picture not collected yet, or until
  // `deadline`; false when none is on its way.
  bool waitForWorker(std::chrono::steady_clock::time_point deadline);
  // A magenta and white checked square with a question mark.
  SDL_Texture* placeholder();

  void endFrame(std::uint64_t frame);
  // Releases every texture neither drawn nor warmed since `frame`: at a view
  // change, what the views still on screen want has just been warmed again,
  // and the rest belongs to views that are gone.
  void releaseUntouchedSince(std::uint64_t frame);
  // Destroys every released texture at once (a frame with time to spare).
  void freeReleased() { released_.clear(); }
  void clear();  // the renderer lost its textures
  std::size_t bytesHeld() const { return held_; }

 private:
  // Whether a picture is of one colour, learnt from a small rasterisation
  // before it is first rasterised large (a full-screen dim is then never
  // rasterised at all), or from any rasterisation. Under mutex_.
  struct Probe {
    enum State { Unknown, Solid, Varied } state = Unknown;
    SDL_Color colour{};
  };
  struct Source {
    bool ok = false;
    std::shared_ptr<const std::string> svg;  // shared with the jobs rasterising it
    std::shared_ptr<Probe> probe;
    float aspect = 1;
    // Seen to be of one colour when first rasterised: at any other size it
    // is that colour too, and is not rasterised again.
    bool solid = false;
    SDL_Color colour{};
  };
  using Key = std::pair<std::string, int>;
  // What rasterising a picture gave: the surface (null when it failed, or
  // when the picture is of one colour and was not rasterised at this
  // size), and what was seen of its pixels.
  struct Raster {
    SDL_Surface* surface = nullptr;
    std::string error;
    bool opaque = false, solid = false;
    SDL_Color colour{};
  };
  struct Job {
    enum State { Queued, Running, Done } state = Queued;
    std::shared_ptr<const std::string> svg;
    std::shared_ptr<Probe> probe;
    int width = 0;
    std::size_t bytes = 0;     // the surface it makes, estimated from the picture's shape
    std::size_t reserved = 0;  // counted in inFlight_ until the result is taken
    Raster result;             // Done
    bool warmed = false;  // asked for by a view ahead of drawing, not by a draw
    bool urgent = false;  // a draw waits for it: it goes ahead of the byte limit
  };
  Source& source(const std::string& name);
  void fail(const std::string& name, const std::string& why);
  int widthFor(const Source& s, float drawnWidth) const;
  // A held texture that serves a draw `width` pixels wide, or end().
  std::map<Key, CachedTexture>::iterator served(const std::string& name, int width);
  // Rasterises on the calling thread, asking the probe first (and filling
  // it in) as a worker does.
  Raster rasteriseHere(const Source& s, int width);
  // Takes a finished job's result out of it (under mutex_): its bytes no
  // longer count against the workers' limit.
  Raster takeResult(Job& job);
  const CachedTexture* store(const Key& key, Raster result, std::uint64_t frame, bool warmed = false);
  // Takes the job for exactly `key` when there is one (waiting for a worker
  // on it, rasterising it here when still queued); false when there is none.
  bool takeJob(const Key& key, const Source& s, std::uint64_t frame, const CachedTexture** out,
               bool wait = true);
  void queueJob(const Key& key, const Source& s, bool warmed);
  // A picture known to be of one colour, at the size of `key`: a few
  // pixels of that colour, held under the key.
  CachedTexture* storeSolid(const Key& key, const Source& s, std::uint64_t frame);
  void workerLoop();

  SDL_Renderer* renderer_;
  std::string folder_;
  Log& log_;
  int maxSize_;
  std::map<std::string, Source> sources_;
  std::map<Key, CachedTexture> textures_;
  // Released at a view change and destroyed a few megabytes a frame:
  // freeing a whole view's pictures at once takes milliseconds.
  std::vector<CachedTexture> released_;
  TexturePtr placeholder_;
  std::size_t held_ = 0;
  std::uint64_t viewFrame_ = 1;  // the last view change: pictures warmed since are wanted

  // Shared with the workers, under mutex_.
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a job was queued, or stop
  std::condition_variable done_;  // a job finished
  std::deque<std::shared_ptr<Job>> queue_;
  std::map<Key, std::shared_ptr<Job>> jobs_;  // queued, running or done, not yet collected
  // Bytes of pictures being rasterised or finished and not yet taken.
  std::size_t inFlight_ = 0;
  bool stop_ = false;
  std::vector<std::thread> workers_;  // started on the first warm()
};

// Rendered texts. Plain texts are rendered white and tinted when drawn, so
// a colour change does not render them again; outlined texts carry both
// colours.
class TextCache {
 public:
  TextCache(SDL_Renderer* renderer, const std::string& fontFile, Log& log);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  bool hasFont() const { return !boldFile_.empty(); }
  // `pixelSize` is the font size in pixels; `wrapWidth` the width in pixels
  // at which lines wrap (0: only at line breaks).
  const CachedTexture* texture(const Text& text, int pixelSize, int wrapWidth, std::uint64_t frame);

  void endFrame(std::uint64_t frame);
  void clear();

 private:
  TTF_Font* font(bool bold, int pixelSize, std::uint64_t frame);

  struct FontSlot {
    TTF_Font* font = nullptr;
    std::uint64_t lastFrame = 0;
  };
  SDL_Renderer* renderer_;
  Log& log_;
  std::string boldFile_, regularFile_;
  // The font files' bytes, read once: a text that a tween scales opens its
  // font at a new size every frame.
  std::map<std::string, std::string> fontBytes_;
  std::map<std::pair<bool, int>, FontSlot> fonts_;
  std::map<std::string, CachedTexture> textures_;
  std::size_t held_ = 0;
};

}  // namespace rt::render_detail
